/*
 * Turns a list of parsing records into a flat list of table lines and makes the cell texts on
 * demand. A rebuild filters the records, narrows them by the search text, sorts them, and then
 * emits for each shown record its own line, a BOM toggle line and, if open, the BOM lines. Three
 * numberings run through the code: a row is a position in m_lines, a block is a position in
 * m_shown, and a record index points into the caller's list. Headers, cells, column lookup and
 * sorting all rely on one fixed column order.
 */
#include "result_table_model.h"

#include <QPalette>
#include <algorithm>

#include "constants.h"
#include "ui/theme.h"

namespace kovela {

namespace {

const QString kSeqHeader = QStringLiteral("序号");
// These colours stay the same under any palette, unlike the muted and error tones, which
// ResultCell::resolve looks up when a cell is drawn.
const QColor kGreen{QLatin1String(kColorSuccess)};
const QColor kAmber{QLatin1String(kColorWarning)};
const QColor kOrange{QLatin1String(kColorLowConfidence)};
const QColor kGrey{QLatin1String(kColorPending)};

const QStringList& knownFields() {
    static const QStringList s_known{QStringLiteral("图号"), QStringLiteral("零件名称"), QStringLiteral("材料"),
                                     QStringLiteral("数量"), QStringLiteral("版本"), QStringLiteral("重量")};
    return s_known;
}

ResultCell cell(QString text, int width, ResultCell::Tone tone = ResultCell::Default, QColor color = {}) {
    ResultCell c;
    c.text = std::move(text);
    c.width = width;
    c.tone = tone;
    c.color = color;
    return c;
}

ResultCell fixed(QString text, int width, const QColor& color) { return cell(std::move(text), width, ResultCell::Fixed, color); }

// Runs of digits compare by value, the rest by text without case: "KV-9" < "KV-10".
int naturalTextOrder(const QString& a, const QString& b) {
    // Walks both texts in step. For "KV-9" and "KV-10" the prefix "KV-" is equal, then the runs
    // "9" and "10" are compared as numbers and the shorter one comes first. If one text ends while
    // all before it was equal, the shorter text sorts first.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a.at(ei).isDigit()) ++ei;
            while (ej < b.size() && b.at(ej).isDigit()) ++ej;
            // Leading zeros are dropped down to a last digit, so "007" equals "7" and "000"
            // becomes "0".
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == QLatin1Char('0')) da = da.mid(1);
            while (db.size() > 1 && db.front() == QLatin1Char('0')) db = db.mid(1);
            // Without leading zeros a longer run is the larger number, and runs of equal length
            // compare digit by digit as text. Nothing is converted to an integer, so long part
            // numbers cannot overflow.
            if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0) return c < 0 ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded(), cb = b.at(j).toCaseFolded();
        if (ca != cb) return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

QString twoDecimals(double v) { return QString::number(v, 'f', 2); }

// The row number as printed: `seq`, or the row's own "序号" cell when the engine left `seq` empty.
QString seqText(const BomRecord& b) {
    if (!b.seq.isEmpty()) return b.seq;
    for (const auto& kv : b.extra)
        if (kv.first == kSeqHeader) return kv.second;
    return {};
}

}  // namespace

QColor ResultCell::resolve(const QPalette& palette) const {
    switch (tone) {
    case Muted: return palette.color(QPalette::PlaceholderText);
    case Error: return theme::errorColor(palette);
    case Fixed: return color;
    case Default: break;
    }
    return palette.color(QPalette::Text);
}

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractListModel(parent) {}

// ---- rules ----

QStringList ResultTableModel::_customKeys(const QList<ParsingRecord>& records) {
    // Keys come out in order of first appearance, each once. Seeding the set with the known fields
    // keeps those from getting a second column.
    QStringList out;
    QSet<QString> seen;
    for (const QString& k : knownFields()) seen.insert(k);
    for (const ParsingRecord& r : records)
        for (const auto& field : r.fields)
            if (!seen.contains(field.first)) {
                seen.insert(field.first);
                out << field.first;
            }
    return out;
}

QStringList ResultTableModel::_collectBomExtraKeys(const QList<BomRecord>& rows) {
    QStringList out;
    // The sequence column leads every BOM table already.
    QSet<QString> seen{kSeqHeader};
    for (const BomRecord& b : rows)
        for (const auto& cellValue : b.extra)
            if (!seen.contains(cellValue.first)) {
                seen.insert(cellValue.first);
                out << cellValue.first;
            }
    return out;
}

bool ResultTableModel::matchesFilter(const ParsingRecord& r, const QString& filter) {
    // A success with warnings is left out here and shows under "warning" instead. The other
    // filters may overlap: a failed record with warnings matches both "failed" and "warning". An
    // unlisted key such as "all" lets every record through.
    if (filter == QLatin1String("success")) return r.status == QLatin1String("success") && !r.hasWarning();
    if (filter == QLatin1String("failed")) return r.status == QLatin1String("failed");
    if (filter == QLatin1String("lowconf")) return r.lowConfidence();
    if (filter == QLatin1String("warning")) return r.hasWarning();
    return true;
}

QList<int> ResultTableModel::_filtered(const QList<ParsingRecord>& records, const QString& filter) {
    QList<int> out;
    out.reserve(records.size());
    for (int i = 0; i < records.size(); ++i)
        if (matchesFilter(records.at(i), filter)) out.append(i);
    return out;
}

int ResultTableModel::_colWidth(const QString& h) {
    static const QHash<QString, int> s_widths{
        {QStringLiteral("源文件名"), 130}, {QStringLiteral("页面/布局名称"), 110}, {QStringLiteral("图号"), 130},
        {QStringLiteral("零件名称"), 130}, {QStringLiteral("材料"), 70},          {QStringLiteral("数量"), 70},
        {QStringLiteral("版本"), 70},     {QStringLiteral("重量"), 70},          {QStringLiteral("置信度"), 60},
        {QStringLiteral("解析状态"), 80}, {QStringLiteral("使用模板"), 120},     {QStringLiteral("失败原因"), 180},
        {QStringLiteral("解析日期"), 145}, {QStringLiteral("解析时间"), 90},      {QStringLiteral("源文件路径"), 220}};
    return s_widths.value(h, 70);
}

int ResultTableModel::_bomColWidth(const QString& h) {
    static const QHash<QString, int> s_widths{{QStringLiteral("序号"), 50},     {QStringLiteral("置信度"), 60},
                                              {QStringLiteral("解析状态"), 80}, {QStringLiteral("使用模板"), 120},
                                              {QStringLiteral("失败原因"), 180}, {QStringLiteral("源文件路径"), 220}};
    if (s_widths.contains(h)) return s_widths.value(h);
    // Headers missing from the table are sized by their wording: "零件名称" gets 130, "数量" gets 90.
    return h.contains(QStringLiteral("编号")) || h.contains(QStringLiteral("名称")) ? 130 : 90;
}

QString ResultTableModel::_statusText(const QString& status) {
    if (status == QLatin1String("success")) return QStringLiteral("解析成功");
    if (status == QLatin1String("failed")) return QStringLiteral("解析失败");
    if (status == QLatin1String("converted")) return QStringLiteral("转换成功");
    if (status == QLatin1String("cached")) return QStringLiteral("缓存命中");
    return status;
}

ResultCell ResultTableModel::_statusCell(const ParsingRecord& r) {
    const QString text = _statusText(r.status);
    const int width = _colWidth(QStringLiteral("解析状态"));
    // The order decides the colour: failure wins over a warning, and a warning wins over success.
    // A successful record with warnings therefore reads "解析成功" in amber, and a cached one without
    // warnings keeps the default text colour.
    if (r.status == QLatin1String("failed")) return cell(text, width, ResultCell::Error);
    if (r.hasWarning()) return fixed(text, width, kAmber);
    if (r.status == QLatin1String("success")) return fixed(text, width, kGreen);
    return cell(text, width);
}

QString ResultTableModel::warningTip(const ParsingRecord& r) {
    // The record's own warnings take a line each, while all warnings of one BOM row share a line:
    // row "3" with warnings a and b gives "BOM 序号 3：a；b".
    QStringList lines = r.warnings;
    for (const BomRecord& b : r.bom)
        if (!b.warnings.isEmpty())
            lines << QStringLiteral("BOM 序号 ") + seqText(b) + QStringLiteral("：") + b.warnings.join(QStringLiteral("；"));
    return lines.join(QLatin1Char('\n'));
}

QString ResultTableModel::toggleText(int bomRows) {
    return QStringLiteral("BOM 明细（") + QString::number(bomRows) + QStringLiteral(" 项）");
}

// ---- lines ----

void ResultTableModel::setInput(const QList<ParsingRecord>* records, const QString& filter, bool showBom) {
    // Only the pointer is kept. The list must outlive its use here, and after it changes the lines
    // must be rebuilt, because m_shown holds indices into it.
    m_records = records;
    m_filter = filter;
    m_showBom = showBom;
    rebuild();
}

// m_expanded is left alone, so open blocks stay open by position among the shown records. The
// cached BOM keys are dropped because they are stored by record index, which may now mean another
// record.
void ResultTableModel::rebuild() {
    beginResetModel();
    m_bomKeys.clear();
    m_lines.clear();
    m_shown.clear();
    m_customKeys.clear();
    if (m_records) {
        m_shown = _filtered(*m_records, m_filter);
        if (!m_search.isEmpty())
            m_shown.removeIf([this](int i) { return !matchesSearch(m_records->at(i), m_search); });
        // Collected from all records, not just the shown ones, so the columns stay put when the
        // filter or search changes. This has to come before sortShown(), which reads the headers
        // and cells built from these keys.
        m_customKeys = _customKeys(*m_records);
        sortShown();
    }
    // The content width is the larger of the record table and the widest open BOM table with its
    // indent. Without custom fields the record columns add up to 1675.
    int width = 0;
    for (const ResultCell& h : headerCells()) width += h.width;
    m_lines.reserve(m_shown.size());
    for (int block = 0; block < m_shown.size(); ++block) {
        m_lines.append({RecordLine, block, -1});
        const ParsingRecord& r = m_records->at(m_shown.at(block));
        // A record without BOM rows gets no toggle line, so a block may consist of its record line
        // alone.
        if (!m_showBom || r.bom.isEmpty()) continue;
        m_lines.append({ToggleLine, block, -1});
        if (!m_expanded.contains(block)) continue;
        m_lines.append({BomHeaderLine, block, -1});
        for (int b = 0; b < r.bom.size(); ++b) m_lines.append({BomLine, block, b});
        width = std::max(width, kBomIndent + bomTableWidth(bomKeys(m_shown.at(block))));
    }
    m_contentWidth = width;
    endResetModel();
}

// Takes effect at once, unlike setSearch(), which waits for the next rebuild.
void ResultTableModel::setSort(int column, Qt::SortOrder order) {
    m_sortColumn = column;
    m_sortOrder = order;
    rebuild();
}

// Text made only of blanks becomes empty and so narrows nothing.
void ResultTableModel::setSearch(const QString& text) { m_search = text.trimmed(); }

// The status is matched by its displayed label: "失败" finds failed records, while the internal word
// "failed" is not looked at.
bool ResultTableModel::matchesSearch(const ParsingRecord& r, const QString& text) {
    if (text.isEmpty()) return true;
    for (const QString& v : {r.field(QStringLiteral("图号")), r.field(QStringLiteral("零件名称")), r.fileName,
                             _statusText(r.status)})
        if (v.contains(text, Qt::CaseInsensitive)) return true;
    return false;
}

void ResultTableModel::sortShown() {
    // A remembered column may lie beyond the headers once a new record list brings fewer custom
    // fields; the engine order is then kept.
    if (m_sortColumn < 0 || m_sortColumn >= headers().size()) return;
    // Texts compared as people read them: "KV-9" before "KV-10"; numbers as numbers.
    QHash<int, QString> keys;
    QHash<int, double> numbers;
    // One non-empty text that is no number switches the whole column to text order. Mixing both
    // rules within a column could give contradictory results, and the sort needs a consistent
    // comparison. The choice matters: as numbers 2.10 comes before 2.5, as text "2.5" comes before
    // "2.10".
    bool allNumbers = true;
    for (int i : std::as_const(m_shown)) {
        // The key is the text as displayed, so confidences 0.911 and 0.914 both read "0.91" and
        // count as equal. Keys are gathered once here because building a record's cells for every
        // comparison would be costly.
        const QString text = recordCells(m_records->at(i)).at(m_sortColumn).text;
        keys.insert(i, text);
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok) numbers.insert(i, v);
        else if (!text.isEmpty()) allNumbers = false;
    }
    const bool ascending = m_sortOrder == Qt::AscendingOrder;
    // Stable, and strict in both directions, so records with equal keys keep their engine order
    // whether ascending or descending.
    std::stable_sort(m_shown.begin(), m_shown.end(), [&](int a, int b) {
        const QString& ka = keys[a];
        const QString& kb = keys[b];
        // Empty cells last in either order.
        if (ka.isEmpty() != kb.isEmpty()) return kb.isEmpty();
        int c = 0;
        if (allNumbers && numbers.contains(a) && numbers.contains(b))
            c = numbers[a] < numbers[b] ? -1 : (numbers[b] < numbers[a] ? 1 : 0);
        else
            c = naturalTextOrder(ka, kb);
        return ascending ? c < 0 : c > 0;
    });
}

// Each column owns its left edge but not its right: x 0 to 129 is column 0, x 130 is column 1 and
// x 240 is column 2. Widths come from the same function as the header cells.
int ResultTableModel::columnAt(int contentX) const {
    if (contentX < 0) return -1;
    int x = 0, i = 0;
    for (const QString& h : headers()) {
        x += _colWidth(h);
        if (contentX < x) return i;
        ++i;
    }
    return -1;
}

// Mirrors the order in headers(): column 2 is "图号", column 7 is "重量", and column 8 is the first
// custom field if there is one.
QString ResultTableModel::fieldOfColumn(int column) const {
    const int first = 2;  // after the file and layout names
    const int count = int(knownFields().size() + m_customKeys.size());
    if (column < first || column >= first + count) return {};
    const int k = column - first;
    return k < knownFields().size() ? knownFields().at(k) : m_customKeys.at(k - knownFields().size());
}

QString ResultTableModel::tabSeparated(const QList<int>& rows) const {
    QStringList lines;
    for (int row : rows) {
        // Rows outside the list and toggle lines are skipped; the rest keep the order the caller
        // gave.
        if (row < 0 || row >= m_lines.size() || m_lines.at(row).kind == ToggleLine) continue;
        QStringList texts;
        for (const ResultCell& c : cells(row)) {
            QString t = c.text;
            t.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
            texts << t;
        }
        lines << texts.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void ResultTableModel::toggleBlock(int block) {
    // The set is updated before the lines are looked up, so a block that has no toggle line at
    // present still remembers its state for later rebuilds.
    const bool expand = !m_expanded.contains(block);
    if (expand) m_expanded.insert(block);
    else m_expanded.remove(block);
    // Lines are ordered by block: find the block's toggle line and insert or
    // remove only its BOM lines, so the view keeps its place.
    auto it = std::lower_bound(m_lines.begin(), m_lines.end(), block, [](const Line& l, int b) { return l.block < b; });
    // The lower bound lands on the block's record line, so its toggle line, if there is one, is
    // the next. The check below also covers a block past the end.
    const int first = int(it - m_lines.begin());
    if (first + 1 >= m_lines.size() || m_lines.at(first + 1).kind != ToggleLine || m_lines.at(first + 1).block != block)
        return;
    // Example with three BOM rows: record at row 10, toggle at 11, so the BOM header goes to 12
    // and the rows to 13 through 15. Opening inserts rows 12 to 15, and closing removes the same
    // four.
    const int at = first + 2;
    const int recordIndex = m_shown.at(block);
    const int bomRows = int(m_records->at(recordIndex).bom.size());
    if (expand) {
        QList<Line> added;
        added.append({BomHeaderLine, block, -1});
        for (int b = 0; b < bomRows; ++b) added.append({BomLine, block, b});
        // The last row is inclusive, hence the -1. The begin call must come before m_lines
        // changes, so that views can adjust their own indexes.
        beginInsertRows({}, at, at + int(added.size()) - 1);
        m_lines.insert(at, added.size(), Line{});
        std::copy(added.begin(), added.end(), m_lines.begin() + at);
        // The width only grows here; closing a block leaves it as it is until the next rebuild
        // measures anew.
        m_contentWidth = std::max(m_contentWidth, kBomIndent + bomTableWidth(bomKeys(recordIndex)));
        endInsertRows();
    } else {
        // bomRows lines plus one header: the inclusive last row is at + bomRows, and the count
        // removed is bomRows + 1.
        beginRemoveRows({}, at, at + bomRows);
        m_lines.remove(at, bomRows + 1);
        endRemoveRows();
    }
    Q_EMIT dataChanged(index(first + 1), index(first + 1));  // the chevron turns
}

void ResultTableModel::clearExpanded() {
    // With nothing open a reset would only cost the view its selection and scroll state.
    if (m_expanded.isEmpty()) return;
    m_expanded.clear();
    rebuild();
}

int ResultTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_lines.size()); }

QVariant ResultTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_lines.size()) return {};
    const Line& line = m_lines.at(index.row());
    switch (role) {
    case KindRole: return int(line.kind);
    case BlockRole: return line.block;
    // Maps the block back to the index in the caller's full list; the two differ as soon as a
    // filter or sort is active.
    case RecordIndexRole: return m_shown.at(line.block);
    case ContentWidthRole: return m_contentWidth;
    case Qt::DisplayRole: {
        QStringList texts;
        for (const ResultCell& c : cells(index.row())) texts << c.text;
        return texts.join(QLatin1Char('\t'));
    }
    case Qt::ToolTipRole:
        if (line.kind == RecordLine) {
            const QString tip = warningTip(recordAt(index.row()));
            if (!tip.isEmpty()) return tip;
        }
        if (line.kind == BomLine) {
            const QStringList& w = recordAt(index.row()).bom.at(line.bom).warnings;
            if (!w.isEmpty()) return w.join(QLatin1Char('\n'));
        }
        return {};
    default: return {};
    }
}

// The row must be valid, as nothing is checked here. The reference points into the caller's list
// and lasts only as long as that list is unchanged.
const ParsingRecord& ResultTableModel::recordAt(int row) const { return m_records->at(m_shown.at(m_lines.at(row).block)); }

// This order is a contract: recordCells() must yield one cell per header in the same sequence, and
// fieldOfColumn() counts on the two leading names and the fields right after them.
QStringList ResultTableModel::headers() const {
    QStringList out{QStringLiteral("源文件名"), QStringLiteral("页面/布局名称")};
    out << knownFields() << m_customKeys;
    out << QStringLiteral("置信度") << QStringLiteral("解析状态") << QStringLiteral("使用模板") << QStringLiteral("失败原因")
        << QStringLiteral("解析日期") << QStringLiteral("解析时间") << QStringLiteral("源文件路径");
    return out;
}

QList<ResultCell> ResultTableModel::headerCells() const {
    QList<ResultCell> out;
    for (const QString& h : headers()) {
        ResultCell c = cell(h, _colWidth(h), ResultCell::Muted);
        c.bold = true;
        out << c;
    }
    return out;
}

QList<ResultCell> ResultTableModel::recordCells(const ParsingRecord& r) const {
    QList<ResultCell> out;
    // The literal widths repeat those of _colWidth(). Change both together, or the cells drift
    // from their headers and columnAt() picks the wrong one.
    out << cell(r.fileName, 130) << cell(r.layout, 110);
    const QString drawingNo = r.field(QStringLiteral("图号"));
    out << (r.hasWarning() ? fixed(drawingNo, 130, kAmber) : cell(drawingNo, 130));
    out << cell(r.field(QStringLiteral("零件名称")), 130);
    for (const QString& k : {QStringLiteral("材料"), QStringLiteral("数量"), QStringLiteral("版本"), QStringLiteral("重量")})
        out << cell(r.field(k), 70);
    for (const QString& k : m_customKeys) out << cell(r.field(k), _colWidth(k));
    const QString confidence = twoDecimals(r.confidence);
    out << (r.lowConfidence() ? fixed(confidence, 60, kOrange) : cell(confidence, 60));
    out << _statusCell(r);
    out << (r.usedTemplate.isEmpty() ? fixed(QStringLiteral("系统默认"), 120, kGrey) : cell(r.usedTemplate, 120));
    const bool failed = r.status == QLatin1String("failed");
    // The cell is added even when empty, since leaving it out would shift every later column.
    out << (failed ? cell(r.failReason, 180, ResultCell::Error) : cell(QString(), 180));
    out << cell(r.parsedAtText(), 145, ResultCell::Muted) << cell(r.elapsedText(), 90, ResultCell::Muted)
        << cell(r.file, 220, ResultCell::Muted);
    return out;
}

const QStringList& ResultTableModel::bomKeys(int recordIndex) const {
    // Filled on first use and kept until the next rebuild, as drawing asks for the same keys for
    // each BOM row. The result refers into the hash, and asking for another record may insert and
    // invalidate it.
    auto it = m_bomKeys.find(recordIndex);
    if (it == m_bomKeys.end()) it = m_bomKeys.insert(recordIndex, _collectBomExtraKeys(m_records->at(recordIndex).bom));
    return *it;
}

int ResultTableModel::bomTableWidth(const QStringList& keys) {
    // Must sum the same columns as bomHeaderCells(). With the extra keys "零件名称" and "数量" that is
    // 50 + 130 + 90 + 660 = 930.
    int width = _bomColWidth(QStringLiteral("序号"));
    for (const QString& k : keys) width += _bomColWidth(k);
    for (const QString& h : {QStringLiteral("置信度"), QStringLiteral("解析状态"), QStringLiteral("使用模板"),
                             QStringLiteral("失败原因"), QStringLiteral("源文件路径")})
        width += _bomColWidth(h);
    return width;
}

QList<ResultCell> ResultTableModel::bomHeaderCells(int recordIndex) const {
    QStringList names{QStringLiteral("序号")};
    names << bomKeys(recordIndex);
    names << QStringLiteral("置信度") << QStringLiteral("解析状态") << QStringLiteral("使用模板") << QStringLiteral("失败原因")
          << QStringLiteral("源文件路径");
    QList<ResultCell> out;
    for (const QString& h : names) {
        ResultCell c = cell(h, _bomColWidth(h), ResultCell::Muted);
        c.bold = true;
        out << c;
    }
    return out;
}

QList<ResultCell> ResultTableModel::bomCells(int recordIndex, int bomRow) const {
    const ParsingRecord& r = m_records->at(recordIndex);
    const BomRecord& b = r.bom.at(bomRow);
    const bool warned = !b.warnings.isEmpty();
    QList<ResultCell> out;
    out << cell(seqText(b), _bomColWidth(kSeqHeader));
    for (const QString& k : bomKeys(recordIndex)) {
        // Stays empty when this row lacks the key, which keeps the columns aligned across rows
        // with different extras. With a repeated key the first value counts.
        QString value;
        for (const auto& kv : b.extra)
            if (kv.first == k) { value = kv.second; break; }
        out << (warned ? fixed(value, _bomColWidth(k), kAmber) : cell(value, _bomColWidth(k)));
    }
    const QString confidence = twoDecimals(b.confidence);
    out << (isLowConfidence(b.confidence) ? fixed(confidence, 60, kOrange) : cell(confidence, 60));
    // The status reflects this row's own warnings, while template, failure reason and file path
    // are taken from the parent record.
    out << (warned ? fixed(QStringLiteral("告警"), 80, kAmber) : fixed(QStringLiteral("正常"), 80, kGreen));
    out << (r.usedBomTemplate.isEmpty() ? fixed(QStringLiteral("无模板自动检测"), 120, kGrey) : cell(r.usedBomTemplate, 120));
    const bool failed = r.status == QLatin1String("failed");
    out << (failed ? cell(r.failReason, 180, ResultCell::Error) : cell(QString(), 180));
    out << cell(r.file, 220, ResultCell::Muted);
    return out;
}

QList<ResultCell> ResultTableModel::cells(int row) const {
    // The row must be valid. Cells are built anew on each call, so callers should hold on to the
    // list rather than ask once per column.
    const Line& line = m_lines.at(row);
    const int recordIndex = m_shown.at(line.block);
    switch (line.kind) {
    case RecordLine: return recordCells(m_records->at(recordIndex));
    case ToggleLine: {
        const QString chevron = m_expanded.contains(line.block) ? QStringLiteral("▾ ") : QStringLiteral("▸ ");
        return {cell(chevron + toggleText(int(m_records->at(recordIndex).bom.size())), 240, ResultCell::Muted)};
    }
    case BomHeaderLine: return bomHeaderCells(recordIndex);
    default: return bomCells(recordIndex, line.bom);
    }
}

}  // namespace kovela

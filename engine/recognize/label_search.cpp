#include "recognize/label_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <array>
#include <map>
#include <set>

#include "recognize/confidence.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"
#include "recognize/value_checks.h"

namespace kovela::recognize {

namespace {

// A cell taller than this many text heights is a frame or a drawing area, not
// a table cell.
constexpr double kMaxCellHeight = 10.0;
// Farthest gap, in text heights, from a label to a value on its right / below.
constexpr double kMaxRightGap = 12.0;
constexpr double kMaxBelowGap = 3.0;
// Half-width, in text heights, of the windows candidates are looked up in.
constexpr double kWindow = 60.0;

// "Sheet: /", "Size: A4", "Id: 1/1": a text that names its own content, even
// with a label the library does not know, is never the value of another label.
bool labelShaped(std::string_view text) {
    std::size_t at = std::min(text.find(':'), text.find("\xEF\xBC\x9A"));  // ':' or '：'
    if (at == std::string_view::npos || at == 0) return false;
    const std::string head = trim(text.substr(0, at));
    if (head.empty() || splitBlanks(head).size() > 3) return false;
    return std::none_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "Date:" announces its value after the colon, in its own cell or the next
// one to the right; the cell below it belongs to another field.
bool endsWithColon(std::string_view text) {
    const std::string t = trim(text);
    return (!t.empty() && t.back() == ':') || (t.size() >= 3 && t.compare(t.size() - 3, 3, "\xEF\xBC\x9A") == 0);
}

// "SHEET 2 OF 2", "SCALE 1:2" next to an empty weight, quantity or revision
// cell: a text that starts with a label word of its own and lacks the
// field's shape is that other cell's content, never this field's value.
bool namesOtherCell(const std::string& field, const std::string& value) {
    if (field != "重量" && field != "数量" && field != "版本") return false;
    if (valueFitsField(field, value)) return false;
    const auto words = splitBlanks(value);
    return words.size() >= 2 && isLabelWord(words.front());
}

}  // namespace

LabelSearch::LabelSearch(const Sheet& sheet, const CellGrid& grid, std::vector<std::size_t> scope, FieldOf fieldOf)
    : m_sheet(sheet), m_grid(grid), m_scope(std::move(scope)), m_index(sheet, m_scope), m_fieldOf(std::move(fieldOf)) {
    m_isLabel.resize(m_sheet.texts.size(), 0);
    for (auto i : m_scope) {
        const std::string& t = m_sheet.texts[i].text;
        std::string label, value;
        // "$Revision$", "(材料标记)": a template's stand-in for a value that
        // was never filled in, though it may spell a label.
        if (isPlaceholder(t)) continue;
        if (m_fieldOf(t) || labelShaped(t) ||
            splitLabelValue(t, [&](const std::string& s) { return m_fieldOf(s).has_value(); }, label, value))
            m_isLabel[i] = kNamesField;
        // Label words ("by", "签名") are never values either.
        else if (isLabelWord(t))
            m_isLabel[i] = kLabelWord;
    }
    headingsBrokenOverLines();
}

void LabelSearch::headingsBrokenOverLines() {
    // "Revisions-" over "index": one heading hyphenated at its line's end.
    // Neither half is a value, nor is the second a label of its own.
    for (auto i : m_scope) {
        const std::string t = trim(m_sheet.texts[i].text);
        if (t.size() < 3 || t.back() != '-' || !std::isalpha(static_cast<unsigned char>(t[t.size() - 2]))) continue;
        if (t.find(' ') != std::string::npos) continue;
        const Box b = boxOf(m_sheet.texts[i]);
        const double h = heightOf(m_sheet.texts[i]);
        const double below = m_sheet.yDown ? 1 : -1;
        const Box window{b.x1 - 0.5 * h, std::min(b.cy(), b.cy() + below * 3.0 * h), b.x1 + 0.5 * h + 40 * h,
                         std::max(b.cy(), b.cy() + below * 3.0 * h)};
        for (auto j : m_index.centresIn(window)) {
            if (j == i) continue;
            const TextItem& next = m_sheet.texts[j];
            const Box nb = boxOf(next);
            const std::string n = trim(next.text);
            if (n.empty() || !std::islower(static_cast<unsigned char>(n.front())) || std::abs(nb.x1 - b.x1) > 0.5 * h) continue;
            if (downward(m_sheet, b.cy(), nb.cy()) < 0.5 * h) continue;
            m_isLabel[i] = kLabelWord;
            m_isLabel[j] = kLabelWord;
        }
    }
}

bool LabelSearch::isLabel(std::size_t i) const { return m_isLabel[i] != 0; }

const std::vector<std::size_t>& LabelSearch::textsIn(const Box& cell) const {
    // The same cells are looked at from several labels (as a value cell, as
    // the cell beyond one); on a model space holding many drawings each look
    // costs a scan of a wide strip of the index.
    const std::array<double, 4> key{cell.x1, cell.y1, cell.x2, cell.y2};
    auto it = m_cellTexts.find(key);
    if (it == m_cellTexts.end()) it = m_cellTexts.emplace(key, m_index.centresIn(cell)).first;
    return it->second;
}

std::vector<std::size_t> LabelSearch::valuesIn(const Box& cell, std::size_t except) const {
    std::vector<std::size_t> out = textsIn(cell);
    out.erase(std::remove(out.begin(), out.end(), except), out.end());
    return out;
}

std::vector<FieldHit> LabelSearch::hits() const {
    std::vector<FieldHit> out;
    auto fieldTest = [&](const std::string& s) { return m_fieldOf(s).has_value(); };
    struct Found {
        std::size_t text;
        std::optional<std::string> field;  // a label on its own
        std::string label, value;          // or label and value in one text
    };
    std::vector<Found> found;
    std::vector<std::size_t> labels;
    for (auto i : m_scope) {
        if (m_isLabel[i] != kNamesField) continue;
        Found f{i, m_fieldOf(m_sheet.texts[i].text), {}, {}};
        bool split = splitLabelValue(m_sheet.texts[i].text, fieldTest, f.label, f.value);
        // "版本：(版次)": the template's stand-in after the colon says the
        // field is empty, though the whole text may read as a label.
        if (split && isPlaceholder(trim(f.value))) continue;
        split = split && !f.field;
        // "Checked by", "质量(kg):": a label with a label word or nothing
        // after it has its value elsewhere.
        // "material and mass:": a label that names two things, one
        // ending in a colon, is one label too.
        if (split && (isLabelWord(f.value) || trim(f.value).empty() || endsWithColon(f.value)))
            f.field = m_fieldOf(f.label);
        if (!f.field && !split) continue;  // a label word
        if (f.field) labels.push_back(i);
        found.push_back(std::move(f));
    }
    const bool above = valuesAbove(labels);
    const auto vertical = verticalCells(labels, above);
    // A label repeated in its own cell (a frame inserted over itself, a
    // little offset each time) finds the same value every time: it is looked
    // for once, or the search grows with the square of the copies.
    std::set<std::pair<std::string, std::array<double, 4>>> searched;
    for (auto& [i, field, label, value] : found) {
        const TextItem& t = m_sheet.texts[i];
        if (field) {
            double h = heightOf(t);
            if (const auto cell = columnOf(i, h).cell;
                cell && !searched.emplace(*field, std::array<double, 4>{cell->x1, cell->y1, cell->x2, cell->y2}).second)
                continue;
            std::optional<FieldHit> hit = inCells(i, h, vertical);
            if (!hit) hit = byProximity(i, h, above);
            if (hit) {
                hit->field = *field;
                hit->label = i;
                if (isPlaceholder(hit->value) || namesOtherCell(hit->field, hit->value)) hit->value.clear();
                if (!hit->value.empty()) hit->confidence = weighValue(hit->field, hit->value, hit->confidence);
                out.push_back(std::move(*hit));
            }
            continue;
        }
        value = restoreDiameter(value);
        if (value.empty() || isPlaceholder(value)) continue;
        out.push_back(oneText(i, *m_fieldOf(label), value));
    }
    return out;
}

FieldHit LabelSearch::oneText(std::size_t i, const std::string& field, const std::string& value) const {
    // Label and value written as one text: as sure as a table cell.
    const Box tb = boxOf(m_sheet.texts[i]);
    FieldHit hit{field, value, kTableCellConfidence, tb, i, tb};
    const double h = heightOf(m_sheet.texts[i]);
    if (!m_grid.empty()) {
        auto cell = m_grid.cellAt(tb.cx(), tb.cy());
        if (cell && cell->height() <= kMaxCellHeight * h) {
            // Texts of the cell after this one (below it, or right of it on its line).
            std::vector<std::size_t> more;
            for (auto v : valuesIn(*cell, i)) {
                if (isLabel(v)) continue;
                const Box b = boxOf(m_sheet.texts[v]);
                const bool below = downward(m_sheet, tb.cy(), b.cy()) > 0.5 * h;
                const bool right = std::abs(b.cy() - tb.cy()) <= 0.5 * h && b.cx() > tb.cx();
                if (below || right) more.push_back(v);
            }
            if (!more.empty()) {
                std::string rest = joinTexts(m_sheet, more);
                // A Chinese name wrapped in its cell reads on without a blank.
                const bool wide = static_cast<unsigned char>(hit.value.back()) >= 0x80 &&
                                  !rest.empty() && static_cast<unsigned char>(rest.front()) >= 0x80;
                if (!rest.empty()) hit.value += (wide ? "" : " ") + rest;
                for (auto v : more) hit.valueBox = unite(hit.valueBox, boxOf(m_sheet.texts[v]));
            }
            hit.box = *cell;
        }
    }
    hit.confidence = weighValue(field, hit.value, hit.confidence);
    return hit;
}

FieldHit LabelSearch::valueHit(std::size_t label, const std::vector<std::size_t>& values, const Box& box,
                               double confidence) const {
    FieldHit hit{{}, joinTexts(m_sheet, values), confidence, box, label, {}};
    bool first = true;
    for (auto v : values) {
        const Box b = boxOf(m_sheet.texts[v]);
        hit.valueBox = first ? b : unite(hit.valueBox, b);
        first = false;
    }
    return hit;
}

std::optional<Box> LabelSearch::cellNear(double x, double y, double h) const {
    auto cell = m_grid.cellAt(x, y);
    if (!cell || cell->height() > kMaxCellHeight * h) return std::nullopt;
    return cell;
}

bool LabelSearch::holdsValue(const std::optional<Box>& cell, std::size_t label) const {
    if (!cell) return false;
    for (auto v : valuesIn(*cell, label))
        if (!isLabel(v)) return true;
    return false;
}

LabelSearch::Column LabelSearch::columnOf(std::size_t label, double h) const {
    auto it = m_columns.find(label);
    if (it == m_columns.end()) it = m_columns.emplace(label, findColumn(label, h)).first;
    return it->second;
}

LabelSearch::Column LabelSearch::findColumn(std::size_t label, double h) const {
    // Where a label's value can be when neither its cell nor the one on its
    // right holds it: the cells right below and right above it.
    Column c;
    if (m_grid.empty()) return c;
    const Box lb = boxOf(m_sheet.texts[label]);
    c.cell = cellNear(lb.cx(), lb.cy(), h);
    if (!c.cell) {
        // A small label in the corner of a cell sized for a large value (the
        // title of an ISO 7200 block): the cell is measured by its value.
        auto tall = m_grid.cellAt(lb.cx(), lb.cy());
        if (!tall) return c;
        double valueHeight = 0;
        for (auto v : valuesIn(*tall, label))
            if (!isLabel(v)) valueHeight = std::max(valueHeight, heightOf(m_sheet.texts[v]));
        if (valueHeight <= h || tall->height() > kMaxCellHeight * valueHeight || !cornerLabel(label, *tall, h))
            return c;
        c.cell = tall;
    }
    const double step = std::max(h * 0.1, 1e-6);
    c.right = cellNear(c.cell->x2 + step, lb.cy(), h);
    c.below = cellNear(lb.cx(), m_sheet.yDown ? c.cell->y2 + step : c.cell->y1 - step, h);
    c.above = cellNear(lb.cx(), m_sheet.yDown ? c.cell->y1 - step : c.cell->y2 + step, h);
    return c;
}

bool LabelSearch::labelsOnly(const std::optional<Box>& cell) const {
    if (!cell) return false;
    const auto& texts = textsIn(*cell);
    return !texts.empty() && std::all_of(texts.begin(), texts.end(), [&](std::size_t t) { return isLabel(t); });
}

bool LabelSearch::claimedFromLeft(const Box& cell, double h) const {
    // A lone label on the cell's left reads its value from this cell; a
    // label word there ("by" written into an empty signature cell) names nothing.
    const auto left = cellNear(cell.x1 - std::max(h * 0.1, 1e-6), cell.cy(), h);
    if (!labelsOnly(left)) return false;
    return namesField(textsIn(*left));
}

bool LabelSearch::namesField(const std::vector<std::size_t>& texts) const {
    return std::any_of(texts.begin(), texts.end(), [&](std::size_t t) { return m_isLabel[t] == kNamesField; });
}

bool LabelSearch::freeValue(const std::optional<Box>& cell, std::size_t label, double h) const {
    return holdsValue(cell, label) && !claimedFromLeft(*cell, h);
}

namespace {

// A label's value cell spans the same columns as the label's cell.
bool sameColumns(const Box& a, const Box& b, double h) {
    const double tol = 0.2 * h;
    return std::abs(a.x1 - b.x1) <= tol && std::abs(a.x2 - b.x2) <= tol;
}

bool sameRow(const Box& a, const Box& b, double h) {
    const double tol = 0.2 * h;
    return std::abs(a.y1 - b.y1) <= tol && std::abs(a.y2 - b.y2) <= tol;
}

}  // namespace

std::optional<int> LabelSearch::slotScore(const std::optional<Box>& cell, const Box& labelCell, bool above,
                                          std::size_t label, double h) const {
    if (!cell || claimedFromLeft(*cell, h)) return std::nullopt;
    // A cell with a label of its own ("Weight" in the corner over "2.4 kg") is that label's.
    if (namesField(textsIn(*cell))) return std::nullopt;
    const bool own = sameColumns(*cell, labelCell, h), filled = holdsValue(cell, label);
    // An empty cell is a label's value cell only when it spans the label's columns.
    if (!own && !filled) return std::nullopt;
    int score = 0;
    if (own) score += 2;
    if (filled) score += 1;
    // The cell sits between two rows of labels of the same columns: the row
    // on its far side may own it just as well.
    const double step = std::max(h * 0.1, 1e-6);
    const bool farUp = above != m_sheet.yDown;  // beyond the cell, in the sheet's y
    const auto beyond = cellNear(cell->cx(), farUp ? cell->y2 + step : cell->y1 - step, h);
    if (beyond && labelsOnly(beyond) && sameColumns(*beyond, *cell, h)) score -= 3;
    return score;
}

bool LabelSearch::inRowOfLabels(const Column& c, std::size_t label, double h) const {
    if (!c.cell || holdsValue(c.cell, label) || endsWithColon(m_sheet.texts[label].text)) return false;
    return !c.right || labelsOnly(c.right) || !sameRow(*c.right, *c.cell, h);
}

std::map<std::size_t, Box> LabelSearch::verticalCells(const std::vector<std::size_t>& labels, bool valuesAbove) const {
    // Blocks mix bands: values below their labels in one, above in the next,
    // beside them in a third. Each label of a row of labels weighs the cells
    // above and below it; the labels surest of their side choose first, and a
    // value cell of a label's own columns is then taken. The direction of the
    // whole set decides only between equals.
    struct Choice {
        std::size_t label;
        Box cell;
        std::vector<Box> options;  // best first
        int margin;
    };
    std::vector<Choice> choices;
    for (auto i : labels) {
        const double h = heightOf(m_sheet.texts[i]);
        const Column c = columnOf(i, h);
        if (!inRowOfLabels(c, i, h)) continue;
        const auto a = slotScore(c.above, *c.cell, true, i, h);
        const auto b = slotScore(c.below, *c.cell, false, i, h);
        if (!a && !b) continue;
        Choice ch{i, *c.cell, {}, std::numeric_limits<int>::max()};
        if (a && b) {
            const bool aboveFirst = *a != *b ? *a > *b : valuesAbove;
            ch.options = aboveFirst ? std::vector<Box>{*c.above, *c.below} : std::vector<Box>{*c.below, *c.above};
            ch.margin = std::abs(*a - *b);
        } else {
            ch.options.push_back(a ? *c.above : *c.below);
        }
        choices.push_back(std::move(ch));
    }
    std::stable_sort(choices.begin(), choices.end(),
                     [](const Choice& x, const Choice& y) { return x.margin > y.margin; });
    std::map<std::size_t, Box> out;
    std::vector<Box> taken;
    for (const auto& ch : choices) {
        const double h = heightOf(m_sheet.texts[ch.label]);
        for (const auto& o : ch.options) {
            const bool isTaken = std::any_of(taken.begin(), taken.end(), [&](const Box& t) {
                return sameColumns(t, o, h) && sameRow(t, o, h);
            });
            if (isTaken) continue;
            out.emplace(ch.label, o);
            // A merged cell may serve several labels; a cell of the label's own columns serves it alone.
            if (sameColumns(o, ch.cell, h)) taken.push_back(o);
            break;
        }
    }
    return out;
}

bool LabelSearch::valuesAbove(const std::vector<std::size_t>& labels) const {
    // Rows of labels have their values in the row below them, or in some
    // blocks in the row above. The rows at the block's edge tell which: there
    // only one side holds values. Most blocks put them below.
    int above = 0, below = 0;
    for (auto i : labels) {
        const double h = heightOf(m_sheet.texts[i]);
        const Column c = columnOf(i, h);
        bool a = false, b = false;
        if (c.cell) {
            // Only rows of labels vote: the cell on the right holds a label.
            if (!c.right || valuesIn(*c.right, i).empty()) continue;
            if (holdsValue(c.cell, i) || holdsValue(c.right, i)) continue;
            a = freeValue(c.above, i, h);
            b = freeValue(c.below, i, h);
        } else {
            if (nearestRight(i, h)) continue;
            a = nearestVertical(i, h, true).has_value();
            b = nearestVertical(i, h, false).has_value();
        }
        if (a && !b) ++above;
        if (b && !a) ++below;
    }
    // One odd label (an empty cell at the block's edge) decides nothing.
    return above > below && above >= 2;
}

std::optional<FieldHit> LabelSearch::inCells(std::size_t label, double h,
                                             const std::map<std::size_t, Box>& vertical) const {
    const Column c = columnOf(label, h);
    if (!c.cell) return std::nullopt;
    const Box cell = *c.cell;

    auto accept = [&](const Box& valueCell, const std::vector<std::size_t>& texts) -> std::optional<FieldHit> {
        std::vector<std::size_t> values;
        for (auto v : texts)
            if (!isLabel(v)) values.push_back(v);
        if (values.empty()) return std::nullopt;
        FieldHit hit = valueHit(label, values, unite(cell, valueCell), kTableCellConfidence);
        if (hit.value.empty()) return std::nullopt;
        return hit;
    };

    // Value beside the label in its own cell ("图号" small in the corner).
    if (auto hit = accept(cell, valuesIn(cell, label))) return hit;

    // Labels in a row of their own: the value is in the cell below or above.
    const auto v = vertical.find(label);
    std::optional<FieldHit> fromVertical;
    const bool corner = cornerLabel(label, cell, h);
    if (v != vertical.end()) {
        const auto texts = valuesIn(v->second, label);
        // Beside a corner label, a cell with a label of its own ("Document
        // status" over "Released") holds that label's value.
        const bool labelled = std::any_of(texts.begin(), texts.end(), [&](std::size_t t) { return isLabel(t); });
        if (!(corner && labelled)) fromVertical = accept(v->second, texts);
    }

    // A small label in the upper corner of a cell tall enough for a value
    // (the ISO and ASME way) has its value in its own cell: left empty, the
    // field is empty, and the next cell's text ("SHEET 2 OF 2") is not it.
    // A label at the top of its cell never reads its value from the cell
    // above it: that cell's text (a heading misread) belongs to another.
    if (corner && fromVertical) {
        const Box& vc = v->second;
        const bool over = m_sheet.yDown ? vc.cy() < cell.y1 : vc.cy() > cell.y2;
        if (over) fromVertical.reset();
    }
    if (corner && !fromVertical) return FieldHit{{}, {}, kTableCellConfidence, cell, label, cell};

    bool rightHoldsLabels = false;
    // A cell on the right that spans more than the label's row (the maker's
    // name beside a band of label and value rows) holds a value only when the
    // label's column holds none.
    if (c.right && (sameRow(*c.right, cell, h) || !fromVertical)) {
        auto texts = valuesIn(*c.right, label);
        // A cell with a label of its own holds that label's value.
        if (!namesField(texts))
            if (auto hit = accept(*c.right, texts)) return hit;
        // An empty value cell means the field is empty on this drawing.
        if (texts.empty()) return FieldHit{{}, {}, kTableCellConfidence, unite(cell, *c.right), label, *c.right};
        rightHoldsLabels = true;
    }
    if (fromVertical) return fromVertical;
    // The label's own value cell, left empty on this drawing.
    if (v != vertical.end() && sameColumns(v->second, cell, h))
        return FieldHit{{}, {}, kTableCellConfidence, unite(cell, v->second), label, v->second};
    if (rightHoldsLabels) return FieldHit{{}, {}, kTableCellConfidence, cell, label, cell};
    return std::nullopt;
}

bool LabelSearch::cornerLabel(std::size_t label, const Box& cell, double h) const {
    // OCR boxes and raster cells are rough: a corner is told from a centre
    // only in a cell much taller than the label, with the label well up in it.
    const bool ocr = m_sheet.texts[label].source == TextSource::Ocr;
    const Box lb = boxOf(m_sheet.texts[label]);
    if (cell.height() < (ocr ? 3.0 : 2.5) * h || lb.width() > 0.6 * cell.width()) return false;
    const double fromTop = m_sheet.yDown ? lb.cy() - cell.y1 : cell.y2 - lb.cy();
    return fromTop < cell.height() / (ocr ? 4 : 3) && lb.x1 - cell.x1 < 0.25 * cell.width();
}

std::optional<std::size_t> LabelSearch::nearestRight(std::size_t label, double h) const {
    const Box lb = boxOf(m_sheet.texts[label]);
    std::optional<std::size_t> best;
    double bestGap = std::numeric_limits<double>::max();
    // Candidates are looked up by their centres in generous windows; the
    // exact tests below decide.
    for (auto i : m_index.centresIn(Box{lb.x2 - 0.25 * h, lb.cy() - 6 * h, lb.x2 + kWindow * h, lb.cy() + 6 * h})) {
        if (i == label || isLabel(i)) continue;
        Box b = boxOf(m_sheet.texts[i]);
        double hh = std::max(h, heightOf(m_sheet.texts[i]));
        if (std::abs(b.cy() - lb.cy()) > 0.6 * hh) continue;
        double gap = b.x1 - lb.x2;
        if (gap < -0.25 * h || gap > kMaxRightGap * h) continue;
        if (gap < bestGap) bestGap = gap, best = i;
    }
    return best;
}

std::optional<std::size_t> LabelSearch::nearestVertical(std::size_t label, double h, bool above) const {
    const Box lb = boxOf(m_sheet.texts[label]);
    // Down the page when looking below: larger y on a PDF page, smaller on a drawing.
    const bool towardLargerY = m_sheet.yDown != above;
    const Box window = towardLargerY ? Box{lb.x1 - kWindow * h, lb.y2 - h, lb.x2 + kWindow * h, lb.y2 + 13 * h}
                                     : Box{lb.x1 - kWindow * h, lb.y1 - 13 * h, lb.x2 + kWindow * h, lb.y1 + h};
    std::optional<std::size_t> best;
    double bestGap = std::numeric_limits<double>::max();
    for (auto i : m_index.centresIn(window)) {
        if (i == label || isLabel(i)) continue;
        Box b = boxOf(m_sheet.texts[i]);
        if (b.x1 > lb.x2 + h || b.x2 < lb.x1 - h) continue;
        // From the label's edge on that side to the candidate's edge facing it.
        double gap = towardLargerY ? b.y1 - lb.y2 : lb.y1 - b.y2;
        // A value printed much larger than its label ("A" and the number
        // under "SIZE  DWG. NO.") reaches up beside it with its box: it is
        // below when its middle is past the label and its top below the label's.
        const bool tallBelow = towardLargerY ? b.cy() > lb.y2 && b.y1 > lb.y1 : b.cy() < lb.y1 && b.y2 < lb.y2;
        if (gap < -0.25 * h && tallBelow) gap = 0;
        if (gap < -0.25 * h || gap > kMaxBelowGap * h) continue;
        // Among values as near, the one under the label rather than beside it.
        const double aside = std::max({0.0, lb.x1 - b.x2, b.x1 - lb.x2});
        if (gap + aside < bestGap) bestGap = gap + aside, best = i;
    }
    return best;
}

std::optional<FieldHit> LabelSearch::byProximity(std::size_t label, double h, bool valuesAbove) const {
    const Box lb = boxOf(m_sheet.texts[label]);
    if (auto best = nearestRight(label, h))
        return valueHit(label, {*best}, unite(lb, boxOf(m_sheet.texts[*best])), kRightOfLabelConfidence);
    if (endsWithColon(m_sheet.texts[label].text)) return std::nullopt;  // its value would follow the colon
    if (auto best = nearestVertical(label, h, valuesAbove))
        return valueHit(label, {*best}, unite(lb, boxOf(m_sheet.texts[*best])), kBelowLabelConfidence);
    return std::nullopt;
}

std::vector<FieldHit> bestPerField(const Sheet& sheet, const std::vector<FieldHit>& hits) {
    auto cornerScore = [&](const Box& b) {
        // Larger is nearer the lower-right corner.
        return b.cx() + (sheet.yDown ? b.cy() : -b.cy());
    };
    std::vector<FieldHit> out;
    for (const auto& h : hits) {
        if (h.value.empty()) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const FieldHit& o) { return o.field == h.field; });
        if (it == out.end()) {
            out.push_back(h);
        } else if (h.confidence > it->confidence ||
                   (h.confidence == it->confidence && cornerScore(h.box) > cornerScore(it->box))) {
            *it = h;
        }
    }
    return out;
}

}  // namespace kovela::recognize

#include "recognize/bom_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "recognize/confidence.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

const std::unordered_set<std::string>& keywordSet() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s;
        for (const char* k : {"序号", "件号", "项号", "代号", "图号", "名称", "名称及规格", "数量", "材料", "单重", "总重",
                              "备注", "规格", "型号", "规格型号", "标准", "重量", "单件", "总计", "质量", "编号",
                              "物料编码", "零件号", "单位", "件数", "NO", "ITEM", "PART NO", "DESCRIPTION", "QTY",
                              "MATERIAL", "REMARK", "REMARKS", "WEIGHT", "SPEC"})
            s.insert(normalizeLabel(k));
        return s;
    }();
    return set;
}

// Without one of these, a row of keywords is more likely a title-block row.
const std::unordered_set<std::string>& keyKeywordSet() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s;
        for (const char* k : {"序号", "件号", "项号", "名称", "代号", "图号", "NO", "ITEM", "DESCRIPTION", "PART NO"})
            s.insert(normalizeLabel(k));
        return s;
    }();
    return set;
}

}  // namespace

bool isSeqColumn(const std::string& name) {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s;
        for (const char* k : {"序号", "件号", "项号", "NO", "ITEM", "ITEM NO"}) s.insert(normalizeLabel(k));
        return s;
    }();
    return set.count(normalizeLabel(name)) > 0;
}

namespace {

// "代号/图号" names two keywords at once.
std::vector<std::string> keywordParts(const std::string& text) {
    std::string n = normalizeLabel(text);
    std::vector<std::string> parts;
    std::string cur;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (n[i] == '/' || n[i] == '\\') {
            if (!cur.empty()) parts.push_back(cur), cur.clear();
        } else if (n.compare(i, 3, "\xEF\xBC\x8F") == 0) {  // full-width solidus
            if (!cur.empty()) parts.push_back(cur), cur.clear();
            i += 2;
        } else {
            cur.push_back(n[i]);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

bool isKeyKeyword(const std::string& text) {
    for (const auto& p : keywordParts(text))
        if (keyKeywordSet().count(p)) return true;
    return false;
}

// Column names as printed, blanks removed ("数  量" → "数量").
std::string columnName(const std::string& text) {
    std::string out;
    for (const auto& w : splitBlanks(text)) out += w;
    return out;
}

}  // namespace

bool BomRecognizer::isKeyword(const std::string& text) {
    for (const auto& p : keywordParts(text))
        if (keywordSet().count(p)) return true;
    return false;
}

bool BomRecognizer::stopsTable(const std::string& text) const {
    // A label of the title block or a second header ends the list.
    return m_synonyms.isLabel(text) || isKeyword(text);
}

void checkBomRow(BomRow& row, const SynonymLibrary& synonyms) {
    for (const auto& [name, value] : row.extra) {
        if (!value.empty() && synonyms.names(name, "数量") && !isNumber(value)) {
            row.warnings.push_back("数量不是数字");
            break;
        }
    }
}

std::vector<std::vector<std::size_t>> BomRecognizer::textLines(const Sheet& sheet,
                                                               const std::vector<std::size_t>& scope) const {
    std::vector<std::size_t> idx = scope;
    std::sort(idx.begin(), idx.end(),
              [&](std::size_t a, std::size_t b) { return boxOf(sheet.texts[a]).cy() < boxOf(sheet.texts[b]).cy(); });
    std::vector<std::vector<std::size_t>> lines;
    double refCy = 0, refH = 0;
    for (auto i : idx) {
        double cy = boxOf(sheet.texts[i]).cy(), h = heightOf(sheet.texts[i]);
        if (lines.empty() || std::abs(cy - refCy) > 0.5 * std::min(refH, h)) {
            lines.push_back({});
            refCy = cy;
            refH = h;
        }
        lines.back().push_back(i);
    }
    for (auto& l : lines)
        std::sort(l.begin(), l.end(),
                  [&](std::size_t a, std::size_t b) { return boxOf(sheet.texts[a]).cx() < boxOf(sheet.texts[b]).cx(); });
    return lines;
}

std::optional<BomTable> BomRecognizer::find(const Sheet& sheet, const CellGrid& grid, const BomOptions& options) const {
    return findIn(sheet, grid, allTexts(sheet), options);
}

std::optional<BomTable> BomRecognizer::findIn(const Sheet& sheet, const CellGrid& grid,
                                              const std::vector<std::size_t>& scope, const BomOptions& options) const {
    auto lines = textLines(sheet, scope);
    struct Candidate {
        std::size_t line;
        std::size_t keywords;
    };
    std::vector<Candidate> candidates;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        std::unordered_set<std::string> seen;
        bool key = false;
        for (auto i : lines[l]) {
            const auto& t = sheet.texts[i].text;
            if (!isKeyword(t)) continue;
            seen.insert(normalizeLabel(t));
            key = key || isKeyKeyword(t);
        }
        if (options.requireKeywords ? (seen.size() >= 3 && key) : !seen.empty())
            candidates.push_back({l, seen.size()});
    }
    if (candidates.empty() && !options.requireKeywords) {
        // Inside a template region without keywords: the top line is the header.
        for (std::size_t k = lines.size(); k-- > 0;) {
            std::size_t l = sheet.yDown ? lines.size() - 1 - k : k;
            if (lines[l].size() >= 2) { candidates.push_back({l, 0}); break; }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.keywords > b.keywords; });
    if (candidates.size() > 4) candidates.resize(4);

    const int readingDown = sheet.yDown ? +1 : -1;
    for (const auto& c : candidates) {
        auto header = makeHeader(sheet, grid, lines[c.line], scope, options.useLines);
        if (!header) continue;
        auto first = readSide(sheet, grid, *header, scope, readingDown, options);
        auto second = readSide(sheet, grid, *header, scope, -readingDown, options);
        // Rows on both sides: the side with more rows is the list, top-down on a tie.
        if (second && (!first || second->rows.size() > first->rows.size())) return second;
        if (first) return first;
    }
    return std::nullopt;
}

std::optional<BomRecognizer::Header> BomRecognizer::makeHeader(const Sheet& sheet, const CellGrid& grid,
                                                               const std::vector<std::size_t>& line,
                                                               const std::vector<std::size_t>& scope,
                                                               bool useLines) const {
    (void)scope;
    double h = typicalHeight(sheet, line);
    // The header is the run of keyword texts plus the texts right next to it;
    // other texts on the same height elsewhere on the sheet are not part of it.
    std::vector<char> in(line.size(), 0);
    double x1 = std::numeric_limits<double>::max(), x2 = std::numeric_limits<double>::lowest();
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (!isKeyword(sheet.texts[line[k]].text)) continue;
        Box b = boxOf(sheet.texts[line[k]]);
        in[k] = 1;
        x1 = std::min(x1, b.x1);
        x2 = std::max(x2, b.x2);
    }
    if (x1 > x2) std::fill(in.begin(), in.end(), 1);  // no keyword: the whole line (template region)
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (in[k]) continue;
            Box b = boxOf(sheet.texts[line[k]]);
            if (b.x1 - x2 <= 6 * h && x1 - b.x2 <= 6 * h) {
                in[k] = 1;
                x1 = std::min(x1, b.x1);
                x2 = std::max(x2, b.x2);
                grew = true;
            }
        }
    }
    Header header;
    header.height = h;
    for (std::size_t k = 0; k < line.size(); ++k)
        if (in[k] && !trim(sheet.texts[line[k]].text).empty()) header.texts.push_back(line[k]);
    if (header.texts.size() < 2) return std::nullopt;

    // Columns from the header cells when every header text sits in a cell.
    std::vector<std::optional<Box>> cells;
    bool allCells = useLines && !grid.empty();
    for (auto i : header.texts) {
        if (!allCells) break;
        Box b = boxOf(sheet.texts[i]);
        auto cell = grid.cellAt(b.cx(), b.cy());
        if (!cell || cell->height() > 6 * h) allCells = false;
        cells.push_back(cell);
    }
    if (allCells) {
        header.fromCells = true;
        header.band = *cells.front();
        for (std::size_t k = 0; k < header.texts.size(); ++k) {
            const Box& c = *cells[k];
            header.band = unite(header.band, c);
            std::string name = columnName(sheet.texts[header.texts[k]].text);
            if (!header.columns.empty() && std::abs(header.columns.back().x1 - c.x1) < 1e-6 &&
                std::abs(header.columns.back().x2 - c.x2) < 1e-6) {
                header.columns.back().name += name;  // two texts in one header cell
                continue;
            }
            header.columns.push_back({name, c.x1, c.x2});
        }
    } else {
        header.band = boxOf(sheet.texts[header.texts.front()]);
        std::vector<double> cx;
        for (auto i : header.texts) {
            Box b = boxOf(sheet.texts[i]);
            header.band = unite(header.band, b);
            cx.push_back(b.cx());
            header.columns.push_back({columnName(sheet.texts[i].text), 0, 0});
        }
        // Without lines a column reaches halfway to its neighbours.
        for (std::size_t k = 0; k < cx.size(); ++k) {
            double left = k > 0 ? (cx[k - 1] + cx[k]) / 2 : cx[k] - (cx[k + 1] - cx[k]) / 2;
            double right = k + 1 < cx.size() ? (cx[k] + cx[k + 1]) / 2 : cx[k] + (cx[k] - cx[k - 1]) / 2;
            header.columns[k].x1 = left;
            header.columns[k].x2 = right;
        }
        header.band.y1 -= 0.25 * h;
        header.band.y2 += 0.25 * h;
    }
    // Two columns of the same name would overwrite each other in a row.
    for (std::size_t k = 0; k < header.columns.size(); ++k) {
        int n = 1;
        for (std::size_t j = 0; j < k; ++j)
            if (header.columns[j].name == header.columns[k].name) ++n;
        if (n > 1) header.columns[k].name += std::to_string(n);
    }
    if (header.columns.size() < 2) return std::nullopt;
    return header;
}

}  // namespace kovela::recognize

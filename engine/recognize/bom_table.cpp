#include "recognize/bom_table.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "labels/bom_headers.h"
#include "recognize/confidence.h"
#include "recognize/sheet_frames.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// Within two list widths to either side (the title block may stand between
// the two) and one list's height above or below: where the header of a
// column carrying the list on can stand. The list and its continuation need
// not share a height: one stands over the title block, the other beside it.
bool continuationCanStand(const Box& list, const Box& header) {
    const double w = 2 * list.width(), h = list.height();
    return header.x2 >= list.x1 - w && header.x1 <= list.x2 + w && header.cy() >= list.y1 - h &&
           header.cy() <= list.y2 + h;
}

}  // namespace

bool BomRecognizer::isKeyword(const std::string& text) { return labels::isBomHeaderWord(text); }

bool BomRecognizer::stopsTable(const std::string& text) const {
    if (m_synonyms.isLabel(text) || isKeyword(text)) return true;
    // Only the colon forms: "螺栓 M10" must not pass for "label value".
    if (text.find(':') == std::string::npos && text.find("\xEF\xBC\x9A") == std::string::npos) return false;
    std::string label, value;
    return splitLabelValue(text, [&](const std::string& s) { return m_synonyms.isLabel(s) || isKeyword(s); }, label,
                           value);
}

void checkBomRow(BomRow& row, const labels::SynonymLibrary& synonyms) {
    for (const auto& [name, value] : row.extra) {
        if (!value.empty() && synonyms.names(name, "数量") && !isNumber(value)) {
            row.warnings.emplace_back("数量不是数字");
            break;
        }
    }
}

std::pair<std::size_t, std::size_t> lineStretch(const Sheet& sheet, const std::vector<std::size_t>& line, double lo,
                                                double hi) {
    auto cx = [&](std::size_t i) { return boxOf(sheet.texts[i]).cx(); };
    auto first = std::lower_bound(line.begin(), line.end(), lo, [&](std::size_t i, double x) { return cx(i) < x; });
    auto last = std::upper_bound(first, line.end(), hi, [&](double x, std::size_t i) { return x < cx(i); });
    return {static_cast<std::size_t>(first - line.begin()), static_cast<std::size_t>(last - line.begin())};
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

void BomRecognizer::absorbHeaderLines(const Sheet& sheet, const CellGrid& grid,
                                      const std::vector<std::vector<std::size_t>>& lines, std::size_t line,
                                      Header& header) const {
    const double spanX1 = header.columns.front().x1, spanX2 = header.columns.back().x2;
    const double reach = 2.5 * header.height;
    const double tol = 0.05 * header.height;
    auto isEdge = [&](double x) {
        return std::any_of(header.columns.begin(), header.columns.end(), [&](const Column& c) {
            return std::abs(c.x1 - x) <= tol || std::abs(c.x2 - x) <= tol;
        });
    };
    auto alignsWithColumns = [&](const Box& cell) { return isEdge(cell.x1) && isEdge(cell.x2); };
    auto inHeader = [&](std::size_t i) {
        return std::find(header.texts.begin(), header.texts.end(), i) != header.texts.end();
    };
    // Outward from the header line, one line at a time on each side.
    for (int dir : {-1, +1}) {
        for (std::size_t l = line;;) {
            if (dir < 0 ? l == 0 : l + 1 >= lines.size()) break;
            l = dir < 0 ? l - 1 : l + 1;
            const Box near = boxOf(sheet.texts[lines[l].front()]);
            if (std::max(near.cy() - header.band.y2, header.band.y1 - near.cy()) > reach) break;
            std::vector<std::size_t> texts;
            std::size_t keywords = 0;
            const auto [from, to] = lineStretch(sheet, lines[l], spanX1, spanX2);
            for (std::size_t p = from; p < to; ++p) {
                const std::size_t i = lines[l][p];
                const Box b = boxOf(sheet.texts[i]);
                if (b.cx() < spanX1 || b.cx() > spanX2 || inHeader(i) || trim(sheet.texts[i].text).empty()) continue;
                texts.push_back(i);
                if (isKeyword(sheet.texts[i].text)) ++keywords;
            }
            if (texts.empty()) continue;  // texts elsewhere on the sheet at this height
            // Mostly keywords, as a header is; a title-block row of labels
            // with their values beside them is not.
            if (keywords < 2 || 3 * keywords < 2 * texts.size()) break;
            // With lines, each text sits in a cell of the header's own columns
            // (the title block under a GB list is divided otherwise).
            std::vector<Box> boxes;
            for (auto i : texts) {
                const Box b = boxOf(sheet.texts[i]);
                if (!header.fromCells) {
                    boxes.push_back(b);
                    continue;
                }
                auto cell = grid.cellAt(b.cx(), b.cy());
                if (!cell || cell->height() > 6 * header.height || !alignsWithColumns(*cell)) break;
                boxes.push_back(*cell);
            }
            if (boxes.size() != texts.size()) break;
            for (std::size_t k = 0; k < texts.size(); ++k) {
                header.texts.push_back(texts[k]);
                header.band = unite(header.band, boxes[k]);
            }
        }
    }
}

std::optional<BomTable> BomRecognizer::find(const Sheet& sheet, const CellGrid& grid, const BomOptions& options) const {
    // A frame's zone letters share a line with the header and the rows of a
    // list that reaches the border; they are no column and no cell.
    const std::vector<char> marks = zoneMarks(sheet);
    std::vector<std::size_t> scope;
    for (auto i : allTexts(sheet))
        if (!marks[i]) scope.push_back(i);
    auto table = findIn(sheet, grid, scope, options);
    // Row numbers of rows tall enough (cells wrapped over several lines)
    // space out like a frame's zone numbers; inside the list they number its rows.
    if (!table) return table;
    bool marksInside = false;
    for (std::size_t i = 0; i < marks.size(); ++i)
        if (marks[i] && table->region.contains(boxOf(sheet.texts[i]).cx(), boxOf(sheet.texts[i]).cy())) {
            scope.push_back(i);
            marksInside = true;
        }
    if (!marksInside) return table;
    auto withMarks = findIn(sheet, grid, scope, options);
    return withMarks ? withMarks : table;
}

std::vector<char> BomRecognizer::emptyHeaderTexts(const Sheet& sheet) const {
    const std::vector<char> marks = zoneMarks(sheet);
    std::vector<std::size_t> scope;
    for (auto i : allTexts(sheet))
        if (!marks[i]) scope.push_back(i);
    std::vector<char> out;
    // Four column names and one only a list has: a header beyond doubt.
    constexpr std::size_t kSureKeywords = 4;
    for (const auto& line : textLines(sheet, scope))
        for (const auto& run : headerRuns(sheet, line, true)) {
            if (run.keywords < kSureKeywords) continue;
            if (out.empty()) out.assign(sheet.texts.size(), 0);
            for (auto i : run.texts) out[i] = 1;
        }
    return out;
}

std::vector<BomRecognizer::HeaderRun> BomRecognizer::headerRuns(const Sheet& sheet,
                                                                 const std::vector<std::size_t>& line,
                                                                 bool requireKeywords) const {
    // A list too long for one column continues beside itself with a header of
    // its own on the same line: a keyword seen again starts the next header.
    std::vector<HeaderRun> runs;
    std::unordered_set<std::string> seen;
    for (auto i : line) {
        const auto& t = sheet.texts[i].text;
        if (!isKeyword(t)) continue;
        const std::string key = normalizeLabel(t);
        if (runs.empty() || seen.count(key)) {
            runs.push_back({});
            seen.clear();
        }
        seen.insert(key);
        auto& run = runs.back();
        run.texts.push_back(i);
        run.keywords = seen.size();
        run.key = run.key || labels::isKeyBomHeader(t);
    }
    // Labels each followed by its value ("材料 | HT200 | 数量 | 1 | 名称 | 轴")
    // are a title-block row: between a header's keywords stand few other texts.
    // The line is sorted by x: counts of such other texts up to each position
    // answer each run with two binary searches (a line across a model space
    // holds every drawing's header).
    std::vector<double> lineCx;
    std::vector<std::size_t> othersBefore{0};
    bool finiteX = true;
    if (requireKeywords && runs.size() > 0) {
        lineCx.reserve(line.size());
        othersBefore.reserve(line.size() + 1);
        for (auto i : line) {
            lineCx.push_back(boxOf(sheet.texts[i]).cx());
            finiteX = finiteX && std::isfinite(lineCx.back());
            const bool other = !isKeyword(sheet.texts[i].text) && !trim(sheet.texts[i].text).empty();
            othersBefore.push_back(othersBefore.back() + (other ? 1 : 0));
        }
    }
    const bool sortedByX = finiteX && std::is_sorted(lineCx.begin(), lineCx.end());
    auto labelValuePairs = [&](const HeaderRun& r) {
        const double x1 = boxOf(sheet.texts[r.texts.front()]).cx(), x2 = boxOf(sheet.texts[r.texts.back()]).cx();
        std::size_t others = 0;
        if (sortedByX) {
            const auto from = std::upper_bound(lineCx.begin(), lineCx.end(), x1) - lineCx.begin();
            const auto to = std::lower_bound(lineCx.begin(), lineCx.end(), x2) - lineCx.begin();
            if (to > from) others = othersBefore[static_cast<std::size_t>(to)] - othersBefore[static_cast<std::size_t>(from)];
        } else {
            for (auto i : line) {
                const double cx = boxOf(sheet.texts[i]).cx();
                if (cx > x1 && cx < x2 && !isKeyword(sheet.texts[i].text) && !trim(sheet.texts[i].text).empty()) ++others;
            }
        }
        return others >= 2 && others + 1 >= r.texts.size();
    };
    runs.erase(std::remove_if(runs.begin(), runs.end(),
                              [&](const HeaderRun& r) {
                                  return requireKeywords && (r.keywords < 3 || !r.key || labelValuePairs(r));
                              }),
               runs.end());
    for (std::size_t k = 0; k < runs.size(); ++k) {
        runs[k].lo = k > 0 ? boxOf(sheet.texts[runs[k - 1].texts.back()]).x2 : std::numeric_limits<double>::lowest();
        runs[k].hi = k + 1 < runs.size() ? boxOf(sheet.texts[runs[k + 1].texts.front()]).x1
                                         : std::numeric_limits<double>::max();
    }
    return runs;
}

std::optional<BomTable> BomRecognizer::findIn(const Sheet& sheet, const CellGrid& grid,
                                              const std::vector<std::size_t>& scope, const BomOptions& options) const {
    auto lines = textLines(sheet, scope);
    const TextIndex index(sheet, scope);
    struct Candidate {
        std::size_t line;
        HeaderRun run;
    };
    std::vector<Candidate> candidates;
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (auto& run : headerRuns(sheet, lines[l], options.requireKeywords)) candidates.push_back({l, std::move(run)});
    if (candidates.empty() && !options.requireKeywords) {
        // Inside a template region without keywords: the top line is the header.
        for (std::size_t k = 0; k < lines.size(); ++k) {
            std::size_t l = sheet.yDown ? k : lines.size() - 1 - k;
            if (lines[l].size() < 2) continue;
            HeaderRun run;
            run.texts = lines[l];
            run.lo = std::numeric_limits<double>::lowest();
            run.hi = std::numeric_limits<double>::max();
            candidates.push_back({l, run});
            break;
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.run.keywords > b.run.keywords; });

    const int readingDown = sheet.yDown ? +1 : -1;
    struct Found {
        BomTable table;
        std::vector<std::size_t> used;
        double height;
        std::vector<std::string> columns;
    };
    auto namesOf = [](const Header& h) {
        std::vector<std::string> names;
        for (const auto& c : h.columns) names.push_back(normalizeLabel(c.name));
        return names;
    };
    std::vector<Found> found;
    std::size_t foundLine = 0;
    for (const auto& c : candidates) {
        // After the first list found, only other headers on the same line,
        // or the header of a continuation column elsewhere (a list carried
        // on left of the title block with its own header at the bottom):
        // the same columns under the same names.
        const bool continuation = !found.empty() && c.line != foundLine;
        // A continuation column stands near the list it carries on. Other
        // drawings of one model space have lists under the same names: looked
        // for only near the first list, they are neither joined to it nor read
        // at all (on a model space of thousands of drawings every one was).
        if (continuation && !continuationCanStand(found.front().table.region,
                                                  unite(boxOf(sheet.texts[c.run.texts.front()]),
                                                        boxOf(sheet.texts[c.run.texts.back()]))))
            continue;
        auto header = makeHeader(sheet, grid, lines[c.line], c.run, index, options.useLines);
        if (!header) continue;
        if (continuation && namesOf(*header) != found.front().columns) continue;
        absorbHeaderLines(sheet, grid, lines, c.line, *header);
        auto first = readSide(sheet, grid, *header, index, readingDown, options);
        auto second = readSide(sheet, grid, *header, index, -readingDown, options);
        // Rows on both sides: the side with more rows is the list, top-down on a tie.
        std::optional<SideTable>& table =
            (second && (!first || second->table.rows.size() > first->table.rows.size())) ? second : first;
        if (!table) continue;
        if (found.empty()) foundLine = c.line;
        found.push_back({std::move(table->table), std::move(table->used), header->height, namesOf(*header)});
    }
    if (found.empty()) return std::nullopt;

    // Lists that touch are one list continued beside itself; lists further
    // apart on the same line belong to different drawings in one model space.
    // The longest group wins, the one further right on a tie (where title blocks sit).
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.table.region.x1 < b.table.region.x1; });
    // Every list's texts stay out of the title-block search, read or not.
    std::vector<char> allUsed(sheet.texts.size(), 0);
    for (const auto& f : found)
        for (auto i : f.used) allUsed[i] = 1;
    std::optional<BomTable> merged, best;
    double mergedHeight = 0;
    auto closeGroup = [&]() {
        if (merged && (!best || merged->rows.size() >= best->rows.size())) best = std::move(merged);
        merged.reset();
    };
    for (auto& f : found) {
        if (merged && f.table.region.x1 - merged->region.x2 > 3 * std::max(mergedHeight, f.height)) closeGroup();
        if (!merged) {
            merged = std::move(f.table);
            mergedHeight = f.height;
            continue;
        }
        for (auto& row : f.table.rows) merged->rows.push_back(std::move(row));
        merged->region = unite(merged->region, f.table.region);
    }
    closeGroup();
    merged = std::move(best);
    merged->usedTexts = std::move(allUsed);
    if (merged && std::all_of(merged->rows.begin(), merged->rows.end(), [](const BomRow& r) { return isNumber(r.seq); }))
        std::stable_sort(merged->rows.begin(), merged->rows.end(), [](const BomRow& a, const BomRow& b) {
            return toNumber(a.seq) < toNumber(b.seq);
        });
    return merged;
}

}  // namespace kovela::recognize

/*
 * Separates text that was detected or recognised as one line although it lies in several table
 * cells. cutLinesAtCells works on boxes alone, intersecting lines with cells, while splitAtRules
 * works on recognised characters and rebuilds box and text for each side of a rule.
 */
#include "pdf/cell_lines.h"

#include <algorithm>

namespace kovela::pdf {

std::vector<CellLine> cutLinesAtCells(const std::vector<Box>& lines, const std::vector<Box>& cells) {
    std::vector<CellLine> out;
    for (const Box& line : lines) {
        const double h = line.height();
        // An empty box would bring the size limits below down to nothing.
        if (h <= 0 || line.width() <= 0) continue;
        std::vector<CellLine> parts;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const Box& cell = cells[c];
            const Box part{std::max(line.x1, cell.x1), std::max(line.y1, cell.y1), std::min(line.x2, cell.x2),
                           std::min(line.y2, cell.y2)};
            if (part.height() < 0.5 * h || part.width() < h / 3) continue;
            parts.push_back({c, part});
        }
        std::sort(parts.begin(), parts.end(), [](const CellLine& a, const CellLine& b) { return a.px.x1 < b.px.x1; });
        out.insert(out.end(), parts.begin(), parts.end());
    }
    return out;
}

std::vector<WorkerLine> splitAtRules(const WorkerLine& line, const std::vector<double>& ruleXs) {
    std::vector<double> cuts;
    // A rule exactly on the line's edge cuts nothing.
    for (double x : ruleXs)
        if (x > line.px.x1 && x < line.px.x2) cuts.push_back(x);
    if (cuts.empty()) return {line};
    std::sort(cuts.begin(), cuts.end());
    std::vector<WorkerLine> parts(cuts.size() + 1);
    for (const WorkerChar& c : line.chars) {
        const double mid = (c.x1 + c.x2) / 2;
        // The count of cuts at or left of the middle is the part's index: with cuts at 100 and
        // 200, a middle of 150 gives 1, and one exactly at 100 also goes right.
        const auto k = static_cast<std::size_t>(std::upper_bound(cuts.begin(), cuts.end(), mid) - cuts.begin());
        parts[k].chars.push_back(c);
    }
    std::vector<WorkerLine> out;
    for (auto& p : parts) {
        // Blanks at a cut were the gap the rule stands in.
        while (!p.chars.empty() && p.chars.front().text == " ") p.chars.erase(p.chars.begin());
        while (!p.chars.empty() && p.chars.back().text == " ") p.chars.pop_back();
        if (p.chars.empty()) continue;
        // The first and last characters give the width, so the characters must run left to right.
        p.px = Box{p.chars.front().x1, line.px.y1, p.chars.back().x2, line.px.y2};
        for (const auto& c : p.chars) p.text += c.text;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace kovela::pdf

#include "recognize/standard_layouts.h"

#include <algorithm>
#include <cmath>

#include "labels/label_text.h"
#include "labels/placeholders.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"
#include "recognize/text_index.h"

namespace kovela::recognize {

namespace {

// The first text of the scope whose label reads `word`.
std::optional<std::size_t> findLabel(const Sheet& sheet, const std::vector<std::size_t>& scope, const char* word) {
    const std::string key = normalizeLabel(word);
    for (auto i : scope)
        if (normalizeLabel(sheet.texts[i].text) == key) return i;
    return std::nullopt;
}

// The texts of a cell that can be a value: no label, no placeholder.
std::vector<std::size_t> valueTexts(const Sheet& sheet, const TextIndex& index, const Box& cell,
                                    const labels::SynonymLibrary& synonyms) {
    std::vector<std::size_t> out;
    for (auto i : index.centresIn(cell)) {
        const std::string& t = sheet.texts[i].text;
        if (trim(t).empty() || synonyms.isLabel(t) || labels::isPlaceholder(t)) continue;
        out.push_back(i);
    }
    return out;
}

}  // namespace

std::optional<StandardBlock> gbTitleBlock(const Sheet& sheet, const CellGrid& grid,
                                          const std::vector<std::size_t>& scope,
                                          const labels::SynonymLibrary& synonyms) {
    if (grid.empty()) return std::nullopt;
    const auto stage = findLabel(sheet, scope, "阶段标记");
    const auto scale = findLabel(sheet, scope, "比例");
    if (!stage || !scale) return std::nullopt;
    const Box sb = boxOf(sheet.texts[*stage]), cb = boxOf(sheet.texts[*scale]);
    const double h = std::max(heightOf(sheet.texts[*stage]), 1e-6);
    // One row, 阶段标记 left of 比例.
    if (std::abs(sb.cy() - cb.cy()) > h || cb.cx() <= sb.cx()) return std::nullopt;
    const auto stageCell = grid.cellAt(sb.cx(), sb.cy()), scaleCell = grid.cellAt(cb.cx(), cb.cy());
    if (!stageCell || !scaleCell) return std::nullopt;
    const double x1 = stageCell->x1, x2 = scaleCell->x2, width = x2 - x1;
    if (width <= 0) return std::nullopt;
    const double step = std::max(0.1 * h, 1e-6);
    const bool down = sheet.yDown;
    const TextIndex index(sheet, scope);
    StandardBlock block;
    block.standard = "GB/T 10609.1";

    // The material: the cell over the row of labels, as wide as the row.
    const double overRow = down ? stageCell->y1 - step : stageCell->y2 + step;
    const auto material = grid.cellAt((x1 + x2) / 2, overRow);
    if (material && material->width() >= 0.8 * width && material->height() <= 6 * stageCell->height()) {
        const auto values = valueTexts(sheet, index, *material, synonyms);
        if (!values.empty()) {
            Box vb = boxOf(sheet.texts[values.front()]);
            for (auto v : values) vb = unite(vb, boxOf(sheet.texts[v]));
            block.hits.push_back(FieldHit{"材料", joinTexts(sheet, values), kPositionConfidence, *material, 0, vb});
        }
        block.slots.emplace_back("材料", *material);
    }

    // The column right of the row: its cells from the block's top to its bottom.
    const double xr = x2 + 2 * step;
    std::vector<Box> column;
    auto first = grid.cellAt(xr, cb.cy());
    if (!first || std::abs(first->x1 - x2) > 2 * step) return block.hits.empty() ? std::nullopt : std::optional(block);
    column.push_back(*first);
    for (int dir : {-1, +1}) {  // -1 toward smaller y
        Box cur = *first;
        for (int k = 0; k < 6; ++k) {
            const auto next = grid.cellAt(cur.cx(), dir < 0 ? cur.y1 - step : cur.y2 + step);
            if (!next || std::abs(next->x1 - first->x1) > 2 * step || std::abs(next->x2 - first->x2) > 2 * step) break;
            column.push_back(*next);
            cur = *next;
        }
    }
    std::sort(column.begin(), column.end(), [&](const Box& a, const Box& b) {
        return down ? a.cy() < b.cy() : a.cy() > b.cy();  // top first
    });
    if (column.size() == 3 || column.size() == 4) {
        // Top to bottom: the maker, the part name, the drawing number (and the projection symbol).
        const char* fields[] = {nullptr, "零件名称", "图号"};
        for (std::size_t k = 1; k < 3; ++k) {
            block.slots.emplace_back(fields[k], column[k]);
            const auto values = valueTexts(sheet, index, column[k], synonyms);
            if (values.empty()) continue;
            Box vb = boxOf(sheet.texts[values.front()]);
            for (auto v : values) vb = unite(vb, boxOf(sheet.texts[v]));
            block.hits.push_back(FieldHit{fields[k], joinTexts(sheet, values), kPositionConfidence, column[k], 0, vb});
        }
    }
    if (block.hits.empty()) return std::nullopt;
    // The whole block: its left part (revisions and signatures) is 1.6 times
    // as wide as the middle one.
    Box region{x1 - 1.6 * width, column.back().y1, column.front().x2, column.front().y2};
    for (const auto& c : column) region = unite(region, c);
    region = unite(region, *stageCell);
    block.region = region;
    return block;
}

std::optional<StandardBlock> isoTitleBlock(const Sheet& sheet, const CellGrid& grid,
                                           const std::vector<std::size_t>& scope,
                                           const labels::SynonymLibrary& synonyms) {
    if (grid.empty()) return std::nullopt;
    // The bottom row: identification number | Rev. | Date of issue | Sheet.
    std::optional<std::size_t> rev, issue;
    for (auto i : scope) {
        const std::string n = normalizeLabel(sheet.texts[i].text);
        if (n == "REV" || n == "REVISION") rev = i;
        else if (n == "DATEOFISSUE") issue = i;
    }
    if (!rev || !issue) return std::nullopt;
    const Box rb = boxOf(sheet.texts[*rev]), ib = boxOf(sheet.texts[*issue]);
    const double h = std::max(heightOf(sheet.texts[*rev]), 1e-6);
    if (std::abs(rb.cy() - ib.cy()) > h || ib.cx() <= rb.cx()) return std::nullopt;
    const auto revCell = grid.cellAt(rb.cx(), rb.cy());
    if (!revCell) return std::nullopt;
    const double step = std::max(0.1 * h, 1e-6);
    const TextIndex index(sheet, scope);
    StandardBlock block;
    block.standard = "ISO 7200";
    block.region = *revCell;
    auto take = [&](const char* field, const std::optional<Box>& cell) {
        if (!cell || cell->height() > 6 * revCell->height()) return;
        block.region = unite(block.region, *cell);
        const auto values = valueTexts(sheet, index, *cell, synonyms);
        // A cell with its own label is read by the labels.
        for (auto i : index.centresIn(*cell))
            if (synonyms.isLabel(sheet.texts[i].text)) return;
        if (values.empty()) return;
        Box vb = boxOf(sheet.texts[values.front()]);
        for (auto v : values) vb = unite(vb, boxOf(sheet.texts[v]));
        block.hits.push_back(FieldHit{field, joinTexts(sheet, values), kPositionConfidence, *cell, 0, vb});
    };
    // Left of Rev.: the identification number; over Rev.: the title.
    take("图号", grid.cellAt(revCell->x1 - step, revCell->cy()));
    take("零件名称", grid.cellAt(revCell->cx(), sheet.yDown ? revCell->y1 - step : revCell->y2 + step));
    if (block.hits.empty()) return std::nullopt;
    return block;
}

}  // namespace kovela::recognize

#pragma once
// Title blocks printed to a national standard know their fields by position:
// in the GB/T 10609.1 block the cell over the 阶段标记 | 重量 | 比例 row holds
// the material, and the column right of it holds, top to bottom, the maker,
// the part name and the drawing number (and under them, in the 2008 form,
// the projection symbol), usually without any label. Such a
// block is recognised by that row of labels and its grid; its cells give the
// values that labels do not.

#include <optional>
#include <vector>

#include "common/text_model.h"
#include "labels/synonyms.h"
#include "recognize/cell_grid.h"
#include "recognize/label_search.h"

namespace kovela::recognize {

struct StandardBlock {
    const char* standard = "";      // as the record names it
    Box region;                     // the whole block
    std::vector<FieldHit> hits;     // values by position (label index unused)
    // The cell each field has by position, filled in or not: a label printed
    // alone in it ("图样代号") is the template's prompt, not a label whose
    // value stands in another cell.
    std::vector<std::pair<std::string, Box>> slots;
};

// The GB/T 10609.1 block among the scope's texts, or nothing.
std::optional<StandardBlock> gbTitleBlock(const Sheet& sheet, const CellGrid& grid,
                                          const std::vector<std::size_t>& scope,
                                          const labels::SynonymLibrary& synonyms);

// The ISO 7200 block (its Rev. | Date of issue row), or nothing: the cell
// left of Rev. holds the identification number, the one over it the title.
std::optional<StandardBlock> isoTitleBlock(const Sheet& sheet, const CellGrid& grid,
                                           const std::vector<std::size_t>& scope,
                                           const labels::SynonymLibrary& synonyms);

// Confidence of a value known only by its place in a standard block.
inline constexpr double kPositionConfidence = 0.7;

}  // namespace kovela::recognize

#pragma once
// Title blocks printed to a national standard know their fields by position:
// in the GB/T 10609.1 block the cell over the 阶段标记 | 重量 | 比例 row holds
// the material, and the column right of it holds, top to bottom, the maker,
// the part name and the drawing number (and, in its 2008 form, the
// projection symbol), usually without any label. Such a
// block is recognised by that row of labels and its grid; its cells give the
// values that labels do not.

#include <optional>
#include <string>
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
    // Fields whose cell holds nothing but its own name (the blank form's
    // prompt, "图样代号"): empty on this drawing, whatever that label reads.
    std::vector<std::string> prompted;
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

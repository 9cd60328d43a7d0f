#pragma once
// Fields a record lacks although its title block shows them: a text with the
// shape of a drawing number left in a cell of the block that no label claimed
// (labels in a language the vocabulary does not know), or no block read at
// all beside a bill of materials. The record then misses more than its
// number, and the warnings say which fields are empty.

#include <string>
#include <vector>

#include "common/records.h"
#include "common/text_model.h"
#include "recognize/cell_grid.h"
#include "recognize/title_block.h"

namespace kovela::recognize {

// "993-741-C1", "K13.31.16-1", "ID00000001": a text shaped like a drawing
// number, no date, scale, decimal or reference with blanks.
bool looksLikeDrawingNumber(const std::string& text);

// When the record has no drawing number yet a cell of its block holds an
// unclaimed text shaped like one: a warning naming it and one naming every
// other standard field left empty. Nothing otherwise.
std::vector<std::string> unreadCellWarnings(const TitleBlock& title, const Sheet& sheet, const CellGrid& grid,
                                            const Record& record);

// "标题栏字段均未读出：图号、零件名称、…" for a record kept for its bill of
// materials alone.
std::string noFieldsReadWarning();

}  // namespace kovela::recognize

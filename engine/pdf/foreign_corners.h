#pragma once
// Lines of the drawing that a table's rules found in a scan would take for
// their own. A part outline or a view's frame laid over a table meets itself
// at a corner in the middle of a cell: two rules that end together there,
// with the cell's own four walls running past on every side. A table's rules
// never do that: they end on a rule that runs on (a T), or at the table's
// outline, where no cell surrounds the corner; and other rules stop on them,
// where the outline is only crossed. Taken as rules, such lines cut
// every cell they cross in two, and each half was read as noise.

#include <vector>

#include "common/text_model.h"

namespace kovela::pdf {

struct ForeignLines {
    std::vector<bool> flat, upright;  // per input box: not a rule of any table
};

// `flat` and `upright`: the boxes of the horizontal and vertical rule pieces,
// points; `skew`: how far the sheet is turned (radians, y down). A corner
// counts as inside a cell when the walls around it stand no further apart
// than `maxCellWidth` by `maxCellHeight`.
ForeignLines foreignCornerLines(const std::vector<Box>& flat, const std::vector<Box>& upright, double skew,
                                double maxCellWidth, double maxCellHeight);

}  // namespace kovela::pdf

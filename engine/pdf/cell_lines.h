#pragma once
// Detected text lines cut at the page's own rules. The line detector sees ink,
// not tables: two values on either side of a thin rule, close enough, come
// back as one line ("2 1:5", the quantity joined with the scale cell beside
// it). Read apart, each part of the line keeps to its own cell.

#include <cstddef>
#include <vector>

#include "common/text_model.h"
#include "pdf/ocr_worker.h"

namespace kovela::pdf {

// The part of a detected line inside one cell, both in image pixels.
struct CellLine {
    std::size_t cell = 0;  // index into the cells given
    Box px;
};

// Each line cut into its parts inside the cells: a part needs half the
// line's height inside the cell and a third of it across (less is the
// detector's margin reaching over the rule). Parts come out in the order of
// the lines, left to right within a line.
std::vector<CellLine> cutLinesAtCells(const std::vector<Box>& lines, const std::vector<Box>& cells);

// A recognised line split at the upright rules crossing it (their x, image
// pixels): each character goes to the side its middle lies on; the parts
// keep the line's height and span their characters. A line no rule crosses
// comes back whole.
std::vector<WorkerLine> splitAtRules(const WorkerLine& line, const std::vector<double>& ruleXs);

}  // namespace kovela::pdf

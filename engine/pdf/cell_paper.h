#pragma once
// One table cell's pixels cut out of the table image: the cell's own paper,
// with the rules and the neighbours' ink blanked. A line drawn through a
// cell's text (a view's outline running over the list's header, a leader)
// is taken for a rule and cuts the glyphs in two: the cell under the line
// holds their feet, the cell over it their tops, and neither reads. The part
// of the text on the far side of such a line is taken back into the cell that
// holds most of it, and the strokes are drawn on through the line; the cell
// holding the smaller part gives its pieces up.

#include <cstdint>
#include <vector>

#include "pdf/page_image.h"
#include "pdf/raster_grid.h"

namespace kovela::pdf {

struct CellPaper {
    int x1 = 0, y1 = 0;  // where px starts in the table image
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // row-major, white outside the cell's text
};

// `table` is an image at OCR scale that the grid (found at any scale) covers.
CellPaper cellPaper(const GrayImage& table, const RasterGrid& grid, const RasterCell& cell);

}  // namespace kovela::pdf

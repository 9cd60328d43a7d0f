#pragma once
// Which way up an image-only page stands. A scan stored sideways (or shown
// sideways by its /Rotate) has no text layer to tell the reading direction,
// but its tables do: table cells are wider than tall when the sheet is
// upright, and the title block sits in the sheet's lower-right corner.

#include "pdf/page_image.h"
#include "pdf/raster_grid.h"

namespace kovela::pdf {

// Quarter turns in PageTurn's sense (0 upright, 1 text running top-down, 2
// upside down, 3 bottom-up) that the grid's tables say the page is turned
// by; 0 when the cells give no clear answer. width × height: the page in
// points as the grid was found.
int tableTurns(const RasterGrid& grid, double width, double height);

// The image as seen after PageTurn(turns, …).toTurned: pixel for pixel, the
// scale kept, the origin at the turned page's top-left. Only whole-page
// images (origin 0, 0) are turned.
GrayImage turnedImage(const GrayImage& img, int turns);

}  // namespace kovela::pdf

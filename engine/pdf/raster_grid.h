#pragma once
// The table grid of a scanned page, found in its pixels. Rules are what
// survives a morphological opening with a long thin brick (horizontal, then
// vertical): glyph strokes are too short, a slightly skewed rule still leaves
// long runs. A cell is then a connected patch of paper enclosed by rules, so
// merged cells come out as one cell and the text inside a cell never cuts it.

#include <cstdint>
#include <vector>

#include "common/text_model.h"
#include "pdf/page_image.h"

namespace kovela::pdf {

// What a grid pixel of a cell's box is: a rule or another cell, the cell's
// paper, or a line of the drawing crossing the cell (flat or upright) that
// is no rule of the table.
inline constexpr std::uint8_t kCellRule = 0, kCellPaper = 1, kCellFlatLine = 2, kCellUprightLine = 3;

struct RasterCell {
    Box box;       // points, the page's frame
    // The cell's paper in the grid image, px[(y - y0) * w + (x - x0)]: one of
    // the kCell values, so that rule pixels at a skewed edge can be blanked.
    int x0 = 0, y0 = 0, w = 0, h = 0;
    std::vector<std::uint8_t> inside;
    int table = -1;  // index into RasterGrid::tables
};

// An arc or circle of the drawing running through the tables: its ink lies
// no further than halfWidth off the circle, inside box (points).
struct DrawingArc {
    double cx = 0, cy = 0, r = 0, halfWidth = 0;
    Box box;
    bool holds(double x, double y) const;
};

struct RasterGrid {
    double scale = 1, originX = 0, originY = 0;  // of the image the grid was found in
    std::vector<Segment> rules;    // points, the page's frame
    std::vector<RasterCell> cells; // only cells of tables
    std::vector<Box> tables;       // groups of adjoining cells, points
    std::vector<DrawingArc> arcs;  // strokes of circles that run into the rules
    // How far the sheet is turned on the scan, radians, clockwise positive in
    // the page's y-down frame: the median slope of the long horizontal rules.
    double skew = 0;
};

struct RasterGridOptions {
    double minRulePt = 14;     // shortest run that counts as part of a rule
    double minNetworkPt = 40;  // a rule network this small is a glyph or a dimension tick
    double minCellPt = 5, maxCellHeightPt = 90, maxCellWidthPt = 520;
    std::size_t minTableCells = 4;
    int darkBelow = 160;
};

// Rules and table cells of a page image rendered without antialiasing.
RasterGrid findRasterGrid(const GrayImage& img, const RasterGridOptions& options = {});

// What grid pixel (x, y) of the image the grid was found in is to the cell.
inline std::uint8_t cellPixel(const RasterCell& c, int x, int y) {
    if (x < c.x0 || y < c.y0 || x >= c.x0 + c.w || y >= c.y0 + c.h) return kCellRule;
    return c.inside[static_cast<std::size_t>(y - c.y0) * static_cast<std::size_t>(c.w) + static_cast<std::size_t>(x - c.x0)];
}

// True when grid pixel (x, y) lies on the cell's paper.
inline bool insideCell(const RasterCell& c, int x, int y) { return cellPixel(c, x, y) == kCellPaper; }

}  // namespace kovela::pdf

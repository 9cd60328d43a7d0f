#include "pdf/page_orientation.h"

#include <algorithm>
#include <vector>

namespace kovela::pdf {

namespace {

// A cell counts as wide or tall when one side exceeds the other by this much;
// square cells (item numbers, short quantities) say nothing.
constexpr double kAspect = 1.3;
// One kind of cell must outnumber the other this many times, and the turned
// reading needs at least this many tall cells behind it.
constexpr int kMajority = 2;
constexpr int kFewCells = 4;

}  // namespace

int tableTurns(const RasterGrid& grid, double width, double height) {
    int wide = 0, tall = 0;
    for (const auto& c : grid.cells) {
        const double w = c.box.width(), h = c.box.height();
        if (w > kAspect * h) ++wide;
        else if (h > kAspect * w) ++tall;
    }
    if (grid.tables.empty()) return 0;
    // Title block and list stand against the sheet's right border, the title
    // block in its lower corner: the table of the most cells says where (the
    // union of all would take in the drawing's boxed dimensions and notes,
    // which stand anywhere).
    std::vector<int> cellsOf(grid.tables.size(), 0);
    for (const auto& c : grid.cells)
        if (c.table >= 0 && static_cast<std::size_t>(c.table) < cellsOf.size()) ++cellsOf[static_cast<std::size_t>(c.table)];
    const Box& found = grid.tables[static_cast<std::size_t>(std::max_element(cellsOf.begin(), cellsOf.end()) - cellsOf.begin())];
    const double toTop = found.y1, toBottom = height - found.y2;
    if (tall >= kFewCells && tall > kMajority * wide) {
        // The sheet's right border lies at the page's foot when its text runs
        // top-down, at its head when it runs bottom-up.
        return toBottom <= toTop ? 1 : 3;
    }
    // Upright, the zone marks along the frame's edges form thin tables of
    // their own: the largest table alone tells the lower-right corner.
    const Box& largest = *std::max_element(grid.tables.begin(), grid.tables.end(), [](const Box& a, const Box& b) {
        return a.width() * a.height() < b.width() * b.height();
    });
    if (wide > kMajority * tall && largest.x1 < width - largest.x2 && largest.y1 < height - largest.y2) return 2;
    return 0;
}

GrayImage turnedImage(const GrayImage& img, int turns) {
    turns = ((turns % 4) + 4) % 4;
    if (turns == 0 || img.empty()) return img;
    GrayImage out;
    out.scale = img.scale;
    const bool across = turns % 2 == 1;
    out.width = across ? img.height : img.width;
    out.height = across ? img.width : img.height;
    out.px.resize(img.px.size());
    const int W = img.width, H = img.height;
    for (int ty = 0; ty < out.height; ++ty) {
        std::uint8_t* row = out.px.data() + static_cast<std::size_t>(ty) * static_cast<std::size_t>(out.width);
        for (int tx = 0; tx < out.width; ++tx) {
            // The inverse of PageTurn's point mapping, in pixels.
            int x = 0, y = 0;
            switch (turns) {
                case 1: x = W - 1 - ty, y = tx; break;
                case 2: x = W - 1 - tx, y = H - 1 - ty; break;
                default: x = ty, y = H - 1 - tx; break;
            }
            row[tx] = img.at(x, y);
        }
    }
    return out;
}

}  // namespace kovela::pdf

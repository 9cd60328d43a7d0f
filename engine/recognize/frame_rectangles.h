#pragma once
// The rectangles that long horizontal and vertical lines make on a sheet: the
// candidates for drawing frames. Found through two-dimensional indexes, so a
// model space with thousands of frames costs about as much per frame as one.

#include <cstddef>
#include <vector>

#include "common/text_model.h"

namespace kovela::recognize {

// A long line along one axis: `at` is its y (a horizontal line) or its x (a
// vertical one), `lo`..`hi` its extent along that axis.
struct LongEdge {
    double at, lo, hi;
};

// What a frame search may do, counted in index hits and pairs of lines looked
// at. The limit grows with the long lines, so many frames are still split,
// while a sheet of hatching or a dense grid gives up and stays one drawing.
struct FrameSearchWork {
    std::size_t spent = 0, limit = 0;
    bool exhausted() const { return spent > limit; }
};

constexpr std::size_t kFrameWorkBase = 1000000;
constexpr std::size_t kFrameWorkPerLine = 128;
// A rectangle found is charged what keeping it costs later (a lookup among the
// texts, one among the rectangles, its copies), so that the rectangles a
// hostile grid of lines makes stay few against the lines, in memory as in time.
constexpr std::size_t kFrameWorkPerRectangle = 16;

// Rectangles whose bottom and top are horizontals of the same extent (within
// `tol`) joined at both ends by one vertical each. Stops early, with what it
// found so far, once `work` is exhausted.
std::vector<Box> edgeRectangles(const std::vector<LongEdge>& horizontals, const std::vector<LongEdge>& verticals,
                                double tol, FrameSearchWork& work);

}  // namespace kovela::recognize

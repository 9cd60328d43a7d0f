#include "recognize/frame_rectangles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "recognize/box_index.h"

namespace kovela::recognize {

std::vector<Box> edgeRectangles(const std::vector<LongEdge>& hs, const std::vector<LongEdge>& vs, double tol,
                                FrameSearchWork& work) {
    std::vector<Box> out;
    std::vector<Box> verticalBoxes, horizontalStarts;
    verticalBoxes.reserve(vs.size());
    for (const auto& v : vs) verticalBoxes.push_back(Box{v.at, v.lo, v.at, v.hi});
    // Horizontals as points (left end, y): the tops that can pair with a bottom
    // start where it starts and lie above it, within the reach of its sides.
    horizontalStarts.reserve(hs.size());
    for (const auto& h : hs) horizontalStarts.push_back(Box{h.lo, h.at, h.lo, h.at});
    const BoxIndex verticals(verticalBoxes);
    const BoxIndex starts(horizontalStarts);
    work.spent += vs.size() + hs.size();

    std::vector<std::size_t> hits, tops;
    // How high the verticals near x rise that start at or just above y (-inf
    // when none does): no rectangle on a bottom at y reaches past that.
    auto reach = [&](double x, double y) {
        verticals.meeting(Box{x - 2 * tol, y, x + 2 * tol, y + tol}, hits);
        work.spent += hits.size() + 1;
        double top = -std::numeric_limits<double>::infinity();
        for (auto i : hits) top = std::max(top, vs[i].hi);
        return top;
    };
    // One vertical at x spans y1..y2 (within the tolerance).
    auto verticalAt = [&](double x, double y1, double y2) {
        const double a = std::min(y1 + tol, y2 - tol), b = std::max(y1 + tol, y2 - tol);
        verticals.meeting(Box{x - tol, a, x + tol, b}, hits);
        work.spent += hits.size() + 1;
        return std::any_of(hits.begin(), hits.end(), [&](std::size_t i) {
            const LongEdge& v = vs[i];
            return std::abs(v.at - x) <= tol && v.lo <= y1 + tol && v.hi >= y2 - tol;
        });
    };

    for (const auto& low : hs) {
        if (work.exhausted()) return out;
        const double limit = std::min(reach(low.lo, low.at), reach(low.hi, low.at)) + tol;
        if (!(limit > low.at + tol)) continue;
        starts.meeting(Box{low.lo - tol, low.at, low.lo + tol, limit}, tops);
        work.spent += tops.size() + 1;
        for (auto j : tops) {
            if (work.exhausted()) return out;
            const LongEdge& high = hs[j];
            if (!(high.at - low.at > tol) || std::abs(high.hi - low.hi) > tol) continue;
            const double x1 = std::max(low.lo, high.lo), x2 = std::min(low.hi, high.hi);
            if (verticalAt(x1, low.at, high.at) && verticalAt(x2, low.at, high.at)) {
                out.push_back(Box{x1, low.at, x2, high.at});
                work.spent += kFrameWorkPerRectangle;
            }
        }
    }
    return out;
}

}  // namespace kovela::recognize

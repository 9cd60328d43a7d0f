/*
 * Chooses a quarter turn from the texts' rotations, turns a copy of the sheet by it, and later
 * maps found boxes back. The same turn count must be passed to the forward and the backward step,
 * or the boxes land elsewhere on the drawing. Points, boxes and segments all go through one point
 * rotation about the origin that merely swaps and negates coordinates, so no rounding creeps in.
 */
#include "recognize/sheet_turn.h"

#include <array>
#include <cmath>
#include <numbers>

#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// Turns a point clockwise by q quarter turns about the origin.
void turnPointClockwise(double& x, double& y, int q) {
    // The double modulo maps negative counts into 0 to 3 as well: -1 becomes 3.
    for (int k = 0; k < ((q % 4) + 4) % 4; ++k) {
        const double nx = y, ny = -x;
        x = nx;
        y = ny;
    }
}

Box turnBox(const Box& b, int q) {
    std::array<double, 4> xs{b.x1, b.x2, b.x2, b.x1}, ys{b.y1, b.y1, b.y2, b.y2};
    Box out;
    for (int k = 0; k < 4; ++k) {
        double x = xs[static_cast<std::size_t>(k)], y = ys[static_cast<std::size_t>(k)];
        turnPointClockwise(x, y, q);
        // The first corner seeds the box; starting from a default box could pull the origin into
        // the result.
        if (k == 0) out = Box{x, y, x, y};
        out = Box{std::min(out.x1, x), std::min(out.y1, y), std::max(out.x2, x), std::max(out.y2, y)};
    }
    return out;
}

// The quarter turn a rotation stands for, or -1 when it is none.
int quarterOf(double rotation) {
    const double q = rotation / (std::numbers::pi / 2);
    const double nearest = std::round(q);
    // The tolerance is 0.02 of a quarter turn, or 1.8 degrees: 88.5° gives 0.983 and counts as 1,
    // 45° gives -1. A rotation of -90° wraps to 3.
    if (std::abs(q - nearest) > 0.02) return -1;
    return ((static_cast<int>(nearest) % 4) + 4) % 4;
}

}  // namespace

int dominantQuarterTurns(const Sheet& sheet) {
    if (sheet.yDown) return 0;
    std::array<std::size_t, 4> counts{};
    std::size_t all = 0;
    for (const auto& t : sheet.texts) {
        if (trim(t.text).empty()) continue;
        // Texts at odd angles count here but in no quarter, so they weigh against turning: 6 of 10
        // texts is not enough, 7 of 10 is.
        ++all;
        const int q = quarterOf(t.rotation);
        if (q >= 0) ++counts[static_cast<std::size_t>(q)];
    }
    int best = 0;
    for (int q = 1; q < 4; ++q)
        if (counts[static_cast<std::size_t>(q)] > counts[static_cast<std::size_t>(best)]) best = q;
    // Turned only when most texts say so: vertical dimension texts and notes
    // along a side edge are a few among upright ones.
    return best != 0 && 10 * counts[static_cast<std::size_t>(best)] > 6 * all ? best : 0;
}

Sheet turnedUpright(const Sheet& sheet, int q) {
    Sheet out = sheet;
    for (auto& t : out.texts) {
        t.box = turnBox(t.box, q);
        turnPointClockwise(t.x, t.y, q);
        // The angle is not wrapped, so it may become negative.
        t.rotation -= q * std::numbers::pi / 2;
    }
    for (auto& s : out.segments) {
        turnPointClockwise(s.x1, s.y1, q);
        turnPointClockwise(s.x2, s.y2, q);
    }
    out.extents = turnBox(sheet.extents, q);
    return out;
}

// Completes the full circle: after q = 1, box (1, 2, 3, 4) lies at (2, -3, 4, -1), and three more
// clockwise turns restore it.
Box turnedBack(const Box& box, int q) { return turnBox(box, 4 - (q % 4)); }

void turnRecordBack(Record& r, int q) {
    auto back = [q](std::vector<double>& h) {
        // Anything but four numbers is no box and stays unchanged.
        if (h.size() != 4) return;
        const Box b = turnedBack(Box{h[0], h[1], h[2], h[3]}, q);
        h = {b.x1, b.y1, b.x2, b.y2};
    };
    if (r.highlight) back(*r.highlight);
    for (auto& [name, box] : r.fieldBoxes) back(box);
}

}  // namespace kovela::recognize

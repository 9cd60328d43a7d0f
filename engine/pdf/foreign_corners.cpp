#include "pdf/foreign_corners.h"

#include <cmath>
#include <limits>

namespace kovela::pdf {

namespace {

// How near two lines count as meeting: a rule's thickness and a little.
constexpr double kMeet = 2.5;

struct Lines {
    const std::vector<Box>& flat;
    const std::vector<Box>& upright;
    double t;  // tan(skew)
    // A turned rule runs along its box's diagonal, through the centre at the skew.
    double xAt(const Box& v, double y) const { return v.cx() - t * (y - v.cy()); }
    double yAt(const Box& h, double x) const { return h.cy() + t * (x - h.cx()); }
    // The vertical runs on past y on both sides, beyond a meeting.
    bool runsPastY(const Box& v, double y) const { return y > v.y1 + kMeet && y < v.y2 - kMeet; }
    bool runsPastX(const Box& h, double x) const { return x > h.x1 + kMeet && x < h.x2 - kMeet; }
};

// The walls around (x, y), the nearest line on each side that runs past the
// point's row or column, form a box no larger than a cell.
bool insideACell(const Lines& l, double x, double y, double maxW, double maxH) {
    constexpr double none = std::numeric_limits<double>::infinity();
    double left = none, right = none, up = none, down = none;
    for (const Box& v : l.upright) {
        if (!l.runsPastY(v, y)) continue;
        const double d = l.xAt(v, y) - x;
        if (d < -kMeet) left = std::min(left, -d);
        if (d > kMeet) right = std::min(right, d);
    }
    for (const Box& h : l.flat) {
        if (!l.runsPastX(h, x)) continue;
        const double d = l.yAt(h, x) - y;
        if (d < -kMeet) up = std::min(up, -d);
        if (d > kMeet) down = std::min(down, d);
    }
    return left + right <= maxW && up + down <= maxH;
}

// Lines that end on the line's length, away from its ends: the rules of a
// table stop on its border and on each other; a drawing's outline laid over
// it is crossed by them, and nothing stops on it. Its own corners do not
// count: a box's end lies past the centre line by half the line's width and
// the skew, so its ends are kept at twice the meeting distance.
int endingOn(const Lines& l, const Box& line, bool flatLine) {
    int n = 0;
    const Box inner{line.x1 + kMeet, line.y1 + kMeet, line.x2 - kMeet, line.y2 - kMeet};
    for (const Box& o : flatLine ? l.upright : l.flat) {
        const double ends[2] = {flatLine ? o.y1 : o.x1, flatLine ? o.y2 : o.x2};
        for (double end : ends) {
            if (flatLine) {
                const double x = l.xAt(o, end);
                if (l.runsPastX(inner, x) && std::abs(l.yAt(line, x) - end) <= kMeet) ++n;
            } else {
                const double y = l.yAt(o, end);
                if (l.runsPastY(inner, y) && std::abs(l.xAt(line, y) - end) <= kMeet) ++n;
            }
        }
    }
    return n;
}

}  // namespace

ForeignLines foreignCornerLines(const std::vector<Box>& flat, const std::vector<Box>& upright, double skew,
                                double maxCellWidth, double maxCellHeight) {
    ForeignLines out;
    out.flat.assign(flat.size(), false);
    out.upright.assign(upright.size(), false);
    const Lines l{flat, upright, std::tan(skew)};
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const Box& h = flat[i];
        for (double end : {h.x1, h.x2}) {
            const double y = l.yAt(h, end);
            // An end where a rule runs on through (a T) is a table's.
            bool tee = false;
            for (const Box& v : upright)
                if (std::abs(l.xAt(v, y) - end) <= kMeet && l.runsPastY(v, y)) tee = true;
            if (tee) continue;
            for (std::size_t j = 0; j < upright.size(); ++j) {
                const Box& v = upright[j];
                if (std::abs(l.xAt(v, y) - end) > kMeet) continue;
                // Both end here: a corner.
                const bool atTop = std::abs(v.y1 - y) <= kMeet, atBottom = std::abs(v.y2 - y) <= kMeet;
                if (!atTop && !atBottom) continue;
                if (!insideACell(l, end, y, maxCellWidth, maxCellHeight)) continue;
                // A table's corner inside a drawing's outline stands in a
                // "cell" too: the table's lines are those others stop on.
                if (endingOn(l, h, true) == 0) out.flat[i] = true;
                if (endingOn(l, v, false) == 0) out.upright[j] = true;
            }
        }
    }
    return out;
}

}  // namespace kovela::pdf

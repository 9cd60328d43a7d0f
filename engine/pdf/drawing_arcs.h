#pragma once
// Circles and arcs of the drawing that run through a table. A part's bore
// or a balloon drawn over the list crosses its rules and leaves, in each cell
// it passes, a stroke from one wall to another: read with the cell's text it
// turned "3" into "~2" and "GB/T 5783" into "JeB/T5783|". No opening with a
// straight brick finds such a stroke; it is known by lying on a circle far
// larger than any glyph's bowl, and by running into the rules.

#include <optional>
#include <utility>
#include <vector>

namespace kovela::pdf {

struct Arc {
    double cx = 0, cy = 0, r = 0;
    // How far a pixel may lie off the circle and still be the arc's.
    double band = 0;
    bool holds(double x, double y) const;
};

// The circle one stroke's pixels lie on, found again on the pixels close to
// a first fit so that a glyph the stroke runs through does not pull it off;
// nothing when too few of them lie on it (within `band` pixels), or when its
// radius is not within [minRadius, maxRadius].
std::optional<Arc> arcOfStroke(const std::vector<std::pair<double, double>>& pixels, double band, double minRadius,
                               double maxRadius);

}  // namespace kovela::pdf

#pragma once
// The R-tree behind the recognizer's lookups (texts by centre, table lines by
// extent). Only the index classes' sources include this: Boost.Geometry is
// heavy to compile.

#include <cstddef>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace kovela::recognize::spatial {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Rect = bg::model::box<Point>;
// Built once from all values (bulk loading packs the nodes), then only read.
using Params = bgi::rstar<16>;

inline Rect rect(double x1, double y1, double x2, double y2) { return Rect{Point{x1, y1}, Point{x2, y2}}; }

}  // namespace kovela::recognize::spatial

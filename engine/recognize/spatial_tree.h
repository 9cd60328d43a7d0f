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

// An output iterator for a tree's query that hands each value to `f` instead
// of collecting copies: tree.query(predicate, CallingSink<Value, F>{&f}).
template <typename Value, typename F>
struct CallingSink {
    F* f;
    using value_type = Value;
    CallingSink& operator*() { return *this; }
    CallingSink& operator++() { return *this; }
    CallingSink operator++(int) { return *this; }
    CallingSink& operator=(const Value& v) {
        (*f)(v);
        return *this;
    }
};

// Calls `f` on each value of `tree` that meets `predicate`.
template <typename Tree, typename Predicate, typename F>
void forEachIn(const Tree& tree, const Predicate& predicate, F f) {
    tree.query(predicate, CallingSink<typename Tree::value_type, F>{&f});
}

}  // namespace kovela::recognize::spatial

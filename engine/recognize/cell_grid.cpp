#include "recognize/cell_grid.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "recognize/spatial_tree.h"

namespace kovela::recognize {

struct CellGrid::Trees {
    // Values are indices into m_horizontal / m_vertical.
    using Value = std::pair<spatial::Rect, std::size_t>;
    using Tree = spatial::bgi::rtree<Value, spatial::Params>;
    Tree horizontal, vertical;
};

namespace {

constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();
// Below this many lines of a kind a walk over the sorted lines is cheaper
// than the tree (one drawing's table has a few dozen).
constexpr std::size_t kTreeFromLines = 128;

using LineTree = spatial::bgi::rtree<std::pair<spatial::Rect, std::size_t>, spatial::Params>;

// Calls `f` on each value of `tree` whose box meets `r`, without collecting them.
template <typename F>
void forEachMeeting(const LineTree& tree, const spatial::Rect& r, F f) {
    spatial::forEachIn(tree, spatial::bgi::intersects(r), std::move(f));
}

// The line nearest to `from` along one axis among those whose boxes cross the
// ray from `from` toward `dir` (-1 or +1): windows that double in length, so
// the lookup reads the lines near the point, not every line in the ray's way.
// `along` gives a value's coordinate on that axis; `window(lo, hi)` the ray's
// stretch as a box. `strict` leaves out a line at `from` itself.
template <typename Along, typename Window>
std::optional<std::size_t> nearestAlong(const LineTree& tree, double from, int dir, bool strict, double start,
                                        double limitLo, double limitHi, Along along, Window window) {
    // Each window reads only the stretch the one before did not, so a side
    // with no line costs one pass over what the ray crosses, as a walk would.
    double nearEdge = dir < 0 ? (strict ? std::nextafter(from, kLowest) : from)
                              : (strict ? std::nextafter(from, kHighest) : from);
    for (double w = start;; w *= 2) {
        const double lo = dir < 0 ? from - w : nearEdge;
        const double hi = dir < 0 ? nearEdge : from + w;
        nearEdge = dir < 0 ? std::nextafter(lo, kLowest) : std::nextafter(hi, kHighest);
        std::optional<std::size_t> best;
        double bestAt = 0;
        forEachMeeting(tree, window(lo, hi), [&](const auto& v) {
            const double at = along(v);
            if (!best || (dir < 0 ? at > bestAt : at < bestAt)) best = v.second, bestAt = at;
        });
        if (best) return best;
        if (dir < 0 ? lo <= limitLo : hi >= limitHi) return std::nullopt;  // the window holds every line
        if (!std::isfinite(w * 2)) return std::nullopt;
    }
}

}  // namespace

CellGrid::CellGrid(const std::vector<Segment>& segments, double tolerance) : m_tol(tolerance) {
    for (const auto& s : segments) {
        double dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
        if (dx <= m_tol && dy <= m_tol) continue;  // a point, not a line
        if (dy <= m_tol || dy <= dx * 0.002)
            m_horizontal.push_back({(s.y1 + s.y2) / 2, std::min(s.x1, s.x2), std::max(s.x1, s.x2)});
        else if (dx <= m_tol || dx <= dy * 0.002)
            m_vertical.push_back({(s.x1 + s.x2) / 2, std::min(s.y1, s.y2), std::max(s.y1, s.y2)});
    }
    sortAndIndex();
}

void CellGrid::sortAndIndex() {
    std::sort(m_horizontal.begin(), m_horizontal.end(), [](const HLine& a, const HLine& b) { return a.y < b.y; });
    std::sort(m_vertical.begin(), m_vertical.end(), [](const VLine& a, const VLine& b) { return a.x < b.x; });
    m_trees.reset();
    if (m_horizontal.size() < kTreeFromLines && m_vertical.size() < kTreeFromLines) return;
    // Each line stands in the trees with the tolerance it is given along its
    // length, so "passes the point" is "its box meets the point's ray".
    const double t = m_tol;
    std::vector<Trees::Value> hs, vs;
    hs.reserve(m_horizontal.size());
    vs.reserve(m_vertical.size());
    auto finite = [](double a, double b, double c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); };
    for (std::size_t i = 0; i < m_horizontal.size(); ++i) {
        const HLine& l = m_horizontal[i];
        if (finite(l.y, l.x1, l.x2)) hs.emplace_back(spatial::rect(l.x1 - t, l.y, l.x2 + t, l.y), i);
    }
    for (std::size_t i = 0; i < m_vertical.size(); ++i) {
        const VLine& l = m_vertical[i];
        if (finite(l.x, l.y1, l.y2)) vs.emplace_back(spatial::rect(l.x, l.y1 - t, l.x, l.y2 + t), i);
    }
    auto trees = std::make_shared<Trees>();
    trees->horizontal = Trees::Tree(hs.begin(), hs.end());
    trees->vertical = Trees::Tree(vs.begin(), vs.end());
    m_trees = std::move(trees);
}

std::optional<Box> CellGrid::cellAt(double x, double y) const {
    const double t = m_tol;
    if (!m_trees) {
        std::optional<double> left, right, bottom, top;
        // Nearest vertical line on each side of x that passes y; lines are sorted
        // by x, so walk outward from x and stop at the first that qualifies.
        auto v = std::upper_bound(m_vertical.begin(), m_vertical.end(), x, [](double px, const VLine& l) { return px < l.x; });
        for (auto it = v; it != m_vertical.begin();) {
            --it;
            if (y >= it->y1 - t && y <= it->y2 + t) { left = it->x; break; }
        }
        for (auto it = v; it != m_vertical.end(); ++it)
            if (y >= it->y1 - t && y <= it->y2 + t) { right = it->x; break; }
        if (!left || !right) return std::nullopt;
        auto h = std::upper_bound(m_horizontal.begin(), m_horizontal.end(), y, [](double py, const HLine& l) { return py < l.y; });
        for (auto it = h; it != m_horizontal.begin();) {
            --it;
            if (x >= it->x1 - t && x <= it->x2 + t) { bottom = it->y; break; }
        }
        for (auto it = h; it != m_horizontal.end(); ++it)
            if (x >= it->x1 - t && x <= it->x2 + t) { top = it->y; break; }
        if (!bottom || !top) return std::nullopt;
        return Box{*left, *bottom, *right, *top};
    }
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    // The same answer from the trees: nearest vertical line on each side of x
    // that passes y (one at x itself counts as the left side), then the same
    // for horizontal lines. The first window is a few table cells wide.
    if (m_trees->vertical.empty() || m_trees->horizontal.empty()) return std::nullopt;
    const auto vb = m_trees->vertical.bounds(), hb = m_trees->horizontal.bounds();
    const double extent = std::max(vb.max_corner().get<0>() - vb.min_corner().get<0>(),
                                   hb.max_corner().get<1>() - hb.min_corner().get<1>());
    const double start = std::max({256 * t, extent / 4096, 1e-9});
    auto vx = [](const auto& v) { return v.first.min_corner().template get<0>(); };
    auto hy = [](const auto& v) { return v.first.min_corner().template get<1>(); };
    auto alongX = [&](double lo, double hi) { return spatial::rect(lo, y, hi, y); };
    auto alongY = [&](double lo, double hi) { return spatial::rect(x, lo, x, hi); };
    const double vLo = vb.min_corner().get<0>(), vHi = vb.max_corner().get<0>();
    const double hLo = hb.min_corner().get<1>(), hHi = hb.max_corner().get<1>();
    auto left = nearestAlong(m_trees->vertical, x, -1, false, start, vLo, vHi, vx, alongX);
    if (!left) return std::nullopt;
    auto right = nearestAlong(m_trees->vertical, x, +1, true, start, vLo, vHi, vx, alongX);
    if (!right) return std::nullopt;
    auto bottom = nearestAlong(m_trees->horizontal, y, -1, false, start, hLo, hHi, hy, alongY);
    if (!bottom) return std::nullopt;
    auto top = nearestAlong(m_trees->horizontal, y, +1, true, start, hLo, hHi, hy, alongY);
    if (!top) return std::nullopt;
    return Box{m_vertical[*left].x, m_horizontal[*bottom].y, m_vertical[*right].x, m_horizontal[*top].y};
}

std::vector<double> CellGrid::rowLines(const std::vector<double>& xs, double minShare, double yMin,
                                       double yMax) const {
    std::vector<double> out;
    if (xs.empty()) return out;
    // Only lines that reach across some of the xs can count, so only those
    // are looked at: the rest of a crowded model space stays out of it.
    double xLo = kHighest, xHi = kLowest;
    for (double x : xs)
        if (std::isfinite(x)) xLo = std::min(xLo, x), xHi = std::max(xHi, x);
    if (minShare <= 0) xLo = kLowest, xHi = kHighest;
    if (xLo > xHi) return out;
    const double lo = std::max(yMin - m_tol, kLowest), hi = std::min(yMax + m_tol, kHighest);
    if (!(lo <= hi)) return out;
    std::vector<std::size_t> lines;
    if (m_trees) {
        forEachMeeting(m_trees->horizontal, spatial::rect(xLo, lo, xHi, hi),
                       [&](const auto& v) { lines.push_back(v.second); });
        std::sort(lines.begin(), lines.end());  // m_horizontal is sorted by y
    } else {
        auto it = std::lower_bound(m_horizontal.begin(), m_horizontal.end(), lo,
                                   [](const HLine& l, double y) { return l.y < y; });
        for (; it != m_horizontal.end() && it->y <= hi; ++it)
            if (it->x2 + m_tol >= xLo && it->x1 - m_tol <= xHi)
                lines.push_back(static_cast<std::size_t>(it - m_horizontal.begin()));
    }
    std::size_t i = 0;
    while (i < lines.size()) {
        // Lines at the same height (a row line broken by merged cells) count together.
        const HLine& first = m_horizontal[lines[i]];
        std::size_t j = i;
        while (j < lines.size() && m_horizontal[lines[j]].y - first.y <= m_tol) ++j;
        std::size_t covered = 0;
        for (double x : xs) {
            for (std::size_t k = i; k < j; ++k) {
                const HLine& l = m_horizontal[lines[k]];
                if (x >= l.x1 - m_tol && x <= l.x2 + m_tol) { ++covered; break; }
            }
        }
        if (static_cast<double>(covered) >= minShare * static_cast<double>(xs.size())) out.push_back(first.y);
        i = j;
    }
    return out;
}

bool CellGrid::verticalThrough(double x, double y) const {
    if (m_trees) {
        if (!std::isfinite(x) || !std::isfinite(y)) return false;
        bool found = false;
        forEachMeeting(m_trees->vertical, spatial::rect(x - m_tol, y, x + m_tol, y), [&](const auto&) { found = true; });
        return found;
    }
    auto it = std::lower_bound(m_vertical.begin(), m_vertical.end(), x - m_tol,
                               [](const VLine& l, double px) { return l.x < px; });
    for (; it != m_vertical.end() && it->x <= x + m_tol; ++it)
        if (y >= it->y1 - m_tol && y <= it->y2 + m_tol) return true;
    return false;
}

CellGrid CellGrid::clippedTo(const Box& box) const {
    // A picked region rarely meets the table border exactly: keep the part of
    // each line that falls inside it.
    CellGrid g;
    g.m_tol = m_tol;
    Box b{box.x1 - m_tol, box.y1 - m_tol, box.x2 + m_tol, box.y2 + m_tol};
    for (const auto& h : m_horizontal) {
        if (h.y < b.y1 || h.y > b.y2) continue;
        double x1 = std::max(h.x1, b.x1), x2 = std::min(h.x2, b.x2);
        if (x2 > x1) g.m_horizontal.push_back({h.y, x1, x2});
    }
    for (const auto& v : m_vertical) {
        if (v.x < b.x1 || v.x > b.x2) continue;
        double y1 = std::max(v.y1, b.y1), y2 = std::min(v.y2, b.y2);
        if (y2 > y1) g.m_vertical.push_back({v.x, y1, y2});
    }
    g.sortAndIndex();
    return g;
}

}  // namespace kovela::recognize

namespace kovela::recognize {

CellGrid gridOf(const Sheet& sheet) {
    double size = std::max(std::abs(sheet.extents.width()), std::abs(sheet.extents.height()));
    // The limits keep extreme sizes usable: an extent of 20000 would give 2 and is held at 1. A
    // sheet without extent gets 0.05.
    double tol = size > 0 ? std::clamp(size * 1e-4, 1e-6, 1.0) : 0.05;
    return CellGrid(sheet.segments, tol);
}

}  // namespace kovela::recognize

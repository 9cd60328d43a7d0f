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
    spatial::bgi::rtree<Value, spatial::Params> horizontal, vertical;
};

namespace {

constexpr double kLowest = std::numeric_limits<double>::lowest();
constexpr double kHighest = std::numeric_limits<double>::max();

// The line nearest to p among those that cross `ray` (a ray from p along one
// axis), as an index; the ray's own extent already says on which side.
std::optional<std::size_t> nearestCrossing(const spatial::bgi::rtree<std::pair<spatial::Rect, std::size_t>, spatial::Params>& tree,
                                           const spatial::Rect& ray, const spatial::Point& p) {
    std::vector<std::pair<spatial::Rect, std::size_t>> hit;
    tree.query(spatial::bgi::intersects(ray) && spatial::bgi::nearest(p, 1), std::back_inserter(hit));
    if (hit.empty()) return std::nullopt;
    return hit.front().second;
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
    trees->horizontal = decltype(trees->horizontal)(hs.begin(), hs.end());
    trees->vertical = decltype(trees->vertical)(vs.begin(), vs.end());
    m_trees = std::move(trees);
}

std::optional<Box> CellGrid::cellAt(double x, double y) const {
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    // Nearest vertical line on each side of x that passes y (one at x itself
    // counts as the left side), then the same for horizontal lines.
    const spatial::Point p{x, y};
    const double xAfter = std::nextafter(x, kHighest), yAfter = std::nextafter(y, kHighest);
    auto left = nearestCrossing(m_trees->vertical, spatial::rect(kLowest, y, x, y), p);
    if (!left) return std::nullopt;
    auto right = nearestCrossing(m_trees->vertical, spatial::rect(xAfter, y, kHighest, y), p);
    if (!right) return std::nullopt;
    auto bottom = nearestCrossing(m_trees->horizontal, spatial::rect(x, kLowest, x, y), p);
    if (!bottom) return std::nullopt;
    auto top = nearestCrossing(m_trees->horizontal, spatial::rect(x, yAfter, x, kHighest), p);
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
    std::vector<Trees::Value> hits;
    m_trees->horizontal.query(spatial::bgi::intersects(spatial::rect(xLo, lo, xHi, hi)), std::back_inserter(hits));
    std::vector<std::size_t> lines;
    lines.reserve(hits.size());
    for (const auto& h : hits) lines.push_back(h.second);
    std::sort(lines.begin(), lines.end());  // m_horizontal is sorted by y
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
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    const auto& tree = m_trees->vertical;
    return tree.qbegin(spatial::bgi::intersects(spatial::rect(x - m_tol, y, x + m_tol, y))) != tree.qend();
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
    double tol = size > 0 ? std::clamp(size * 1e-4, 1e-6, 1.0) : 0.05;
    return CellGrid(sheet.segments, tol);
}

}  // namespace kovela::recognize

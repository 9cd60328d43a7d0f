/*
 * Sorts loose segments into horizontal and vertical lines, each reduced to one position and a
 * span, and answers questions about the cells and row lines they form. The constructor orders both
 * lists by position, and the lookups depend on that order because they start with a binary search.
 * Clipping walks the lists in order, so its result is sorted without another sort. One tolerance,
 * chosen from the sheet size in gridOf, runs through all the tests and passes on to clipped grids.
 */
#include "recognize/cell_grid.h"

#include <algorithm>
#include <cmath>

namespace kovela::recognize {

CellGrid::CellGrid(const std::vector<Segment>& segments, double tolerance) : m_tol(tolerance) {
    for (const auto& s : segments) {
        double dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
        if (dx <= m_tol && dy <= m_tol) continue;  // a point, not a line
        // The allowed lean grows with length: a segment 1000 long may rise by 2 and still count as
        // horizontal, placed at its middle height. Segments that fit neither test are dropped.
        if (dy <= m_tol || dy <= dx * 0.002)
            m_horizontal.push_back({(s.y1 + s.y2) / 2, std::min(s.x1, s.x2), std::max(s.x1, s.x2)});
        else if (dx <= m_tol || dx <= dy * 0.002)
            m_vertical.push_back({(s.x1 + s.x2) / 2, std::min(s.y1, s.y2), std::max(s.y1, s.y2)});
    }
    std::sort(m_horizontal.begin(), m_horizontal.end(), [](const HLine& a, const HLine& b) { return a.y < b.y; });
    std::sort(m_vertical.begin(), m_vertical.end(), [](const VLine& a, const VLine& b) { return a.x < b.x; });
}

// Lines that do not reach the point are passed over, which is how merged cells come out whole:
// with verticals at 0, 10 and 30, where the one at 10 stops short of y, a point at x = 5 gets a
// cell from 0 to 30. A point exactly on a line takes that line as its left or bottom side.
std::optional<Box> CellGrid::cellAt(double x, double y) const {
    const double t = m_tol;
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

std::vector<double> CellGrid::rowLines(const std::vector<double>& xs, double minShare, double yMin,
                                       double yMax) const {
    std::vector<double> out;
    // With no x values the share test would read 0 >= 0 and accept every line.
    if (xs.empty()) return out;
    std::size_t i = static_cast<std::size_t>(
        std::lower_bound(m_horizontal.begin(), m_horizontal.end(), yMin - m_tol,
                         [](const HLine& l, double y) { return l.y < y; }) -
        m_horizontal.begin());
    while (i < m_horizontal.size() && m_horizontal[i].y <= yMax + m_tol) {
        // Lines at the same height (a row line broken by merged cells) count together.
        std::size_t j = i;
        while (j < m_horizontal.size() && m_horizontal[j].y - m_horizontal[i].y <= m_tol) ++j;
        // The group is measured from its lowest line, so close lines cannot chain on: with
        // tolerance 0.05, heights 10.00, 10.04 and 10.08 give two groups, reported as 10.00 and
        // 10.08.
        double y = m_horizontal[i].y;
        if (y >= yMin - m_tol && y <= yMax + m_tol) {
            std::size_t covered = 0;
            // Each x counts once however many pieces cover it. With five values and a share of
            // 0.5, at least three must be covered.
            for (double x : xs) {
                for (std::size_t k = i; k < j; ++k)
                    if (x >= m_horizontal[k].x1 - m_tol && x <= m_horizontal[k].x2 + m_tol) { ++covered; break; }
            }
            if (static_cast<double>(covered) >= minShare * static_cast<double>(xs.size())) out.push_back(y);
        }
        i = j;
    }
    return out;
}

// Looks at every line within the tolerance of x, since a broken vertical has several pieces there
// and any of them may pass y.
bool CellGrid::verticalThrough(double x, double y) const {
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
    // The default constructor leaves 0.05, so the source grid's tolerance has to be carried over.
    g.m_tol = m_tol;
    Box b{box.x1 - m_tol, box.y1 - m_tol, box.x2 + m_tol, box.y2 + m_tol};
    for (const auto& h : m_horizontal) {
        if (h.y < b.y1 || h.y > b.y2) continue;
        double x1 = std::max(h.x1, b.x1), x2 = std::min(h.x2, b.x2);
        // A line that lies beyond the box or only touches its edge has no length left and is
        // dropped.
        if (x2 > x1) g.m_horizontal.push_back({h.y, x1, x2});
    }
    for (const auto& v : m_vertical) {
        if (v.x < b.x1 || v.x > b.x2) continue;
        double y1 = std::max(v.y1, b.y1), y2 = std::min(v.y2, b.y2);
        if (y2 > y1) g.m_vertical.push_back({v.x, y1, y2});
    }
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

#pragma once
// Table cells formed by line segments. Only horizontal and vertical segments
// count; the cell around a point is bounded by the nearest line on each side
// that passes that point, so merged cells come out as one larger cell.
// Lookups go through a two-dimensional index of the lines, so a model space
// with thousands of drawings in one row or one column costs no more per
// lookup than a single drawing.

#include <memory>
#include <optional>
#include <vector>

#include "common/text_model.h"

namespace kovela::recognize {

class CellGrid {
public:
    // tolerance: how far a line may miss a point and still bound it, and how
    // much a segment may lean and still count as horizontal or vertical.
    explicit CellGrid(const std::vector<Segment>& segments, double tolerance = 0.05);

    bool empty() const { return m_horizontal.empty() || m_vertical.empty(); }

    // The cell that holds the point, or nothing when a side is open.
    std::optional<Box> cellAt(double x, double y) const;

    // y values of horizontal lines that cover the x values of at least
    // `minShare` of `xs` (each y once, within the tolerance), ascending.
    std::vector<double> rowLines(const std::vector<double>& xs, double minShare, double yMin, double yMax) const;

    // Whether a vertical line at x (within the tolerance) passes height y.
    bool verticalThrough(double x, double y) const;

    // Keeps only the segments that lie inside the box (with the tolerance).
    CellGrid clippedTo(const Box& box) const;

private:
    struct HLine { double y, x1, x2; };
    struct VLine { double x, y1, y2; };
    struct Trees;
    CellGrid() = default;
    void sortAndIndex();

    std::vector<HLine> m_horizontal;  // sorted by y
    std::vector<VLine> m_vertical;    // sorted by x
    double m_tol = 0.05;
    std::shared_ptr<const Trees> m_trees;  // both kinds of line, by extent widened by the tolerance
};

}  // namespace kovela::recognize

namespace kovela::recognize {

// The grid of a sheet's segments, with a tolerance that suits its size
// (a ten-thousandth of the larger extent: 0.08 on an A1 sheet in mm).
CellGrid gridOf(const Sheet& sheet);

}  // namespace kovela::recognize

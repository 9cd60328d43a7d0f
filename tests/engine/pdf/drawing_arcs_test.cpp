// Arcs of the drawing told from glyph strokes by the circle their pixels lie on.

#include <gtest/gtest.h>

#include <cmath>

#include "pdf/drawing_arcs.h"

namespace kovela::test {
namespace {

using Pixels = std::vector<std::pair<double, double>>;

constexpr double kPi = 3.141592653589793;

// A stroke three pixels wide along the circle from angle `from` to `to`.
void addArc(Pixels& px, double cx, double cy, double r, double from, double to) {
    for (double t = from; t <= to; t += 0.5 / r)
        for (double d : {-1.0, 0.0, 1.0}) px.emplace_back(cx + (r + d) * std::cos(t), cy + (r + d) * std::sin(t));
}

TEST(DrawingArcs, TheCircleOfAStrokeIsFoundThroughTheGlyphItCrossesAndOnlyForLargeCurves) {
    // A quarter circle of radius 60 with a glyph's worth of ink on it.
    Pixels crossed;
    addArc(crossed, 100, 100, 60, kPi, 1.5 * kPi);
    for (int y = 30; y < 70; ++y)
        for (int x = 50; x < 66; ++x) crossed.emplace_back(x, y);
    const auto arc = pdf::arcOfStroke(crossed, 2, 16, 800);
    ASSERT_TRUE(arc.has_value());
    EXPECT_NEAR(arc->cx, 100, 1.5);
    EXPECT_NEAR(arc->cy, 100, 1.5);
    EXPECT_NEAR(arc->r, 60, 1.5);
    EXPECT_TRUE(arc->holds(100 - 60, 100));
    EXPECT_FALSE(arc->holds(58, 40));  // the glyph's ink off the circle

    // A glyph's bowl (an "O" of radius 8) and a straight line are no arcs.
    Pixels bowl, line;
    addArc(bowl, 50, 50, 8, 0, 2 * kPi);
    for (int x = 0; x < 120; ++x)
        for (int y = 40; y < 43; ++y) line.emplace_back(x, y + x * 0.3);
    EXPECT_FALSE(pdf::arcOfStroke(bowl, 2, 16, 800).has_value());
    EXPECT_FALSE(pdf::arcOfStroke(line, 2, 16, 800).has_value());
}

}  // namespace
}  // namespace kovela::test

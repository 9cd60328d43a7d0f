// The recognizer's lookups by position give the same answers on a sheet with
// a handful of lines and texts (walked in sorted order) as on one with
// thousands (searched in a tree): checked against a plain scan of every line
// and text, on the same table repeated side by side and in rows.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "recognize/cell_grid.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_index.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::recognize::CellGrid;
using kovela::recognize::TextIndex;

namespace {

constexpr double kTol = 0.05;

// A table of 4 columns and 5 rows, one merged cell, with a gap in one row
// line, at (ox, oy).
void table(std::vector<Segment>& out, double ox, double oy) {
    const double xs[] = {0, 10, 35, 50, 80}, ys[] = {0, 8, 16, 24, 32, 40};
    for (double y : ys) {
        if (y == 16) {  // broken by the merged cell in column 1
            out.push_back({ox, oy + y, ox + 10, oy + y});
            out.push_back({ox + 35, oy + y, ox + 80, oy + y});
        } else {
            out.push_back({ox, oy + y, ox + 80, oy + y});
        }
    }
    for (double x : xs) out.push_back({ox + x, oy, ox + x, oy + 40});
}

// The cell around (x, y) by looking at every line.
std::optional<Box> scannedCell(const std::vector<Segment>& segs, double x, double y) {
    std::optional<double> left, right, bottom, top;
    for (const auto& s : segs) {
        if (s.x1 == s.x2 && y >= std::min(s.y1, s.y2) - kTol && y <= std::max(s.y1, s.y2) + kTol) {
            if (s.x1 <= x && (!left || s.x1 > *left)) left = s.x1;
            if (s.x1 > x && (!right || s.x1 < *right)) right = s.x1;
        }
        if (s.y1 == s.y2 && x >= std::min(s.x1, s.x2) - kTol && x <= std::max(s.x1, s.x2) + kTol) {
            if (s.y1 <= y && (!bottom || s.y1 > *bottom)) bottom = s.y1;
            if (s.y1 > y && (!top || s.y1 < *top)) top = s.y1;
        }
    }
    if (!left || !right || !bottom || !top) return std::nullopt;
    return Box{*left, *bottom, *right, *top};
}

struct LayoutCase {
    const char* name;
    int tables, columns;  // tables in all, tables per row
};

class SpatialIndex : public ::testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(SpatialIndex, CellsLinesAndTextsMatchAScanOfEverything) {
    const auto& c = GetParam();
    std::vector<Segment> segs;
    kovela::testsupport::SheetBuilder b;
    std::mt19937 rnd(35);
    std::uniform_real_distribution<double> inTable(-5, 85), upTable(-5, 45);
    for (int t = 0; t < c.tables; ++t) {
        const double ox = (t % c.columns) * 100.0, oy = (t / c.columns) * 60.0;
        table(segs, ox, oy);
        for (int k = 0; k < 6; ++k) b.text(ox + inTable(rnd), oy + upTable(rnd), "T", 2.5);
    }
    const CellGrid grid(segs, kTol);
    const double width = c.columns * 100.0, height = ((c.tables + c.columns - 1) / c.columns) * 60.0;
    std::uniform_real_distribution<double> px(-20, width + 20), py(-20, height + 20);
    // Points on a line's own coordinate count the line on their lower side.
    std::uniform_int_distribution<int> pick(0, c.tables - 1), edge(0, 4);
    const double lineXs[] = {0, 10, 35, 50, 80}, lineYs[] = {0, 8, 16, 24, 32};
    for (int k = 0; k < 2000; ++k) {
        double x = px(rnd), y = py(rnd);
        if (k % 2) {
            const int t = pick(rnd);
            x = (t % c.columns) * 100.0 + (k % 4 == 1 ? lineXs[edge(rnd)] : 5.0);
            y = (t / c.columns) * 60.0 + (k % 4 == 3 ? lineYs[edge(rnd)] : 5.0);
        }
        const auto got = grid.cellAt(x, y), want = scannedCell(segs, x, y);
        ASSERT_EQ(got.has_value(), want.has_value()) << x << "," << y;
        if (want) {
            EXPECT_DOUBLE_EQ(got->x1, want->x1);
            EXPECT_DOUBLE_EQ(got->x2, want->x2);
            EXPECT_DOUBLE_EQ(got->y1, want->y1);
            EXPECT_DOUBLE_EQ(got->y2, want->y2);
        }
    }
    // Row lines under the columns of the last table: its six, the one broken
    // by the merged cell included (it still spans half the columns).
    const int last = c.tables - 1;
    const double ox = (last % c.columns) * 100.0, oy = (last / c.columns) * 60.0;
    const std::vector<double> rows = grid.rowLines({ox + 5, ox + 40, ox + 60, ox + 75}, 0.5, oy - 1, oy + 41);
    EXPECT_EQ(rows, (std::vector<double>{oy, oy + 8, oy + 16, oy + 24, oy + 32, oy + 40}));
    EXPECT_TRUE(grid.verticalThrough(ox + 35, oy + 20));
    EXPECT_FALSE(grid.verticalThrough(ox + 20, oy + 20));
    EXPECT_FALSE(grid.verticalThrough(ox + 35, oy + 50));

    const Sheet sheet = b.build();
    std::vector<std::size_t> all(sheet.texts.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const TextIndex index(sheet, all);
    for (int k = 0; k < 300; ++k) {
        const double x = px(rnd), y = py(rnd);
        const Box box{x, y, x + 60, y + 30};
        std::vector<std::size_t> want;
        for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
            const Box tb = recognize::boxOf(sheet.texts[i]);
            if (box.contains(tb.cx(), tb.cy())) want.push_back(i);
        }
        EXPECT_EQ(index.centresIn(box), want) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SpatialIndex,
                         ::testing::Values(LayoutCase{"OneTable", 1, 1}, LayoutCase{"ManyInOneRow", 200, 200},
                                           LayoutCase{"ManyInRows", 200, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

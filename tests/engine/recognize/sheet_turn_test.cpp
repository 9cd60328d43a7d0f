// A sheet laid sideways in model space reads as the same sheet upright, and
// the boxes it reports lie on the drawing as it is.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

Sheet uprightSheetWithList() {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table title{{240, 270, 330, 360, 420}, {0, 10, 20}};
    title.draw(b);
    b.textIn(title.cell(0, 1), "图号").textIn(title.cell(1, 1), "KV-77");
    b.textIn(title.cell(2, 1), "名称").textIn(title.cell(3, 1), "挡圈");
    b.textIn(title.cell(0, 0), "材料").textIn(title.cell(1, 0), "65Mn");
    const Table list{{240, 250, 290, 340, 360, 420}, {20, 28, 35, 42}};
    list.draw(b);
    const char* header[] = {"序号", "代号", "名称", "数量", "材料"};
    for (std::size_t c = 0; c < 5; ++c) b.textIn(list.cell(c, 0), header[c], 2.5);
    for (std::size_t r = 1; r <= 2; ++r) {
        b.textIn(list.cell(0, r), std::to_string(r), 2.5).textIn(list.cell(1, r), "P-0" + std::to_string(r), 2.5);
        b.textIn(list.cell(2, r), r == 1 ? "连接板" : "垫圈", 2.5).textIn(list.cell(3, r), "2", 2.5);
    }
    return b.build();
}

// Turned a quarter counter-clockwise about the origin, texts and all.
Sheet turnedLeft(Sheet s) {
    auto turn = [](double& x, double& y) {
        const double nx = -y, ny = x;
        x = nx;
        y = ny;
    };
    for (auto& t : s.texts) {
        double x1 = t.box.x1, y1 = t.box.y1, x2 = t.box.x2, y2 = t.box.y2;
        turn(x1, y1);
        turn(x2, y2);
        t.box = Box{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        turn(t.x, t.y);
        t.rotation = std::numbers::pi / 2;
    }
    for (auto& g : s.segments) turn(g.x1, g.y1), turn(g.x2, g.y2);
    s.extents = Box{-297, 0, 0, 420};
    return s;
}

TEST(SheetTurn, ASheetLaidSidewaysReadsAsUprightWithItsBoxesOnTheDrawing) {
    ParseOptions options;
    options.enableBom = true;
    const recognize::SheetRecognizer recognizer(options);
    const Record upright = recognizer.recognize(uprightSheetWithList());
    const Record turned = recognizer.recognize(turnedLeft(uprightSheetWithList()));
    EXPECT_EQ(turned.fields, upright.fields);
    ASSERT_EQ(turned.bom.size(), 2u);
    EXPECT_EQ(turned.bom[1].extra, upright.bom[1].extra);
    // The title block lies at the top of the turned drawing, left of x = 0.
    ASSERT_TRUE(turned.highlight.has_value());
    const auto& h = *turned.highlight;
    EXPECT_LE(h[2], 0.0);
    EXPECT_GE(h[1], 240.0 - 1e-6);
}

}  // namespace

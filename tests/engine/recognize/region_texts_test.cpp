// What lies inside a picked region: texts in reading order and the fields
// found among them.

#include <gtest/gtest.h>

#include "recognize/region_texts.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

TEST(RegionTexts, FieldsAndTextsInsideTheRegion) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    Table t{{300, 330, 420}, {0, 10, 20}};
    t.draw(b);
    b.textIn(t.cell(0, 1), "图 号").textIn(t.cell(1, 1), "KV-3").textIn(t.cell(0, 0), "材料").textIn(t.cell(1, 0), "%%c10 棒料");
    b.text(10, 250, "图号").text(40, 250, "OUTSIDE");
    const ojson map{{"图号", "图号"}};

    const RegionTexts got = regionTexts(b.build(), Box{420, 20, 295, 0}, map);  // corners in any order
    EXPECT_EQ(got.fields, (FieldList{{"图号", "KV-3"}, {"材料", "Φ10 棒料"}}));
    EXPECT_EQ(got.texts, (std::vector<std::string>{"图 号", "KV-3", "材料", "Φ10 棒料"}));

    const RegionTexts empty = regionTexts(b.build(), Box{100, 100, 120, 120}, map);
    EXPECT_TRUE(empty.fields.empty());
    EXPECT_TRUE(empty.texts.empty());
}

TEST(RegionTexts, FieldMapLabelsAndBadMaps) {
    SheetBuilder b;
    b.text(0, 0, "编码").text(20, 0, "E-7");
    const RegionTexts own = regionTexts(b.build(), Box{-5, -5, 50, 10}, ojson{{"图号", ojson::array({"编码"})}});
    EXPECT_EQ(own.fields, (FieldList{{"图号", "E-7"}}));
    // A field map of the wrong type is no reason to fail: texts still come back.
    const RegionTexts bad = regionTexts(b.build(), Box{-5, -5, 50, 10}, ojson(42));
    EXPECT_TRUE(bad.fields.empty());
    EXPECT_EQ(bad.texts.size(), 2u);
}

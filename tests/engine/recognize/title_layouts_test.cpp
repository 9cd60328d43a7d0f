// Title-block layouts beyond one label per cell: label and value in one text,
// on two lines of one cell, a small label in the cell's corner; label words
// and frame zone marks that are no values; confidence by the kind of value;
// the record of a drawing without a title block; blocks that mix bands of
// values above, below and beside their labels.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "record_reading.h"
#include "recognize/value_checks.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

Record read(const Sheet& sheet, bool bom = false) {
    ParseOptions options;
    options.enableBom = bom;
    return recognize::SheetRecognizer(options).recognize(sheet);
}

std::string fieldOr(const Record& r, const std::string& name) {
    const std::string* v = r.field(name);
    return v ? *v : std::string("<none>");
}

// A 2 × 3 grid of 60 × 10 cells at the lower right of an A3 sheet.
const Table kGrid{{240, 300, 360, 420}, {0, 10, 20}};

struct OneTextCase {
    const char* text;
    const char* field;
    const char* value;
};

}  // namespace

class LabelAndValueInOneText : public ::testing::TestWithParam<OneTextCase> {};

TEST_P(LabelAndValueInOneText, ValueAfterTheLabel) {
    const auto& c = GetParam();
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    kGrid.draw(b);
    b.textIn(kGrid.cell(0, 1), "图号：KV-1");  // makes it a title block whatever the case
    b.textIn(kGrid.cell(1, 1), c.text);
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, c.field), c.value) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    ColonsCodesWidthsLines, LabelAndValueInOneText,
    ::testing::Values(OneTextCase{"材料：Q235-A", "材料", "Q235-A"},               // full-width colon
                      OneTextCase{"材料: 45", "材料", "45"},                      // ASCII colon
                      OneTextCase{"{\\H0.7x;材料：}HT200", "材料", "HT200"},       // codes left in the text
                      OneTextCase{"{\\fSimSun|b0;重量}：1.5", "重量", "1.5"},
                      OneTextCase{"DRAWING NO.: X-77", "图号", "X-77"},            // two-word label with colon
                      OneTextCase{"PART  NAME Bracket", "零件名称", "Bracket"},    // two words, no colon
                      OneTextCase{"ＱＴＹ：2", "数量", "2"},                        // full-width label
                      OneTextCase{"qty 3", "数量", "3"},                           // case
                      OneTextCase{"版 本\nB", "版本", "B"},                        // label over value, one MTEXT
                      OneTextCase{"Part Name\nBearing housing", "零件名称", "Bearing housing"},
                      OneTextCase{"Date of issue 2024/09/20", "日期", "2024/09/20"},  // a label of three words
                      // A heading of its own that starts with a label: no value.
                      OneTextCase{"material and mass:", "材料", "<none>"}));

TEST(TitleLayouts, ValueWrappedIntoTheNextTextOfItsCell) {
    SheetBuilder b;
    kGrid.draw(b);
    b.text(242, 15, "名称：齿轮").text(242, 11, "轴座");
    b.text(302, 15, "MATERIAL: Stainless").text(302, 11, "steel 304");
    b.textIn(kGrid.cell(0, 0), "图号：KV-3");  // the cell below is not part of the value
    b.text(362, 13, "质量(kg):").text(385, 13, "1.2 kg");  // nothing after the colon: the value follows
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "重量"), "1.2 kg");
    EXPECT_EQ(fieldOr(r, "零件名称"), "齿轮轴座");
    EXPECT_EQ(fieldOr(r, "材料"), "Stainless steel 304");
    EXPECT_EQ(fieldOr(r, "图号"), "KV-3");
}

TEST(TitleLayouts, AnEmptyCornerLabelledCellTakesNoTextAcrossItsRule) {
    // ASME style: WEIGHT left empty beside the sheet count.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    Table t{{240, 300, 360, 420}, {0, 12, 24}};
    t.draw(b);
    auto corner = [&](std::size_t c, std::size_t r, const char* label, const char* value) {
        const Box cell = t.cell(c, r);
        if (*label) b.text(cell.x1 + 1, cell.y2 - 2.8, label, 1.8);
        if (*value) b.textIn(cell, value);
    };
    corner(0, 1, "DWG NO", "ASM-7781");
    corner(1, 1, "REV", "B");
    corner(2, 1, "TITLE", "Gear cover");
    corner(0, 0, "WEIGHT", "");
    corner(1, 0, "", "SHEET 2 OF 2");
    corner(2, 0, "MATL", "");
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "重量"), "<none>");
    EXPECT_EQ(fieldOr(r, "材料"), "<none>");
    EXPECT_EQ(fieldOr(r, "图号"), "ASM-7781");
    EXPECT_GE(r.confidence, 0.6);
}

TEST(TitleLayouts, AnEmptyCornerLabelledCellTakesNoValueFromTheLabelledCellBelow) {
    // ISO style: "Rev." left empty over "Document status | Released", whose
    // value belongs to its own label.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    Table t{{240, 320, 420}, {0, 12, 24}};
    t.draw(b);
    b.text(241, 24 - 2.8, "DWG No.", 1.8).textIn(Box{240, 12, 320, 21}, "KV-7203");
    b.text(321, 24 - 2.8, "Rev.", 1.8);
    b.text(241, 12 - 2.8, "Title", 1.8).textIn(Box{240, 0, 320, 9}, "Cover");
    b.text(321, 12 - 2.8, "Document status", 1.8).textIn(Box{320, 0, 420, 9}, "Released");
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "版本"), "<none>") << toJson(r).dump();
    EXPECT_EQ(fieldOr(r, "图号"), "KV-7203");
    EXPECT_EQ(fieldOr(r, "零件名称"), "Cover");
}

TEST(TitleLayouts, AValueWithoutTheShapeOfItsFieldFlagsTheRecordAndNamesTheField) {
    // WEIGHT's value cell holds the sheet count: kept for the user to see,
    // but the record is low and says which field to look at.
    SheetBuilder b;
    kGrid.draw(b);
    b.textIn(kGrid.cell(0, 1), "DWG NO").textIn(kGrid.cell(1, 1), "ASM-7781");
    b.textIn(kGrid.cell(0, 0), "WEIGHT").textIn(kGrid.cell(1, 0), "2,4 kg net");
    b.textIn(kGrid.cell(2, 1), "REV").textIn(kGrid.cell(3, 1), "B");
    b.textIn(kGrid.cell(2, 0), "QTY").textIn(kGrid.cell(3, 0), "SHEET 2 OF 2");
    Record r = read(b.build());
    EXPECT_LT(r.confidence, 0.6);
    const bool named = std::any_of(r.warnings.begin(), r.warnings.end(),
                                   [](const std::string& w) { return w.find("重量") != std::string::npos; });
    EXPECT_TRUE(named) << r.warnings.size();
    // Another cell's own text (a label word and more) is no quantity at all.
    EXPECT_EQ(fieldOr(r, "数量"), "<none>");

    // The same block with a weight that fits is no such record.
    SheetBuilder good;
    kGrid.draw(good);
    good.textIn(kGrid.cell(0, 1), "DWG NO").textIn(kGrid.cell(1, 1), "ASM-7781");
    good.textIn(kGrid.cell(0, 0), "WEIGHT").textIn(kGrid.cell(1, 0), "2.4 kg");
    good.textIn(kGrid.cell(2, 1), "REV").textIn(kGrid.cell(3, 1), "B");
    Record ok = read(good.build());
    EXPECT_GE(ok.confidence, 0.6);
    EXPECT_TRUE(ok.warnings.empty());
}

TEST(TitleLayouts, LabelInTheCellCornerValueInTheSameCell) {
    // ISO style: small labels at the top left of each cell, values centred.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    Table t{{240, 300, 360, 420}, {0, 12, 24}};
    t.draw(b);
    auto corner = [&](std::size_t c, std::size_t r, const char* label, const char* value) {
        const Box cell = t.cell(c, r);
        b.text(cell.x1 + 1, cell.y2 - 2.8, label, 1.8);
        if (*value) b.textIn(cell, value);
    };
    corner(0, 0, "DRAWING  NO", "ISO-4711");
    corner(1, 0, "Rev.", "C");
    corner(2, 0, "Checked by", "");  // empty: the label is no value of a neighbour
    corner(0, 1, "Title", "Bearing housing");
    corner(1, 1, "Material", "EN-GJL-250");
    corner(2, 1, "Weight", "2.4 kg");
    Record r = read(b.build());
    EXPECT_EQ(r.fields, (FieldList{{"图号", "ISO-4711"}, {"零件名称", "Bearing housing"}, {"材料", "EN-GJL-250"},
                                   {"版本", "C"}, {"重量", "2.4 kg"}}));
    EXPECT_DOUBLE_EQ(r.confidence, 0.85);
    // Each value keeps the box of its own text.
    ASSERT_FALSE(r.fieldBoxes.empty());
    EXPECT_EQ(r.fieldBoxes[0].first, "图号");
    const auto& box = r.fieldBoxes[0].second;
    EXPECT_GT(box[0], 240);
    EXPECT_LT(box[2], 300);
    EXPECT_LT(box[3], 12 - 2.8);  // below the corner label
}

TEST(TitleLayouts, ASmallCornerLabelInACellSizedForALargeValue) {
    // The title cell of an ISO 7200 block: a label 1.8 high at the top left
    // of a cell thirteen label heights tall, the title in large letters.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    Table t{{240, 330, 420}, {0, 24, 36}};
    t.draw(b);
    b.text(241, 36 - 2.8, "DWG No.", 1.8).textIn(Box{240, 24, 330, 33}, "KV-7200", 3.5);
    b.text(331, 36 - 2.8, "Rev.", 1.8).textIn(Box{330, 24, 420, 33}, "A", 3.5);
    b.text(241, 24 - 2.8, "Title", 1.8).textIn(Box{240, 0, 420, 16}, "Slider mechanism", 5);
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "零件名称"), "Slider mechanism");
    EXPECT_EQ(fieldOr(r, "图号"), "KV-7200");
}

TEST(TitleLayouts, LabelWordsAreNoValues) {
    // A revision row "REV | DESCRIPTION | DATE | BY" over its entry, and a
    // "CHECKED" label followed by the word "BY" without lines.
    SheetBuilder b;
    Table t{{240, 260, 340, 380, 420}, {40, 48, 56}};
    t.draw(b);
    const char* head[] = {"REV", "DESCRIPTION", "DATE", "BY"};
    const char* row[] = {"B", "Hole moved", "2024-01-02", "JS"};
    for (std::size_t c = 0; c < 4; ++c) b.textIn(t.cell(c, 1), head[c], 2.5).textIn(t.cell(c, 0), row[c], 2.5);
    b.text(240, 20, "DRAWING NO").text(290, 20, "KV-5");
    b.text(240, 10, "CHECKED").text(262, 10, "BY");
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "版本"), "B");
    EXPECT_EQ(fieldOr(r, "校对"), "<none>");
    for (const auto& [k, v] : r.fields) EXPECT_FALSE(labels::isLabelWord(v)) << k << " = " << v;
}

TEST(TitleLayouts, AnEmptyCellDoesNotBorrowTheValueOfTheCellBesideIt) {
    // Label over value in each cell; the first cell's value is left empty.
    SheetBuilder b;
    kGrid.draw(b);
    const char* cells[2][3][2] = {{{"材料", "45"}, {"数量", "2"}, {"版本", "C"}},
                                  {{"质量", ""}, {"批准", "吴敏"}, {"图号", "KV-8"}}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c) {
            const Box cell = kGrid.cell(c, r);
            b.textIn(Box{cell.x1, cell.cy(), cell.x2, cell.y2}, cells[r][c][0], 2.5);
            if (*cells[r][c][1]) b.textIn(Box{cell.x1, cell.y1, cell.x2, cell.cy()}, cells[r][c][1], 2.5);
        }
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "重量"), "<none>");
    EXPECT_EQ(fieldOr(r, "图号"), "KV-8");
    EXPECT_EQ(fieldOr(r, "材料"), "45");
}

TEST(TitleLayouts, FrameZoneMarksAreNoValues) {
    // Labels without lines near the frame's right border: the nearest text to
    // the right of "REV" is the zone letter "C", to the right of "数量" the zone number.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    for (int i = 0; i < 6; ++i) b.text(413, 260 - 45 * i, std::string(1, static_cast<char>('A' + i)));
    for (int i = 0; i < 8; ++i) b.text(40 + 48 * i, 2, std::to_string(i + 1));
    b.text(360, 170, "图号").text(380, 170, "Z-1");
    b.text(390, 170 - 45 + 0.5, "REV");    // beside the zone letter D at y 125
    b.text(350, 2, "数量");                 // zone number 8 at x 376 is the next text on its right
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "图号"), "Z-1");
    EXPECT_EQ(fieldOr(r, "版本"), "<none>");
    EXPECT_EQ(fieldOr(r, "数量"), "<none>");
}

struct KindCase {
    const char* field;
    const char* value;
    bool fits;
};

class ValueKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ValueKinds, CheckedByField) {
    const auto& c = GetParam();
    EXPECT_EQ(labels::valueFitsField(c.field, c.value), c.fits) << c.field << " = " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    DrawingNumbersQuantitiesWeightsRevisions, ValueKinds,
    ::testing::Values(KindCase{"图号", "KV-2024-001", true}, KindCase{"图号", "GB/T 5782", true},
                      KindCase{"图号", "见技术要求第三条的说明", false}, KindCase{"图号", "Description", false},
                      KindCase{"数量", "2", true}, KindCase{"数量", "2件", true}, KindCase{"数量", "4 PCS", true},
                      KindCase{"数量", "效量", false}, KindCase{"重量", "1.5", true}, KindCase{"重量", "2.4 kg", true},
                      KindCase{"重量", "约一公斤", false}, KindCase{"版本", "A", true}, KindCase{"版本", "V1.2", true},
                      KindCase{"版本", "by", false}, KindCase{"版本", "Initial release of part", false},
                      KindCase{"零件名称", "name", false}, KindCase{"零件名称", "齿轮轴", true},
                      KindCase{"校对", "签名", false}));

TEST(TitleLayouts, AValueThatFailsItsCheckIsLowConfidence) {
    SheetBuilder b;
    kGrid.draw(b);
    b.textIn(kGrid.cell(0, 1), "图号").textIn(kGrid.cell(1, 1), "KV-1");
    b.textIn(kGrid.cell(0, 0), "数量").textIn(kGrid.cell(1, 0), "效量");
    Record r = read(b.build());
    EXPECT_EQ(fieldOr(r, "数量"), "效量");
    EXPECT_LT(r.confidence, 0.85);
    // The fields are kept; the record says it is unsure of them.
    EXPECT_NE(std::find(r.warnings.begin(), r.warnings.end(), "数量不是数字"), r.warnings.end());
}

TEST(TitleLayouts, ABillOfMaterialsWithoutTitleBlockStaysAResultButSaysSo) {
    SheetBuilder b;
    Table t{{0, 20, 80, 100}, {0, 8, 16, 24}};
    t.draw(b);
    const char* cells[3][3] = {{"序号", "名称", "数量"}, {"1", "轴", "1"}, {"2", "齿轮", "2"}};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) b.textIn(t.cell(c, 2 - r), cells[r][c], 2.5);
    Record r = read(b.build(), true);
    EXPECT_EQ(r.status, "success");
    EXPECT_EQ(r.bom.size(), 2u);
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_EQ(r.warnings.front(), "未找到标题栏");
}

TEST(TitleLayouts, LabelValueRowsOfTheTitleBlockAreNoBomRows) {
    // One-text cells "名称：…", "数量：…", "材料：…" in a row look like a table
    // row of keywords; with a real list above the title block.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    Table title{{240, 300, 360, 420}, {0, 10, 20}};
    title.draw(b);
    const char* cells[2][3] = {{"名称：齿轮", "数量：2", "材料：45"}, {"图号：KV-7", "重量：1.2", "版本：A"}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c) b.textIn(title.cell(c, r), cells[r][c]);
    Table list{{240, 260, 320, 380, 420}, {20, 28, 36, 44}};
    list.draw(b);
    const char* rows[3][4] = {{"序号", "代号", "名称", "数量"}, {"1", "KV-7-1", "轴", "1"}, {"2", "KV-7-2", "套", "2"}};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 4; ++c) b.textIn(list.cell(c, r), rows[r][c], 2.5);
    Record r = read(b.build(), true);
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-7"}, {"零件名称", "齿轮"}, {"材料", "45"}, {"数量", "2"},
                                   {"版本", "A"}, {"重量", "1.2"}}));
    ASSERT_EQ(r.bom.size(), 2u);
    for (const auto& row : r.bom)
        for (const auto& [k, v] : row.extra) EXPECT_EQ(v.find("："), std::string::npos) << k << " = " << v;
}

TEST(TitleLayouts, TemplatePlaceholdersReadAsEmpty) {
    const std::pair<const char*, bool> cases[] = {
        {"(签名)", true},     {"（图样代号）", true}, {"${TITLE}", true}, {"$Revision$", true},
        {"DD/MM/YYYY", true}, {"<material>", true},    {"KV-(1)", false}, {"Q235", false},
        {"2024-01-02", false}, {"(见明细表第三栏的说明文字)", false}};
    for (const auto& [text, placeholder] : cases) EXPECT_EQ(labels::isPlaceholder(text), placeholder) << text;

    SheetBuilder b;
    kGrid.draw(b);
    b.textIn(kGrid.cell(0, 1), "图号").textIn(kGrid.cell(1, 1), "KV-1");
    b.textIn(kGrid.cell(0, 0), "材料").textIn(kGrid.cell(1, 0), "(材料标记)");
    b.textIn(kGrid.cell(2, 0), "REV: $Revision$");
    Record r = read(b.build());
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-1"}}));

    // A stand-in after the colon leaves the field empty; the cell below
    // belongs to something else.
    SheetBuilder c;
    kGrid.draw(c);
    c.textIn(kGrid.cell(0, 1), "图号").textIn(kGrid.cell(1, 1), "KV-2");
    c.textIn(kGrid.cell(2, 1), "版本：(版次)").textIn(kGrid.cell(2, 0), "宏达重工");
    EXPECT_EQ(read(c.build()).fields, (FieldList{{"图号", "KV-2"}}));
}

TEST(TitleLayouts, ValuesAboveTheirLabels) {
    // Rows of labels with their values in the row above, in cells and
    // without lines: the bottom row of labels has nothing below it.
    for (bool lines : {true, false}) {
        SheetBuilder b;
        Table t{{240, 300, 360, 420}, {0, 8, 16, 24, 32}};
        if (lines) t.draw(b);
        const char* rows[4][3] = {{"图号", "材料", "重量"},     // bottom: labels
                                  {"KV-12", "Q235", "2.5"},     // their values
                                  {"名称", "数量", "版本"},
                                  {"支座", "4", "B"}};
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 3; ++c) b.textIn(t.cell(c, r), rows[r][c], r % 2 ? 3.5 : 2.5);
        Record r = read(b.build());
        EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-12"}, {"零件名称", "支座"}, {"材料", "Q235"}, {"数量", "4"},
                                       {"版本", "B"}, {"重量", "2.5"}}))
            << (lines ? "cells" : "no lines");
    }
}

TEST(TitleLayouts, ListRowsMadeOfAttributeBlocksAreNoTitleBlock) {
    // Each row of the list is an INSERT whose attribute tags name fields
    // (QTY, MATERIAL); the title block has plain labelled cells.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    kGrid.draw(b);
    b.textIn(kGrid.cell(0, 1), "图号").textIn(kGrid.cell(1, 1), "KV-20");
    b.textIn(kGrid.cell(0, 0), "材料").textIn(kGrid.cell(1, 0), "HT200");
    Table list{{240, 260, 320, 380, 420}, {20, 28, 36, 44}};
    list.draw(b);
    const char* header[] = {"序号", "名称", "数量", "材料"};
    for (std::size_t c = 0; c < 4; ++c) b.textIn(list.cell(c, 0), header[c], 2.5);
    const char* tags[] = {"ITEM", "PART_NAME", "QTY", "MATERIAL"};
    const char* rows[2][4] = {{"1", "轴", "2", "45"}, {"2", "套", "6", "Q235"}};
    for (int r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 4; ++c) {
            const Box cell = list.cell(c, static_cast<std::size_t>(r + 1));
            b.attrib(100 + r, "BOM_ROW", tags[c], rows[r][c], cell.x1 + 2, cell.y1 + 2, {}, 2.5);
        }
    Record r = read(b.build(), true);
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-20"}, {"材料", "HT200"}}));
    EXPECT_EQ(r.bom.size(), 2u);
}

namespace {

struct BandCell {
    double x1, y1, x2, y2;
    const char* text;  // "" for an empty cell
};

struct MixedBandsCase {
    const char* name;
    std::vector<BandCell> cells;
    std::vector<std::pair<std::string, std::string>> expected;  // "<missing>": no value
};

// Blocks whose bands differ: values above their labels in one, beside them
// in the next; rows of labels with rows of values on both sides.
const MixedBandsCase kMixedBands[] = {
    {"value rows above labels, between bands of label and value side by side",
     {{240, 0, 260, 8, "校对"}, {260, 0, 330, 8, "刘洋"}, {330, 0, 350, 8, "材料"}, {350, 0, 420, 8, "Q235"},
      {240, 8, 300, 16, "版本"}, {300, 8, 360, 16, "数量"}, {360, 8, 420, 16, "图号"},
      {240, 16, 300, 24, "R3"}, {300, 16, 360, 24, "4"}, {360, 16, 420, 24, "KV-7"},
      {240, 24, 260, 32, "设计"}, {260, 24, 330, 32, "张伟"}, {330, 24, 350, 32, "日期"}, {350, 24, 420, 32, "2024.03.15"},
      {240, 32, 330, 40, "名称"}, {330, 32, 420, 40, "重量"},
      {240, 40, 330, 48, "传动轴"}, {330, 40, 420, 48, "0.05"}},
     {{"图号", "KV-7"}, {"零件名称", "传动轴"}, {"材料", "Q235"}, {"数量", "4"}, {"版本", "R3"}, {"重量", "0.05"}}},
    {"an empty value cell between two rows of labels stays empty",
     {{240, 24, 300, 32, "图号"}, {300, 24, 360, 32, "材料"}, {360, 24, 420, 32, "数量"},
      {240, 16, 300, 24, "KV-3"}, {300, 16, 360, 24, "S235"}, {360, 16, 420, 24, "12"},
      {240, 8, 300, 16, "版本"}, {300, 8, 420, 16, "名称"},
      {240, 0, 300, 8, ""}, {300, 0, 420, 8, "底座"}},
     {{"图号", "KV-3"}, {"版本", "<missing>"}, {"零件名称", "底座"}}},
    {"a template placeholder in a value cell between two rows of labels reads as empty",
     {{240, 24, 300, 32, "图号"}, {300, 24, 360, 32, "材料"}, {360, 24, 420, 32, "数量"},
      {240, 16, 300, 24, "KV-3"}, {300, 16, 360, 24, "S235"}, {360, 16, 420, 24, "12"},
      {240, 8, 300, 16, "版本"}, {300, 8, 420, 16, "名称"},
      {240, 0, 300, 8, "$Revision$"}, {300, 0, 420, 8, "底座"}},
     {{"图号", "KV-3"}, {"版本", "<missing>"}, {"零件名称", "底座"}}},
    {"the maker's cell on the right spans the label's row and its value row",
     {{240, 16, 270, 24, "DWG NO."}, {270, 16, 420, 24, "KV-9"},
      {240, 8, 300, 16, "EN-GJL-250"}, {240, 0, 300, 8, "Material"}, {300, 0, 420, 16, "ACME LTD"}},
     {{"图号", "KV-9"}, {"材料", "EN-GJL-250"}}},
    {"a label word in the value cell on the left claims nothing",
     {{240, 0, 260, 8, "图号"}, {260, 0, 330, 8, "KV-5"}, {330, 0, 350, 8, "日期"}, {350, 0, 420, 8, "2024-03-15"},
      {240, 8, 300, 16, "CHECKED"}, {300, 8, 360, 16, "MAT."}, {360, 8, 420, 16, "QUANTITY"},
      {240, 16, 300, 24, "by"}, {300, 16, 360, 24, "S355JR"}, {360, 16, 420, 24, "4"}},
     {{"图号", "KV-5"}, {"材料", "S355JR"}, {"数量", "4"}}},
    {"values below their labels, with cells of other columns over the top row and an empty value cell",
     {{260, 56, 276, 64, ""}, {276, 56, 300, 64, ""},
      {240, 48, 300, 56, "件数"}, {300, 48, 360, 56, "版次"}, {360, 48, 420, 56, "日期"},
      {240, 40, 300, 48, "1"}, {300, 40, 360, 48, "(版次)"}, {360, 40, 420, 48, "2024.03.15"},
      {240, 32, 300, 40, "审核"}, {300, 32, 360, 40, "比例"}, {360, 32, 420, 40, "材料"},
      {240, 24, 300, 32, ""}, {300, 24, 360, 32, "2:1"}, {360, 24, 420, 32, "Q235-A"},
      {240, 16, 300, 24, "质量(kg)"}, {300, 16, 360, 24, "图样代号"}, {360, 16, 420, 24, "校对"},
      {240, 8, 300, 16, "0.12"}, {300, 8, 360, 16, "ZJ27.11.934"}, {360, 8, 420, 16, "陈静"}},
     {{"数量", "1"}, {"版本", "<missing>"}, {"材料", "Q235-A"}, {"图号", "ZJ27.11.934"}, {"重量", "0.12"}}},
};

}  // namespace

class MixedBands : public ::testing::TestWithParam<MixedBandsCase> {};

TEST_P(MixedBands, EachLabelFindsItsOwnValueCell) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    for (const auto& c : GetParam().cells) {
        const Box cell{c.x1, c.y1, c.x2, c.y2};
        b.rect(cell);
        if (*c.text) b.textIn(cell, c.text, 2.5);
    }
    Record r = read(b.build());
    for (const auto& [name, value] : GetParam().expected) EXPECT_EQ(test::field(r, name), value) << name;
}

INSTANTIATE_TEST_SUITE_P(TitleLayouts, MixedBands, ::testing::ValuesIn(kMixedBands),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

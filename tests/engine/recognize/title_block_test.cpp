// Title blocks read from attributes, from labelled table cells and from text
// positions alone, with field names folded through the synonym library.

#include <gtest/gtest.h>

#include <limits>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "record_reading.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

const Table kTitleTable{{240, 270, 330, 360, 420}, {0, 10, 20, 30, 40}};

// Four rows of label | value | label | value, spaced labels as drawn by hand.
void titleTexts(SheetBuilder& b, const Table& t = kTitleTable) {
    const char* rows[4][4] = {{"比例", "1:1", "设计", "张三"},
                              {"版本", "A", "重量(kg)", "1.5"},
                              {"材  料", "45", "数量", "2"},
                              {"零件名称", "齿轮轴", "图  号", "KV-001"}};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) b.textIn(t.cell(c, r), rows[r][c]);
}

Record readTitle(const Sheet& sheet, const ParseOptions& options = {}) {
    return recognize::SheetRecognizer(options).recognize(sheet);
}

const FieldList kExpectedFields{{"图号", "KV-001"}, {"零件名称", "齿轮轴"}, {"材料", "45"}, {"数量", "2"},
                                {"版本", "A"},      {"重量", "1.5"},       {"比例", "1:1"}, {"设计", "张三"}};

}  // namespace

TEST(TitleBlock, LabelsAndValuesInTableCells) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    kTitleTable.draw(b);
    titleTexts(b);
    b.text(20, 200, "技术要求：未注倒角C1");  // a note elsewhere is no field
    Record r = readTitle(b.build());
    EXPECT_EQ(r.fields, kExpectedFields);
    EXPECT_DOUBLE_EQ(r.confidence, 0.85);
    ASSERT_TRUE(r.highlight);
    EXPECT_EQ(*r.highlight, (std::vector<double>{240, 0, 420, 40}));
    EXPECT_TRUE(r.warnings.empty());
}

TEST(TitleBlock, NearestTextWithoutLines) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    titleTexts(b);
    Record r = readTitle(b.build());
    EXPECT_EQ(r.fields, kExpectedFields);
    EXPECT_DOUBLE_EQ(r.confidence, 0.75);  // less sure than a table cell, not low
    EXPECT_TRUE(r.warnings.empty());
}

TEST(TitleBlock, ValueBelowItsLabelWithoutLines) {
    SheetBuilder b;
    b.text(300, 30, "图号").text(300, 24, "KV-777").text(340, 30, "材料").text(340, 24, "Q235");
    Record r = readTitle(b.build());
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-777"}, {"材料", "Q235"}}));
    EXPECT_DOUBLE_EQ(r.confidence, 0.7);  // below the text right of a label, not low
    EXPECT_TRUE(r.warnings.empty());
}

TEST(TitleBlock, LabelsAboveValuesInCells) {
    // Two-row layout: the cell right of a label holds the next label, so the
    // value sits in the cell below.
    SheetBuilder b;
    Table t{{0, 40, 80}, {0, 10, 20}};
    t.draw(b);
    b.textIn(t.cell(0, 1), "图号").textIn(t.cell(1, 1), "名称").textIn(t.cell(0, 0), "A-01").textIn(t.cell(1, 0), "支架");
    Record r = readTitle(b.build());
    EXPECT_EQ(r.fields, (FieldList{{"图号", "A-01"}, {"零件名称", "支架"}}));
}

TEST(TitleBlock, LabelAndValueInOneText) {
    SheetBuilder b;
    b.text(300, 30, "图号：KV-9").text(300, 20, "材料: 304").text(300, 10, "比例 1:2");
    Record r = readTitle(b.build());
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-9"}, {"材料", "304"}, {"比例", "1:2"}}));
}

TEST(TitleBlock, AttributeBlockByTagsAndPrompts) {
    SheetBuilder b;
    b.attrib(7, "TITLE", "DWG_NO", "KV-100", 300, 30)
        .attrib(7, "TITLE", "PART_NAME", "端盖", 300, 20)
        .attrib(7, "TITLE", "A3", "HT200", 300, 10, "材质")  // known only by its prompt
        .attrib(7, "TITLE", "NOTE", "无关", 300, 0)
        .attrib(8, "REVBOX", "DATE", "2024-01-01", 10, 10);  // a block with no standard field
    // Plain labelled texts lose to the attributes.
    b.text(100, 100, "图号").text(120, 100, "WRONG");
    Record r = readTitle(b.build());
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-100"}, {"零件名称", "端盖"}, {"材料", "HT200"}}));
    EXPECT_DOUBLE_EQ(r.confidence, 0.95);
    ASSERT_TRUE(r.highlight);
    EXPECT_DOUBLE_EQ((*r.highlight)[0], 300);
    EXPECT_DOUBLE_EQ((*r.highlight)[1], 0);
}

TEST(TitleBlock, NothingFoundIsNoPlainSuccess) {
    SheetBuilder b;
    b.text(0, 0, "随便一段文字").line(0, 10, 100, 10);
    Record r = readTitle(b.build());
    EXPECT_TRUE(r.fields.empty());
    EXPECT_FALSE(r.highlight);
    EXPECT_EQ(r.status, "failed");
    EXPECT_EQ(r.failReason, "未找到标题栏");
    EXPECT_EQ(r.warnings, std::vector<std::string>{"未找到标题栏"});
}

struct SynonymCase {
    const char* label;
    const char* field;
    const char* user;  // user synonym library as JSON, or nullptr
};

class TitleSynonyms : public ::testing::TestWithParam<SynonymCase> {};

TEST_P(TitleSynonyms, LabelNamesField) {
    const auto& c = GetParam();
    ParseOptions options;
    if (c.user) options.synonyms = ojson::parse(c.user);
    SheetBuilder b;
    // 图号 always present so the block counts as a title block.
    b.text(300, 40, "图号").text(320, 40, "X-1");
    b.text(300, 30, c.label).text(330, 30, "VALUE");
    Record r = readTitle(b.build(), options);
    const std::string* v = r.field(c.field);
    ASSERT_NE(v, nullptr) << c.label;
    EXPECT_EQ(*v, "VALUE");
}

INSTANTIATE_TEST_SUITE_P(
    BuiltInAndUser, TitleSynonyms,
    ::testing::Values(SynonymCase{"图样名称", "零件名称", nullptr}, SynonymCase{"Part Name", "零件名称", nullptr},
                      SynonymCase{"材 质", "材料", nullptr}, SynonymCase{"MATERIAL:", "材料", nullptr},
                      SynonymCase{"件数", "数量", nullptr}, SynonymCase{"QTY", "数量", nullptr},
                      SynonymCase{"版次", "版本", nullptr}, SynonymCase{"REV.", "版本", nullptr},
                      SynonymCase{"单重（kg）", "重量", nullptr}, SynonymCase{"WEIGHT", "重量", nullptr},
                      SynonymCase{"品番", "零件名称", R"({"零件名称": ["品番"]})"},
                      SynonymCase{"客户", "客户", R"({"客户": ["CUSTOMER"]})"},
                      SynonymCase{"Customer", "客户", R"({"客户": ["CUSTOMER"]})"},
                      SynonymCase{"物料号", "图号", R"({"图号": "物料号"})"}));

TEST(TitleSynonymsSpelling, DrawingNumberSpellings) {
    for (const char* label : {"图样代号", "代号", "图纸编号", "DWG NO", "DWG.NO.", "Drawing No"}) {
        SheetBuilder b;
        b.text(300, 30, label).text(340, 30, "N-5");
        Record r = readTitle(b.build());
        ASSERT_NE(r.field("图号"), nullptr) << label;
        EXPECT_EQ(*r.field("图号"), "N-5") << label;
    }
}

TEST(TitleBlock, CoordinatesThatAreNoNumbersAreLeftOut) {
    SheetBuilder b;
    kTitleTable.draw(b);
    titleTexts(b);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    b.text(nan, 5, "图号").text(std::numeric_limits<double>::infinity(), 5, "X");
    b.line(nan, 0, 10, nan);
    Record r = readTitle(b.build());
    EXPECT_EQ(r.fields, kExpectedFields);
}

TEST(TitleBlock, ATitleBlockDrawnOverItselfReadsOnce) {
    // A frame inserted many times in one place, its texts exactly on top of
    // each other or nearly so (a bold effect drawn as offset copies): each
    // value once, not "KV-001 KV-001", whatever the number of copies.
    for (double step : {0.0, 0.01}) {
        SheetBuilder b;
        for (int copy = 0; copy < 40; ++copy) {
            kTitleTable.draw(b);
            Table shifted = kTitleTable;
            for (auto& x : shifted.xs) x += copy * step;
            titleTexts(b, shifted);
        }
        Record r = readTitle(b.build());
        EXPECT_EQ(r.fields, kExpectedFields) << "step " << step;
    }
}

// A list's heading hyphenated over two lines ("Revisions-" over "index") is
// one heading: its second half is no revision label, its first no value.
TEST(TitleBlock, HeadingHyphenatedOverTwoLinesIsNoLabel) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table list{{100, 140, 165, 185, 245}, {250, 259, 268}};
    list.draw(b);
    b.text(101, 264, "Dokumenten-Nr.", 1.5).text(101, 260, "Ersteller", 1.5);
    b.text(141, 264, "Seite", 1.5);
    b.text(166, 264, "Revisions-", 1.5).text(166, 260, "index", 1.5);
    b.text(186, 264, "Dokumenten-Kennzeichen", 1.5);
    b.textIn(list.cell(0, 0), "R.0001-1", 1.5).textIn(list.cell(2, 0), "E", 1.5);
    const Table block{{240, 300, 420}, {5, 15, 25}};
    block.draw(b);
    b.textIn(block.cell(0, 1), "Benennung", 2).textIn(block.cell(1, 1), "Inhaltsverzeichnis", 3);
    b.textIn(block.cell(0, 0), "Zeichnungscode", 2).textIn(block.cell(1, 0), "R-0001-1", 3);
    const Record r = readTitle(b.build());
    const std::string* rev = r.field("版本");
    EXPECT_TRUE(!rev || rev->empty()) << *rev;
    const std::string* no = r.field("图号");
    EXPECT_EQ(no ? *no : std::string(), "R-0001-1");
}

// A label at the top of a tall cell (DIN's "Werkstoff, Halbzeug") has its
// value in that cell; left empty, the material is empty, and the misread
// heading of the cell above it is not it. OCR'd words as well as drawn ones.
TEST(TitleBlock, LabelAtTheTopOfATallCellNeverReadsTheCellAbove) {
    for (const TextSource source : {TextSource::MText, TextSource::Ocr}) {
        SCOPED_TRACE(static_cast<int>(source));
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        const Table t{{240, 420}, {5, 20, 35, 45, 49}};
        t.draw(b);
        b.text(242, 46, "cMa\\U+00dfstabl", 2.5);  // a heading misprinted over the material's cell
        b.text(242, 41.5, "Werkstoff/Halbzeug", 2.5);
        b.text(242, 30, "Benennung", 2.5).text(250, 23, "Lagerdeckel", 5);
        b.text(242, 15, "Zeichnungsnummer", 2.5).text(250, 8, "KV-100-01", 5);
        for (auto& text : b.sheet().texts) text.source = source;
        const Record r = readTitle(b.build());
        const std::string* material = r.field("材料");
        EXPECT_TRUE(!material || material->empty()) << *material;
        const std::string* no = r.field("图号");
        EXPECT_EQ(no ? *no : std::string(), "KV-100-01");
    }
}

// Without rules, a number printed much larger than its label sits under it
// with a box that reaches up beside the label (a PDF's font box): it is the
// label's value, and the large size letter beside it is not.
TEST(TitleBlock, LargeValueUnderASmallLabelWithoutRules) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    b.text(300, 30, "SIZE", 2).text(312, 30, "DWG. NO.", 2).text(360, 30, "REV", 2);
    b.text(306, 22, "A", 6).text(325, 22, "PM-100", 6);
    for (auto& t : b.sheet().texts)
        if (t.height > 5) t.box.y2 = 31;  // ascent reaching past the labels' baseline
    const Record r = readTitle(b.build());
    EXPECT_EQ(test::field(r, "图号"), "PM-100");
}

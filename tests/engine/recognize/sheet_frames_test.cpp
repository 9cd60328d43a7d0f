// Several drawings in one model space give one record each, with the
// highlight inside their own frame; a single drawing stays one record; the
// zone marks along a frame's border are told from a column of row numbers.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "pipeline/parse_file.h"
#include "recognize/sheet_frames.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

// One A3 drawing at (ox, oy): border, a ruled title block with labels and
// values, and a list of parts above it.
void drawing(SheetBuilder& b, double ox, double oy, const std::string& number) {
    b.rect(Box{ox, oy, ox + 420, oy + 297});
    Table title{{ox + 240, ox + 270, ox + 330, ox + 360, ox + 420}, {oy, oy + 10, oy + 20}};
    title.draw(b);
    b.textIn(title.cell(0, 1), "图号").textIn(title.cell(1, 1), number);
    b.textIn(title.cell(2, 1), "名称").textIn(title.cell(3, 1), "板");
    b.textIn(title.cell(0, 0), "材料").textIn(title.cell(1, 0), "45");
    Table list{{ox + 240, ox + 260, ox + 330, ox + 420}, {oy + 20, oy + 28, oy + 36}};
    list.draw(b);
    const char* rows[2][3] = {{"序号", "名称", "数量"}, {"1", "螺钉", "4"}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 3; ++c) b.textIn(list.cell(c, r), rows[r][c], 2.5);
}

std::vector<Record> readAll(const Sheet& sheet) {
    ParseOptions options;
    options.enableBom = true;
    return recognize::recognizeSheets({sheet}, "/tmp/x.dxf", options);
}

bool within(const std::vector<double>& box, const Box& frame) {
    return box.size() == 4 && box[0] >= frame.x1 && box[2] <= frame.x2 && box[1] >= frame.y1 && box[3] <= frame.y2;
}

}  // namespace

TEST(SheetFrames, EachDrawingInModelSpaceGetsItsRecord) {
    SheetBuilder b;
    b.rect(Box{-50, -400, 1400, 350});  // a border drawn around all of them
    for (int i = 0; i < 6; ++i) drawing(b, (i % 3) * 450.0, -(i / 3) * 320.0, "SH-" + std::to_string(i + 1));
    auto records = readAll(b.build());
    ASSERT_EQ(records.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        const Record& r = records[static_cast<std::size_t>(i)];
        const Box frame{(i % 3) * 450.0, -(i / 3) * 320.0, (i % 3) * 450.0 + 420, -(i / 3) * 320.0 + 297};
        ASSERT_NE(r.field("图号"), nullptr);
        EXPECT_EQ(*r.field("图号"), "SH-" + std::to_string(i + 1));  // rows from the top, left to right
        EXPECT_EQ(r.layout, "Model");
        ASSERT_TRUE(r.highlight);
        EXPECT_TRUE(within(*r.highlight, frame)) << i;
        for (const auto& [field, box] : r.fieldBoxes) EXPECT_TRUE(within(box, frame)) << field;
        ASSERT_EQ(r.bom.size(), 1u) << i;  // its own list, not a neighbour's
        EXPECT_EQ(r.status, "success");
    }
}

// Many drawings in one model space, laid out in rows or all in one row: the
// lookups of a crowded row or column still give each frame its own record,
// with its own values and its own list.
struct ManySheetsCase {
    const char* name;
    int count, columns;
};

class ManySheets : public ::testing::TestWithParam<ManySheetsCase> {};

TEST_P(ManySheets, OneRecordPerFrame) {
    const auto& c = GetParam();
    SheetBuilder b;
    for (int i = 0; i < c.count; ++i)
        drawing(b, (i % c.columns) * 450.0, -(i / c.columns) * 320.0, "MS-" + std::to_string(i + 1));
    auto records = readAll(b.build());
    ASSERT_EQ(records.size(), static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
        const Record& r = records[static_cast<std::size_t>(i)];
        ASSERT_NE(r.field("图号"), nullptr) << i;
        EXPECT_EQ(*r.field("图号"), "MS-" + std::to_string(i + 1));
        EXPECT_EQ(r.status, "success") << i;
        ASSERT_EQ(r.bom.size(), 1u) << i;
        const Box frame{(i % c.columns) * 450.0, -(i / c.columns) * 320.0, (i % c.columns) * 450.0 + 420,
                        -(i / c.columns) * 320.0 + 297};
        ASSERT_TRUE(r.highlight);
        EXPECT_TRUE(within(*r.highlight, frame)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ManySheets,
                         ::testing::Values(ManySheetsCase{"InRows", 120, 12}, ManySheetsCase{"InOneRow", 120, 120},
                                           ManySheetsCase{"InOneColumn", 120, 1},
                                           // thousands of long lines: a crowded model space, not a dense drawing
                                           ManySheetsCase{"FiveHundredInRows", 500, 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetFrames, FramesDrawnTwiceInPlaceAreOneFrameEach) {
    // A frame block inserted twice at each place: every line and text lies
    // twice on itself, and the copies are still one drawing each.
    SheetBuilder b;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 6; ++i) drawing(b, (i % 3) * 450.0, -(i / 3) * 320.0, "DUP-" + std::to_string(i + 1));
    auto records = readAll(b.build());
    ASSERT_EQ(records.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(records[static_cast<std::size_t>(i)].field("图号"), nullptr) << i;
        EXPECT_EQ(*records[static_cast<std::size_t>(i)].field("图号"), "DUP-" + std::to_string(i + 1));
        EXPECT_EQ(records[static_cast<std::size_t>(i)].bom.size(), 1u) << i;
    }
}

// Sheets that make the frame search's work explode if nothing bounds it: a
// grid of long lines (every pair of rows and columns a rectangle) and
// rectangles nested thousands deep, all holding texts that name fields. The
// search must end with work linear in the lines, and the sheet still gives
// its record.
struct HostileCase {
    const char* name;
    void (*draw)(SheetBuilder&);
};

void denseGrid(SheetBuilder& b) {
    for (int i = 0; i <= 1500; ++i) b.line(0, i * 2.0, 3000, i * 2.0).line(i * 2.0, 0, i * 2.0, 3000);
}

void nestedRectangles(SheetBuilder& b) {
    for (int i = 0; i < 3000; ++i) b.rect(Box{-1.0 * i, -1.0 * i, 3000.0 + i, 3000.0 + i});
}

class HostileFrames : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFrames, SearchEndsWithinLinearWorkAndTheSheetGivesARecord) {
    SheetBuilder b;
    GetParam().draw(b);
    for (int i = 0; i < 20; ++i) b.text(100.0 * i, 1500, "图号").text(100.0 * i + 20, 1500, "名称");
    const Sheet sheet = b.build();
    auto anchor = [](const TextItem& t) { return t.text == "图号" ? 0 : t.text == "名称" ? 1 : -1; };
    recognize::FrameSearchWork work;
    recognize::drawingFrames(sheet, anchor, &work);
    EXPECT_LE(work.limit, recognize::kFrameWorkBase + recognize::kFrameWorkPerLine * sheet.segments.size());
    EXPECT_LE(work.spent, 2 * work.limit);  // past the limit by one lookup's hits at most
    EXPECT_GT(work.spent, 0u);
    EXPECT_EQ(readAll(sheet).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sheets, HostileFrames,
                         ::testing::Values(HostileCase{"DenseGrid", denseGrid},
                                           HostileCase{"NestedThousandsDeep", nestedRectangles}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SheetFrames, OneDrawingWithSeveralRectanglesStaysOneRecord) {
    // The title block and the list are each boxed, side by side, no frame:
    // neither box is a drawing of its own.
    SheetBuilder b;
    drawing(b, 0, 0, "ONE-1");
    b.rect(Box{0, 0, 200, 120});
    b.rect(Box{240, 0, 420, 36}).rect(Box{230, -2, 425, 100});  // the title block and list boxed
    b.text(10, 100, "技术要求：名称 材料 见图号说明");
    auto records = readAll(b.build());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(*records[0].field("图号"), "ONE-1");
}

TEST(SheetFrames, ABoxedListAndABoxedTitleBlockOfOneSizeInOneFrameStayOneRecord) {
    // A free-standing list at the top of the frame, boxed as wide and about
    // as tall as the title block in its corner: two boxes that each name
    // fields, inside one frame, are still one drawing.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    b.rect(Box{0, 0, 420, 297}).rect(Box{25, 10, 410, 287});
    Table title{{230, 260, 320, 350, 410}, {10, 25, 40, 55, 70, 85}};
    title.draw(b);
    b.textIn(title.cell(0, 4), "图号").textIn(title.cell(1, 4), "ONE-2");
    b.textIn(title.cell(2, 4), "名称").textIn(title.cell(3, 4), "支架");
    b.textIn(title.cell(0, 3), "材料").textIn(title.cell(1, 3), "Q235");
    Table list{{230, 250, 330, 370, 410}, {215, 233, 251, 269, 287}};
    list.draw(b);
    const char* rows[4][4] = {{"3", "垫圈", "2", "65Mn"}, {"2", "螺母", "4", "35"}, {"1", "螺栓", "4", "35"},
                              {"序号", "名称", "数量", "材料"}};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) b.textIn(list.cell(c, r), rows[r][c]);
    auto records = readAll(b.build());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(*records[0].field("图号"), "ONE-2");
    EXPECT_EQ(records[0].bom.size(), 3u);
}

TEST(SheetFrames, SixInsertsOfOneFrameBlockThroughTheReader) {
    const std::string path = std::string(KOVELA_TEST_FIXTURES) + "/dxf/ezdxf_six_sheets.dxf";
    auto records = parseFile(path, ParseOptions{});
    ASSERT_EQ(records.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const Record& r = records[i];
        EXPECT_EQ(r.status, "success") << r.failReason;
        EXPECT_EQ(r.fields, (FieldList{{"图号", "SH-0" + std::to_string(i + 1)},
                                       {"零件名称", "零件" + std::to_string(i + 1)},
                                       {"材料", "Q235"},
                                       {"数量", std::to_string(i + 1)}}));
        const Box frame{static_cast<double>(i % 3) * 450, -static_cast<double>(i / 3) * 320,
                        static_cast<double>(i % 3) * 450 + 420, -static_cast<double>(i / 3) * 320 + 297};
        ASSERT_TRUE(r.highlight);
        EXPECT_TRUE(within(*r.highlight, frame)) << i;
    }
}

struct MarkCase {
    const char* name;
    std::vector<std::pair<double, std::string>> texts;  // x along one line, text
    bool marks;
};

class ZoneMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ZoneMarks, RunsAlongABorder) {
    const auto& c = GetParam();
    SheetBuilder b;
    for (const auto& [x, s] : c.texts) b.text(x, 2, s);
    // The same run set out as a column.
    for (const auto& [x, s] : c.texts) b.text(500, x, s);
    const auto marks = recognize::zoneMarks(b.build());
    for (std::size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i] != 0, c.marks) << c.name << " #" << i;
}

INSTANTIATE_TEST_SUITE_P(
    Borders, ZoneMarks,
    ::testing::Values(MarkCase{"numbers", {{40, "1"}, {90, "2"}, {140, "3"}, {190, "4"}}, true},
                      MarkCase{"letters down", {{40, "D"}, {90, "C"}, {140, "B"}, {190, "A"}}, true},
                      MarkCase{"row numbers of a list", {{40, "1"}, {47, "2"}, {54, "3"}, {61, "4"}}, false},
                      MarkCase{"two values", {{40, "1"}, {90, "2"}}, false},
                      MarkCase{"not counting", {{40, "1"}, {90, "5"}, {140, "2"}}, false}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

// Bills of materials: bottom-up over the title block and top-down, merged
// cells, empty rows, the diameter sign, and the "dxf_bom" template modes.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

const Table kTitle{{240, 270, 330, 360, 420}, {0, 10, 20, 30, 40}};
const Table kBom{{240, 255, 300, 340, 355, 390, 420}, {40, 48, 56, 64, 72, 80}};
const Box kMergedMaterial{355, 56, 390, 72};  // 材料 of rows 2 and 3

// A ruled list stacked bottom-up on the title block: header row at the
// bottom, rows 1..3 above it, a fourth row left blank. `firstSeq` is what
// the first row's sequence cell reads.
Sheet bottomUpDrawing(const char* firstSeq = "1") {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    kTitle.draw(b);
    const char* title[4][4] = {{"比例", "1:1", "设计", "张三"},
                               {"版本", "A", "重量", "1.5"},
                               {"材料", "45", "数量", "1"},
                               {"零件名称", "减速器", "图号", "KV-01"}};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) b.textIn(kTitle.cell(c, r), title[r][c]);
    kBom.draw(b, {kMergedMaterial});
    const char* header[] = {"序号", "代  号", "名称", "数量", "材料", "备注"};
    for (std::size_t c = 0; c < 6; ++c) b.textIn(kBom.cell(c, 0), header[c], 2.5);
    const char* rows[3][6] = {{firstSeq, "KV-01-01", "轴", "1", "45", ""},
                              {"2", "GB/T 70", "螺钉 M6", "4", nullptr, "%%c20"},
                              {"3", "KV-01-03", "垫圈", "两", nullptr, ""}};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 6; ++c)
            if (rows[r][c] && *rows[r][c]) b.textIn(kBom.cell(c, r + 1), rows[r][c], 2.5);
    b.textIn(kMergedMaterial, "Q235", 2.5);
    return b.build();
}

Record readBom(const Sheet& sheet, ParseOptions options) {
    options.enableBom = true;
    return recognize::SheetRecognizer(options).recognize(sheet);
}

std::vector<std::string> column(const Record& r, const std::string& name) {
    std::vector<std::string> out;
    for (const auto& row : r.bom)
        for (const auto& [k, v] : row.extra)
            if (k == name) out.push_back(v);
    return out;
}

TemplateRef bomTemplate(const std::string& mode, const Box& region, bool merge = true, bool filter = true) {
    return TemplateRef{"dxf_bom_" + mode, ojson{{"mode", mode},
                                                {"anchor", "lt_pt"},
                                                {"region", {region.x1, region.y1, region.x2, region.y2}},
                                                {"block_name", ""},
                                                {"merge_cells", merge},
                                                {"filter_empty", filter}}};
}

}  // namespace

TEST(Bom, BottomUpAboveTheTitleBlock) {
    Record r = readBom(bottomUpDrawing(), {});
    ASSERT_EQ(r.bom.size(), 3u);
    EXPECT_EQ(r.bom[0].seq, "1");
    EXPECT_EQ(r.bom[2].seq, "3");
    std::vector<std::string> names;
    for (const auto& [k, v] : r.bom[1].extra) names.push_back(k);
    EXPECT_EQ(names, (std::vector<std::string>{"序号", "代号", "名称", "数量", "材料", "备注"}));
    EXPECT_EQ(column(r, "名称"), (std::vector<std::string>{"轴", "螺钉 M6", "垫圈"}));
    EXPECT_EQ(column(r, "材料"), (std::vector<std::string>{"45", "Q235", "Q235"}));  // merged cell in both rows
    EXPECT_EQ(column(r, "备注"), (std::vector<std::string>{"", "Φ20", ""}));
    EXPECT_DOUBLE_EQ(r.bom[0].confidence, 0.85);
    EXPECT_TRUE(r.bom[0].warnings.empty());
    EXPECT_EQ(r.bom[2].warnings, std::vector<std::string>{"数量不是数字"});
    EXPECT_TRUE(r.usedBomTemplate.empty());
    // The list's header labels (名称, 数量, 材料) are not read as title-block labels.
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-01"}, {"零件名称", "减速器"}, {"材料", "45"}, {"数量", "1"},
                                   {"版本", "A"}, {"重量", "1.5"}, {"比例", "1:1"}, {"设计", "张三"}}));
    ASSERT_TRUE(r.highlight);
    EXPECT_EQ(*r.highlight, (std::vector<double>{240, 0, 420, 40}));
}

// A word in the sequence column that is also a title-block label (a scan's
// "1" read as "工艺") ends the list only where no numbered row follows; the
// title block's labels under the header still end it.
TEST(Bom, LabelInTheSequenceCellEndsTheListOnlyWithoutNumberedRowsBeyond) {
    Record r = readBom(bottomUpDrawing("工艺"), {});
    ASSERT_EQ(r.bom.size(), 3u) << toJson(r).dump();
    EXPECT_EQ(r.bom[0].seq, "工艺");
    EXPECT_EQ(column(r, "名称"), (std::vector<std::string>{"轴", "螺钉 M6", "垫圈"}));
    EXPECT_EQ(*r.field("设计"), "张三");
}

TEST(Bom, RowsOnlyWhenAsked) {
    Record r = recognize::SheetRecognizer(ParseOptions{}).recognize(bottomUpDrawing());
    EXPECT_TRUE(r.bom.empty());
    EXPECT_EQ(*r.field("图号"), "KV-01");
}

TEST(Bom, TopDownFromTextPositions) {
    SheetBuilder b;
    b.extents(0, 0, 297, 210);
    b.text(20, 200, "序号").text(50, 200, "名称").text(90, 200, "数量").text(120, 200, "备注");
    b.text(22, 192, "1").text(50, 192, "支架").text(92, 192, "2");
    b.text(22, 184, "2").text(50, 184, "销 %%C8").text(92, 184, "4").text(120, 184, "外购");
    b.text(22, 150, "技术要求");  // far below: not a row
    Record r = readBom(b.build(), {});
    ASSERT_EQ(r.bom.size(), 2u);
    EXPECT_EQ(r.bom[0].seq, "1");
    EXPECT_EQ(r.bom[1].extra, (FieldList{{"序号", "2"}, {"名称", "销 Φ8"}, {"数量", "4"}, {"备注", "外购"}}));
    EXPECT_DOUBLE_EQ(r.bom[0].confidence, 0.6);
}

TEST(BomTemplates, TableModeKeepsOrDropsEmptyRowsAndMergedCells) {
    const Box region{238, 39, 422, 81};
    struct Case {
        bool merge, filter;
        std::vector<std::string> material;
    } cases[] = {
        {true, true, {"45", "Q235", "Q235"}},
        {true, false, {"45", "Q235", "Q235", ""}},
        {false, true, {"45", "", "Q235"}},
    };
    for (const auto& c : cases) {
        ParseOptions options;
        options.dxfBomTemplates = {bomTemplate("table", region, c.merge, c.filter)};
        Record r = readBom(bottomUpDrawing(), options);
        EXPECT_EQ(column(r, "材料"), c.material) << c.merge << c.filter;
        EXPECT_EQ(r.usedBomTemplate, "dxf_bom_table");
        ASSERT_FALSE(r.bom.empty());
        EXPECT_DOUBLE_EQ(r.bom[0].confidence, 0.9);
    }
}

TEST(BomTemplates, EachModeAndFallback) {
    // The same list as text only, as attribute blocks, and as the ruled table.
    SheetBuilder text;
    text.extents(0, 0, 841, 594);
    text.text(600, 300, "件号").text(640, 300, "名称").text(700, 300, "QTY");
    text.text(602, 292, "1").text(640, 292, "法兰").text(702, 292, "2");
    text.text(602, 284, "2").text(640, 284, "垫片").text(702, 284, "2");
    SheetBuilder attrs;
    attrs.extents(0, 0, 841, 594);
    attrs.attrib(5, "BOMROW", "NO", "2", 600, 284).attrib(5, "BOMROW", "NAME", "垫片", 640, 284).attrib(5, "BOMROW", "QTY", "2", 700, 284);
    attrs.attrib(4, "BOMROW", "NO", "1", 600, 292).attrib(4, "BOMROW", "NAME", "法兰", 640, 292).attrib(4, "BOMROW", "QTY", "2", 700, 292);
    attrs.attrib(9, "OTHER", "NO", "9", 600, 276);  // another block: left out by block_name

    const Box around{590, 270, 760, 310};
    struct Case {
        const char* name;
        Sheet sheet;
        TemplateRef tpl;
        std::vector<std::string> secondRow;
    };
    TemplateRef attrTpl = bomTemplate("attribute", around);
    attrTpl.config["block_name"] = "BOMROW";
    Case cases[] = {
        {"text", text.build(), bomTemplate("text", around), {"2", "垫片", "2"}},
        {"auto without lines", text.build(), bomTemplate("auto", around), {"2", "垫片", "2"}},
        {"attribute", attrs.build(), attrTpl, {"2", "垫片", "2"}},
        {"auto on attributes", attrs.build(), bomTemplate("auto", Box{590, 280, 760, 296}), {"2", "垫片", "2"}},
    };
    for (auto& c : cases) {
        ParseOptions options;
        options.dxfBomTemplates = {bomTemplate("table", Box{0, 0, 10, 10}), c.tpl};  // the first finds nothing
        Record r = readBom(c.sheet, options);
        ASSERT_EQ(r.bom.size(), 2u) << c.name;
        std::vector<std::string> values;
        for (const auto& [k, v] : r.bom[1].extra) values.push_back(v);
        EXPECT_EQ(values, c.secondRow) << c.name;
        EXPECT_EQ(r.bom[1].seq, "2") << c.name;
        EXPECT_EQ(r.usedBomTemplate, c.tpl.name) << c.name;
    }
    // A template that finds nothing falls back to recognition without one.
    ParseOptions options;
    options.dxfBomTemplates = {bomTemplate("table", Box{0, 0, 10, 10})};
    Record r = readBom(bottomUpDrawing(), options);
    EXPECT_EQ(r.bom.size(), 3u);
    EXPECT_TRUE(r.usedBomTemplate.empty());
}

TEST(Bom, TwoLevelHeaderNamesSubColumnsByTheirParent) {
    // 质量 spans 单件 and 总计 in the upper half of the header row. The header
    // text as drafted, and as small as a scan's glyph ink, the header seven
    // text heights tall.
    for (double h : {3.0, 2.0}) {
        SCOPED_TRACE("header text height " + std::to_string(h));
        SheetBuilder b;
        const std::vector<double> xs{0, 10, 40, 80, 90, 120, 135, 150, 180};
        for (double x : xs)
            if (x != 135) b.line(x, 0, x, 30);
        b.line(135, 0, 135, 7).line(135, 14, 135, 30);
        for (double y : {0.0, 14.0, 22.0, 30.0}) b.line(0, y, 180, y);
        b.line(120, 7, 150, 7);
        const char* main[] = {"序号", "代号", "名称", "数量", "材料"};
        for (std::size_t c = 0; c < 5; ++c) b.textIn(Box{xs[c], 0, xs[c + 1], 14}, main[c], h);
        b.textIn(Box{150, 0, 180, 14}, "备注", h);
        b.textIn(Box{120, 7, 150, 14}, "质量", h).textIn(Box{120, 0, 135, 7}, "单件", h).textIn(Box{135, 0, 150, 7}, "总计", h);
        const char* row[] = {"1", "KV-1", "轴", "2", "45", "0.5", "1.0", "调质"};
        for (std::size_t c = 0; c < 8; ++c) b.textIn(Box{xs[c], 14, xs[c + 1], 22}, row[c], 3);
        Record r = readBom(b.build(), {});
        ASSERT_EQ(r.bom.size(), 1u);
        EXPECT_EQ(r.bom[0].extra, (FieldList{{"序号", "1"}, {"代号", "KV-1"}, {"名称", "轴"}, {"数量", "2"}, {"材料", "45"},
                                             {"单件质量", "0.5"}, {"总计质量", "1.0"}, {"备注", "调质"}}));
    }
}

TEST(Bom, ListContinuedBesideItselfIsOneList) {
    SheetBuilder b;
    // The continuation shares the left border; the list at x = 0 belongs to
    // another drawing in the same model space.
    for (double x0 : {300.0, 230.0, 0.0}) {
        Table t{{x0, x0 + 10, x0 + 50, x0 + 70}, {0, 8, 16, 24}};
        t.draw(b);
        const char* header[] = {"序号", "名称", "数量"};
        for (std::size_t c = 0; c < 3; ++c) b.textIn(t.cell(c, 0), header[c], 2.5);
        const bool right = x0 == 300;  // the list starts in the right-hand column
        const char* rows[2][3] = {{right ? "1" : "3", right ? "轴" : x0 > 0 ? "键" : "别的", "1"},
                                  {right ? "2" : "4", right ? "套" : x0 > 0 ? "销" : "别的", "2"}};
        for (std::size_t r = 0; r < 2; ++r)
            for (std::size_t c = 0; c < 3; ++c) b.textIn(t.cell(c, r + 1), rows[r][c], 2.5);
    }
    Record r = readBom(b.build(), {});
    EXPECT_EQ(column(r, "序号"), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(column(r, "名称"), (std::vector<std::string>{"轴", "套", "键", "销"}));
}

TEST(Bom, PageFrameWithYDown) {
    // A PDF page: y grows downward, so "below" and "top-down" flip.
    SheetBuilder b;
    b.sheet().yDown = true;
    b.extents(0, 0, 595, 842);
    Table title{{300, 330, 400}, {500, 510, 520}};
    title.draw(b);
    b.textIn(title.cell(0, 0), "图号").textIn(title.cell(1, 0), "P-1").textIn(title.cell(0, 1), "名称").textIn(title.cell(1, 1), "底板");
    b.text(20, 100, "序号").text(50, 100, "名称").text(90, 100, "数量");
    b.text(22, 110, "1").text(50, 110, "螺栓").text(92, 110, "8");
    b.text(22, 120, "2").text(50, 120, "螺母").text(92, 120, "8");
    Record r = readBom(b.build(), {});
    EXPECT_EQ(r.fields, (FieldList{{"图号", "P-1"}, {"零件名称", "底板"}}));
    EXPECT_EQ(column(r, "名称"), (std::vector<std::string>{"螺栓", "螺母"}));
}

TEST(Bom, RowsWithCellsWrappedOverSeveralLinesStayInTheList) {
    // Header on top; rows 2 to 4 are three lines tall (a description wrapped),
    // their numbers spaced out as a frame's zone numbers are; row 5 is one line again.
    SheetBuilder b;
    b.extents(0, 0, 297, 210);
    Table t{{100, 115, 160, 230, 245}, {60, 68, 90, 112, 134, 142, 150}};
    t.draw(b);
    const char* header[] = {"ITEM", "PART NUMBER", "DESCRIPTION", "QTY"};
    for (std::size_t c = 0; c < 4; ++c) b.textIn(t.cell(c, 5), header[c], 2.5);
    auto row = [&](std::size_t band, const char* seq, const char* code, std::vector<const char*> lines, const char* qty) {
        const Box cell = t.cell(2, band);
        b.textIn(t.cell(0, band), seq, 2.5).textIn(t.cell(1, band), code, 2.5).textIn(t.cell(3, band), qty, 2.5);
        const double pitch = 4;
        double top = cell.cy() + pitch * (static_cast<double>(lines.size()) - 1) / 2;
        for (const char* l : lines) {
            b.text(cell.x1 + 1, top - 1.25, l, 2.5);
            top -= pitch;
        }
    };
    row(4, "1", "P-1", {"Shaft"}, "1");
    row(3, "2", "P-2", {"Hexagon flange", "bolts, small", "series"}, "16");
    row(2, "3", "P-3", {"V-belt pulley", "for taper bush", "SPZ"}, "1");
    row(1, "4", "P-4", {"Three-phase", "motor B3", "1500 1/min"}, "1");
    row(0, "5", "P-5", {"Fan"}, "1");
    Record r = readBom(b.build(), {});
    EXPECT_EQ(column(r, "ITEM"), (std::vector<std::string>{"1", "2", "3", "4", "5"})) << toJson(r).dump();
    EXPECT_EQ(column(r, "DESCRIPTION"),
              (std::vector<std::string>{"Shaft", "Hexagon flange bolts, small series", "V-belt pulley for taper bush SPZ",
                                        "Three-phase motor B3 1500 1/min", "Fan"}));
}

TEST(Bom, AListHeaderOverNoRowsNamesNoTitleBlockField) {
    // A template's empty list stacked on the title block: its header's 名称,
    // 数量 and 材料 stand over the title block's cells but are no labels of them.
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table block{kTitle.xs, {0, 10, 20}};
    block.draw(b);
    const char* title[2][4] = {{"比例", "1:1", "重量", "2.5"}, {"图号", "KV-9", "单位", "新力重工"}};
    for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t c = 0; c < 4; ++c) b.textIn(block.cell(c, r), title[r][c]);
    Table list{kBom.xs, {20, 28, 36, 44, 52}};
    list.draw(b);
    const char* header[] = {"序号", "代号", "名称", "数量", "材料", "备注"};
    for (std::size_t c = 0; c < 6; ++c) b.textIn(list.cell(c, 0), header[c], 2.5);
    Record r = readBom(b.build(), {});
    EXPECT_TRUE(r.bom.empty());
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-9"}, {"重量", "2.5"}, {"比例", "1:1"}, {"单位", "新力重工"}}))
        << toJson(r).dump();
}

TEST(Bom, LetterSpacedOcrPiecesOfOneCellCloseUp) {
    // The detector boxes a letter-spaced name piece by piece ("预", "紧",
    // "螺栓"); Chinese writes it without blanks. Texts the drawing itself
    // holds keep theirs.
    for (const TextSource source : {TextSource::Ocr, TextSource::Text}) {
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        const Table list{{100, 115, 200, 215}, {100, 108, 116, 124}};
        list.draw(b);
        const char* header[] = {"序号", "名称", "数量"};
        for (std::size_t c = 0; c < 3; ++c) b.textIn(list.cell(c, 2), header[c], 2.5);
        b.textIn(list.cell(0, 1), "1", 2.5).textIn(list.cell(2, 1), "2", 2.5);
        b.textIn(list.cell(0, 0), "2", 2.5).textIn(list.cell(2, 0), "4", 2.5);
        const std::size_t first = b.sheet().texts.size();
        b.text(120, 110.75, "预", 2.5).text(130, 110.75, "紧", 2.5).text(140, 110.75, "螺栓", 2.5);
        b.text(120, 102.75, "螺栓", 2.5).text(140, 102.75, "垫圈", 2.5);
        for (std::size_t i = first; i < b.sheet().texts.size(); ++i) b.sheet().texts[i].source = source;
        Record r = readBom(b.build(), {});
        const bool ocr = source == TextSource::Ocr;
        EXPECT_EQ(column(r, "名称"), (std::vector<std::string>{ocr ? "预紧螺栓" : "预 紧 螺栓", ocr ? "螺栓垫圈" : "螺栓 垫圈"}));
    }
}

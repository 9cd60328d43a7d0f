// Bills of materials in the layouts drawings use: over a GB title block with
// the header at the bottom (sharing the title block's top border), free-standing
// with the header on top, ruled or text only, one-line or two-line headers
// (中文 over English); and what is never a list: title blocks, label/value rows.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

const std::vector<double> kColumns{235, 243, 283, 327, 335, 373, 383, 395, 415};
const char* const kHeader[] = {"序号", "代号", "名称", "数量", "材料", "单重", "总重", "备注"};
const char* const kHeaderEn[] = {"NO.", "PART NO.", "DESCRIPTION", "QTY", "MATERIAL", "UNIT WT", "TOTAL WT", "REMARKS"};
// Row 2's material spans rows 2 and 3 (a merged cell); blanks are empty cells.
const char* const kRows[3][8] = {{"1", "KV-01-01", "轴", "1", "45", "2.5", "2.5", ""},
                                 {"2", "GB/T 5783", "螺栓 M10×40", "4", "", "0.05", "0.2", ""},
                                 {"3", "GB/T 97.1", "垫圈 %%c10", "4", "", "", "", "镀锌"}};
const std::vector<std::vector<std::string>> kExpected{
    {"1", "KV-01-01", "轴", "1", "45", "2.5", "2.5", ""},
    {"2", "GB/T 5783", "螺栓 M10×40", "4", "Q235", "0.05", "0.2", ""},
    {"3", "GB/T 97.1", "垫圈 Φ10", "4", "Q235", "", "", "镀锌"},
};

enum class Title { None, LabelValueTexts, LabelAndValueCells };

struct Layout {
    const char* name;
    bool headerAtBottom;  // GB: the list grows upward from its header over the title block
    bool ruled;
    bool twoLineHeader;
    Title title;
};

// The list with its header row at yHeader (the header's lower edge); rows of
// 7 units run up from it or down from it. One empty ruled row follows the last.
void drawList(SheetBuilder& b, const Layout& l, double yHeader) {
    const double headerH = l.twoLineHeader ? 12 : 7, rowH = 7;
    std::vector<double> ys;  // ascending row edges
    std::vector<int> rowOf;  // data row index per band (-1 header, 3 blank)
    if (l.headerAtBottom) {
        ys = {yHeader, yHeader + headerH};
        for (int r = 0; r < 4; ++r) ys.push_back(ys.back() + rowH);
    } else {
        ys = {yHeader - 4 * rowH};
        for (int r = 0; r < 4; ++r) ys.push_back(ys.back() + rowH);
        ys.push_back(yHeader + headerH);
    }
    Table t{kColumns, ys};
    const std::size_t headerBand = l.headerAtBottom ? 0 : 4;
    auto band = [&](int row) -> std::size_t {
        return l.headerAtBottom ? static_cast<std::size_t>(row + 1) : static_cast<std::size_t>(3 - row);
    };
    const Box merged{kColumns[4], std::min(t.cell(4, band(1)).y1, t.cell(4, band(2)).y1), kColumns[5],
                     std::max(t.cell(4, band(1)).y2, t.cell(4, band(2)).y2)};
    if (l.ruled) t.draw(b, {merged});
    for (std::size_t c = 0; c < 8; ++c) {
        const Box cell = t.cell(c, headerBand);
        if (l.twoLineHeader) {
            b.textIn(Box{cell.x1, cell.cy(), cell.x2, cell.y2}, kHeader[c], 3);
            b.textIn(Box{cell.x1, cell.y1, cell.x2, cell.cy()}, kHeaderEn[c], 1.8);
        } else {
            b.textIn(cell, kHeader[c], 3);
        }
    }
    for (int r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 8; ++c)
            if (*kRows[r][c]) b.textIn(t.cell(c, band(r)), kRows[r][c], 2.5);
    // Without lines there is no merged cell: the value stands in its first row.
    b.textIn(l.ruled ? merged : t.cell(4, band(1)), "Q235", 2.5);
}

// A GB title block, 180 × 56, in the corner of the frame; its top border is
// the list's lower edge.
void drawTitle(SheetBuilder& b, Title style) {
    if (style == Title::None) return;
    if (style == Title::LabelValueTexts) {
        Table t{{235, 295, 355, 415}, {5, 19, 33, 47, 61}};
        t.draw(b);
        const char* cells[4][3] = {{"单位名称：KOVELA", "共 1 张", "第 1 张"},
                                   {"设计：张三", "审核：李四", "日期：2024-01-01"},
                                   {"材料：HT200", "数量：1", "重量：12.5"},
                                   {"图号：KV-01-00", "名称：减速器", "比例：1:2"}};
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 3; ++c) b.textIn(t.cell(c, r), cells[r][c], 3);
    } else {
        Table t{{235, 250, 280, 295, 325, 340, 370, 385, 415}, {5, 19, 33, 47, 61}};
        t.draw(b);
        const char* cells[4][8] = {{"设计", "张三", "审核", "李四", "工艺", "王五", "批准", "赵六"},
                                   {"比例", "1:2", "重量", "12.5", "版本", "A", "日期", "2024"},
                                   {"图号", "KV-01-00", "代号", "KV-01", "单位", "KOVELA", "共", "1"},
                                   {"材料", "HT200", "数量", "1", "名称", "减速器", "序号", "1"}};
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 8; ++c) b.textIn(t.cell(c, r), cells[r][c], 3);
    }
}

Sheet drawing(const Layout& l) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    b.rect(Box{0, 0, 420, 297}).rect(Box{25, 5, 415, 292});  // trimmed sheet and frame
    drawTitle(b, l.title);
    drawList(b, l, l.headerAtBottom ? 61 : 250);
    if (!l.headerAtBottom) b.text(60, 180, "技术要求").text(60, 172, "1. 未注倒角 C1");  // notes after a gap
    return b.build();
}

std::vector<std::vector<std::string>> rows(const Record& r) {
    std::vector<std::vector<std::string>> out;
    for (const auto& row : r.bom) {
        std::vector<std::string> cells;
        for (const auto& [k, v] : row.extra) cells.push_back(v);
        out.push_back(cells);
    }
    return out;
}

Record readLayout(const Sheet& sheet) {
    ParseOptions options;
    options.enableBom = true;
    return recognize::SheetRecognizer(options).recognize(sheet);
}

}  // namespace

TEST(BomLayouts, RowsRunAwayFromTheHeaderAndStopAtTheTable) {
    const Layout layouts[] = {
        {"GB, over label/value texts", true, true, false, Title::LabelValueTexts},
        {"GB, over label and value cells", true, true, false, Title::LabelAndValueCells},
        {"GB, two-line header, over label/value texts", true, true, true, Title::LabelValueTexts},
        {"GB, two-line header, over label and value cells", true, true, true, Title::LabelAndValueCells},
        {"free-standing, header on top", false, true, false, Title::None},
        {"free-standing, two-line header", false, true, true, Title::None},
        {"free-standing, text only", false, false, false, Title::None},
        {"free-standing, text only, two-line header", false, false, true, Title::None},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        const Record r = readLayout(drawing(l));
        std::vector<std::vector<std::string>> want = kExpected;
        if (!l.ruled) want[2][4] = "";  // no merged cell without lines
        EXPECT_EQ(rows(r), want) << toJson(r).dump();
        ASSERT_FALSE(r.bom.empty());
        std::vector<std::string> names;
        for (const auto& [k, v] : r.bom[0].extra) names.push_back(k);
        EXPECT_EQ(names, std::vector<std::string>(std::begin(kHeader), std::end(kHeader)));
    }
}

TEST(BomLayouts, TitleBlocksAndLabelValueRowsAreNoList) {
    // Title blocks alone: their rows of labels (材料, 数量, 名称, 序号 …) are no header,
    // and their label/value texts are no rows.
    for (Title style : {Title::LabelValueTexts, Title::LabelAndValueCells}) {
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        b.rect(Box{25, 5, 415, 292});
        drawTitle(b, style);
        const Record r = readLayout(b.build());
        EXPECT_TRUE(r.bom.empty()) << toJson(r).dump();
    }
}

TEST(BomLayouts, FrameZoneMarksBesideTheListAreNoColumn) {
    // The list reaches the frame's right border; the zone letters in the
    // margin sit a frame field apart, one of them level with the header.
    for (bool headerAtBottom : {true, false}) {
        const Layout l{"list against the border", headerAtBottom, true, false,
                       headerAtBottom ? Title::LabelAndValueCells : Title::None};
        SCOPED_TRACE(headerAtBottom ? "header at the bottom" : "header on top");
        const double headerCy = headerAtBottom ? 64.5 : 253.5;
        SheetBuilder marks;
        const char* letters[] = {"A", "B", "C", "D", "E", "F"};
        for (int k = 0; k < 6; ++k) marks.text(416.5, headerCy - 1.5 + 37.0 * (k - (headerAtBottom ? 1 : 5)), letters[k]);
        Sheet sheet = drawing(l);
        for (const auto& t : marks.build().texts) sheet.texts.push_back(t);
        const Record r = readLayout(sheet);
        EXPECT_EQ(rows(r), kExpected) << toJson(r).dump();
    }
}

namespace {

// One list in two columns: rows 1-3 over the title block, rows 4-5 carried
// on left of it with a header of its own at the bottom of the sheet, beside
// the title block's 批准.
TEST(BomLayouts, AContinuationColumnWithItsOwnHeaderIsTheSameList) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table title{{240, 270, 330, 360, 420}, {0, 10, 20}};
    title.draw(b);
    b.textIn(title.cell(0, 1), "图号").textIn(title.cell(1, 1), "KV-12");
    b.textIn(title.cell(0, 0), "批准").textIn(title.cell(1, 0), "吴敏");
    const std::vector<double> columns{0, 10, 40, 80, 95, 125};
    auto list = [&](double x0, double y0, int first, int rows) {
        std::vector<double> xs;
        for (double x : columns) xs.push_back(x0 + x);
        std::vector<double> ys{y0, y0 + 7};
        for (int r = 0; r < rows; ++r) ys.push_back(ys.back() + 7);
        const Table t{xs, ys};
        t.draw(b);
        const char* header[] = {"序号", "代号", "名称", "数量", "材料"};
        for (std::size_t c = 0; c < 5; ++c) b.textIn(t.cell(c, 0), header[c], 2.5);
        for (int r = 0; r < rows; ++r) {
            const std::string n = std::to_string(first + r);
            b.textIn(t.cell(0, static_cast<std::size_t>(r + 1)), n, 2.5);
            b.textIn(t.cell(1, static_cast<std::size_t>(r + 1)), "P-" + n, 2.5);
            b.textIn(t.cell(2, static_cast<std::size_t>(r + 1)), "零件" + n, 2.5);
            b.textIn(t.cell(3, static_cast<std::size_t>(r + 1)), "1", 2.5);
        }
    };
    list(240, 20, 1, 3);  // over the title block
    // The continuation, its header level with the block's bottom row: beside
    // the block, below the list's lowest row.
    list(110, 0, 4, 1);
    // The same list of another drawing higher up in the model space (no frame
    // between them): the same columns under the same names, yet no continuation.
    list(240, 200, 1, 3);
    ParseOptions options;
    options.enableBom = true;
    const Record r = recognize::SheetRecognizer(options).recognize(b.build());
    ASSERT_EQ(r.bom.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(r.bom[k].seq, std::to_string(k + 1));
        EXPECT_EQ(r.bom[k].extra.size(), 5u) << k;  // no column from the title block
    }
}

}  // namespace

namespace {

// A 3D-CAD parts list hanging from the frame's top, its first header cell
// wrapped as one text a line ("ITEM" over "NO."), so that neither is on the
// line of the other column names: the cell is the first column all the same.
TEST(BomLayouts, AHeaderCellWrappedOneTextALineIsAColumn) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table title{{240, 270, 330, 360, 420}, {0, 10, 20}};
    title.draw(b);
    b.textIn(title.cell(0, 1), "DWG NO.", 2.0).textIn(title.cell(1, 1), "KV-20", 2.5);
    const Table list{{270, 284, 324, 368, 398, 410}, {256, 263, 270, 277, 287}};
    list.draw(b);
    b.text(271.5, 283.3, "ITEM", 2.5).text(271.5, 279.6, "NO.", 2.5);
    const char* header[] = {"PART NUMBER", "DESCRIPTION", "MATERIAL", "QTY."};
    for (std::size_t c = 0; c < 4; ++c) b.textIn(list.cell(c + 1, 3), header[c], 2.5);
    const char* rows[3][5] = {{"1", "KV-20-01", "CLAMP BLOCK", "S235JR", "2"},
                              {"2", "KV-20-02", "IDLER PULLEY", "AISI 304", "1"},
                              {"3", "ISO 4762 M6x20", "CAP SCREW", "", "4"}};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 5; ++c)
            if (*rows[r][c]) b.textIn(list.cell(c, 2 - r), rows[r][c], 2.5);
    ParseOptions options;
    options.enableBom = true;
    const Record r = recognize::SheetRecognizer(options).recognize(b.build());
    ASSERT_EQ(r.bom.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(r.bom[k].seq, std::to_string(k + 1));
        ASSERT_EQ(r.bom[k].extra.size(), 5u) << k;
        EXPECT_EQ(r.bom[k].extra[0].first, "ITEMNO.");
        EXPECT_EQ(r.bom[k].extra[1].second, rows[k][1]);
    }
}

}  // namespace

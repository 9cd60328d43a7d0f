// A GB/T 10609.1 title block whose big cells carry no labels: the material,
// part name and drawing number are known by their place, and the record says so.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "recognize/confidence.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;

namespace {

// The block at the lower right of an A3 sheet: left part 80 wide (signatures),
// middle 50 (material over the 阶段标记 | 重量 | 比例 row), right 50 (maker,
// name, number, top to bottom).
Sheet gbBlock(bool withLabels) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    b.rect(Box{230, 0, 410, 56});
    const Box cells[] = {
        {310, 38, 360, 56},                                          // material
        {310, 31, 336, 38}, {336, 31, 348, 38}, {348, 31, 360, 38},  // 阶段标记 重量 比例
        {310, 22, 336, 31}, {336, 22, 348, 31}, {348, 22, 360, 31},  // their values
        {310, 0, 360, 22},                                           // 共 张 第 张
        {360, 38, 410, 56}, {360, 18, 410, 38}, {360, 0, 410, 18},   // maker, name, number
        {230, 0, 250, 28},  {250, 0, 310, 28},                       // 设计 and its signature
    };
    for (const auto& c : cells) b.rect(c);
    b.textIn(cells[1], "阶段标记", 2.5).textIn(cells[2], "重量", 2.5).textIn(cells[3], "比例", 2.5);
    b.textIn(cells[5], "2.45", 2.5).textIn(cells[6], "2:1", 2.5).textIn(cells[7], "共 1 张 第 1 张", 2.5);
    b.textIn(cells[11], "设计", 2.5).textIn(cells[12], "李工", 2.5);
    b.textIn(cells[0], "65Mn", 5).textIn(cells[8], "新力重工", 5);
    b.textIn(cells[9], "传动轴", 5).textIn(cells[10], "C23-971-2", 5);
    if (withLabels) {
        // The same block with small labels in the big cells' corners.
        b.text(311, 53, "材料", 2).text(361, 35, "名称", 2).text(361, 15, "图号", 2);
    }
    return b.build();
}

TEST(StandardLayouts, UnlabelledGbCellsAreReadByTheirPlaceAndSaySo) {
    ParseOptions options;
    const recognize::SheetRecognizer recognizer(options);
    const Record bare = recognizer.recognize(gbBlock(false));
    const std::string* no = bare.field("图号");
    const std::string* name = bare.field("零件名称");
    const std::string* material = bare.field("材料");
    ASSERT_TRUE(no && name && material);
    EXPECT_EQ(*no, "C23-971-2");
    EXPECT_EQ(*name, "传动轴");
    EXPECT_EQ(*material, "65Mn");
    EXPECT_EQ(bare.status, "success");
    ASSERT_FALSE(bare.warnings.empty());
    EXPECT_NE(bare.warnings.back().find("GB/T 10609.1"), std::string::npos);

    // Found by position: less sure than by labels, yet not low.
    const Record labelled = recognizer.recognize(gbBlock(true));
    EXPECT_EQ(labelled.fields, bare.fields);
    EXPECT_LT(bare.confidence, labelled.confidence);
    EXPECT_GE(bare.confidence, recognize::kLowConfidence);
}

// The 2008 form: the right column ends in the projection symbol's cell, and
// the empty number cell still shows the template's prompt "图样代号", as the
// empty stage-mark cells under their label do nothing.
TEST(StandardLayouts, GbBlockWithAProjectionCellAndAPromptInTheEmptyNumberCell) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    b.rect(Box{230, 0, 410, 56});
    const Box cells[] = {
        {310, 38, 360, 56},                                          // material
        {310, 31, 336, 38}, {336, 31, 348, 38}, {348, 31, 360, 38},  // 阶段标记 重量 比例
        {310, 22, 336, 31}, {336, 22, 348, 31}, {348, 22, 360, 31},  // their values
        {310, 0, 360, 22},                                           // 共 张 第 张
        {360, 38, 410, 56}, {360, 22, 410, 38}, {360, 10, 410, 22}, {360, 0, 410, 10},  // maker, name, number, projection
    };
    for (const auto& c : cells) b.rect(c);
    b.textIn(cells[1], "阶段标记", 2.5).textIn(cells[2], "重量", 2.5).textIn(cells[3], "比例", 2.5);
    b.textIn(cells[6], "1:1", 2.5).textIn(cells[7], "共 1 张 第 1 张", 2.5);
    b.textIn(cells[0], "45#", 5).textIn(cells[8], "某某大学", 5).textIn(cells[9], "预紧框", 5);
    b.textIn(cells[10], "图样代号", 2.5).textIn(cells[11], "投影符号", 2.5);
    ParseOptions options;
    const Record r = recognize::SheetRecognizer(options).recognize(b.build());
    auto field = [&](const char* name) {
        const std::string* v = r.field(name);
        return v ? *v : std::string();
    };
    EXPECT_EQ(field("零件名称"), "预紧框") << toJson(r).dump();
    EXPECT_EQ(field("图号"), "");
    EXPECT_EQ(field("材料"), "45#");
    EXPECT_EQ(field("阶段标记"), "");
}

}  // namespace

namespace {

// The bottom rows of an ISO 7200 block, its title and number cells unlabelled.
TEST(StandardLayouts, UnlabelledIso7200TitleAndNumberAreReadByTheirPlace) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Box cells[] = {
        {230, 0, 305, 22},  {305, 0, 365, 13}, {365, 0, 380, 13}, {380, 0, 400, 13}, {400, 0, 410, 13},
        {305, 13, 340, 22}, {340, 13, 410, 22},
    };
    for (const auto& c : cells) b.rect(c);
    b.text(231, 19, "Legal owner", 1.8).text(233, 8, "NORDTEC GMBH", 5);
    b.text(306, 6.6, "DP197B-06", 4);
    b.text(366, 11, "Rev.", 1.8).text(366.5, 6.6, "C");
    b.text(381, 11, "Date of issue", 1.8).text(381.5, 6.6, "2025-06-12", 2.5);
    b.text(401, 11, "Sheet", 1.8).text(401.5, 6.6, "1/1");
    b.text(306, 20, "Created by", 1.8).text(306.5, 15.6, "M. Dubois");
    b.text(342, 15.8, "END CAP", 4.5);
    ParseOptions options;
    const Record r = recognize::SheetRecognizer(options).recognize(b.build());
    const std::string* no = r.field("图号");
    const std::string* title = r.field("零件名称");
    const std::string* rev = r.field("版本");
    ASSERT_TRUE(no && title && rev);
    EXPECT_EQ(*no, "DP197B-06");
    EXPECT_EQ(*title, "END CAP");
    EXPECT_EQ(*rev, "C");
    ASSERT_FALSE(r.warnings.empty());
    EXPECT_NE(r.warnings.back().find("ISO 7200"), std::string::npos);
}

}  // namespace

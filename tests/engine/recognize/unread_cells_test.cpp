// A block whose labels the vocabulary does not know leaves its drawing
// number unread: a cell of the block that holds a text shaped like one says
// the record lacks it, and the fields the block left empty are named with it.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/parse_options.h"
#include "recognize/confidence.h"
#include "recognize/sheet_recognizer.h"
#include "recognize/unread_cells.h"
#include "record_reading.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

// MATERIAL | value | a label the vocabulary lacks | the cell under test
// Nimike   | name  | Pvm                          | a date
const Table kForeignBlock{{240, 270, 320, 350, 420}, {0, 10, 20}};

struct UnreadCase {
    const char* cell;  // what the cell beside the unknown label holds
    bool inBlock;      // in that cell, or out in the drawing area
    bool flagged;
};

Record readForeignBlock(const UnreadCase& c) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    kForeignBlock.draw(b);
    b.textIn(kForeignBlock.cell(0, 1), "MATERIAL").textIn(kForeignBlock.cell(1, 1), "EN-GJL-250");
    b.textIn(kForeignBlock.cell(2, 1), "Piirustusnumero");
    b.textIn(kForeignBlock.cell(0, 0), "Nimike").textIn(kForeignBlock.cell(1, 0), "Voditko");
    b.textIn(kForeignBlock.cell(2, 0), "Pvm").textIn(kForeignBlock.cell(3, 0), "16.12.2021");
    if (c.inBlock) b.textIn(kForeignBlock.cell(3, 1), c.cell);
    else b.text(150, 150, c.cell);
    return recognize::SheetRecognizer(ParseOptions{}).recognize(b.build());
}

bool warned(const Record& r, const std::string& part) {
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [&](const std::string& w) { return w.find(part) != std::string::npos; });
}

}  // namespace

class UnreadNumberCell : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadNumberCell, NamesTheNumberAndTheEmptyFields) {
    const UnreadCase& c = GetParam();
    const Record r = readForeignBlock(c);
    EXPECT_EQ(test::field(r, "材料"), "EN-GJL-250") << "the values read stay as they are";
    EXPECT_EQ(warned(r, "图号未读出"), c.flagged) << testing::PrintToString(r.warnings);
    EXPECT_EQ(warned(r, "零件名称"), c.flagged) << testing::PrintToString(r.warnings);
    EXPECT_EQ(r.confidence < recognize::kLowConfidence, c.flagged) << r.confidence;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, UnreadNumberCell,
    ::testing::Values(UnreadCase{"993-741-C1", true, true}, UnreadCase{"ID00000001", true, true},
                      // Not a number's shape: a weight, a scale, a sheet count, a date.
                      UnreadCase{"20,999", true, false}, UnreadCase{"1:2,5", true, false},
                      UnreadCase{"1/1", true, false}, UnreadCase{"02.05.2016", true, false},
                      // A part mark in the drawing area is no cell of the block.
                      UnreadCase{"993-741-C1", false, false}));

TEST(DrawingNumberShape, TellsNumbersFromOtherCellTexts) {
    for (const char* number : {"993-741-C1", "K13.31.16-1", "ID00000001", "27T9803", "123456789"})
        EXPECT_TRUE(recognize::looksLikeDrawingNumber(number)) << number;
    for (const char* other : {"V1.2", "Sheet_1", "20,999", "36.110", "1:5", "16.12.2021", "2016-05-02",
                              "ISO 2768-m", "A", "1/1"})
        EXPECT_FALSE(recognize::looksLikeDrawingNumber(other)) << other;
}

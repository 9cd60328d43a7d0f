// Confidence that tells the truth: a value recognition has reason to doubt
// (a heading read as a value, a word where a revision mark belongs, an OCR
// reading the recogniser was unsure of, a value pieced from several OCR
// readings) flags the record below the low line with a warning that names
// the field; the same block with a plain value stays unflagged.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/parse_options.h"
#include "recognize/confidence.h"
#include "recognize/sheet_recognizer.h"
#include "record_reading.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

// Two rows of label | value cells: DWG NO and the label under test above,
// TITLE and QTY below.
const Table kBlock{{240, 280, 340, 380, 420}, {0, 10, 20}};

struct DoubtCase {
    const char* label;     // the label cell under test
    const char* field;     // the field it names
    const char* value;     // what its value cell holds (may be empty)
    bool doubtful;
    const char* read = nullptr;  // the value read, when not the value cell's text
};

Record readBlock(const DoubtCase& c, TextSource source, double valueSureness) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    kBlock.draw(b);
    b.textIn(kBlock.cell(0, 1), "DWG NO").textIn(kBlock.cell(1, 1), "ASM-7781");
    b.textIn(kBlock.cell(0, 0), "TITLE").textIn(kBlock.cell(1, 0), "Gear cover");
    b.textIn(kBlock.cell(2, 0), "QTY").textIn(kBlock.cell(3, 0), "2");
    b.textIn(kBlock.cell(2, 1), c.label);
    const std::size_t value = b.sheet().texts.size();
    if (*c.value) b.textIn(kBlock.cell(3, 1), c.value);
    for (auto& t : b.sheet().texts) {
        t.source = source;
        if (source == TextSource::Ocr) t.confidence = 0.97;
    }
    if (source == TextSource::Ocr) b.sheet().texts[value].confidence = valueSureness;
    return recognize::SheetRecognizer(ParseOptions{}).recognize(b.build());
}

bool namesField(const Record& r, const std::string& field) {
    return std::any_of(r.warnings.begin(), r.warnings.end(),
                       [&](const std::string& w) { return w.find(field) != std::string::npos; });
}

void expectFlag(const Record& r, const DoubtCase& c) {
    EXPECT_EQ(test::field(r, c.field), c.read ? c.read : c.value) << "the value itself stays as read";
    if (c.doubtful) {
        EXPECT_LT(r.confidence, recognize::kLowConfidence) << c.value;
        EXPECT_TRUE(namesField(r, c.field)) << testing::PrintToString(r.warnings);
    } else {
        EXPECT_GE(r.confidence, recognize::kLowConfidence) << c.value;
        EXPECT_TRUE(r.warnings.empty()) << testing::PrintToString(r.warnings);
    }
}

}  // namespace

class DrawnValueDoubts : public ::testing::TestWithParam<DoubtCase> {};

TEST_P(DrawnValueDoubts, FlagTheRecordAndNameTheField) {
    expectFlag(readBlock(GetParam(), TextSource::Text, 1), GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    HeadingsAndShapes, DrawnValueDoubts,
    ::testing::Values(
        // A word where a revision mark belongs: the heading of the next cell.
        DoubtCase{"REV", "版本", "note", true}, DoubtCase{"REV", "版本", "Dat.", true},
        DoubtCase{"REV", "版本", "Revisions-", true}, DoubtCase{"REV", "版本", "B", false},
        DoubtCase{"REV", "版本", "V1.2", false}, DoubtCase{"REV", "版本", "02", false},
        // A label, alternative labels or a text that announces a value.
        // (A text ending in a colon, "material and mass:", is a heading and gives no value at all.)
        // ("Werkstoff/Halbzeug" itself is DIN 6771's printed heading: a label of its own.)
        DoubtCase{"MATERIAL", "材料", "Werkstoff/Rohteil", true},
        DoubtCase{"MATERIAL", "材料", "Stainless steel 304", false},
        DoubtCase{"MATERIAL", "材料", "AlMg3/AW-5754", false}));

struct OcrCase {
    double sureness;  // the least sure character of the value's reading
    bool doubtful;
};

class OcrReadingDoubts : public ::testing::TestWithParam<OcrCase> {};

TEST_P(OcrReadingDoubts, AnUnsureReadingFlagsItsField) {
    const DoubtCase c{"MATERIAL", "材料", "丁晴橡胶", GetParam().doubtful};
    expectFlag(readBlock(c, TextSource::Ocr, GetParam().sureness), c);
}

INSTANTIATE_TEST_SUITE_P(BySureness, OcrReadingDoubts,
                         ::testing::Values(OcrCase{0.38, true}, OcrCase{0.59, true}, OcrCase{0.61, false},
                                           OcrCase{0.95, false}));

TEST(OcrReadingDoubts, AValuePiecedFromSeveralReadingsOfOneCellIsFlagged) {
    // The cell's printed label read with the first word of the value, the
    // rest on a line of its own: each reading sure, the value still wrong.
    auto read = [](bool pieced) {
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        kBlock.draw(b);
        b.textIn(kBlock.cell(0, 1), "DWG NO").textIn(kBlock.cell(1, 1), "ASM-7781");
        b.textIn(kBlock.cell(2, 1), "REV").textIn(kBlock.cell(3, 1), "B");
        const Box cell = kBlock.cell(1, 0);
        if (pieced) b.text(cell.x1 + 1, cell.y1 + 5.5, "TITLE: supplementary", 3).text(cell.x1 + 1, cell.y1 + 1, "BRACKET", 3);
        else b.text(cell.x1 + 1, cell.y1 + 3, "TITLE: BRACKET", 3);
        for (auto& t : b.sheet().texts) t.source = TextSource::Ocr, t.confidence = 0.9;
        return recognize::SheetRecognizer(ParseOptions{}).recognize(b.build());
    };
    const Record pieced = read(true);
    EXPECT_EQ(test::field(pieced, "零件名称"), "supplementary BRACKET");
    EXPECT_LT(pieced.confidence, recognize::kLowConfidence);
    EXPECT_TRUE(namesField(pieced, "零件名称")) << testing::PrintToString(pieced.warnings);

    const Record whole = read(false);
    EXPECT_EQ(test::field(whole, "零件名称"), "BRACKET");
    EXPECT_GE(whole.confidence, recognize::kLowConfidence);
    EXPECT_TRUE(whole.warnings.empty()) << testing::PrintToString(whole.warnings);
}

TEST(FieldDoubts, ANameInTheDrawingNumberCellWithNoNameNamesBothFields) {
    // The drawing number's cell holds a name and the name's cell nothing:
    // whichever cell was misread, both fields are in doubt.
    auto read = [](const char* number, const char* name) {
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        kBlock.draw(b);
        b.textIn(kBlock.cell(0, 1), "图号").textIn(kBlock.cell(1, 1), number);
        b.textIn(kBlock.cell(2, 1), "材料").textIn(kBlock.cell(3, 1), "45");
        b.textIn(kBlock.cell(0, 0), "名称");
        if (*name) b.textIn(kBlock.cell(1, 0), name);
        return recognize::SheetRecognizer(ParseOptions{}).recognize(b.build());
    };
    const Record swapped = read("预紧框", "");
    EXPECT_EQ(test::field(swapped, "图号"), "预紧框");
    EXPECT_LT(swapped.confidence, recognize::kLowConfidence);
    EXPECT_TRUE(namesField(swapped, "图号") && namesField(swapped, "零件名称"))
        << testing::PrintToString(swapped.warnings);

    const Record named = read("GB-2031-01", "预紧框");
    EXPECT_GE(named.confidence, recognize::kLowConfidence);
    EXPECT_TRUE(named.warnings.empty()) << testing::PrintToString(named.warnings);
}

TEST(FieldDoubts, ARevisionRowWithAMarkFlagsAnEmptyRevision) {
    // A change row "B | Plankopf | 02.05.16 | FS" under the block: the
    // drawing has a revision the record did not read. Initials right of the
    // date are a name, no mark.
    auto read = [](const char* mark, bool revisionRead) {
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        kBlock.draw(b);
        b.textIn(kBlock.cell(0, 1), "DWG NO").textIn(kBlock.cell(1, 1), "ASM-7781");
        b.textIn(kBlock.cell(0, 0), "TITLE").textIn(kBlock.cell(1, 0), "Gear cover");
        if (revisionRead) b.textIn(kBlock.cell(2, 1), "REV").textIn(kBlock.cell(3, 1), "B");
        if (*mark) b.text(242, -6, mark, 1.6);
        b.text(251, -6, "Plankopf", 1.6).text(277, -6, "02.05.16", 1.6).text(289, -6, "FS", 1.6);
        return recognize::SheetRecognizer(ParseOptions{}).recognize(b.build());
    };
    const Record missed = read("B", false);
    EXPECT_EQ(test::field(missed, "版本"), "<missing>");
    EXPECT_LT(missed.confidence, recognize::kLowConfidence);
    EXPECT_TRUE(namesField(missed, "版本")) << testing::PrintToString(missed.warnings);

    for (const Record& clean : {read("", false), read("B", true)}) {
        EXPECT_GE(clean.confidence, recognize::kLowConfidence);
        EXPECT_TRUE(clean.warnings.empty()) << testing::PrintToString(clean.warnings);
    }
}

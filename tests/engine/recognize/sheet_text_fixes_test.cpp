// Texts put right before recognition: attributes left at what their
// definition shows read as empty; a code written as two texts on one
// baseline reads as one.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

Record readFixedSheet(const Sheet& sheet) {
    ParseOptions options;
    return recognize::SheetRecognizer(options).recognize(sheet);
}

// The standard field a label of the table above stands for.
std::string labelsField(const std::string& label) {
    if (label == "名称") return "零件名称";
    return label;
}

std::string fixedFieldOr(const Record& r, const std::string& name) {
    const std::string* v = r.field(name);
    return v ? *v : std::string();
}

// A frame block: labels as plain texts, values as attributes beside them.
TEST(SheetTextFixes, AttributesLeftAtTheirDefinitionAreEmpty) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table t{{240, 270, 330, 360, 420}, {0, 10, 20, 30}};
    t.draw(b);
    struct Cell {
        const char* label;
        const char* tag;
        const char* prompt;
        const char* value;
        const char* expected;
    } cells[] = {
        {"图号", "DWGNO", "请输入图号", "KV-3310-02", "KV-3310-02"},
        {"名称", "PARTNAME", "请输入名称", "PARTNAME", ""},  // the tag
        {"材料", "MAT", "请输入材料", "请输入材料", ""},      // the prompt
        {"数量", "QTY", "数量", "2", "2"},
        {"版本", "REV", "版本号", "版本", ""},               // the label
        {"重量", "WT", "重量", "XXXX", ""},                  // a stand-in
    };
    for (std::size_t k = 0; k < 6; ++k) {
        const std::size_t col = (k % 2) * 2, row = 2 - k / 2;
        b.textIn(t.cell(col, row), cells[k].label, 2.5);
        const Box v = t.cell(col + 1, row);
        b.attrib(1, "TITLE", cells[k].tag, cells[k].value, v.x1 + 2, v.y1 + 3, cells[k].prompt, 2.5);
    }
    const Record r = readFixedSheet(b.build());
    for (const auto& c : cells) EXPECT_EQ(fixedFieldOr(r, labelsField(c.label)), c.expected) << c.label;
}

TEST(SheetTextFixes, ACodeInTwoTextsOnOneBaselineReadsWithoutABlank) {
    struct Case {
        double secondAt;  // x of the second text; the first "SZ-7731" ends at 20 + 7 × 0.8 × 3.5 = 39.6
        const char* second;
        const char* expected;
    } cases[] = {
        {38.0, "-04", "SZ-7731-04"},   // starts inside the first's extent
        {39.6, "-04", "SZ-7731-04"},   // at its end
        {44.0, "-04", "SZ-7731 -04"},  // after a gap: two words of one cell
    };
    for (const auto& c : cases) {
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        const Table t{{0, 18, 60}, {96, 106}};
        t.draw(b);
        b.text(2, 100, "图号").text(20, 100, "SZ-7731").text(c.secondAt, 100, c.second);
        const Record r = readFixedSheet(b.build());
        EXPECT_EQ(fixedFieldOr(r, "图号"), c.expected) << c.secondAt;
    }
}

}  // namespace

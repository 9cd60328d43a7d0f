// OCR'd labels matched to the synonym library with a tolerance, and values
// checked by the kind of their field.

#include <gtest/gtest.h>

#include "labels/bom_headers.h"
#include "labels/tolerant_labels.h"
#include "labels/label_text.h"
#include "labels/value_kinds.h"

namespace kovela::labels {
namespace {

TEST(TolerantLabels, MisreadLabelsSnapAndValuesStayValues) {
    SynonymLibrary synonyms;
    TolerantLabels labels(synonyms, {"序号", "备注", "POS", "NO"});
    struct Case {
        const char* text;
        double confidence;
        const char* expected;  // nullptr: no label
    } cases[] = {
        {"图号", 0.95, "图号"},
        {"图 号", 0.95, "图号"},
        {"数呈", 0.5, "数量"},            // a stroke lost, tesseract in doubt
        {"数呈", 0.95, nullptr},          // Chinese read with confidence stays as read
        {"效量", 0.5, nullptr},           // as close to "质量" (weight) as to "数量": no guess
        {"设备", 0.95, nullptr},          // a word one character from "设计", read with confidence
        {"零件名林", 0.5, "零件名称"},    // longer labels tolerate one character
        {"标准件", 0.77, nullptr},        // a value one character from "标准化", read with fair confidence
        {"DRAVVING N0", 0.9, "DRAWING NO"},
        {"MATERlAL", 0.9, "MATERIAL"},
        {"Q345", 0.5, nullptr},
        {"KV-300-09", 0.5, nullptr},
        {"DWG-50", 0.9, nullptr},         // a part number, not "DWG NO" with 5 and 0 misread
        {"DWG N0", 0.9, "DWG NO"},
        {"4.5", 0.5, nullptr},
        {"支架", 0.5, nullptr},
        {"REV", 0.9, "REV"},
        {"RE", 0.5, nullptr},             // short Latin labels are exact only
        {"序早", 0.5, "序号"},            // the extra (BOM header) words count too
        {"P-05", 0.5, nullptr},           // a code, not "POS" with 0 and 5 misread
        {"N0", 0.5, nullptr},
        {"Kh6i luqng", 0.8, "KHỐI LƯỢNG"},  // Vietnamese read by a recogniser without its letters
        {"S6 lugng", 0.8, "SỐ LƯỢNG"},
        {"1:6", 0.5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = labels.match(c.text, c.confidence);
        if (!c.expected) {
            EXPECT_FALSE(m.has_value()) << *m;
        } else {
            ASSERT_TRUE(m.has_value());
            EXPECT_EQ(synonyms.fieldOf(*m).value_or(*m), synonyms.fieldOf(c.expected).value_or(c.expected)) << *m;
        }
    }
}

TEST(ValueKinds, ValuesCheckedByTheKindOfTheirField) {
    SynonymLibrary synonyms;
    struct Case {
        const char* field;
        const char* value;
        bool fits;
    } cases[] = {
        {"图号", "KV-300-09", true},      {"代号", "GB/T 5783-M10", true}, {"DRAWING NO", "KS", false},
        {"图号", "K√-300", false},        {"数量", "2", true},             {"QTY", "12 件", true},
        {"数量", "Z", false},             {"件数", "2.5", false},          {"重量", "4.5", true},
        {"单重", "0,75 kg", true},        {"重量", "4.S", false},          {"版本", "C", true},
        {"REV", "A1", true},              {"版本", "V1.2", true},          {"版本", "(", false},
        {"材料", "Q345", true},           {"零件名称", "支架", true},      {"数量", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        EXPECT_EQ(fitsKind(kindOf(c.field, synonyms), c.value), c.fits);
    }
}

// The recogniser finds a list's header by bomHeaderWords; the OCR of a
// scanned cell snaps to the same list, so a header it knows, misread by a
// stroke, is put back ("物料编码" was once missing from the OCR's own list).
TEST(BomHeaders, EveryHeaderTheRecogniserKnowsSnapsWhenMisread) {
    SynonymLibrary synonyms;
    TolerantLabels tolerant(synonyms, bomHeaderWords());
    for (const auto& word : bomHeaderWords()) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(isBomHeaderWord(word));
        const auto exact = tolerant.match(word, 0.5);
        ASSERT_TRUE(exact.has_value());
        EXPECT_TRUE(isBomHeaderWord(*exact) || synonyms.isLabel(*exact)) << *exact;
    }
    struct Case {
        const char* read;
        const char* header;
    } misread[] = {{"物料编玛", "物料编码"}, {"规格型亏", "规格型号"}, {"名称及规恪", "名称及规格"},
                   {"REMARKS", "REMARKS"},   {"VVEIGHT", "WEIGHT"}};
    for (const auto& c : misread) {
        SCOPED_TRACE(c.read);
        const auto m = tolerant.match(c.read, 0.5);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(normalizeLabel(*m), normalizeLabel(c.header));
    }
}

}  // namespace
}  // namespace kovela::labels

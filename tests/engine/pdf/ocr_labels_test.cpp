// OCR'd labels put back to the library's words, and only labels.

#include <gtest/gtest.h>

#include "pdf/ocr_labels.h"

namespace kovela::test {
namespace {

TEST(OcrLabels, ColonReadAsACommaIsAColonOnlyAfterALabelAndSpacedLabelsAreWhole) {
    recognize::SynonymLibrary synonyms;
    recognize::TolerantLabels tolerant(synonyms, {});
    struct Case {
        const char* read;
        const char* snapped;
    } cases[] = {
        {"图号，KV-8916-013", "图号：KV-8916-013"},
        {"材料；Q235-A", "材料：Q235-A"},
        {"DRAWING NO, HM380-65-C8", "DRAWING NO: HM380-65-C8"},
        {"图号：KV-8916-013", "图号：KV-8916-013"},
        {"MATERIAL: C45E", "MATERIAL: C45E"},
        {"数量;: 6", "数量: 6"},  // the colon's dots read twice
        {"MATERIAL,: C45E", "MATERIAL: C45E"},
        {"M10, 8.8", "M10, 8.8"},
        {"深沟球轴承，6205", "深沟球轴承，6205"},
        {"图号", "图号"},
        // letter-spaced labels, alone or before their value
        {"P A R T N A M E", "PART NAME"},
        {"D R A W I N G  N O .: KV-8916-013", "DRAWING NO: KV-8916-013"},
        {"QU A N T I T Y 8", "QUANTITY: 8"},  // its colon lost, the number stays the value
        // ... and values that merely have blanks
        {"A B C", "A B C"},
        {"M 10 x 30", "M 10 x 30"},
        {"A B C 1", "A B C 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf::snapLabel(c.read, 0.9, synonyms, tolerant), c.snapped) << c.read;
}

}  // namespace
}  // namespace kovela::test

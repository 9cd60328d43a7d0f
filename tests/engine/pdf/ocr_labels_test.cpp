// OCR'd labels put back to the library's words, and only labels.

#include <gtest/gtest.h>

#include "pdf/ocr_labels.h"

namespace kovela::test {
namespace {

TEST(OcrLabels, ColonReadAsACommaIsAColonOnlyAfterALabelAndSpacedLabelsAreWhole) {
    labels::SynonymLibrary synonyms;
    labels::TolerantLabels tolerant(synonyms, {});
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
        {"DRAWING NO.= _HM672-89-D5", "DRAWING NO.: HM672-89-D5"},  // and a rule's remnant before the value
        {"Ra=3.2", "Ra=3.2"},
        {"Drawing NO -HM650-37-D5", "Drawing NO: HM650-37-D5"},  // the colon read as a dash
        {"GB/T 5783 -2016", "GB/T 5783 -2016"},
        {"图号 KV-8916", "图号 KV-8916"},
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

// "重量：0.05" read by the Latin model as "Be : 0.05": the Chinese model's
// reading of the same line gives the label back, and only a label.
TEST(OcrLabels, AChineseLabelReadAsLatinLettersTakesTheChineseReadingsLabelAndKeepsItsValue) {
    labels::SynonymLibrary synonyms;
    labels::TolerantLabels tolerant(synonyms, {});
    struct Case {
        const char* first;
        bool guessed;
        const char* again;
        const char* fixed;  // "" when the first reading stays
    } cases[] = {
        {"Be : 0.05", true, "重量: 0.O5", "重量: 0.05"},
        {"B e: 0.45 kg", true, "重 量:0.45", "重量: 0.45 kg"},
        {"Be : 0.05", true, "量: 0.05kg", ""},    // half a label is none
        {"Be : 0.05", true, "重量 0.05", ""},     // no colon to split at
        {"QTY: 12", false, "", ""},               // a label already
        {"REV: A", false, "", ""},
        {"SCALE 1:2", false, "", ""},             // not a few letters
        {"M10: 8.8", false, "", ""},
        {"Be", false, "", ""},                    // no value
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pdf::latinGuessedLabel(c.first, 0.85, synonyms, tolerant), c.guessed) << c.first;
        if (!c.guessed) continue;
        const auto fixed = pdf::relabelled(c.first, c.again, 0.85, synonyms, tolerant);
        EXPECT_EQ(fixed.value_or(""), c.fixed) << c.first << " / " << c.again;
    }
}

}  // namespace
}  // namespace kovela::test

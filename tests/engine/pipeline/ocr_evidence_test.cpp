// The record's confidence following the OCR evidence: the sureness of the
// readings a value came from, and whether the value has its field's shape.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "labels/synonyms.h"
#include "pipeline/ocr_evidence.h"
#include "recognize/confidence.h"

namespace kovela::test {
namespace {

// Values taken from OCR carry tesseract's doubt, and a value that does not
// have its field's shape is never trusted, however sure tesseract was.
TEST(OcrEvidence, ConfidenceFollowsWordConfidencesAndValueChecks) {
    auto sheetOf = [](std::vector<std::pair<std::string, double>> texts) {
        Sheet s;
        for (auto& [text, conf] : texts) {
            TextItem t;
            t.text = text;
            t.source = TextSource::Ocr;
            t.confidence = conf;
            s.texts.push_back(t);
        }
        return s;
    };
    labels::SynonymLibrary synonyms;
    struct Case {
        const char* what;
        std::string number, quantity;
        double numberConf, quantityConf;
        bool low;
        bool warned;
    } cases[] = {
        {"sure and well-formed", "KV-300-09", "2", 0.95, 0.93, false, false},
        {"tesseract in doubt", "KV-300-09", "2", 0.95, 0.41, true, false},
        {"quantity read as a letter", "KV-300-09", "Z", 0.95, 0.96, true, true},
        {"drawing number without digits", "KS", "2", 0.97, 0.95, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Record r;
        r.setField("图号", c.number);
        r.setField("数量", c.quantity);
        r.confidence = recognize::kTableCellConfidence;
        pipeline::weighOcrEvidence(r, sheetOf({{"图号", 0.9}, {c.number, c.numberConf}, {c.quantity, c.quantityConf}}),
                              synonyms);
        EXPECT_EQ(r.confidence < recognize::kLowConfidence, c.low) << r.confidence;
        EXPECT_EQ(!r.warnings.empty(), c.warned);
    }
}

TEST(ScanPage, RevisionReadWithALookAlikeOfOneIsRepairedOnlyWhereThatGivesItsShape) {
    labels::SynonymLibrary synonyms;
    struct Case {
        std::string read, kept;
        bool warned;
    } cases[] = {
        {"Al", "A1", false},
        {"B", "B", false},
        {"all", "all", true},  // still no revision once repaired: kept as read, flagged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.read);
        Sheet s;
        TextItem t;
        t.text = c.read;
        t.source = TextSource::Ocr;
        t.confidence = 0.9;
        s.texts.push_back(t);
        Record r;
        r.setField("版本", c.read);
        r.confidence = recognize::kTableCellConfidence;
        pipeline::weighOcrEvidence(r, s, synonyms);
        ASSERT_NE(r.field("版本"), nullptr);
        EXPECT_EQ(*r.field("版本"), c.kept);
        EXPECT_EQ(!r.warnings.empty(), c.warned);
    }
}

TEST(OcrEvidence, AValueIsWeighedByTheReadingItCameFromNotByAnotherHoldingTheSameDigits) {
    // "Qty.: 20" read surely in its cell; a date in another cell holding
    // "20" read unsurely says nothing about it.
    Sheet s;
    auto ocr = [&](const std::string& text, double conf, Box box) {
        TextItem t;
        t.text = text;
        t.source = TextSource::Ocr;
        t.confidence = conf;
        t.box = box;
        s.texts.push_back(t);
    };
    ocr("Qty.: 20", 0.97, Box{90, 10, 110, 14});
    ocr("2024-03-20", 0.42, Box{200, 10, 240, 14});
    labels::SynonymLibrary synonyms;
    for (const bool sureDate : {false, true}) {
        s.texts[1].confidence = sureDate ? 0.95 : 0.42;
        Record r;
        r.setField("数量", "20");
        r.fieldBoxes.emplace_back("数量", std::vector<double>{89, 9, 111, 15});
        r.confidence = recognize::kTableCellConfidence;
        pipeline::weighOcrEvidence(r, s, synonyms);
        EXPECT_GE(r.confidence, recognize::kLowConfidence) << sureDate;
    }
    // Its own reading in doubt is what makes it low.
    s.texts[0].confidence = 0.45;
    Record r;
    r.setField("数量", "20");
    r.fieldBoxes.emplace_back("数量", std::vector<double>{89, 9, 111, 15});
    r.confidence = recognize::kTableCellConfidence;
    pipeline::weighOcrEvidence(r, s, synonyms);
    EXPECT_LT(r.confidence, recognize::kLowConfidence);
}

}  // namespace
}  // namespace kovela::test

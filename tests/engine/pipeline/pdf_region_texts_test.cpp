// The texts of a region of a PDF page, as a template picks them: the vector
// text where the page has it, OCR where it has none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "pdf_fixtures.h"
#include "pipeline/pdf_region_texts.h"

namespace kovela::test {
namespace {

TEST(PdfRegionTexts, PreferVectorTextAndFallBackToOcr) {
    TempDir dir;
    const std::string pdf = (dir.path() / "图纸 一.pdf").string();
    writeFixturePdf(pdf, {{PageKind::Vector, sampleTitle("KV-1"), sampleBom()},
                          {PageKind::Rotated, sampleTitle("KV-2"), {}},
                          {PageKind::ImageText, sampleTitle("KV-300-09"), {}}});
    // The box ends 2 points above the first row's lower edge, so the second row stays out.
    const Box firstRow{kTitleX - 2, kTitleY - 2, kTitleX + kTitleW + 2, kTitleY + kTitleRowH - 2};
    using Texts = std::vector<std::string>;
    const auto vec = pipeline::pdfRegionTexts(pdf, 0, firstRow);
    EXPECT_EQ(vec.texts, (Texts{"零件名称", "支架", "图号", "KV-1"}));
    EXPECT_GE(vec.vectorWords, 4u);
    EXPECT_FALSE(vec.ocr);

    // The same box serves the turned page: regions are given in upright page coordinates.
    const auto turned = pipeline::pdfRegionTexts(pdf, 1, firstRow);
    EXPECT_EQ(turned.texts, (Texts{"零件名称", "支架", "图号", "KV-2"}));

    const auto ocr = pipeline::pdfRegionTexts(pdf, 2, firstRow);
    EXPECT_EQ(ocr.vectorWords, 0u);
    EXPECT_TRUE(ocr.ocr);
    EXPECT_GE(ocr.ocrWords, 3u);
    // The separator keeps neighbouring texts from forming a match together, so the number must
    // have been read as one piece.
    std::string all;
    for (const auto& t : ocr.texts) all += t + "|";
    EXPECT_NE(all.find("KV-300-09"), std::string::npos) << all;
    EXPECT_NE(all.find("图号"), std::string::npos) << all;

    // Page 0 has vector text, but none inside this box. The choice is made per region, so OCR is
    // tried, and the ocr flag is true even though it finds no words.
    const auto empty = pipeline::pdfRegionTexts(pdf, 0, Box{900, 100, 1000, 150});
    EXPECT_TRUE(empty.texts.empty());
    EXPECT_EQ(empty.vectorWords, 0u);
    EXPECT_TRUE(empty.ocr);
    EXPECT_EQ(empty.ocrWords, 0u);
}

}  // namespace
}  // namespace kovela::test

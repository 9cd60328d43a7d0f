// A PDF text layer that holds only part of a page's text: a Type 3 font
// without the letters outside Latin-1 leaves the pieces of its words
// ("S l ng" of "Số lượng"). Such a page is OCR'd even where a whole label
// survives, and OCR's reading stands where the layer lacks letters.

#include <gtest/gtest.h>

#include "pdf/mixed_layer.h"

using namespace kovela;
using namespace kovela::pdf;

namespace {

// Words on one line, each 6 wide with a gap of 2 (a missing glyph or a blank).
std::vector<Word> lineOf(const std::vector<const char*>& texts, double y = 500) {
    std::vector<Word> words;
    double x = 100;
    for (const char* t : texts) {
        words.push_back(Word{t, Box{x, y, x + 6, y + 8}});
        x += 8;
    }
    return words;
}

std::vector<Word> operator+(std::vector<Word> a, const std::vector<Word>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(MixedLayer, ALayerOfWordPiecesNamesNoLabels) {
    // "Người vẽ", "Số lượng", "Tên chi tiết", "Phiên bản" with their
    // Vietnamese letters gone; "Ngày" survives whole and is a label.
    const auto pieces = lineOf({"Ng", "i", "v", "S", "l", "ng", "Tên", "chi", "ti", "t", "Phiên", "b", "n"}) +
                        lineOf({"Ngày", "04/05/2022", "7,28"}, 520);
    EXPECT_FALSE(layerHasLabels(pieces));
    // Whole labels of one or two words count; zone letters on a frame stand
    // apart and break no word.
    std::vector<Word> zones;
    for (const char* z : {"A", "B", "C", "D", "E", "F", "G", "H"})
        zones.push_back(Word{z, Box{5, 40.0 * (z[0] - 'A'), 9, 40.0 * (z[0] - 'A') + 6}});
    EXPECT_TRUE(layerHasLabels(lineOf({"Vật", "liệu", "S235JR"}) + zones));
    EXPECT_TRUE(layerHasLabels(lineOf({"Part", "Number", "KV-7"})));
    EXPECT_TRUE(layerHasLabels(lineOf({"SL", "4"})));
}

TEST(MixedLayer, OcrReadingStandsWhereTheLayerLacksLetters) {
    auto ocrText = [](const char* text, Box box) {
        TextItem t;
        t.text = text;
        t.box = box;
        t.source = TextSource::Ocr;
        return t;
    };
    const TextItem partName = ocrText("Goi do truc", Box{100, 500, 132, 508});
    const TextItem number = ocrText("225-38O-C2", Box{100, 520, 140, 528});
    std::vector<TextItem> texts{partName, number};
    const auto layer = lineOf({"G", "i", "tr", "c"}) + std::vector<Word>{Word{"225-380-C2", Box{100, 520, 140, 528}}};
    preferLayerText(texts, layer);
    EXPECT_EQ(texts[0].text, "Goi do truc");
    EXPECT_EQ(texts[1].text, "225-380-C2");
}

}  // namespace

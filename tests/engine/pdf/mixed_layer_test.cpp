// Whether a PDF text layer names labels: a layer that lacks some letters
// (a Type 3 font without the letters outside Latin-1) leaves lone letters
// that must not pass for a two-word label, or the page is never OCR'd.

#include <gtest/gtest.h>

#include "pdf/mixed_layer.h"

using namespace kovela;
using namespace kovela::pdf;

namespace {

std::vector<Word> layerOf(const std::vector<const char*>& texts) {
    std::vector<Word> words;
    double x = 100;
    for (const char* t : texts) {
        words.push_back(Word{t, Box{x, 500, x + 6, 508}});
        x += 8;
    }
    return words;
}

TEST(MixedLayer, LoneLettersOfAWordWithDroppedLettersAreNoLabel) {
    // "Số lượng" and "Tên chi tiết" with their Vietnamese letters gone.
    EXPECT_FALSE(layerHasLabels(layerOf({"S", "l", "ng", "Tên", "chi", "ti", "t", "01", "7,28"})));
    // Whole labels of one or two words still count.
    EXPECT_TRUE(layerHasLabels(layerOf({"Vật", "liệu", "S235JR"})));
    EXPECT_TRUE(layerHasLabels(layerOf({"Part", "Number", "KV-7"})));
    EXPECT_TRUE(layerHasLabels(layerOf({"SL", "4"})));
}

}  // namespace

#pragma once
// Words of a page (from its text layer or from OCR) into the text model.
// poppler and tesseract both hand out single words, and tesseract splits
// Chinese into single characters; recognition wants the phrase a drafter
// wrote into one cell ("GB/T 276-6205", "零件名称"). Words on one line are
// joined while the gap stays small and no vertical rule separates them.

#include <string>
#include <vector>

#include "common/text_model.h"

namespace poppler {
class page;
}

namespace kovela::pdf {

struct Word {
    std::string text;
    Box box;              // points from the page's top-left, y down
    int quarterTurns = 0; // reading direction: 0 left to right, 1 top down, 2 upside down, 3 bottom up
    bool spaceAfter = false;
};

// Every word of the page's text layer, in the displayed page's frame.
std::vector<Word> textLayerWords(const poppler::page& page);

// Phrases as text items of the given source.
std::vector<TextItem> joinWords(std::vector<Word> words, const std::vector<Segment>& rules, TextSource source);

// Single ideographs standing one under the other, each alone on its line,
// joined as one word written top to bottom ("序" over "号" is 序号); `rules`
// part them where a row line runs between.
void joinStackedIdeographs(std::vector<TextItem>& items, const std::vector<Segment>& rules);

// True for characters of the CJK blocks (no blank goes between two of them).
bool isCjk(char32_t c);

}  // namespace kovela::pdf

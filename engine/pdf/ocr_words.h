#pragma once
// The words tesseract reads from one cell image, glyph by glyph, and the
// line text made from them.

#include <cstddef>
#include <string>
#include <vector>

#include "common/text_model.h"
#include "pdf/page_image.h"

namespace kovela::pdf {

struct Glyph {
    std::string text;
    Box px;  // image pixels
    double confidence = 0;
};

// One recognised word: its glyphs in image pixels, whether it starts a
// text line, and tesseract's confidence in it.
struct ReadWord {
    std::vector<Glyph> glyphs;
    bool newLine = false;
    double confidence = 0;
    std::string text() const {
        std::string t;
        for (const auto& g : glyphs) t += g.text;
        return t;
    }
};

// One line's text from its words, a blank for each gap the pixels show
// (line_gaps.h).
// Tesseract's glyph boxes are loose: their right edges often reach over the
// blank, their left edges lie nearer the glyph's ink (after ideographs they
// lag behind it). So a gap goes before the glyph whose left edge is nearest
// to where the ink resumes, tesseract's own word break first when there is
// one close by.
// Never a blank between two CJK characters (spaced-out labels such as
// "名 称" are one word) nor beside a multiplication sign.
std::string joinLine(const std::vector<ReadWord>& words, std::size_t from, std::size_t to, const GrayImage& img);

}  // namespace kovela::pdf

#include "pdf/ocr_words.h"

#include <cctype>
#include <cmath>

#include "common/utf8_text.h"
#include "pdf/line_gaps.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

std::string joinLine(const std::vector<ReadWord>& words, std::size_t from, std::size_t to, const GrayImage& img) {
    std::vector<const Glyph*> glyphs;
    std::vector<char> wordBreak;  // before glyph i
    for (std::size_t k = from; k < to; ++k)
        for (std::size_t g = 0; g < words[k].glyphs.size(); ++g) {
            glyphs.push_back(&words[k].glyphs[g]);
            wordBreak.push_back(g == 0 && k > from);
        }
    const LineGaps line = lineGaps(img);
    const std::vector<Gap>& gaps = line.gaps;
    const double height = line.inkHeight;
    std::vector<char> blank(glyphs.size(), 0);
    auto boundary = [&](std::size_t i) { return glyphs[i]->px.x1; };
    for (const Gap& gap : gaps) {
        std::size_t best = 0, bestBreak = 0;
        double dist = 1e9, distBreak = 1e9;
        for (std::size_t i = 1; i < glyphs.size(); ++i) {
            const double d = std::abs(boundary(i) - (gap.x2 + 1));
            if (d < dist) dist = d, best = i;
            if (wordBreak[i] && d < distBreak) distBreak = d, bestBreak = i;
        }
        if (bestBreak > 0 && distBreak <= 0.5 * height) best = bestBreak;
        if (best == 0) continue;
        auto cjkAt = [&](std::size_t i) { return isCjk(codePointAt(glyphs[i]->text, 0).value); };
        auto latinAt = [&](std::size_t i) {
            const auto c = static_cast<unsigned char>(glyphs[i]->text[0]);
            return c < 0x80 && std::isalnum(c);
        };
        // Tesseract's boxes of ideographs lag behind their ink: the paper
        // before "M" of "螺钉 M6" fell before the box of "钉", and the box of
        // the "M" after it began most of an ideograph past its ink. A gap
        // that lands between two ideographs just before the seam to Latin
        // glyphs is that seam's.
        if (best + 1 < glyphs.size() && cjkAt(best - 1) && cjkAt(best) && latinAt(best + 1) &&
            boundary(best + 1) - (gap.x2 + 1) <= height)
            ++best;
        const bool wide = line.blank(gap);
        const bool cjkToLatin = cjkAt(best - 1) && latinAt(best) && line.blankAfterIdeograph(gap);
        if (wide || cjkToLatin) blank[best] = 1;
    }
    std::string text;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (i > 0 && blank[i]) {
            const Glyph& a = *glyphs[i - 1];
            const Glyph& b = *glyphs[i];
            const bool cjkPair = isCjk(codePointAt(a.text, 0).value) && isCjk(codePointAt(b.text, 0).value);
            const bool times = a.text == "×" || b.text == "×";
            if (!cjkPair && !times) text += ' ';
        }
        text += glyphs[i]->text;
    }
    return text;
}

}  // namespace kovela::pdf

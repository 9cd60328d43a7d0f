/*
 * Tells pages of running text from drawings: a framed page is rejected at once, otherwise the
 * characters of each text are counted and the share standing in long phrases decides.
 */
#include "pdf/page_kind.h"

#include <cmath>
#include <string>

namespace kovela::pdf {

namespace {

// Fewer characters than this are too little text to call the page prose.
constexpr std::size_t kProseCharacters = 200;

bool hasFrame(const Sheet& page) {
    const double w = page.extents.width(), h = page.extents.height();
    bool left = false, right = false;
    for (const auto& s : page.segments) {
        // On a page 800 points high a rule must be at least 400 long, and its ends may differ
        // sideways by 0.5 at most.
        if (std::abs(s.x1 - s.x2) > 0.5 || std::abs(s.y2 - s.y1) < 0.5 * h) continue;
        (s.x1 < page.extents.x1 + w / 2 ? left : right) = true;
    }
    return left && right;
}

struct Counts {
    std::size_t characters = 0, words = 1, cjk = 0;
};

Counts countsOf(const std::string& text) {
    Counts c;
    bool blank = false;
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        if (b == ' ') {
            // Only the first space of a run adds a word, so two letters with three spaces between
            // them count as 2.
            if (!blank) ++c.words;
            blank = true;
        } else {
            blank = false;
            ++c.characters;
            if (len == 3 && b >= 0xE4 && b <= 0xE9) ++c.cjk;  // U+4E00..U+9FFF
        }
        i += len;
    }
    return c;
}

}  // namespace

bool isRunningTextPage(const Sheet& page) {
    if (hasFrame(page)) return false;
    std::size_t all = 0, prose = 0;
    for (const auto& t : page.texts) {
        Counts c = countsOf(t.text);
        all += c.characters;
        if (c.words >= 6 || c.cjk >= 25) prose += c.characters;
    }
    // Exactly half is not enough: 100 prose characters of 200 give 200 > 200, which is false.
    return all >= kProseCharacters && prose * 2 > all;
}

}  // namespace kovela::pdf

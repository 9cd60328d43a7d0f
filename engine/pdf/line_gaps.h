#pragma once
// The paper between the glyphs of one text line of a scanned cell, and which
// of those gaps are blanks. Tesseract's own blanks come and go with the noise
// ("GB/T 93" as "GB/T93", "M10 X30" for "M10×30"); the pixels decide instead.

#include <vector>

#include "pdf/page_image.h"

namespace kovela::pdf {

// A stretch of paper columns between two inked ones, [x1, x2] in pixels.
struct Gap {
    int x1, x2;
    int width() const { return x2 - x1 + 1; }
};

// A line's gaps and the measures they are judged by. Gaps are measured
// against the line's own glyphs, the runs of inked columns: the height of the
// tall ones (the upper quartile: capitals and ascenders, not a lower-case
// word's x-height) and the median width. The whole line's ink height was no
// measure: a speck above the line made it half as tall again and hid the
// blank of "BALL BEARING". Measured so, the paper between letters of one word
// reaches 0.31 of the height ("I" to "N", "J" to "1") and a blank starts at
// 0.41; a gap above 0.3 of the height that is also 0.6 of the median glyph's
// width is a blank too (narrow digits and signs set their words apart by less).
struct LineGaps {
    std::vector<Gap> gaps;   // at least an ideograph-to-Latin blank wide, left to right
    double inkHeight = 0;    // the whole line's, top of its tallest glyph to bottom of its lowest
    double glyphHeight = 0;  // of the runs of inked columns, as above
    double glyphWidth = 0;
    int firstInk = -1;       // the first inked column

    // A blank between two Latin glyphs.
    bool blank(const Gap& g) const;
    // A blank after an ideograph, before a Latin letter or digit: there the
    // line's height is the ideograph's, taller than the Latin glyphs the blank
    // was made for ("平键 8×7×40" showed only 0.2 of it).
    bool blankAfterIdeograph(const Gap& g) const;
};

// Dark is below mid-grey.
LineGaps lineGaps(const GrayImage& img);

}  // namespace kovela::pdf

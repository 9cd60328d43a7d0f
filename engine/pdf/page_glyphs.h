#pragma once
// The ideographs of one scanned page, compared with one another.
//
// The Chinese model confuses ideographs that share most of their strokes
// (圈 read as 图 or 轿, 垫 as 热), and is sure of the wrong one. On one page
// every glyph comes from the same font, size and scan, so where the same
// ideograph stands elsewhere on the page, read more surely, its picture
// tells which one a misread glyph is.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/text_model.h"
#include "pdf/page_image.h"

namespace kovela::pdf {

// A glyph's ink cut tight and scaled to a fixed square, 0 paper .. 1 ink.
struct GlyphPicture {
    static constexpr int kSide = 24;
    std::array<float, kSide * kSide> ink{};
    double height = 0;  // of the ink, in page points
};

// The picture of the glyph inside `px` (image pixels) of `img`; none when
// the box holds no ink.
std::optional<GlyphPicture> glyphPicture(const GrayImage& img, const Box& px);

// The boxes of a run of `lefts.size()` ideographs written side by side in a
// one-line image, given where the recogniser put each one's left edge. Its
// own glyph boxes are too loose to compare glyphs by (in "挡圈" the box of 挡
// spans both); ideographs share one advance, so the run's ink is divided
// evenly, each cut moved to the nearest empty column close by.
std::vector<Box> ideographBoxes(const GrayImage& line, const std::vector<double>& lefts);

// How alike two pictures are: the best normalised correlation over shifts of
// one grid step, -1..1.
double likeness(const GlyphPicture& a, const GlyphPicture& b);

// One ideograph of a read line: which ideograph of the line it is (counting
// ideographs only), what it was read as and how surely (0..1).
struct ReadIdeograph {
    int index = 0;
    std::string text;
    double confidence = 0;
    GlyphPicture picture;
};

class PageGlyphs {
public:
    // Adds a line's glyphs; answers the number the first of them gets (they
    // are numbered in the order added).
    std::size_t add(const std::vector<ReadIdeograph>& line);
    // Another reading for glyph number `n`: that of a glyph on the page that
    // looks the same and was read more surely, when nothing else read as it
    // was looks like it, and the page does not doubt that glyph's reading.
    // None when the page does not tell.
    std::optional<std::string> betterReading(std::size_t n) const;

private:
    bool comparable(std::size_t a, std::size_t b) const;
    // Whether the page speaks against glyph n's reading, leaving glyph
    // `besides` out: two other glyphs read the same look alike, and glyph
    // n looks like none read so (图 read for 圈 is unlike the page's 图s).
    bool doubted(std::size_t n, std::size_t besides) const;

    std::vector<ReadIdeograph> m_glyphs;
};

// `text` with its index-th ideograph replaced by `by`, when that ideograph
// is `was`; none otherwise (the text changed since it was read).
std::optional<std::string> replaceIdeograph(const std::string& text, int index, const std::string& was,
                                            const std::string& by);

}  // namespace kovela::pdf

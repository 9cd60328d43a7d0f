#pragma once
// A page rendered to 8-bit grey for rule detection and OCR, and the cheap
// clean-up passes applied before OCR.

#include <cstdint>
#include <vector>

#include "common/text_model.h"

namespace poppler {
class page;
}

namespace kovela::pdf {

struct GrayImage {
    int width = 0, height = 0;
    double scale = 1;               // pixels per point
    double originX = 0, originY = 0; // where pixel (0, 0) lies on the page, in points
    std::vector<std::uint8_t> px;   // row-major, 0 = black
    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)]; }
    bool empty() const { return px.empty(); }
};

// The pixels [x1, x2) × [y1, y2) of `img` (clamped to it) as an image of their
// own that keeps its place on the page.
GrayImage cropGray(const GrayImage& img, int x1, int y1, int x2, int y2);

// Pixels darker than this (mid-grey) are ink.
inline constexpr int kInkBelow = 128;

// Largest image the engine renders (pixels): an A0 sheet at scale 4 fits.
inline constexpr double kMaxRenderPixels = 160e6;

// The displayed page (its rotation applied) at `scale` × 72 dpi, or only the
// part inside `region` (points from the top-left) when given. Without
// antialiasing thin rules come out solid (rule detection); with it glyph edges
// stay smooth (OCR). Throws PdfError when the size is out of range or poppler
// fails.
GrayImage renderGray(const poppler::page& page, double scale, bool antialias, const Box* region = nullptr);

// Threshold at mid-grey, then drop dark specks with at most one dark
// neighbour: scanner noise goes, strokes one pixel wide stay (a median would
// erase them).
void denoise(GrayImage& img);

// Drops the same specks as denoise but keeps the grey levels of everything
// else: tesseract's own threshold reads small glyphs better from grey
// ("图号" thresholded at mid-grey came back as "AS").
void despeckle(GrayImage& img);

// Share of pixels darker than mid-grey.
double inkShare(const GrayImage& img);

}  // namespace kovela::pdf

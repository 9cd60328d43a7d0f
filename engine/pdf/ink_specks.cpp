/*
 * Whitens small isolated blobs of ink in place and leaves larger ones untouched. A flood fill
 * first groups touching ink pixels, diagonals included, into blobs with a box and an area. Only
 * when the whole list is built is each small blob judged against the large ones, so the order of
 * whitening cannot change a verdict.
 */
#include "pdf/ink_specks.h"

#include <algorithm>
#include <cmath>

#include "pdf/page_image.h"

namespace kovela::pdf {

void dropSpecks(std::vector<std::uint8_t>& px, int w, int h, double scale) {
    // Both limits grow with the scale but have a floor for coarse images: at 4 pixels per point a
    // speck holds at most 23 pixels (4.8 × 4.8) and the reach is 6 pixels.
    const int smallArea = std::max(4, static_cast<int>(std::lround(1.2 * scale * 1.2 * scale)));
    const int reach = std::max(2, static_cast<int>(std::lround(1.5 * scale)));
    std::vector<int> label(px.size(), -1);
    struct Blob {
        int x1, y1, x2, y2, area;
        std::vector<int> pixels;
    };
    std::vector<Blob> blobs;
    std::vector<int> stack;
    for (int start = 0; start < w * h; ++start) {
        if (px[static_cast<std::size_t>(start)] >= kInkBelow || label[static_cast<std::size_t>(start)] >= 0) continue;
        Blob b{w, h, -1, -1, 0, {}};
        const int id = static_cast<int>(blobs.size());
        stack.assign(1, start);
        // Labelled when pushed, not when popped, so a pixel enters the stack once and is counted
        // once in the area.
        label[static_cast<std::size_t>(start)] = id;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y), b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
            ++b.area;
            // Larger blobs are never whitened, so their pixel list may stop short; a small blob's
            // list is complete.
            if (b.area <= smallArea) b.pixels.push_back(p);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int q = ny * w + nx;
                    if (px[static_cast<std::size_t>(q)] < kInkBelow && label[static_cast<std::size_t>(q)] < 0) {
                        label[static_cast<std::size_t>(q)] = id;
                        stack.push_back(q);
                    }
                }
        }
        blobs.push_back(std::move(b));
    }
    // A decimal point stands further off the glyph before it than a speck
    // may ("1.2" came back "1 2" with its point dropped): one with a glyph
    // on either side of it, each within a glyph's breadth, is kept too.
    const int between = std::max(3, static_cast<int>(std::lround(3.0 * scale)));
    for (const auto& b : blobs) {
        if (b.area > smallArea) continue;
        // `left` is how far a large blob may end before this one, `right` how far it may start
        // after it; rows may miss each other by `reach`. Small blobs never vouch for one another.
        auto glyphWithin = [&](int left, int right) {
            return std::any_of(blobs.begin(), blobs.end(), [&](const Blob& o) {
                return o.area > smallArea && o.x1 - right <= b.x2 && b.x1 <= o.x2 + left && o.y1 - reach <= b.y2 &&
                       b.y1 <= o.y2 + reach;
            });
        };
        const bool nearGlyph = glyphWithin(reach, reach);
        const bool inLine = glyphWithin(between, 0) && glyphWithin(0, between);
        if (!nearGlyph && !inLine)
            for (int p : b.pixels) px[static_cast<std::size_t>(p)] = 255;
    }
}

}  // namespace kovela::pdf

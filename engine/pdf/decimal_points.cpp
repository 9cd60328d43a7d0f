#include "pdf/decimal_points.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace kovela::pdf {

namespace {

struct Blob {
    int x1, y1, x2, y2;  // inclusive pixel bounds
    int width() const { return x2 - x1 + 1; }
    int height() const { return y2 - y1 + 1; }
};

std::vector<Blob> inkBlobs(const GrayImage& img) {
    std::vector<Blob> blobs;
    std::vector<char> seen(img.px.size(), 0);
    std::vector<int> stack;
    const int w = img.width, h = img.height;
    for (int start = 0; start < w * h; ++start) {
        if (seen[static_cast<std::size_t>(start)] || img.px[static_cast<std::size_t>(start)] >= 128) continue;
        Blob b{w, h, -1, -1};
        seen[static_cast<std::size_t>(start)] = 1;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int x = p % w, y = p / w;
            b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y), b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const auto q = static_cast<std::size_t>(ny * w + nx);
                    if (!seen[q] && img.px[q] < 128) {
                        seen[q] = 1;
                        stack.push_back(ny * w + nx);
                    }
                }
        }
        blobs.push_back(b);
    }
    return blobs;
}

}  // namespace

std::string restoreDecimalPoint(const std::string& text, const GrayImage& line) {
    if (text.size() < 2 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    if (line.width < 3 || line.height < 3 || line.px.size() != static_cast<std::size_t>(line.width) * line.height)
        return text;
    const std::vector<Blob> blobs = inkBlobs(line);
    int tallest = 0;
    for (const Blob& b : blobs) tallest = std::max(tallest, b.height());
    if (tallest < 6) return text;  // too few pixels to tell a dot from a glyph
    std::vector<Blob> glyphs, dots;
    for (const Blob& b : blobs) {
        if (2 * b.height() >= tallest) glyphs.push_back(b);
        else if (10 * b.height() <= 3 * tallest && 10 * b.width() <= 3 * tallest) dots.push_back(b);
    }
    // One blob per digit, or the digits cannot be told apart in the image.
    if (glyphs.size() != text.size()) return text;
    std::sort(glyphs.begin(), glyphs.end(), [](const Blob& a, const Blob& b) { return a.x1 < b.x1; });
    std::vector<int> bottoms;
    for (const Blob& g : glyphs) bottoms.push_back(g.y2);
    std::nth_element(bottoms.begin(), bottoms.begin() + static_cast<std::ptrdiff_t>(bottoms.size() / 2), bottoms.end());
    const int baseline = bottoms[bottoms.size() / 2];
    std::size_t after = 0;
    int found = 0;
    for (const Blob& d : dots) {
        // On the baseline, not halfway up (a hyphen, a speck in the air);
        // round, not a sliver; big enough to be printed, not a speck.
        if (std::abs(d.y2 - baseline) * 20 > 3 * tallest) continue;
        if (2 * d.width() < d.height() || 2 * d.height() < d.width() || 10 * d.height() < tallest) continue;
        // A point stands clear of the digits on both sides; a piece broken
        // off a digit's foot ("1") lies against it.
        const int clear = std::max(1, d.width() / 2);
        for (std::size_t k = 1; k < glyphs.size(); ++k) {
            const int gapFrom = (glyphs[k - 1].x1 + glyphs[k - 1].x2) / 2, gapTo = (glyphs[k].x1 + glyphs[k].x2) / 2;
            if (d.x1 > gapFrom && d.x2 < gapTo && d.x1 - glyphs[k - 1].x2 > clear && glyphs[k].x1 - d.x2 > clear) {
                after = k;
                ++found;
            }
        }
    }
    if (found != 1) return text;
    return text.substr(0, after) + "." + text.substr(after);
}

}  // namespace kovela::pdf

#include "pdf/decimal_points.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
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
        if (seen[static_cast<std::size_t>(start)] || img.px[static_cast<std::size_t>(start)] >= kInkBelow) continue;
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
                    if (!seen[q] && img.px[q] < kInkBelow) {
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

namespace {

bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a lone point stands in `digits` as drawn in `line`: the index of the
// digit it precedes, or 0 when there is none or the image cannot tell. With
// `onlyInkBetween`, the point must also be the only mark between its two
// digits (the lower dot of a colon has a second dot above it).
std::size_t pointBefore(std::string_view digits, const GrayImage& line, bool onlyInkBetween) {
    if (line.width < 3 || line.height < 3 || line.px.size() != static_cast<std::size_t>(line.width) * line.height)
        return 0;
    const std::vector<Blob> blobs = inkBlobs(line);
    int tallest = 0;
    for (const Blob& b : blobs) tallest = std::max(tallest, b.height());
    if (tallest < 6) return 0;  // too few pixels to tell a dot from a glyph
    std::vector<Blob> glyphs, dots, small;
    for (const Blob& b : blobs) {
        if (2 * b.height() >= tallest) glyphs.push_back(b);
        else {
            small.push_back(b);
            if (10 * b.height() <= 3 * tallest && 10 * b.width() <= 3 * tallest) dots.push_back(b);
        }
    }
    // One blob per digit, or the digits cannot be told apart in the image.
    if (glyphs.size() != digits.size()) return 0;
    std::sort(glyphs.begin(), glyphs.end(), [](const Blob& a, const Blob& b) { return a.x1 < b.x1; });
    std::vector<int> bottoms;
    for (const Blob& g : glyphs) bottoms.push_back(g.y2);
    std::nth_element(bottoms.begin(), bottoms.begin() + static_cast<std::ptrdiff_t>(bottoms.size() / 2), bottoms.end());
    const int baseline = bottoms[bottoms.size() / 2];
    std::size_t after = 0;
    int found = 0;
    Blob point{};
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
                point = d;
                ++found;
            }
        }
    }
    if (found != 1) return 0;
    if (onlyInkBetween) {
        // A colon's two dots are alike; a speck of the scan beside the point,
        // which is what made the recogniser see a colon, is far smaller.
        const int from = glyphs[after - 1].x2, to = glyphs[after].x1;
        const auto between = std::count_if(small.begin(), small.end(), [&](const Blob& b) {
            return b.x2 > from && b.x1 < to && 2 * b.width() >= point.width() && 2 * b.height() >= point.height();
        });
        if (between != 1) return 0;
    }
    return after;
}

}  // namespace

std::string restoreDecimalPoint(const std::string& text, const GrayImage& line) {
    if (text.size() >= 2 && allDigits(text)) {
        const std::size_t after = pointBefore(text, line, false);
        return after == 0 ? text : text.substr(0, after) + "." + text.substr(after);
    }
    // "4:8": the point read as a colon, which the image shows with one dot.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !allDigits(std::string_view(text).substr(0, colon)) ||
        !allDigits(std::string_view(text).substr(colon + 1)))
        return text;
    const std::string digits = text.substr(0, colon) + text.substr(colon + 1);
    if (pointBefore(digits, line, true) != colon) return text;
    return text.substr(0, colon) + "." + text.substr(colon + 1);
}

}  // namespace kovela::pdf

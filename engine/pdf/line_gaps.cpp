/*
 * Measures the paper between the glyphs of a line image and judges which gaps are blanks. One pass
 * over the pixels finds each column's topmost and lowest ink; a second pass over the columns turns
 * these into runs and gaps. The runs' heights and widths then give the measures that the two blank
 * tests compare a gap with.
 */
#include "pdf/line_gaps.h"

#include <algorithm>

namespace kovela::pdf {

namespace {

constexpr double kBlankShare = 0.3;
constexpr double kBlankOfWidth = 0.6;
constexpr double kSureBlankShare = 0.36;
constexpr double kCjkBlankShare = 0.18;

// The value at `share` of the way through v, sorted (v is reordered).
double rank(std::vector<double>& v, double share) {
    // Rounds to the nearest rank: of 5 values, share 0.75 gives index 3, the fourth smallest. `v`
    // must not be empty, or size() - 1 wraps round.
    const auto k = static_cast<std::ptrdiff_t>(share * static_cast<double>(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + k, v.end());
    return v[static_cast<std::size_t>(k)];
}

}  // namespace

bool LineGaps::blank(const Gap& g) const {
    const double w = g.width();
    // With glyphs 20 high and 10 wide a gap of 7 is a blank; with glyphs 12 wide it falls short of
    // 7.2, while 8 passes on height alone.
    return (w >= kBlankShare * glyphHeight && w >= kBlankOfWidth * glyphWidth) || w >= kSureBlankShare * glyphHeight;
}

bool LineGaps::blankAfterIdeograph(const Gap& g) const { return g.width() >= kCjkBlankShare * inkHeight; }

LineGaps lineGaps(const GrayImage& img) {
    LineGaps out;
    const auto columns = static_cast<std::size_t>(std::max(0, img.width));
    std::vector<int> colTop(columns, img.height), colBottom(columns, -1);
    int top = img.height, bottom = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, y) < kInkBelow) {
                const auto c = static_cast<std::size_t>(x);
                colTop[c] = std::min(colTop[c], y);
                colBottom[c] = std::max(colBottom[c], y);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Without ink there are no runs to rank; firstInk stays -1 to tell the caller.
    if (bottom < top) return out;
    out.inkHeight = bottom - top + 1;
    for (std::size_t c = 0; c < columns && out.firstInk < 0; ++c)
        if (colBottom[c] >= 0) out.firstInk = static_cast<int>(c);
    // Runs of inked columns: glyphs, or the pieces of an ideograph.
    std::vector<double> heights, widths;
    const double narrowest = kCjkBlankShare * out.inkHeight;
    int lastInk = -1, runStart = -1, runTop = 0, runBottom = 0;
    for (int x = 0; x < img.width; ++x) {
        const auto c = static_cast<std::size_t>(x);
        if (colBottom[c] < 0) continue;
        // Ink at columns 9 and 14 gives the gap [10, 13]. Paper before the first ink or after the
        // last is no gap, and a narrower one still ends the run below.
        if (lastInk >= 0 && x - lastInk - 1 >= narrowest) out.gaps.push_back(Gap{lastInk + 1, x - 1});
        if (lastInk < 0 || x > lastInk + 1) {
            if (runStart >= 0) heights.push_back(runBottom - runTop + 1), widths.push_back(lastInk - runStart + 1);
            runStart = x, runTop = colTop[c], runBottom = colBottom[c];
        } else {
            runTop = std::min(runTop, colTop[c]);
            runBottom = std::max(runBottom, colBottom[c]);
        }
        lastInk = x;
    }
    // No later column closes the last run, so it is added here.
    heights.push_back(runBottom - runTop + 1);
    widths.push_back(lastInk - runStart + 1);
    out.glyphHeight = rank(heights, 0.75);
    out.glyphWidth = rank(widths, 0.5);
    return out;
}

}  // namespace kovela::pdf

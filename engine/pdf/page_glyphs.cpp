#include "pdf/page_glyphs.h"

#include <algorithm>
#include <cmath>

#include "common/utf8_text.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

namespace {

constexpr int kSide = GlyphPicture::kSide;

// Two glyphs this alike are taken for one ideograph. Pictures of one
// ideograph on a page came out 0.86–0.99 alike on the scans of the corpus,
// two look-alikes such as 量 and 重 up to 0.87, and 轿 read for 圈 matched
// the page's 圈 at 0.92–0.97.
constexpr double kSameGlyph = 0.90;

// A glyph this like another one read as it is not read again: its reading
// stands on the page (the header's 图 matched the other 图 at 0.94, 图 read
// for 圈 at most 0.70).
constexpr double kLikeItsReading = 0.80;

// Glyphs whose heights differ by more than this ratio are not compared.
constexpr double kSameSize = 0.8;

}  // namespace

std::optional<GlyphPicture> glyphPicture(const GrayImage& img, const Box& px) {
    const int x1 = std::max(0, static_cast<int>(std::floor(px.x1)));
    const int y1 = std::max(0, static_cast<int>(std::floor(px.y1)));
    const int x2 = std::min(img.width - 1, static_cast<int>(std::ceil(px.x2)));
    const int y2 = std::min(img.height - 1, static_cast<int>(std::ceil(px.y2)));
    int ix1 = x2 + 1, iy1 = y2 + 1, ix2 = -1, iy2 = -1;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (img.at(x, y) < kInkBelow) {
                ix1 = std::min(ix1, x), ix2 = std::max(ix2, x);
                iy1 = std::min(iy1, y), iy2 = std::max(iy2, y);
            }
    if (ix2 < 0) return std::nullopt;
    const int w = ix2 - ix1 + 1, h = iy2 - iy1 + 1;
    // The longer side fills the square; the other is centred, so a flat
    // glyph (一, 二) stays flat.
    const double step = static_cast<double>(std::max(w, h)) / kSide;
    const double offX = (kSide * step - w) / 2, offY = (kSide * step - h) / 2;
    GlyphPicture out;
    out.height = h / img.scale;
    for (int gy = 0; gy < kSide; ++gy)
        for (int gx = 0; gx < kSide; ++gx) {
            // Mean darkness of the source pixels under this grid cell.
            const double sx1 = ix1 - offX + gx * step, sy1 = iy1 - offY + gy * step;
            const int ax = static_cast<int>(std::floor(sx1)), ay = static_cast<int>(std::floor(sy1));
            const int bx = std::max(ax, static_cast<int>(std::ceil(sx1 + step)) - 1);
            const int by = std::max(ay, static_cast<int>(std::ceil(sy1 + step)) - 1);
            double sum = 0;
            int n = 0;
            for (int y = ay; y <= by; ++y)
                for (int x = ax; x <= bx; ++x) {
                    ++n;
                    if (x >= ix1 && x <= ix2 && y >= iy1 && y <= iy2) sum += (255 - img.at(x, y)) / 255.0;
                }
            out.ink[static_cast<std::size_t>(gy * kSide + gx)] = n > 0 ? static_cast<float>(sum / n) : 0.0f;
        }
    return out;
}

std::vector<Box> ideographBoxes(const GrayImage& line, const std::vector<double>& lefts) {
    std::vector<Box> out;
    const int n = static_cast<int>(lefts.size());
    if (n == 0 || line.empty()) return out;
    std::vector<char> inked(static_cast<std::size_t>(line.width), 0);
    int top = line.height, bottom = -1;
    for (int y = 0; y < line.height; ++y)
        for (int x = 0; x < line.width; ++x)
            if (line.at(x, y) < kInkBelow) inked[static_cast<std::size_t>(x)] = 1, top = std::min(top, y), bottom = y;
    if (bottom < 0) return out;
    const double em = bottom - top + 1;  // an ideograph is about as wide as the line is tall
    auto ink = [&](int x) { return x >= 0 && x < line.width && inked[static_cast<std::size_t>(x)]; };
    // The run's first inked column: the recogniser's left edges lag behind
    // the ink by up to most of an ideograph, so the ink is followed left
    // from there to the blank before it.
    int left = -1;
    for (int x = std::max(0, static_cast<int>(lefts.front() - 0.3 * em)); x <= lefts.front() + 0.3 * em; ++x)
        if (ink(x)) {
            left = x;
            break;
        }
    if (left < 0) return out;
    for (int x = left - 1, blank = 0; x >= 0 && x >= lefts.front() - 0.8 * em; --x) {
        if (ink(x)) {
            left = x, blank = 0;
        } else if (++blank >= 0.2 * em) {
            break;
        }
    }
    // Its last inked column: before the first blank past the last left edge
    // (inside a run, ideographs stand closer than that), and within the
    // run's advances.
    int right = left;
    const int to = static_cast<int>(std::min(lefts.back() + 1.3 * em, left + 1.15 * n * em));
    for (int x = static_cast<int>(std::max<double>(left, lefts.back())), blank = 0; x <= to && x < line.width; ++x) {
        if (ink(x)) {
            right = x, blank = 0;
        } else if (++blank >= 0.15 * em) {
            break;
        }
    }
    const double pitch = static_cast<double>(right - left + 1) / n;
    if (pitch < 0.5 * em || pitch > 1.5 * em) return out;  // not a run of ideographs
    std::vector<double> cuts{static_cast<double>(left)};
    for (int k = 1; k < n; ++k) {
        const double at = left + k * pitch;
        double best = at;
        for (int d = 0; d <= 0.2 * pitch; ++d) {
            if (!ink(static_cast<int>(at) - d)) {
                best = static_cast<int>(at) - d;
                break;
            }
            if (!ink(static_cast<int>(at) + d)) {
                best = static_cast<int>(at) + d;
                break;
            }
        }
        cuts.push_back(best);
    }
    cuts.push_back(right + 1);
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k)
        out.push_back(Box{cuts[k], static_cast<double>(top), cuts[k + 1] - 1, static_cast<double>(bottom)});
    return out;
}

double likeness(const GlyphPicture& a, const GlyphPicture& b) {
    double best = -1;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            int n = 0;
            for (int y = std::max(0, -dy); y < kSide - std::max(0, dy); ++y)
                for (int x = std::max(0, -dx); x < kSide - std::max(0, dx); ++x) {
                    const double va = a.ink[static_cast<std::size_t>(y * kSide + x)];
                    const double vb = b.ink[static_cast<std::size_t>((y + dy) * kSide + x + dx)];
                    sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb;
                    ++n;
                }
            const double cov = sab - sa * sb / n;
            const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
            if (va <= 0 || vb <= 0) continue;
            best = std::max(best, cov / std::sqrt(va * vb));
        }
    return best;
}

std::size_t PageGlyphs::add(const std::vector<ReadIdeograph>& line) {
    const std::size_t first = m_glyphs.size();
    m_glyphs.insert(m_glyphs.end(), line.begin(), line.end());
    return first;
}

bool PageGlyphs::comparable(std::size_t a, std::size_t b) const {
    const double ratio = m_glyphs[a].picture.height / m_glyphs[b].picture.height;
    return ratio >= kSameSize && ratio <= 1 / kSameSize;
}

bool PageGlyphs::doubted(std::size_t n, std::size_t besides) const {
    const std::string& reading = m_glyphs[n].text;
    std::vector<std::size_t> same;  // the others read as glyph n was
    for (std::size_t k = 0; k < m_glyphs.size(); ++k)
        if (k != n && k != besides && m_glyphs[k].text == reading && comparable(n, k)) {
            if (likeness(m_glyphs[n].picture, m_glyphs[k].picture) >= kLikeItsReading) return false;
            same.push_back(k);
        }
    for (std::size_t i = 0; i < same.size(); ++i)
        for (std::size_t j = i + 1; j < same.size(); ++j)
            if (likeness(m_glyphs[same[i]].picture, m_glyphs[same[j]].picture) >= kLikeItsReading) return true;
    return false;
}

std::optional<std::string> PageGlyphs::betterReading(std::size_t n) const {
    if (n >= m_glyphs.size()) return std::nullopt;
    const ReadIdeograph& glyph = m_glyphs[n];
    double likeOther = -1;
    std::size_t other = m_glyphs.size();
    for (std::size_t k = 0; k < m_glyphs.size(); ++k) {
        const ReadIdeograph& g = m_glyphs[k];
        // Only a glyph of the same reading, or a surer one of another, can
        // tell: the others are not compared at all (the page's glyphs are
        // compared pair by pair).
        const bool same = g.text == glyph.text;
        if (k == n || (!same && g.confidence <= glyph.confidence) || !comparable(n, k)) continue;
        const double l = likeness(glyph.picture, g.picture);
        if (same) {
            if (l >= kLikeItsReading) return std::nullopt;  // its reading stands on the page
        } else if (l >= kSameGlyph && l > likeOther && !doubted(k, n)) {
            likeOther = l;
            other = k;
        }
    }
    if (other == m_glyphs.size()) return std::nullopt;
    return m_glyphs[other].text;
}

std::optional<std::string> replaceIdeograph(const std::string& text, int index, const std::string& was,
                                            const std::string& by) {
    int seen = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto [c, n] = codePointAt(text, i);
        if (isCjk(c)) {
            if (seen == index) {
                if (text.compare(i, n, was) != 0) return std::nullopt;
                return text.substr(0, i) + by + text.substr(i + n);
            }
            ++seen;
        }
        i += n;
    }
    return std::nullopt;
}

}  // namespace kovela::pdf

#include "pdf/diameter_signs.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace kovela::pdf {

namespace {

// Box of a blob: as tall as wide within these shares.
constexpr double kMinAspect = 0.75, kMaxAspect = 1.4;

// A hole counts from this share of the blob's box area: smaller enclosed
// paper is a blot in a stroke. The sign's two halves of a ring are each at
// least kHalfShare of it, together kRingShare: an ideograph's enclosed
// corners ("圈") are smaller.
constexpr double kMinHoleShare = 0.03, kHalfShare = 0.1, kRingShare = 0.3;

// A ring leaves the corners of its box open: paper reached from the box's
// edge covers at least this share of it. An enclosure ("囗" of "圈") fills
// its box's corners.
constexpr double kOpenCornersShare = 0.08;

}  // namespace

bool diameterSignShape(const GrayImage& img, const Box& glyph, Box& blob) {
    const int w = img.width, h = img.height;
    if (w <= 0 || h <= 0) return false;
    auto dark = [&](int x, int y) { return img.at(x, y) < kInkBelow; };
    // The blobs (8-connected) with ink inside the glyph's box; the largest wins.
    std::vector<int> label(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), -1);
    const int gx1 = std::clamp(static_cast<int>(std::floor(glyph.x1)), 0, w - 1);
    const int gx2 = std::clamp(static_cast<int>(std::ceil(glyph.x2)), 0, w - 1);
    const int gy1 = std::clamp(static_cast<int>(std::floor(glyph.y1)), 0, h - 1);
    const int gy2 = std::clamp(static_cast<int>(std::ceil(glyph.y2)), 0, h - 1);
    int bestInside = 0, bx1 = 0, by1 = 0, bx2 = -1, by2 = -1, best = -1, next = 0;
    std::vector<int> stack;
    for (int y = gy1; y <= gy2; ++y)
        for (int x = gx1; x <= gx2; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            if (!dark(x, y) || label[at] >= 0) continue;
            const int id = next++;
            int inside = 0, x1 = x, y1 = y, x2 = x, y2 = y;
            stack.assign(1, static_cast<int>(at));
            label[at] = id;
            while (!stack.empty()) {
                const int p = stack.back();
                stack.pop_back();
                const int px = p % w, py = p / w;
                x1 = std::min(x1, px), x2 = std::max(x2, px), y1 = std::min(y1, py), y2 = std::max(y2, py);
                if (px >= gx1 && px <= gx2 && py >= gy1 && py <= gy2) ++inside;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || !dark(nx, ny)) continue;
                        const std::size_t q = static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx);
                        if (label[q] < 0) label[q] = id, stack.push_back(static_cast<int>(q));
                    }
            }
            if (inside > bestInside) bestInside = inside, best = id, bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
        }
    if (best < 0) return false;
    const int bw = bx2 - bx1 + 1, bh = by2 - by1 + 1;
    const double aspect = static_cast<double>(bh) / bw;
    if (aspect < kMinAspect || aspect > kMaxAspect || bw < 5) return false;
    blob = Box{static_cast<double>(bx1), static_cast<double>(by1), static_cast<double>(bx2 + 1), static_cast<double>(by2 + 1)};
    // Paper inside the blob's box not reached from the box's edge (4-connected,
    // through anything but the blob's ink): its holes.
    std::vector<int> hole(static_cast<std::size_t>(bw) * static_cast<std::size_t>(bh), -2);  // -2 unseen
    auto ink = [&](int x, int y) {
        return label[static_cast<std::size_t>(by1 + y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(bx1 + x)] == best;
    };
    auto fill = [&](int sx, int sy, int id) {
        int n = 0;
        double cx = 0, cy = 0;
        stack.assign(1, sy * bw + sx);
        hole[static_cast<std::size_t>(sy * bw + sx)] = id;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            const int px = p % bw, py = p / bw;
            ++n, cx += px, cy += py;
            const int nb[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& d : nb) {
                const int nx = px + d[0], ny = py + d[1];
                if (nx < 0 || ny < 0 || nx >= bw || ny >= bh || ink(nx, ny)) continue;
                const std::size_t q = static_cast<std::size_t>(ny * bw + nx);
                if (hole[q] == -2) hole[q] = id, stack.push_back(static_cast<int>(q));
            }
        }
        return std::tuple<int, double, double>{n, n ? cx / n : 0, n ? cy / n : 0};
    };
    int outside = 0;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            if ((x == 0 || y == 0 || x == bw - 1 || y == bh - 1) && !ink(x, y) && hole[static_cast<std::size_t>(y * bw + x)] == -2)
                outside += std::get<0>(fill(x, y, -1));
    struct Hole {
        double cx, cy, area;
    };
    std::vector<Hole> holes;
    const double minArea = kMinHoleShare * bw * bh;
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            if (!ink(x, y) && hole[static_cast<std::size_t>(y * bw + x)] == -2) {
                const auto [n, cx, cy] = fill(x, y, static_cast<int>(holes.size()));
                if (n >= minArea) holes.push_back({cx, cy, static_cast<double>(n)});
            }
    if (holes.size() != 2) return false;
    const double box = static_cast<double>(bw) * bh;
    if (outside < kOpenCornersShare * box) return false;
    if (std::min(holes[0].area, holes[1].area) < kHalfShare * box || holes[0].area + holes[1].area < kRingShare * box)
        return false;
    // Beside each other or across a diagonal, not one over the other.
    const double dx = std::abs(holes[0].cx - holes[1].cx), dy = std::abs(holes[0].cy - holes[1].cy);
    return dx >= 0.5 * dy && dx >= 0.15 * bw;
}

}  // namespace kovela::pdf

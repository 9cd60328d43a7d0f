#include "pdf/cell_paper.h"

#include <algorithm>
#include <cmath>

namespace kovela::pdf {

namespace {

// kFlat, kUpright: a line of the drawing across the cell's own paper.
// kArc: an arc or circle of the drawing.
enum Label : std::uint8_t { kRule = 0, kOwn = 1, kOther = 2, kFlat = 3, kUpright = 4, kArc = 5 };

// Pixels: how close an arc of the drawing comes to a glyph's ink where it
// runs along the glyph's stroke.
constexpr int kArcTouch = 2;

// The cell's box in the table image, rows [ya, yb) of it, with each pixel
// labelled: the cell's own paper, another cell's paper, or rule.
struct Area {
    int x1 = 0, ya = 0, w = 0, h = 0;
    int arcWidth = 0;  // the thickest arc of the drawing across the area, pixels
    std::vector<std::uint8_t> label, px;
    std::size_t at(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
    }
};

Area labelled(const GrayImage& table, const RasterGrid& grid, const RasterCell& cell, int x1, int x2, int ya, int yb,
              bool others) {
    Area a;
    a.x1 = x1;
    a.ya = ya;
    a.w = x2 - x1;
    a.h = yb - ya;
    const double s = table.scale;
    std::vector<int> gx(static_cast<std::size_t>(a.w)), gy(static_cast<std::size_t>(a.h));
    for (int x = 0; x < a.w; ++x)
        gx[static_cast<std::size_t>(x)] =
            static_cast<int>(std::floor((table.originX + (x1 + x + 0.5) / s - grid.originX) * grid.scale));
    for (int y = 0; y < a.h; ++y)
        gy[static_cast<std::size_t>(y)] =
            static_cast<int>(std::floor((table.originY + (ya + y + 0.5) / s - grid.originY) * grid.scale));
    std::vector<const RasterCell*> near;
    if (others) {
        const int gx1 = gx.front(), gx2 = gx.back(), gy1 = gy.front(), gy2 = gy.back();
        for (const RasterCell& c : grid.cells)
            if (&c != &cell && c.table == cell.table && c.x0 <= gx2 && c.x0 + c.w > gx1 && c.y0 <= gy2 &&
                c.y0 + c.h > gy1)
                near.push_back(&c);
    }
    // Arcs of the drawing whose box meets the area.
    const Box area{table.originX + x1 / s, table.originY + ya / s, table.originX + x2 / s, table.originY + yb / s};
    std::vector<const DrawingArc*> arcs;
    for (const DrawingArc& d : grid.arcs)
        if (d.box.x1 <= area.x2 && area.x1 <= d.box.x2 && d.box.y1 <= area.y2 && area.y1 <= d.box.y2) {
            arcs.push_back(&d);
            a.arcWidth = std::max(a.arcWidth, static_cast<int>(std::ceil(2 * d.halfWidth * s)));
        }
    a.label.assign(static_cast<std::size_t>(a.w) * static_cast<std::size_t>(a.h), kRule);
    a.px.assign(a.label.size(), 255);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const int cx = gx[static_cast<std::size_t>(x)], cy = gy[static_cast<std::size_t>(y)];
            const std::uint8_t own = cellPixel(cell, cx, cy);
            if (own == kCellPaper) {
                const double px = table.originX + (x1 + x + 0.5) / s, py = table.originY + (ya + y + 0.5) / s;
                const bool onArc = std::any_of(arcs.begin(), arcs.end(), [&](const DrawingArc* d) { return d->holds(px, py); });
                a.label[a.at(x, y)] = onArc ? kArc : kOwn;
                if (!onArc) a.px[a.at(x, y)] = table.at(x1 + x, ya + y);
            } else if (own == kCellFlatLine || own == kCellUprightLine) {
                a.label[a.at(x, y)] = own == kCellFlatLine ? kFlat : kUpright;
            } else if (std::any_of(near.begin(), near.end(), [&](const RasterCell* c) { return insideCell(*c, cx, cy); })) {
                a.label[a.at(x, y)] = kOther;
            }
        }
    return a;
}

// Columns where the cell's ink runs straight into a dark rule above or below
// it: the only cells worth looking at for a line through their text.
int inkIntoRules(const GrayImage& table, const Area& a) {
    int columns = 0;
    for (int x = 0; x < a.w; ++x)
        for (int y = 0; y < a.h; ++y) {
            if (a.label[a.at(x, y)] != kOwn || a.px[a.at(x, y)] >= kInkBelow) continue;
            auto ruleInk = [&](int yy) {
                const int ty = a.ya + yy;
                if (ty < 0 || ty >= table.height) return false;
                const bool own = yy >= 0 && yy < a.h && a.label[a.at(x, yy)] == kOwn;
                return !own && table.at(a.x1 + x, ty) < kInkBelow;
            };
            if (ruleInk(y - 1) || ruleInk(y + 1)) {
                ++columns;
                break;
            }
        }
    return columns;
}

// Where, in one column, the cell's paper meets a rule on its way to another
// cell: the last own row and the first row of the other cell's paper.
struct Crossing {
    int nearY = -1, farY = -1;
    bool nearDark = false, farDark = false;
};

struct Run {
    int x1, x2;
};

std::vector<Run> runsOf(const std::vector<Crossing>& cols, bool far) {
    std::vector<Run> runs;
    for (int x = 0; x < static_cast<int>(cols.size()); ++x) {
        const Crossing& c = cols[static_cast<std::size_t>(x)];
        if (c.nearY < 0 || !(far ? c.farDark : c.nearDark)) continue;
        if (!runs.empty() && runs.back().x2 == x - 1) runs.back().x2 = x;
        else runs.push_back({x, x});
    }
    return runs;
}

// Dark pixels of `label` 8-connected to the seeds.
std::vector<std::size_t> flood(const GrayImage& table, const Area& a, std::uint8_t label,
                               std::vector<std::pair<int, int>> stack) {
    std::vector<char> seen(a.label.size(), 0);
    std::vector<std::size_t> out;
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        if (x < 0 || y < 0 || x >= a.w || y >= a.h) continue;
        const std::size_t i = a.at(x, y);
        if (seen[i] || a.label[i] != label || table.at(a.x1 + x, a.ya + y) >= kInkBelow) continue;
        seen[i] = 1;
        out.push_back(i);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) stack.emplace_back(x + dx, y + dy);
    }
    return out;
}

// Length of the dark run from (x, y) away from the line, on `label`'s paper.
int strokeLength(const GrayImage& table, const Area& a, int x, int y, int step, std::uint8_t label) {
    int n = 0;
    for (; y >= 0 && y < a.h && a.label[a.at(x, y)] == label && table.at(a.x1 + x, a.ya + y) < kInkBelow; y += step) ++n;
    return n;
}

// Mends the text a line runs through, on one side of the cell (`dir` -1: a
// line above its own part of the text, +1: below). Answers the rows taken in
// from the other cell, or an empty range.
std::pair<int, int> mendAcross(const GrayImage& table, Area& a, int dir, int maxBand) {
    std::vector<Crossing> cols(static_cast<std::size_t>(a.w));
    for (int x = 0; x < a.w; ++x) {
        for (int y = 0; y < a.h; ++y) {
            const int next = y + dir;
            if (a.label[a.at(x, y)] != kOwn || next < 0 || next >= a.h || a.label[a.at(x, next)] != kRule) continue;
            int far = next;
            while (far >= 0 && far < a.h && a.label[a.at(x, far)] == kRule && std::abs(far - y) <= maxBand) far += dir;
            if (far < 0 || far >= a.h || a.label[a.at(x, far)] != kOther) continue;
            Crossing c{y, far, table.at(a.x1 + x, a.ya + y) < kInkBelow, table.at(a.x1 + x, a.ya + far) < kInkBelow};
            Crossing& slot = cols[static_cast<std::size_t>(x)];
            if (slot.nearY < 0 || (c.nearDark && c.farDark)) slot = c;
        }
    }
    // A stroke that enters the line from this side and one that leaves it on
    // the other, no further apart than the line is thick (a slanted stroke
    // moves along it), are one stroke. Two of them make a line through text;
    // a rule that text merely touches has ink on one side only.
    struct Pair {
        Run nearRun, farRun;
    };
    std::vector<Pair> pairs;
    const std::vector<Run> nearRuns = runsOf(cols, false), farRuns = runsOf(cols, true);
    for (const Run& n : nearRuns)
        for (const Run& f : farRuns) {
            const Crossing& c = cols[static_cast<std::size_t>(n.x1)];
            const int thick = std::abs(c.farY - c.nearY) - 1;
            if (f.x1 <= n.x2 + thick && n.x1 <= f.x2 + thick) pairs.push_back({n, f});
        }
    if (pairs.size() < 2) return {0, 0};

    // The cell with more of the strokes keeps the text.
    long nearInk = 0, farInk = 0;
    for (const Pair& p : pairs) {
        for (int x = p.nearRun.x1; x <= p.nearRun.x2; ++x)
            nearInk += strokeLength(table, a, x, cols[static_cast<std::size_t>(x)].nearY, -dir, kOwn);
        for (int x = p.farRun.x1; x <= p.farRun.x2; ++x)
            farInk += strokeLength(table, a, x, cols[static_cast<std::size_t>(x)].farY, dir, kOther);
    }
    const bool keeps = nearInk > farInk || (nearInk == farInk && dir < 0);
    std::vector<std::pair<int, int>> seeds;
    for (const Pair& p : pairs) {
        const Run& r = keeps ? p.farRun : p.nearRun;
        for (int x = r.x1; x <= r.x2; ++x) {
            const Crossing& c = cols[static_cast<std::size_t>(x)];
            seeds.emplace_back(x, keeps ? c.farY : c.nearY);
        }
    }
    if (!keeps) {
        for (std::size_t i : flood(table, a, kOwn, std::move(seeds))) a.px[i] = 255;
        return {0, 0};
    }
    int top = a.h, bottom = -1;
    for (std::size_t i : flood(table, a, kOther, std::move(seeds))) {
        a.px[i] = table.at(a.x1 + static_cast<int>(i % static_cast<std::size_t>(a.w)),
                           a.ya + static_cast<int>(i / static_cast<std::size_t>(a.w)));
        const int y = static_cast<int>(i / static_cast<std::size_t>(a.w));
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // The strokes drawn on through the line: a band pixel is ink where a
    // straight stroke, slanted by at most half the line's thickness, joins
    // ink entering the line on this side to ink leaving it on the other.
    auto inkAt = [&](int x, bool far) {
        if (x < 0 || x >= a.w) return false;
        const Crossing& c = cols[static_cast<std::size_t>(x)];
        return c.nearY >= 0 && (far ? c.farDark : c.nearDark);
    };
    for (int x = 0; x < a.w; ++x) {
        const Crossing& c = cols[static_cast<std::size_t>(x)];
        if (c.nearY < 0) continue;
        const int thick = std::abs(c.farY - c.nearY) - 1;
        const int slant = thick / 2 + 1;
        for (int k = 1; k <= thick; ++k) {
            const double t = static_cast<double>(k) / (thick + 1);
            bool ink = false;
            for (int shift = -slant; shift <= slant && !ink; ++shift)
                ink = inkAt(x - static_cast<int>(std::lround(t * shift)), false) &&
                      inkAt(x + static_cast<int>(std::lround((1 - t) * shift)), true);
            if (ink) a.px[a.at(x, c.nearY + dir * k)] = 0;
        }
    }
    return {top, bottom + 1};
}

// A line of the drawing that crosses the cell without being one of its
// rules is no text. Across a flat one the strokes it cuts are drawn on
// through it (ink on the cell's paper on both sides), so that the glyphs of
// a line of text it runs through stay whole. An upright one is kept only
// beside the text's ink: where it runs down a glyph's own stroke (the stem
// of an "N") the stroke stays, above and below the text it goes.
void clearDrawingLines(const GrayImage& table, Area& a, int maxBand, int nearText) {
    auto ownInk = [&](std::size_t i) { return a.label[i] == kOwn && a.px[i] < kInkBelow; };
    for (int x = 0; x < a.w; ++x)
        for (int i = 1; i < a.h;) {
            if (a.label[a.at(x, i)] != kFlat || a.label[a.at(x, i - 1)] != kOwn) {
                ++i;
                continue;
            }
            int j = i;
            while (j < a.h && a.label[a.at(x, j)] == kFlat) ++j;
            if (j < a.h && j - i <= maxBand && ownInk(a.at(x, i - 1)) && ownInk(a.at(x, j)))
                for (int k = i; k < j; ++k) a.px[a.at(x, k)] = 0;
            i = j;
        }
    std::vector<std::size_t> keep;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (a.label[a.at(x, y)] != kUpright || table.at(a.x1 + x, a.ya + y) >= kInkBelow) continue;
            bool beside = false;
            for (int yy = std::max(0, y - nearText); yy <= std::min(a.h - 1, y + nearText) && !beside; ++yy)
                for (int xx = std::max(0, x - nearText); xx <= std::min(a.w - 1, x + nearText) && !beside; ++xx)
                    beside = ownInk(a.at(xx, yy));
            if (beside) keep.push_back(a.at(x, y));
        }
    // An arc crosses strokes at any angle: its ink stays where the text's
    // ink lies on both sides of it in one direction, close enough for a
    // stroke it cuts (across it at a slant), not where it only passes by.
    const int arcReach = a.arcWidth * 3 / 2 + 2;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (a.label[a.at(x, y)] != kArc || table.at(a.x1 + x, a.ya + y) >= kInkBelow) continue;
            auto inkToward = [&](int dx, int dy) {
                for (int k = 1; k <= arcReach; ++k) {
                    const int xx = x + k * dx, yy = y + k * dy;
                    if (xx < 0 || yy < 0 || xx >= a.w || yy >= a.h) return false;
                    const std::uint8_t l = a.label[a.at(xx, yy)];
                    if (l == kOwn) return a.px[a.at(xx, yy)] < kInkBelow;
                    if (l != kArc) return false;
                }
                return false;
            };
            static constexpr int kDirections[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
            bool cuts = false;
            for (const auto& d : kDirections) cuts = cuts || (inkToward(d[0], d[1]) && inkToward(-d[0], -d[1]));
            // Where it runs along a glyph's stroke, the stroke's ink beside
            // it stays joined to it.
            bool touches = false;
            for (int yy = std::max(0, y - kArcTouch); yy <= std::min(a.h - 1, y + kArcTouch) && !touches; ++yy)
                for (int xx = std::max(0, x - kArcTouch); xx <= std::min(a.w - 1, x + kArcTouch) && !touches; ++xx)
                    touches = ownInk(a.at(xx, yy));
            if (cuts || touches) keep.push_back(a.at(x, y));
        }
    for (std::size_t i : keep) a.px[i] = 0;
}

}  // namespace

CellPaper cellPaper(const GrayImage& table, const RasterGrid& grid, const RasterCell& cell) {
    CellPaper out;
    const double s = table.scale;
    const int x1 = std::max(0, static_cast<int>(std::floor((cell.box.x1 - table.originX) * s)));
    const int y1 = std::max(0, static_cast<int>(std::floor((cell.box.y1 - table.originY) * s)));
    const int x2 = std::min(table.width, static_cast<int>(std::ceil((cell.box.x2 - table.originX) * s)));
    const int y2 = std::min(table.height, static_cast<int>(std::ceil((cell.box.y2 - table.originY) * s)));
    if (x2 - x1 < 4 || y2 - y1 < 4) return out;
    Area a = labelled(table, grid, cell, x1, x2, y1, y2, false);
    int from = 0, to = a.h;
    if (inkIntoRules(table, a) >= 2) {
        // A line at most this thick (with the blank the grid leaves beside
        // each rule), and glyph parts at most this tall beyond it.
        const int maxBand = std::max(3, static_cast<int>(std::lround(3.0 * s)));
        const int reach = maxBand + static_cast<int>(std::lround(5.0 * s));
        const int ya = std::max(0, y1 - reach), yb = std::min(table.height, y2 + reach);
        a = labelled(table, grid, cell, x1, x2, ya, yb, true);
        from = y1 - ya;
        to = from + (y2 - y1);
        for (int dir : {-1, +1}) {
            const auto [top, bottom] = mendAcross(table, a, dir, maxBand);
            if (bottom > top) from = std::min(from, top), to = std::max(to, bottom);
        }
    }
    // The line's band is its ink and the margin the grid blanks beside it.
    clearDrawingLines(table, a, static_cast<int>(std::lround(5.0 * s)), static_cast<int>(std::lround(2.0 * s)));
    out.x1 = x1;
    out.y1 = a.ya + from;
    out.w = a.w;
    out.h = to - from;
    out.px.assign(a.px.begin() + static_cast<std::ptrdiff_t>(a.at(0, from)),
                  a.px.begin() + static_cast<std::ptrdiff_t>(a.at(0, to)));
    return out;
}

}  // namespace kovela::pdf

#include "pdf/raster_grid.h"

#include "pdf/drawing_arcs.h"
#include "pdf/foreign_corners.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

namespace kovela::pdf {

namespace {

struct PixFree {
    void operator()(PIX* p) const { pixDestroy(&p); }
};
struct PixaFree {
    void operator()(PIXA* p) const { pixaDestroy(&p); }
};
struct BoxaFree {
    void operator()(BOXA* b) const { boxaDestroy(&b); }
};
using PixPtr = std::unique_ptr<PIX, PixFree>;
using PixaPtr = std::unique_ptr<PIXA, PixaFree>;
using BoxaPtr = std::unique_ptr<BOXA, BoxaFree>;

// Ink as a 1-bit image (1 = ink), the form leptonica's morphology works on.
PixPtr inkOf(const GrayImage& img, int darkBelow) {
    PixPtr pix(pixCreate(img.width, img.height, 1));
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    for (int y = 0; y < img.height; ++y) {
        l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
        const std::uint8_t* row = &img.px[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width)];
        for (int x = 0; x < img.width; ++x)
            if (row[x] < darkBelow) SET_DATA_BIT(line, x);
    }
    return pix;
}

struct PxBox {
    int x = 0, y = 0, w = 0, h = 0;
};

Box toPoints(const GrayImage& img, double x1, double y1, double x2, double y2) {
    return Box{img.originX + x1 / img.scale, img.originY + y1 / img.scale, img.originX + x2 / img.scale,
               img.originY + y2 / img.scale};
}

// Groups of cells whose boxes touch (within a rule's width): one table each.
std::vector<std::vector<std::size_t>> adjoiningGroups(const std::vector<RasterCell>& cells, double gapPt) {
    std::vector<std::size_t> parent(cells.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    auto root = [&](std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t i = 0; i < cells.size(); ++i)
        for (std::size_t j = i + 1; j < cells.size(); ++j) {
            const Box& a = cells[i].box;
            const Box& b = cells[j].box;
            if (a.x1 - gapPt <= b.x2 && b.x1 - gapPt <= a.x2 && a.y1 - gapPt <= b.y2 && b.y1 - gapPt <= a.y2)
                parent[root(i)] = root(j);
        }
    std::vector<std::vector<std::size_t>> groups;
    std::vector<long> slot(cells.size(), -1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        std::size_t r = root(i);
        if (slot[r] < 0) {
            slot[r] = static_cast<long>(groups.size());
            groups.emplace_back();
        }
        groups[static_cast<std::size_t>(slot[r])].push_back(i);
    }
    return groups;
}

// Frame zones: the strips between a sheet's trimmed edge and its frame, cut
// into fields by the zone marks, hold only zone letters and numbers. They
// border the paper outside the drawing on the side they run along and,
// together, run along most of that side; a title block's bottom row borders
// the frame line, not the outside, and covers less than half of a side. A
// title block's last cell in the corner of the frame borders the outside with
// its right edge only: it is no part of the bottom strip ("DRAWING NO." in the
// bottom right corner was dropped with it). Where the strip is open to the
// outside for part of the side, a table's row along the frame borders the
// outside too; the strip's fields all have the strip's thickness, the row's
// cells another: a bill's header row was dropped with half a strip of zones.
void dropFrameZones(std::vector<RasterCell>& cells, const std::vector<std::array<char, 4>>& bordersOutside,
                    const Box& page) {
    const double span = std::min(page.width(), page.height());
    std::vector<char> zone(cells.size(), 0);
    for (int side = 0; side < 4; ++side) {
        const bool flat = side < 2;  // bottom and top strips run horizontally
        auto thickness = [&](std::size_t i) { return flat ? cells[i].box.height() : cells[i].box.width(); };
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (!bordersOutside[i][static_cast<std::size_t>(side)]) continue;
            const Box& b = cells[i].box;
            const double thick = thickness(i), length = flat ? b.width() : b.height();
            const double gap = side == 0 ? page.y2 - b.y2 : side == 1 ? b.y1 - page.y1 : side == 2 ? b.x1 - page.x1 : page.x2 - b.x2;
            if (thick > 0.06 * span || gap > 0.06 * span || length < 1.5 * thick) continue;
            candidates.push_back(i);
        }
        // Strips of one thickness (within a fifth; a skewed field's box is a
        // little thicker), thinnest first.
        std::sort(candidates.begin(), candidates.end(),
                  [&](std::size_t a, std::size_t b) { return thickness(a) < thickness(b); });
        for (std::size_t from = 0; from < candidates.size();) {
            std::size_t to = from + 1;
            while (to < candidates.size() && thickness(candidates[to]) <= 1.2 * thickness(candidates[from])) ++to;
            double covered = 0;
            for (std::size_t k = from; k < to; ++k) {
                const Box& b = cells[candidates[k]].box;
                covered += flat ? b.width() : b.height();
            }
            if (covered >= 0.5 * (flat ? page.width() : page.height()))
                for (std::size_t k = from; k < to; ++k) zone[candidates[k]] = 1;
            from = to;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (!zone[i]) {
            if (kept != i) cells[kept] = std::move(cells[i]);
            ++kept;
        }
    cells.resize(kept);
}

// The rules as centre lines. A rule's ink runs on through the rule it meets
// to that rule's far edge: taken as it is, a table's rows poked out past its
// border by half a line's width and made a sliver of a cell there, an empty
// value cell beside every label of the table's last column. An end that
// reaches through a crossing rule is cut back to that rule's centre line.
std::vector<Segment> centreLines(const std::vector<Box>& flat, const std::vector<Box>& upright, double skew) {
    // A turned rule runs along its box's diagonal, through the centre at the skew.
    const double t = std::tan(skew);
    auto xAt = [&](const Box& v, double y) { return v.cx() - t * (y - v.cy()); };
    auto yAt = [&](const Box& h, double x) { return h.cy() + t * (x - h.cx()); };
    // The thickness of the thickest line a rule's end may reach through.
    constexpr double kReach = 2.0;
    std::vector<Segment> out;
    for (const Box& h : flat) {
        double x1 = h.x1, x2 = h.x2;
        double best1 = kReach, best2 = kReach;
        for (const Box& v : upright) {
            const double y = yAt(h, v.cx());
            if (y < v.y1 - kReach || y > v.y2 + kReach) continue;
            const double x = xAt(v, y);
            if (x >= h.x1 && x - h.x1 < best1) best1 = x - h.x1, x1 = x;
            if (x <= h.x2 && h.x2 - x < best2) best2 = h.x2 - x, x2 = x;
        }
        out.push_back(Segment{x1, yAt(h, x1), x2, yAt(h, x2)});
    }
    for (const Box& v : upright) {
        double y1 = v.y1, y2 = v.y2;
        double best1 = kReach, best2 = kReach;
        for (const Box& h : flat) {
            const double x = xAt(v, h.cy());
            if (x < h.x1 - kReach || x > h.x2 + kReach) continue;
            const double y = yAt(h, x);
            if (y >= v.y1 && y - v.y1 < best1) best1 = y - v.y1, y1 = y;
            if (y <= v.y2 && v.y2 - y < best2) best2 = v.y2 - y, y2 = y;
        }
        out.push_back(Segment{xAt(v, y1), y1, xAt(v, y2), y2});
    }
    return out;
}

// Strokes this long (points) at least, on circles of at least this radius
// (larger than the bowl of any glyph a table holds) and at most this one.
constexpr double kMinArcStrokePt = 10, kMinArcRadiusPt = 8, kMaxArcRadiusPt = 400;
// How far past a stroke's ends its circle is followed for more of its ink.
constexpr double kArcRunOnPt = 6;

// Whether the circle's ink goes on past both ends of the stroke, through the
// rule it runs into and on into the next cell: a bracket that only reaches a
// rule ("(版次)" in a tight cell) stops there.
bool runsOnPastBothEnds(const Arc& arc, const std::vector<std::pair<double, double>>& pixels, PIX* ink, double scale) {
    constexpr double kPi = 3.141592653589793;
    // The stroke's angles about the centre, measured from its middle pixel's
    // so that a stroke across the angle's wrap stays in one piece.
    const auto& mid = pixels[pixels.size() / 2];
    const double base = std::atan2(mid.second - arc.cy, mid.first - arc.cx);
    double lo = 0, hi = 0;
    for (const auto& [x, y] : pixels) {
        if (!arc.holds(x, y)) continue;
        double t = std::atan2(y - arc.cy, x - arc.cx) - base;
        while (t > kPi) t -= 2 * kPi;
        while (t < -kPi) t += 2 * kPi;
        lo = std::min(lo, t), hi = std::max(hi, t);
    }
    const int w = pixGetWidth(ink), h = pixGetHeight(ink);
    auto inkNear = [&](double x, double y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = static_cast<int>(std::floor(x)) + dx, py = static_cast<int>(std::floor(y)) + dy;
                if (px >= 0 && py >= 0 && px < w && py < h &&
                    GET_DATA_BIT(pixGetData(ink) + static_cast<std::ptrdiff_t>(py) * pixGetWpl(ink), px))
                    return true;
            }
        return false;
    };
    // Along the circle from each end over the next few points: ink nearly all
    // the way (the rule, then the arc's own stroke beyond it).
    for (const double end : {lo, hi}) {
        const double dir = end == lo ? -1 : 1;
        int samples = 0, inked = 0;
        for (double along = 1.0; along <= kArcRunOnPt; along += 0.5, ++samples) {
            const double t = base + end + dir * along * scale / arc.r;
            inked += inkNear(arc.cx + arc.r * std::cos(t), arc.cy + arc.r * std::sin(t)) ? 1 : 0;
        }
        if (inked < 0.8 * samples) return false;
    }
    return true;
}

// Arcs of the drawing (drawing_arcs.h): strokes off the rules that run into
// them and lie on a circle whose ink goes on past their ends. A glyph a
// stroke runs through is no part of it: the arc is kept as its circle, and
// only ink close to that is the arc's. Where the glyph pulls the stroke's
// own circle off, the stroke is matched against the circles found in the
// other cells it crosses.
std::vector<DrawingArc> drawingArcs(PIX* ink, PIX* rules, const GrayImage& img) {
    std::vector<DrawingArc> out;
    const double scale = img.scale;
    PixPtr nearRules(pixDilateBrick(nullptr, rules, 5, 5));
    if (!nearRules) return out;
    PixPtr reach(pixDilateBrick(nullptr, nearRules.get(), 3, 3));
    PixPtr loose(pixSubtract(nullptr, ink, nearRules.get()));
    if (!reach || !loose) return out;
    PIXA* raw = nullptr;
    BoxaPtr found(pixConnComp(loose.get(), &raw, 8));
    PixaPtr pieces(raw);
    const int n = pieces ? pixaGetCount(pieces.get()) : 0;
    auto bit = [](PIX* p, int x, int y) {
        return GET_DATA_BIT(pixGetData(p) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(p), x) != 0;
    };
    const double band = std::max(1.5, 1.0 * scale);
    // Strokes long enough that run into a rule, as pixel centres.
    struct Stroke {
        PxBox box;
        std::vector<std::pair<double, double>> pixels;
    };
    std::vector<Stroke> strokes;
    for (int i = 0; i < n; ++i) {
        Stroke st;
        PxBox& b = st.box;
        if (pixaGetBoxGeometry(pieces.get(), i, &b.x, &b.y, &b.w, &b.h) != 0) continue;
        if (std::max(b.w, b.h) < kMinArcStrokePt * scale) continue;
        PixPtr m(pixaGetPix(pieces.get(), i, L_CLONE));
        if (!m) continue;
        bool meetsRule = false;
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x)
                if (bit(m.get(), x, y)) {
                    st.pixels.emplace_back(b.x + x + 0.5, b.y + y + 0.5);
                    meetsRule = meetsRule || bit(reach.get(), b.x + x, b.y + y);
                }
        if (meetsRule) strokes.push_back(std::move(st));
    }
    auto keep = [&](const Stroke& st, const Arc& arc) {
        // Half the stroke: most of the pixels on the circle lie this close to
        // it; the cells' ink, cut at a darker grey, half a pixel further.
        std::vector<double> off;
        for (const auto& [x, y] : st.pixels)
            if (arc.holds(x, y)) off.push_back(std::abs(std::hypot(x - arc.cx, y - arc.cy) - arc.r));
        if (off.empty()) return;
        const auto k = off.size() * 9 / 10;
        std::nth_element(off.begin(), off.begin() + static_cast<std::ptrdiff_t>(k), off.end());
        // The box reaches into the strip beside the rules the stroke runs into.
        const double margin = 5;
        const PxBox& b = st.box;
        DrawingArc d;
        d.cx = img.originX + arc.cx / scale;
        d.cy = img.originY + arc.cy / scale;
        d.r = arc.r / scale;
        d.halfWidth = (off[k] + 0.5) / scale;
        d.box = toPoints(img, b.x - margin, b.y - margin, b.x + b.w + margin, b.y + b.h + margin);
        out.push_back(d);
    };
    std::vector<Arc> circles;
    std::vector<const Stroke*> unmatched;
    for (const Stroke& st : strokes) {
        const auto arc = arcOfStroke(st.pixels, band, kMinArcRadiusPt * scale, kMaxArcRadiusPt * scale);
        if (arc && runsOnPastBothEnds(*arc, st.pixels, ink, scale)) {
            keep(st, *arc);
            circles.push_back(*arc);
        } else {
            unmatched.push_back(&st);
        }
    }
    for (const Stroke* st : unmatched)
        for (const Arc& arc : circles) {
            std::size_t on = 0;
            for (const auto& [x, y] : st->pixels) on += arc.holds(x, y) ? 1 : 0;
            if (static_cast<double>(on) >= kMinArcStrokePt * scale && runsOnPastBothEnds(arc, st->pixels, ink, scale)) {
                keep(*st, arc);
                break;
            }
        }
    return out;
}

bool anyBit(PIX* pix, int x1, int y1, int x2, int y2) {
    const int w = static_cast<int>(pixGetWidth(pix)), h = static_cast<int>(pixGetHeight(pix));
    x1 = std::max(0, x1), y1 = std::max(0, y1), x2 = std::min(w - 1, x2), y2 = std::min(h - 1, y2);
    const l_uint32* data = pixGetData(pix);
    const l_int32 wpl = pixGetWpl(pix);
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            if (GET_DATA_BIT(data + static_cast<std::ptrdiff_t>(y) * wpl, x)) return true;
    return false;
}

// Upright strokes of large glyphs that survive the opening (the stem of a
// J whose hook comes down to the rule under it): short, one end on a flat
// rule, the other free in the paper with nothing upright going on from it.
// Taken for a rule, such a stem cut its glyph out of the cell ("ZJ69" read
// as "Z 69"). A rule of a table runs from rule to rule; one broken by a
// scan's dropout leaves its other piece in line beyond the gap.
constexpr double kLongestStemPt = 30, kStemEndReachPt = 1.5, kBrokenRuleGapPt = 10;

void dropGlyphStems(PIX* vertical, PIX* horizontal, double scale) {
    PIXA* raw = nullptr;
    BoxaPtr boxes(pixConnComp(vertical, &raw, 8));
    PixaPtr pieces(raw);
    const int n = pieces ? pixaGetCount(pieces.get()) : 0;
    std::vector<PxBox> all(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        PxBox& b = all[static_cast<std::size_t>(i)];
        if (pixaGetBoxGeometry(pieces.get(), i, &b.x, &b.y, &b.w, &b.h) != 0) b = PxBox{};
    }
    const int reach = std::max(2, static_cast<int>(std::lround(kStemEndReachPt * scale)));
    const int gap = static_cast<int>(std::lround(kBrokenRuleGapPt * scale));
    for (int i = 0; i < n; ++i) {
        const PxBox& b = all[static_cast<std::size_t>(i)];
        if (b.h <= 0 || b.h > kLongestStemPt * scale) continue;
        const bool top = anyBit(horizontal, b.x - reach, b.y - reach, b.x + b.w - 1 + reach, b.y + reach);
        const bool bottom =
            anyBit(horizontal, b.x - reach, b.y + b.h - 1 - reach, b.x + b.w - 1 + reach, b.y + b.h - 1 + reach);
        if (top == bottom) continue;
        // Another upright piece in line beyond the free end: a broken rule.
        const bool continued = std::any_of(all.begin(), all.end(), [&](const PxBox& o) {
            if (&o == &b || o.h <= 0 || o.x > b.x + b.w - 1 + reach || b.x > o.x + o.w - 1 + reach) return false;
            return top ? o.y >= b.y + b.h - reach && o.y <= b.y + b.h + gap : o.y + o.h <= b.y + reach && o.y + o.h >= b.y - gap;
        });
        if (continued) continue;
        PixPtr m(pixaGetPix(pieces.get(), i, L_CLONE));
        if (m) pixRasterop(vertical, b.x, b.y, b.w, b.h, PIX_SUBTRACT, m.get(), 0, 0);
    }
}

// One search for a page's grid in steps: the rules opened out of the ink,
// the scan's skew, lines of the drawing taken out of the rules, the paper
// they enclose as cells, and the cells grouped into tables.
struct GridSearch {
    const GrayImage& img;
    const RasterGridOptions& options;
    RasterGrid& grid;
    PixPtr ink{}, horizontal{}, vertical{};
    PixPtr network{};
    PixPtr foreignInk[2]{};  // flat, upright

    // Ink and its horizontal and vertical runs long enough for a rule.
    bool openRules() {
        ink = inkOf(img, options.darkBelow);
        if (!ink) return false;
        const int brick = std::max(9, static_cast<int>(std::lround(options.minRulePt * img.scale)));
        horizontal.reset(pixOpenBrick(nullptr, ink.get(), brick, 1));
        vertical.reset(pixOpenBrick(nullptr, ink.get(), 1, brick));
        if (!horizontal || !vertical) return false;
        dropGlyphStems(vertical.get(), horizontal.get(), img.scale);
        return true;
    }

    // The rules' network: ink that survived either opening, gaps closed, and
    // networks too small for a table dropped.
    PixPtr ruleNetwork() const {
        const int size = static_cast<int>(std::lround(options.minNetworkPt * img.scale));
        PixPtr rules(pixOr(nullptr, horizontal.get(), vertical.get()));
        if (!rules) return nullptr;
        // The ends of the opened runs stop short of a junction by a pixel or two
        // and a skewed rule breaks into steps: close those gaps.
        PixPtr closed(pixDilateBrick(nullptr, rules.get(), 3, 3));
        if (!closed) return nullptr;
        // Rule networks too small for a table are glyph strokes, arrows or ticks.
        l_int32 changed = 0;
        return PixPtr(pixSelectBySize(closed.get(), size, size, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, &changed));
    }

    // Skew from the long horizontal rules: the mean height of each rule's
    // ink in its first and last tenth.
    void measureSkew() {
        PixPtr kept(pixAnd(nullptr, horizontal.get(), network.get()));
        PIXA* raw = nullptr;
        BoxaPtr ruleBoxes(kept ? pixConnComp(kept.get(), &raw, 8) : nullptr);
        PixaPtr rulePixa(raw);
        std::vector<double> slopes;
        const int n = rulePixa ? pixaGetCount(rulePixa.get()) : 0;
        for (int i = 0; i < n; ++i) {
            PxBox b;
            if (pixaGetBoxGeometry(rulePixa.get(), i, &b.x, &b.y, &b.w, &b.h) != 0 || b.w < 100 * img.scale) continue;
            PixPtr m(pixaGetPix(rulePixa.get(), i, L_CLONE));
            const l_uint32* data = pixGetData(m.get());
            const l_int32 wpl = pixGetWpl(m.get());
            const int tenth = b.w / 10;
            auto meanY = [&](int from, int to) {
                double sum = 0;
                int count = 0;
                for (int y = 0; y < b.h; ++y)
                    for (int x = from; x < to; ++x)
                        if (GET_DATA_BIT(data + static_cast<std::ptrdiff_t>(y) * wpl, x)) sum += y, ++count;
                return count ? sum / count : -1.0;
            };
            const double left = meanY(0, tenth), right = meanY(b.w - tenth, b.w);
            if (left >= 0 && right >= 0) slopes.push_back((right - left) / (b.w - tenth));
        }
        if (!slopes.empty()) {
            std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2), slopes.end());
            grid.skew = std::atan(slopes[slopes.size() / 2]);
        }
    }

    // The rule pieces with their pixels, so that lines of the drawing
    // among them can be taken out again.
    void collectPieces(std::vector<Box> (&boxes)[2], PixaPtr (&pieces)[2]) const {
        for (int k = 0; k < 2; ++k) {
            boxes[k].clear();
            pieces[k].reset();
            PixPtr kept(pixAnd(nullptr, k == 0 ? horizontal.get() : vertical.get(), network.get()));
            if (!kept) continue;
            PIXA* raw = nullptr;
            BoxaPtr found(pixConnComp(kept.get(), &raw, 8));
            pieces[k].reset(raw);
            const int n = pieces[k] ? pixaGetCount(pieces[k].get()) : 0;
            for (int i = 0; i < n; ++i) {
                PxBox b;
                if (pixaGetBoxGeometry(pieces[k].get(), i, &b.x, &b.y, &b.w, &b.h) == 0)
                    boxes[k].push_back(toPoints(img, b.x, b.y, b.x + b.w, b.y + b.h));
                else
                    boxes[k].push_back(Box{});
            }
        }
    }

    // Lines of the drawing taken out of the rules: no cell's edge, but no
    // text either, so each cell leaves their pixels out of its paper. False
    // when no network is left without them.
    bool takeOutForeignLines() {
        std::vector<Box> boxes[2];
        PixaPtr pieces[2];
        collectPieces(boxes, pieces);
        const ForeignLines foreign =
            foreignCornerLines(boxes[0], boxes[1], grid.skew, options.maxCellWidthPt, options.maxCellHeightPt);
        bool removed = false;
        for (int k = 0; k < 2; ++k) foreignInk[k].reset(pixCreate(img.width, img.height, 1));
        for (int k = 0; k < 2 && foreignInk[0] && foreignInk[1]; ++k) {
            const std::vector<bool>& drop = k == 0 ? foreign.flat : foreign.upright;
            PIX* part = k == 0 ? horizontal.get() : vertical.get();
            for (std::size_t i = 0; i < drop.size(); ++i) {
                if (!drop[i]) continue;
                PxBox b;
                if (pixaGetBoxGeometry(pieces[k].get(), static_cast<int>(i), &b.x, &b.y, &b.w, &b.h) != 0) continue;
                PixPtr m(pixaGetPix(pieces[k].get(), static_cast<int>(i), L_CLONE));
                if (!m) continue;
                pixRasterop(part, b.x, b.y, b.w, b.h, PIX_SUBTRACT, m.get(), 0, 0);
                pixRasterop(foreignInk[k].get(), b.x, b.y, b.w, b.h, PIX_PAINT, m.get(), 0, 0);
                removed = true;
            }
        }
        for (PixPtr& f : foreignInk) f.reset(removed && f ? pixDilateBrick(nullptr, f.get(), 5, 5) : nullptr);
        if (removed) {
            network = ruleNetwork();
            if (!network) return false;
            collectPieces(boxes, pieces);
        }
        grid.rules = centreLines(boxes[0], boxes[1], grid.skew);
        return true;
    }

    bool foreignAt(int k, int x, int y) const {
        PIX* f = foreignInk[k].get();
        return f && GET_DATA_BIT(pixGetData(f) + static_cast<std::ptrdiff_t>(y) * pixGetWpl(f), x);
    }

    // One cell from a piece of enclosed paper: each pixel paper, rule, or a
    // line of the drawing crossing it.
    RasterCell cellOf(const PxBox& b, PIX* mask) const {
        RasterCell c;
        c.x0 = b.x;
        c.y0 = b.y;
        c.w = b.w;
        c.h = b.h;
        c.box = toPoints(img, b.x, b.y, b.x + b.w, b.y + b.h);
        c.inside.resize(static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h));
        const l_uint32* data = pixGetData(mask);
        const l_int32 wpl = pixGetWpl(mask);
        for (int y = 0; y < b.h; ++y) {
            const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
            for (int x = 0; x < b.w; ++x) {
                std::uint8_t v = GET_DATA_BIT(line, x) ? kCellPaper : kCellRule;
                if (v == kCellPaper && foreignAt(0, b.x + x, b.y + y)) v = kCellFlatLine;
                else if (v == kCellPaper && foreignAt(1, b.x + x, b.y + y)) v = kCellUprightLine;
                c.inside[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.w) + static_cast<std::size_t>(x)] = v;
            }
        }
        return c;
    }

    // Paper enclosed by rules, of a cell's size. False when leptonica could
    // not label the paper.
    bool paperCells(PIX* paper, std::vector<RasterCell>& cells) const {
        PIXA* rawPixa = nullptr;
        BoxaPtr boxes(pixConnComp(paper, &rawPixa, 4));
        PixaPtr pixa(rawPixa);
        if (!boxes || !pixa) return false;
        const int n = pixaGetCount(pixa.get());
        for (int i = 0; i < n; ++i) {
            PxBox b;
            if (pixaGetBoxGeometry(pixa.get(), i, &b.x, &b.y, &b.w, &b.h) != 0) continue;
            // Paper that reaches the image's edge is outside every table.
            if (b.x == 0 || b.y == 0 || b.x + b.w >= img.width || b.y + b.h >= img.height) continue;
            const double wPt = b.w / img.scale, hPt = b.h / img.scale;
            if (wPt < options.minCellPt || hPt < options.minCellPt || hPt > options.maxCellHeightPt ||
                wPt > options.maxCellWidthPt)
                continue;
            PixPtr mask(pixaGetPix(pixa.get(), i, L_CLONE));
            if (!mask) continue;
            cells.push_back(cellOf(b, mask.get()));
        }
        return true;
    }

    // Which sides of each cell border the paper outside every rule (across
    // one rule): bottom, top, left, right, as dropFrameZones numbers them. A
    // side borders it when paper near the outside runs along most of it.
    std::vector<std::array<char, 4>> outsideBorders(PIX* paper, const std::vector<RasterCell>& cells) const {
        std::vector<std::array<char, 4>> bordersOutside(cells.size(), std::array<char, 4>{0, 0, 0, 0});
        PixPtr outside(pixExtractBorderConnComps(paper, 4));
        const int reach = 2 * static_cast<int>(std::lround(3.5 * img.scale)) + 1;
        PixPtr near(outside ? pixDilateBrick(nullptr, outside.get(), reach, reach) : nullptr);
        if (!near) return bordersOutside;
        const l_uint32* data = pixGetData(near.get());
        const l_int32 wpl = pixGetWpl(near.get());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const RasterCell& c = cells[i];
            // Per side, the columns (rows) of its edge strip that reach near the outside.
            std::vector<char> bottom(static_cast<std::size_t>(c.w), 0), top(bottom), left(static_cast<std::size_t>(c.h), 0),
                right(left);
            for (int y = 0; y < c.h; ++y) {
                const l_uint32* line = data + static_cast<std::ptrdiff_t>(c.y0 + y) * wpl;
                for (int x = 0; x < c.w; ++x)
                    if (c.inside[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.w) + static_cast<std::size_t>(x)] &&
                        GET_DATA_BIT(line, c.x0 + x)) {
                        if (y >= c.h - reach) bottom[static_cast<std::size_t>(x)] = 1;
                        if (y < reach) top[static_cast<std::size_t>(x)] = 1;
                        if (x < reach) left[static_cast<std::size_t>(y)] = 1;
                        if (x >= c.w - reach) right[static_cast<std::size_t>(y)] = 1;
                    }
            }
            auto most = [](const std::vector<char>& v) {
                return 2 * std::count(v.begin(), v.end(), 1) > static_cast<std::ptrdiff_t>(v.size());
            };
            bordersOutside[i] = {most(bottom), most(top), most(left), most(right)};
        }
        return bordersOutside;
    }

    // Tables: enough adjoining cells; a lone rectangle is part geometry.
    void groupTables(std::vector<RasterCell>& cells) {
        const double gapPt = 4.0 + 3.0 / img.scale;
        for (auto& group : adjoiningGroups(cells, gapPt)) {
            if (group.size() < options.minTableCells) continue;
            Box t = cells[group.front()].box;
            for (std::size_t k : group) {
                const Box& b = cells[k].box;
                t = Box{std::min(t.x1, b.x1), std::min(t.y1, b.y1), std::max(t.x2, b.x2), std::max(t.y2, b.y2)};
            }
            const int index = static_cast<int>(grid.tables.size());
            grid.tables.push_back(t);
            for (std::size_t k : group) {
                cells[k].table = index;
                grid.cells.push_back(std::move(cells[k]));
            }
        }
        std::sort(grid.cells.begin(), grid.cells.end(), [](const RasterCell& a, const RasterCell& b) {
            return a.box.y1 != b.box.y1 ? a.box.y1 < b.box.y1 : a.box.x1 < b.box.x1;
        });
    }
};

}  // namespace

bool DrawingArc::holds(double x, double y) const {
    return box.x1 <= x && x <= box.x2 && box.y1 <= y && y <= box.y2 &&
           std::abs(std::hypot(x - cx, y - cy) - r) <= halfWidth;
}

RasterGrid findRasterGrid(const GrayImage& img, const RasterGridOptions& options) {
    RasterGrid grid;
    grid.scale = img.scale;
    grid.originX = img.originX;
    grid.originY = img.originY;
    if (img.width < 8 || img.height < 8) return grid;

    GridSearch search{img, options, grid};
    if (!search.openRules()) return grid;
    search.network = search.ruleNetwork();
    if (!search.network) return grid;
    search.measureSkew();
    if (!search.takeOutForeignLines()) return grid;
    grid.arcs = drawingArcs(search.ink.get(), search.network.get(), img);

    // Paper enclosed by rules: 4-connected, the dual of 8-connected ink, so
    // that paper does not leak through the corner where two rules meet.
    PixPtr paper(pixInvert(nullptr, search.network.get()));
    std::vector<RasterCell> cells;
    if (!search.paperCells(paper.get(), cells)) return grid;
    dropFrameZones(cells, search.outsideBorders(paper.get(), cells), toPoints(img, 0, 0, img.width, img.height));
    search.groupTables(cells);
    return grid;
}

}  // namespace kovela::pdf

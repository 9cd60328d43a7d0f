#include "pdf/page_rules.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kovela::pdf {

namespace {

// A run of ink along one row (or column): `at` is the row, [from, to] the columns.
struct Run {
    int at, from, to;
};

// Runs in consecutive rows whose spans overlap by more than half form one
// rule; it lies at the middle row and spans the widest run.
std::vector<Run> mergeThick(std::vector<Run> runs) {
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.at != b.at ? a.at < b.at : a.from < b.from; });
    struct Open {
        int first, last, from, to;
    };
    std::vector<Open> open, done;
    for (const auto& r : runs) {
        bool joined = false;
        for (auto& o : open) {
            if (o.last != r.at - 1 && o.last != r.at) continue;
            int overlap = std::min(o.to, r.to) - std::max(o.from, r.from);
            if (overlap * 2 > std::min(o.to - o.from, r.to - r.from)) {
                o.last = r.at;
                o.from = std::min(o.from, r.from);
                o.to = std::max(o.to, r.to);
                joined = true;
                break;
            }
        }
        if (!joined) open.push_back({r.at, r.at, r.from, r.to});
        // Rules that can take no more rows are finished.
        auto stale = std::partition(open.begin(), open.end(), [&](const Open& o) { return o.last >= r.at - 1; });
        done.insert(done.end(), stale, open.end());
        open.erase(stale, open.end());
    }
    done.insert(done.end(), open.begin(), open.end());
    std::vector<Run> out;
    out.reserve(done.size());
    for (const auto& o : done) out.push_back({(o.first + o.last) / 2, o.from, o.to});
    return out;
}

bool horizontal(const Segment& s) { return std::abs(s.y1 - s.y2) < std::abs(s.x1 - s.x2); }
double lengthOf(const Segment& s) { return std::hypot(s.x2 - s.x1, s.y2 - s.y1); }

// An end of `s` lies on the perpendicular rule `r`.
bool endMeets(const Segment& s, const Segment& r, double tol) {
    auto onRule = [&](double x, double y) {
        if (horizontal(r)) return std::abs(y - r.y1) <= tol && x >= std::min(r.x1, r.x2) - tol && x <= std::max(r.x1, r.x2) + tol;
        return std::abs(x - r.x1) <= tol && y >= std::min(r.y1, r.y2) - tol && y <= std::max(r.y1, r.y2) + tol;
    };
    return horizontal(s) != horizontal(r) && (onRule(s.x1, s.y1) || onRule(s.x2, s.y2));
}

std::vector<Segment> connected(const std::vector<Segment>& all, double longPt, double tol) {
    std::vector<char> keep(all.size(), 0);
    for (std::size_t i = 0; i < all.size(); ++i) keep[i] = lengthOf(all[i]) >= longPt;
    // Short walls join through kept rules; two passes reach walls of walls.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (keep[i]) continue;
            for (std::size_t j = 0; j < all.size() && !keep[i]; ++j)
                if (keep[j] && endMeets(all[i], all[j], tol)) keep[i] = 1;
        }
    std::vector<Segment> out;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (keep[i]) out.push_back(all[i]);
    return out;
}

// Horizontal pieces as (at = y, from = x1, to = x2); vertical ones with x and y
// swapped. Pieces within `across` of each other's line and at most `gap`
// apart along it become one.
struct Piece {
    double at, from, to;
};

std::vector<Piece> joinCollinear(std::vector<Piece> pieces, double across, double gap) {
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
    std::vector<Piece> out;
    struct Open {
        Piece line;
        double sumAt;
        int count;
        double at() const { return sumAt / count; }
    };
    std::vector<Open> open;
    auto closeAll = [&] {
        for (const auto& o : open) out.push_back({o.at(), o.line.from, o.line.to});
        open.clear();
    };
    std::size_t start = 0;
    while (start < pieces.size()) {
        // Pieces whose positions chain within `across`: on a dense sheet the
        // chain runs through the drawing's lines at every height between two
        // table rows, so a piece joins only a line at its own height, not
        // every piece of the chain it overlaps.
        std::size_t end = start + 1;
        while (end < pieces.size() && pieces[end].at - pieces[end - 1].at <= across) ++end;
        std::sort(pieces.begin() + static_cast<long>(start), pieces.begin() + static_cast<long>(end),
                  [](const Piece& a, const Piece& b) { return a.from < b.from; });
        for (std::size_t i = start; i < end; ++i) {
            const Piece& p = pieces[i];
            // Lines that end before this piece begins take no more pieces (sorted by from).
            for (std::size_t k = 0; k < open.size();) {
                if (open[k].line.to + gap < p.from) {
                    out.push_back({open[k].at(), open[k].line.from, open[k].line.to});
                    open[k] = open.back();
                    open.pop_back();
                } else {
                    ++k;
                }
            }
            Open* best = nullptr;
            for (auto& o : open)
                if (std::abs(o.at() - p.at) <= across && (!best || std::abs(o.at() - p.at) < std::abs(best->at() - p.at)))
                    best = &o;
            if (best) {
                best->line.to = std::max(best->line.to, p.to);
                best->sumAt += p.at, ++best->count;
            } else {
                open.push_back({p, p.at, 1});
            }
        }
        closeAll();
        start = end;
    }
    return out;
}

bool insideAnyBox(const Segment& s, const std::vector<Box>& boxes) {
    constexpr double kSlack = 0.5;
    for (const auto& b : boxes)
        if (std::min(s.x1, s.x2) >= b.x1 - kSlack && std::max(s.x1, s.x2) <= b.x2 + kSlack &&
            std::min(s.y1, s.y2) >= b.y1 - kSlack && std::max(s.y1, s.y2) <= b.y2 + kSlack)
            return true;
    return false;
}

}  // namespace

std::vector<Segment> rulesFromStrokes(std::vector<Segment> strokes, const std::vector<Box>& textBoxes,
                                      const RuleOptions& options) {
    std::vector<Piece> rows, cols;
    for (const auto& s : strokes) {
        if (horizontal(s)) rows.push_back({(s.y1 + s.y2) / 2, std::min(s.x1, s.x2), std::max(s.x1, s.x2)});
        else cols.push_back({(s.x1 + s.x2) / 2, std::min(s.y1, s.y2), std::max(s.y1, s.y2)});
    }
    strokes.clear();
    // A bold line drawn as strokes 0.3 pt apart is one rule; cell walls of
    // real tables lie several points apart.
    constexpr double kAcross = 1.0, kGap = 1.0;
    std::vector<Segment> kept;
    for (const auto& r : joinCollinear(std::move(rows), kAcross, kGap)) {
        Segment s{r.from, r.at, r.to, r.at};
        if (r.to - r.from >= options.minLengthPt && !insideAnyBox(s, textBoxes)) kept.push_back(s);
    }
    for (const auto& c : joinCollinear(std::move(cols), kAcross, kGap)) {
        Segment s{c.at, c.from, c.at, c.to};
        if (c.to - c.from >= options.minLengthPt && !insideAnyBox(s, textBoxes)) kept.push_back(s);
    }
    return connected(kept, options.longPt, 1.5);
}

void eraseRules(GrayImage& img, const std::vector<Segment>& rules) {
    const double half = img.scale + 1.5;  // a 1 pt rule, antialiased, its centre known to half a pixel
    for (const auto& s : rules) {
        double x1 = (std::min(s.x1, s.x2) - img.originX) * img.scale, x2 = (std::max(s.x1, s.x2) - img.originX) * img.scale;
        double y1 = (std::min(s.y1, s.y2) - img.originY) * img.scale, y2 = (std::max(s.y1, s.y2) - img.originY) * img.scale;
        int px1 = std::max(0, static_cast<int>(std::floor(x1 - half))), px2 = std::min(img.width - 1, static_cast<int>(std::ceil(x2 + half)));
        int py1 = std::max(0, static_cast<int>(std::floor(y1 - half))), py2 = std::min(img.height - 1, static_cast<int>(std::ceil(y2 + half)));
        for (int y = py1; y <= py2; ++y)
            for (int x = px1; x <= px2; ++x) img.px[static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + static_cast<std::size_t>(x)] = 255;
    }
}

std::vector<Segment> detectRules(const GrayImage& img, const std::vector<Box>& textBoxes, const RuleOptions& options) {
    std::vector<Segment> out;
    if (img.empty()) return out;
    const int w = img.width, h = img.height;
    const int minLen = std::max(4, static_cast<int>(std::lround(options.minLengthPt * img.scale)));

    std::vector<std::uint8_t> ink(img.px.size());
    for (std::size_t i = 0; i < ink.size(); ++i) ink[i] = img.px[i] < options.darkBelow;
    for (const auto& b : textBoxes) {
        // Ink inside the box and on its edge pixels is glyph ink: OCR boxes
        // end exactly at a glyph's outer strokes.
        int x1 = static_cast<int>(std::floor((b.x1 - img.originX) * img.scale)) - 1;
        int x2 = static_cast<int>(std::ceil((b.x2 - img.originX) * img.scale));
        int y1 = static_cast<int>(std::floor((b.y1 - img.originY) * img.scale)) - 1;
        int y2 = static_cast<int>(std::ceil((b.y2 - img.originY) * img.scale));
        x1 = std::max(x1, 0), y1 = std::max(y1, 0), x2 = std::min(x2, w - 1), y2 = std::min(y2, h - 1);
        if (x1 > x2) continue;
        for (int y = y1; y <= y2; ++y)
            std::fill(ink.begin() + static_cast<std::ptrdiff_t>(y) * w + x1, ink.begin() + static_cast<std::ptrdiff_t>(y) * w + x2 + 1, 0);
    }

    std::vector<Run> rows, cols;
    std::vector<int> colStart(static_cast<std::size_t>(w), -1);
    for (int y = 0; y <= h; ++y) {
        const std::uint8_t* line = y < h ? &ink[static_cast<std::size_t>(y) * w] : nullptr;
        int start = -1;
        for (int x = 0; x < w; ++x) {
            bool dark = line && line[x];
            if (dark && start < 0) start = x;
            if (!dark && start >= 0) {
                if (x - start >= minLen) rows.push_back({y, start, x - 1});
                start = -1;
            }
            int& cs = colStart[static_cast<std::size_t>(x)];
            if (dark && cs < 0) cs = y;
            if (!dark && cs >= 0) {
                if (y - cs >= minLen) cols.push_back({x, cs, y - 1});
                cs = -1;
            }
        }
        if (start >= 0 && w - start >= minLen) rows.push_back({y, start, w - 1});
    }

    // Pixel centres to points; a rule's ends extend to the pixel edges.
    auto px = [&](double v, double origin) { return origin + v / img.scale; };
    for (const auto& r : mergeThick(std::move(rows))) {
        double y = px(r.at + 0.5, img.originY);
        out.push_back({px(r.from, img.originX), y, px(r.to + 1, img.originX), y});
    }
    for (const auto& c : mergeThick(std::move(cols))) {
        double x = px(c.at + 0.5, img.originX);
        out.push_back({x, px(c.from, img.originY), x, px(c.to + 1, img.originY)});
    }
    return connected(out, options.longPt, 2.0 / img.scale + 0.5);
}

}  // namespace kovela::pdf

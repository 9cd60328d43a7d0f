#include "pdf/drawing_arcs.h"

#include <cmath>

namespace kovela::pdf {

namespace {

// A share of the stroke's pixels this large must lie on the circle: a glyph
// the arc runs through may add the rest.
constexpr double kOnCircleShare = 0.4;

// The least-squares circle x² + y² + Dx + Ey + F = 0 through the points with
// `use` set, about their mean for precision.
std::optional<Arc> fit(const std::vector<std::pair<double, double>>& pts, const std::vector<char>& use) {
    double mx = 0, my = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (use[i]) mx += pts[i].first, my += pts[i].second, ++n;
    if (n < 5) return std::nullopt;
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0, sz = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (!use[i]) continue;
        const double x = pts[i].first - mx, y = pts[i].second - my, z = x * x + y * y;
        sxx += x * x, sxy += x * y, syy += y * y, sxz += x * z, syz += y * z, sz += z;
    }
    // With centred points the sums of x and y vanish: F = -mean(z), and
    // D, E solve the 2 × 2 system.
    const double det = sxx * syy - sxy * sxy;
    if (std::abs(det) < 1e-9) return std::nullopt;
    const double d = -(sxz * syy - syz * sxy) / det, e = -(syz * sxx - sxz * sxy) / det;
    const double f = -sz / static_cast<double>(n);
    const double r2 = (d * d + e * e) / 4 - f;
    if (r2 <= 0) return std::nullopt;
    return Arc{mx - d / 2, my - e / 2, std::sqrt(r2), 0};
}

double offCircle(const Arc& a, double x, double y) { return std::abs(std::hypot(x - a.cx, y - a.cy) - a.r); }

}  // namespace

bool Arc::holds(double x, double y) const { return offCircle(*this, x, y) <= band; }

// The circle through three points, if they are not in a line.
std::optional<Arc> throughThree(const std::pair<double, double>& p, const std::pair<double, double>& q,
                                const std::pair<double, double>& t) {
    const double ax = q.first - p.first, ay = q.second - p.second, bx = t.first - p.first, by = t.second - p.second;
    const double d = 2 * (ax * by - ay * bx);
    if (std::abs(d) < 1e-6) return std::nullopt;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
    const double ux = (by * a2 - ay * b2) / d, uy = (ax * b2 - bx * a2) / d;
    return Arc{p.first + ux, p.second + uy, std::hypot(ux, uy), 0};
}

std::optional<Arc> arcOfStroke(const std::vector<std::pair<double, double>>& pixels, double band, double minRadius,
                               double maxRadius) {
    const std::size_t n = pixels.size();
    if (n < 5) return std::nullopt;
    // A glyph the arc runs through may hold as much ink as the arc itself:
    // the circle is the one through three of the pixels that most others lie
    // on, tried over spread-out triples (the pixels come row by row, so far
    // apart in the list is far apart on the page), then fitted to those.
    std::optional<Arc> best;
    std::size_t bestOn = 0;
    const std::size_t steps = 24;
    for (std::size_t i = 0; i < steps; ++i)
        for (std::size_t j = i + 1; j < steps; ++j) {
            const std::size_t a = i * (n - 1) / steps, c = (j + 1) * (n - 1) / steps, b = (a + c) / 2;
            const auto arc = throughThree(pixels[a], pixels[b], pixels[c]);
            if (!arc || arc->r < minRadius / 2 || arc->r > 2 * maxRadius) continue;
            std::size_t on = 0;
            for (const auto& [x, y] : pixels) on += offCircle(*arc, x, y) <= band ? 1 : 0;
            if (on > bestOn) bestOn = on, best = arc;
        }
    if (!best) return std::nullopt;
    std::vector<char> use(n, 0);
    for (std::size_t i = 0; i < n; ++i) use[i] = offCircle(*best, pixels[i].first, pixels[i].second) <= band;
    std::optional<Arc> arc = fit(pixels, use);
    if (!arc || arc->r < minRadius || arc->r > maxRadius) return std::nullopt;
    arc->band = band;
    std::size_t on = 0;
    for (const auto& [x, y] : pixels) on += arc->holds(x, y) ? 1 : 0;
    if (static_cast<double>(on) < kOnCircleShare * static_cast<double>(n)) return std::nullopt;
    return arc;
}

}  // namespace kovela::pdf

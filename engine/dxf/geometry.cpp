#include "dxf/geometry.h"

#include <algorithm>
#include <cmath>

namespace kovela::dxf {

namespace {

// Segments for a sweep: fine enough for a preview, bounded for huge sweeps.
int segmentsFor(double sweep) {
    const int n = static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 18)));  // 10° steps
    return std::clamp(n, 1, 72);
}

// A sweep from a start angle to an end angle brought into (0, 2π]: a sweep
// of nothing or less (down to `least`) is a whole turn less that much, and a
// turn or more is one turn. Taken modulo a turn, not by adding turns: added to
// an angle of 1e100, a turn changes nothing, and such a loop never ended.
double sweepWithinATurn(double sweep, double least) {
    if (!std::isfinite(sweep) || sweep > 2 * kPi) return 2 * kPi;
    if (sweep > least) return sweep;
    sweep = std::fmod(sweep, 2 * kPi);  // (-2π, 0]
    if (sweep <= least) sweep += 2 * kPi;
    return std::min(sweep, 2 * kPi);
}

}  // namespace

void sampleArc(double cx, double cy, double r, double a0, double a1, std::vector<Point>& out) {
    const double sweep = sweepWithinATurn(a1 - a0, 0);
    const int n = segmentsFor(sweep);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
}

void samplePolyline(const Vertex* v, std::size_t n, bool closed, std::vector<Point>& out) {
    if (n == 0) return;
    out.push_back({v[0].x, v[0].y});
    const std::size_t edges = closed ? n : n - 1;
    // Very long polylines get coarser arcs so the point count stays near 100k.
    const int maxSteps = n > 2000 ? std::max(1, static_cast<int>(100000 / n)) : 72;
    for (std::size_t i = 0; i < edges; ++i) {
        const Vertex& p = v[i];
        const Vertex& q = v[(i + 1) % n];
        if (p.bulge != 0 && std::isfinite(p.bulge) && std::fabs(p.bulge) < 1e6) {
            // The bulge is tan(θ/4) of the arc's included angle θ, positive counter-clockwise;
            // the centre lies left of the chord by chord·(1 − b²)/(4b).
            const double theta = 4 * std::atan(p.bulge);
            const double dx = q.x - p.x, dy = q.y - p.y;
            const double chord = std::hypot(dx, dy);
            if (chord > 0) {
                const double k = (1 - p.bulge * p.bulge) / (4 * p.bulge);
                const double cx = (p.x + q.x) / 2 - dy * k;
                const double cy = (p.y + q.y) / 2 + dx * k;
                const double r = std::hypot(p.x - cx, p.y - cy);
                const double a0 = std::atan2(p.y - cy, p.x - cx);
                const int steps = std::min(segmentsFor(theta), maxSteps);
                for (int s = 1; s < steps; ++s) {
                    const double a = a0 + theta * s / steps;
                    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
                }
            }
        }
        out.push_back({q.x, q.y});
    }
}

void sampleEllipse(const RawEntity& e, std::vector<Point>& out) {
    const double mx = e.x2, my = e.y2;
    const double ratio = (e.size > 0 && e.size <= 1e6) ? e.size : 1;
    // Minor axis: extrusion × major, scaled by the ratio.
    const double nx = e.mirrored ? my : -my, ny = e.mirrored ? -mx : mx;
    double t0 = e.start, t1 = e.end;
    if (!std::isfinite(t0) || !std::isfinite(t1)) t0 = 0, t1 = 2 * kPi;
    const double sweep = sweepWithinATurn(t1 - t0, 1e-12);
    const int n = std::max(8, segmentsFor(sweep));
    for (int i = 0; i <= n; ++i) {
        const double t = t0 + sweep * i / n;
        const double cs = std::cos(t), sn = std::sin(t);
        out.push_back({e.x + cs * mx + sn * ratio * nx, e.y + cs * my + sn * ratio * ny});
    }
}

void sampleSpline(const RawEntity& e, const EntityStore& store, std::vector<Point>& out) {
    const Vertex* cp = store.vertices.data() + e.vertices.begin;
    const std::size_t n = e.vertices.count;
    const int p = e.degree;
    const double* knots = store.numbers.data() + e.knots.begin;
    const std::size_t m = e.knots.count;
    const bool valid = n >= 2 && p >= 1 && p <= 11 && static_cast<std::size_t>(p) < n && m == n + p + 1 &&
                       std::is_sorted(knots, knots + m) && knots[m - 1] > knots[0];
    if (!valid) {
        const bool useFit = e.fitPoints.count >= 2;
        const Vertex* v = useFit ? store.vertices.data() + e.fitPoints.begin : cp;
        const std::size_t count = useFit ? e.fitPoints.count : n;
        for (std::size_t i = 0; i < count; ++i) out.push_back({v[i].x, v[i].y});
        return;
    }
    const double u0 = knots[p], u1 = knots[n];
    const int samples = static_cast<int>(std::clamp<std::size_t>(n * 8, 16, 400));
    std::vector<double> wx(static_cast<std::size_t>(p) + 1), wy(wx.size()), ww(wx.size());
    // Knot span k with knots[k] <= u < knots[k+1], clamped to the last span;
    // u only grows, so k only moves forward.
    std::size_t k = static_cast<std::size_t>(p);
    for (int s = 0; s <= samples; ++s) {
        const double u = u0 + (u1 - u0) * s / samples;
        while (k + 1 < n && knots[k + 1] <= u) ++k;
        // de Boor in homogeneous coordinates (rational splines).
        for (int j = 0; j <= p; ++j) {
            const Vertex& v = cp[k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j)];
            const double w = (v.bulge > 0 && std::isfinite(v.bulge)) ? v.bulge : 1;
            wx[j] = v.x * w;
            wy[j] = v.y * w;
            ww[j] = w;
        }
        for (int r = 1; r <= p; ++r) {
            for (int j = p; j >= r; --j) {
                const std::size_t i = k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
                const double denom = knots[i + static_cast<std::size_t>(p - r) + 1] - knots[i];
                const double alpha = denom > 0 ? (u - knots[i]) / denom : 0;
                wx[j] = (1 - alpha) * wx[j - 1] + alpha * wx[j];
                wy[j] = (1 - alpha) * wy[j - 1] + alpha * wy[j];
                ww[j] = (1 - alpha) * ww[j - 1] + alpha * ww[j];
            }
        }
        const double w = ww[p] != 0 ? ww[p] : 1;
        out.push_back({wx[p] / w, wy[p] / w});
    }
}

}  // namespace kovela::dxf

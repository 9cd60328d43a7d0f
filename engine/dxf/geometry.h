#pragma once
// 2-D placement of block contents and the curve approximations the preview
// draws as polylines (bulged polyline edges, ellipses, splines).

#include <cmath>
#include <vector>

#include "dxf/raw_entity.h"

namespace kovela::dxf {

constexpr double kPi = 3.14159265358979323846;

struct Point {
    double x = 0, y = 0;
};

// x' = a x + b y + e,  y' = c x + d y + f
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point apply(double x, double y) const { return {a * x + b * y + e, c * x + d * y + f}; }
    Point applyVector(double x, double y) const { return {a * x + b * y, c * x + d * y}; }
    // this ∘ o: the map that applies o first, then this one.
    Affine after(const Affine& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
                a * o.e + b * o.f + e, c * o.e + d * o.f + f};
    }
    double det() const { return a * d - b * c; }
    double scaleX() const { return std::hypot(a, c); }
    double scaleY() const { return std::hypot(b, d); }
    // Maps circles to circles (rotation, uniform scale, maybe a mirror).
    bool conformal() const {
        const double sx = scaleX(), sy = scaleY();
        const double tol = 1e-9 * (sx + sy);
        return std::fabs(sx - sy) <= tol && std::fabs(a * b + c * d) <= tol * (sx + sy);
    }
    bool finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
               std::isfinite(f);
    }

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine rotate(double r) {
        const double cs = std::cos(r), sn = std::sin(r);
        return {cs, -sn, sn, cs, 0, 0};
    }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine mirrorX() { return {-1, 0, 0, 1, 0, 0}; }
};

// Points along a circular arc from a0 to a1 (radians, counter-clockwise), ends included.
void sampleArc(double cx, double cy, double r, double a0, double a1, std::vector<Point>& out);

// Polyline outline with bulges turned into arc points; closes it when asked.
void samplePolyline(const Vertex* v, std::size_t n, bool closed, std::vector<Point>& out);

// Ellipse (centre, major axis end relative to the centre, ratio, parameters
// t0..t1, minor axis side given by `mirrored`).
void sampleEllipse(const RawEntity& e, std::vector<Point>& out);

// B-spline from control points, knots and weights; falls back to the fit
// points or the control polygon when the definition is inconsistent.
void sampleSpline(const RawEntity& e, const EntityStore& store, std::vector<Point>& out);

}  // namespace kovela::dxf

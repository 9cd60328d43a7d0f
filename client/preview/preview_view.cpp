/*
 * Computes the fit, zoom and pan transforms of a view and recognises double clicks. The transform
 * functions keep no state and return a new transform, built from scale and shift alone, or none
 * when the input allows no usable one.
 */
#include "preview_view.h"

#include <QLineF>
#include <algorithm>
#include <cmath>

namespace kovela {

std::optional<QTransform> fitTransform(QSizeF area, QPointF centre, QSizeF contentSize) {
    if (!(area.width() > 0)) return std::nullopt;
    // Sizes below 1 count as 1, which avoids dividing by zero for a single point.
    const double w = std::max(contentSize.width(), 1.0), h = std::max(contentSize.height(), 1.0);
    const double k = std::min(area.width() / w, area.height() / h);
    QTransform t;
    t.translate(area.width() / 2, area.height() / 2);
    t.scale(k, k);
    t.translate(-centre.x(), -centre.y());
    return t;
}

double viewScale(const QTransform& view) { return std::max(std::abs(view.m11()), std::abs(view.m22())); }

std::optional<QTransform> zoomedTransform(const QTransform& view, double factor, QPointF anchor) {
    const double s = viewScale(view);
    if (!(s > 0) || !std::isfinite(factor)) return std::nullopt;
    const double next = std::clamp(factor * s, kMinZoomScale, kMaxZoomScale);
    // Taken after clamping, so at a zoom limit the ratio is 1 and the view stays put instead of
    // sliding.
    const double r = next / s;
    // translate(anchor) · scale(r) · translate(-anchor) · view, on points.
    QTransform t(view.m11() * r, 0, 0, view.m22() * r, anchor.x() + (view.dx() - anchor.x()) * r,
                 anchor.y() + (view.dy() - anchor.y()) * r);
    return t;
}

QTransform pannedTransform(const QTransform& view, double dx, double dy) {
    return QTransform(view.m11(), 0, 0, view.m22(), view.dx() + dx, view.dy() + dy);
}

bool DoubleClickTracker::press(qint64 micros, QPointF pos) {
    if (m_lastTime && micros - *m_lastTime < kIntervalMicros && QLineF(m_lastPos, pos).length() < kDistance) {
        // Forgetting the press makes a quick third one start a new pair.
        m_lastTime.reset();
        return true;
    }
    m_lastTime = micros;
    m_lastPos = pos;
    return false;
}

}  // namespace kovela

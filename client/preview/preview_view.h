#pragma once
// The arithmetic of the preview's view: a transform made only of a uniform
// scale and a translation that maps the preview frame to drawing-area pixels.
// Plain functions and one small value class, testable without widgets.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <optional>

namespace kovela {

constexpr double kMinZoomScale = 0.02;  // pixels per preview unit
constexpr double kMaxZoomScale = 80;

// The view that puts `centre` on the centre of an `area` and fits a content of
// `contentSize` inside it, touching two opposite edges. None when the area has
// no width yet.
std::optional<QTransform> fitTransform(QSizeF area, QPointF centre, QSizeF contentSize);

// The current scale: the larger axis scale of the transform.
double viewScale(const QTransform& view);

// The view scaled by `factor` about `anchor` (area pixels), with the resulting
// scale limited to kMinZoomScale..kMaxZoomScale. None when the scale is not
// above 0.
std::optional<QTransform> zoomedTransform(const QTransform& view, double factor, QPointF anchor);

// The view moved by dx, dy pixels.
QTransform pannedTransform(const QTransform& view, double dx, double dy);

// The double-click rule of the drawing area: a primary press that follows the
// previous one by less than 350 ms and less than 20 pixels is a double click;
// it then forgets the previous press, so a third quick press starts anew.
class DoubleClickTracker {
public:
    static constexpr qint64 kIntervalMicros = 350'000;
    static constexpr double kDistance = 20;

    // Records a press at `micros` (a monotonic clock) and `pos`; true when it
    // completes a double click.
    bool press(qint64 micros, QPointF pos);

private:
    std::optional<qint64> m_lastTime;
    QPointF m_lastPos;
};

}  // namespace kovela

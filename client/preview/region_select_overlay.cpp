/*
 * Turns a mouse drag on a transparent widget into an ordered rectangle in the preview's own
 * coordinates. The press sets both ends, moves shift the second one, and the release either hands
 * the converted region to the callback or clears the drag. Painting depends only on these two
 * optional points, so each change to them is followed by update().
 */
#include "region_select_overlay.h"

#include <QCoreApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace kovela {

RegionSelectOverlay::RegionSelectOverlay(std::function<QTransform()> view,
                                         std::function<std::optional<double>()> flipC,
                                         std::function<void(QList<double>)> onRegionSelected, QWidget* parent)
    : QWidget(parent), m_view(std::move(view)), m_flipC(std::move(flipC)), m_onRegionSelected(std::move(onRegionSelected)) {
    setObjectName(QStringLiteral("regionSelectOverlay"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::CrossCursor);
    setMouseTracking(false);
}

QList<double> RegionSelectOverlay::_toWorld(const QTransform& view, std::optional<double> flipC, QPointF a, QPointF b) {
    // Qt returns the identity for a transform that cannot be inverted, so the points then stay in
    // pixels.
    const QTransform inverse = view.inverted();
    QPointF wa = inverse.map(a), wb = inverse.map(b);
    if (flipC) {
        wa.setY(*flipC - wa.y());
        wb.setY(*flipC - wb.y());
    }
    // Sorting has to come after the flip, which reverses the y order: at scale 2 with flipC 100,
    // pixel rows 20 and 60 become 10 and 30, then 90 and 70, and are returned as 70 and 90.
    return {std::min(wa.x(), wb.x()), std::min(wa.y(), wb.y()), std::max(wa.x(), wb.x()), std::max(wa.y(), wb.y())};
}

void RegionSelectOverlay::mousePressEvent(QMouseEvent* e) {
    m_start = m_end = e->position();
    update();
    e->accept();
}

void RegionSelectOverlay::mouseMoveEvent(QMouseEvent* e) {
    if (!m_start) return;
    m_end = e->position();
    update();
}

void RegionSelectOverlay::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    // The comparison is strict, so a drag of exactly 8 pixels still counts as a click and is
    // cleared below.
    if (m_start && m_end && QLineF(*m_start, *m_end).length() > kDragThreshold) {
        // The rectangle stays drawn while the owner confirms it.
        const QList<double> region = _toWorld(m_view ? m_view() : QTransform(), m_flipC ? m_flipC() : std::nullopt,
                                              *m_start, *m_end);
        const auto callback = m_onRegionSelected;  // the owner may replace this overlay from inside it
        if (callback) callback(region);
        // Members must not be touched after the callback, since this object may be gone by then.
        return;
    }
    m_start.reset();
    m_end.reset();
    update();
}

void RegionSelectOverlay::wheelEvent(QWheelEvent* e) {
    // Zooming stays possible while picking: the view underneath gets the wheel.
    QWidget* view = parentWidget();
    if (!view) return e->ignore();
    // The parent expects positions in its own coordinates, while the global position holds for
    // both widgets.
    const QPointF at = mapTo(view, e->position());
    QWheelEvent forwarded(at, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(),
                          e->phase(), e->inverted(), e->source());
    QCoreApplication::sendEvent(view, &forwarded);
    e->accept();
}

void RegionSelectOverlay::paintEvent(QPaintEvent*) {
    if (!m_start || !m_end) return;
    QPainter p(this);
    SelectPainter{*m_start, *m_end}.paint(p);
}

void SelectPainter::paint(QPainter& p) const {
    const QRectF rect = QRectF(start, end).normalized();
    p.fillRect(rect, QColor::fromRgba(RegionSelectOverlay::kFill));
    QPen pen(QColor::fromRgba(RegionSelectOverlay::kOutline), 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
}

}  // namespace kovela

/*
 * Forwards painting, resizing and mouse input to the owning PreviewPanel, which keeps the view
 * itself. The only state here is the last drag position, set on press and advanced on each move.
 */
#include "preview_canvas.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "preview_panel.h"
#include "region_select_overlay.h"

namespace kovela {

PreviewCanvas::PreviewCanvas(PreviewPanel* panel) : QWidget(panel), m_panel(panel) {
    setObjectName(QStringLiteral("previewDrawingArea"));
    // Drawings are black on white whatever the theme; the empty area follows it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Move events arrive only while a button is held.
    setMouseTracking(false);
    setFocusPolicy(Qt::ClickFocus);
}

void PreviewCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With WA_OpaquePaintEvent Qt does not clear the widget first, so the whole area must be
    // filled before the panel paints.
    p.fillRect(rect(), m_panel->showsDrawing() ? QColor(Qt::white) : palette().color(QPalette::Base));
    m_panel->paintArea(p);
}

void PreviewCanvas::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_panel->areaResized();
}

void PreviewCanvas::wheelEvent(QWheelEvent* e) {
    // Logical pixels, positive when scrolling down; a wheel notch counts 120.
    const double dy = !e->pixelDelta().isNull() ? -e->pixelDelta().y() : -e->angleDelta().y();
    // The exponential makes opposite scrolls cancel: one notch down gives exp(0.24), about 1.27,
    // and one up gives about 0.79, its reciprocal.
    if (dy != 0) m_panel->_zoom(std::exp(dy / 500.0), e->position());
    e->accept();
}

void PreviewCanvas::mousePressEvent(QMouseEvent* e) {
    if (m_panel->isSelecting() || e->button() != Qt::LeftButton) return;
    m_lastDragPos = e->position();
    m_panel->primaryPressed(e->position());
}

void PreviewCanvas::mouseMoveEvent(QMouseEvent* e) {
    if (m_panel->isSelecting() || !(e->buttons() & Qt::LeftButton)) return;
    const QPointF delta = e->position() - m_lastDragPos;
    // Each move pans by the step since the last one: pressing at (100,100) and moving to (105,98)
    // pans by (5,-2).
    m_lastDragPos = e->position();
    m_panel->_panBy(delta.x(), delta.y());
}

}  // namespace kovela

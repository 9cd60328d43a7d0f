/*
 * Draws a turning three-quarter arc: while the widget is shown, a timer advances the angle and
 * asks for a repaint, which starts the arc at that angle. Hiding stops the timer but keeps the
 * angle, so the next show goes on from there.
 */
#include "spinner.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

namespace kovela {

namespace {
constexpr int kStepMs = 16;
// Sixty steps make a turn, so one takes about 60 * 16 = 960 ms.
constexpr int kStepDegrees = 6;
constexpr int kArcDegrees = 270;
}  // namespace

Spinner::Spinner(QWidget* parent, int diameter) : QWidget(parent) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + kStepDegrees) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event) {
    m_timer.start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    m_timer.stop();  // no repaints for a circle nobody sees
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int stroke = std::max(3, width() / 10);
    QPen pen(palette().color(QPalette::Highlight), stroke, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // The pen reaches half its width beyond the path; this inset keeps the thick line from being
    // cut off.
    const QRectF r = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    // Qt counts angles anticlockwise in 1/16 degree; turning clockwise reads as progress.
    p.drawArc(r, -m_angle * 16, kArcDegrees * 16);
}

}  // namespace kovela

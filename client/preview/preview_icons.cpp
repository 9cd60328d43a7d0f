/*
 * Draws the toolbar icons as vector strokes in a given colour. previewIcon prepares a transparent
 * pixmap and a painter scaled to the glyph grid, and drawGlyph then works purely in grid units.
 */
#include "preview_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kovela {

namespace {

// Draws on a 15 × 15 grid; the pixmap is larger so it stays sharp on high-DPI screens.
void drawGlyph(QPainter& p, PreviewIcon kind) {
    switch (kind) {
    case PreviewIcon::Eye: {
        QPainterPath eye;
        eye.moveTo(1, 7.5);
        // A quadratic curve reaches only halfway to its control point, so the lids peak at y 4 and
        // 11, not 0.5 and 14.5.
        eye.quadTo(7.5, 0.5, 14, 7.5);
        eye.quadTo(7.5, 14.5, 1, 7.5);
        p.drawPath(eye);
        p.drawEllipse(QPointF(7.5, 7.5), 2.2, 2.2);
        break;
    }
    case PreviewIcon::ZoomIn:
    case PreviewIcon::ZoomOut:
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
        p.drawLine(QPointF(4.5, 6.5), QPointF(8.5, 6.5));
        // Both magnifiers share the horizontal bar; this stroke turns the minus into a plus.
        if (kind == PreviewIcon::ZoomIn) p.drawLine(QPointF(6.5, 4.5), QPointF(6.5, 8.5));
        break;
    case PreviewIcon::Reset:
        p.drawRect(QRectF(4, 4, 7, 7));
        for (QPointF c : {QPointF(1, 1), QPointF(14, 1), QPointF(1, 14), QPointF(14, 14)}) {
            // The signs point each corner mark inward: (1,1) gets arms to (4,1) and (1,4), (14,14)
            // to (11,14) and (14,11).
            const double sx = c.x() < 7 ? 1 : -1, sy = c.y() < 7 ? 1 : -1;
            p.drawLine(c, c + QPointF(3 * sx, 0));
            p.drawLine(c, c + QPointF(0, 3 * sy));
        }
        break;
    case PreviewIcon::Fullscreen:
    case PreviewIcon::ExitFullscreen: {
        const bool out = kind == PreviewIcon::Fullscreen;
        for (QPointF c : {QPointF(1.5, 1.5), QPointF(13.5, 1.5), QPointF(1.5, 13.5), QPointF(13.5, 13.5)}) {
            const double sx = c.x() < 7 ? 1 : -1, sy = c.y() < 7 ? 1 : -1;
            // For entering, the angle sits at the outer corner with arms inward. For leaving, it
            // moves 4 units in and the arms point back out: from (1.5,1.5) to an angle at
            // (5.5,5.5).
            const QPointF corner = out ? c : c + QPointF(4 * sx, 4 * sy);
            const double dx = out ? 4 * sx : -4 * sx, dy = out ? 4 * sy : -4 * sy;
            p.drawLine(corner, corner + QPointF(dx, 0));
            p.drawLine(corner, corner + QPointF(0, dy));
        }
        break;
    }
    }
}

}  // namespace

QIcon previewIcon(PreviewIcon kind, const QColor& color) {
    constexpr int kScale = 3;
    QPixmap pixmap(15 * kScale, 15 * kScale);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(kScale, kScale);
    // The pen width is in grid units too, 3.9 pixels after scaling.
    p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    drawGlyph(p, kind);
    // Painting ends before the icon takes its copy of the pixmap.
    p.end();
    return QIcon(pixmap);
}

}  // namespace kovela

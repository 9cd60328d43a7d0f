#pragma once
// A transparent layer over the preview's drawing area while a region pick is
// active: a drag of more than 8 pixels becomes a region in drawing coordinates
// (or page-image pixels) handed to the callback. Wheel events pass through to
// the view underneath, so the user can zoom while picking.
#include <QList>
#include <QPointF>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <optional>

namespace kovela {

class RegionSelectOverlay : public QWidget {
public:
    static constexpr double kDragThreshold = 8;
    static constexpr QRgb kFill = 0x22197DFA;
    static constexpr QRgb kOutline = 0xFF197DFA;

    // `view` and `flipC` are read at the moment a drag ends.
    RegionSelectOverlay(std::function<QTransform()> view, std::function<std::optional<double>()> flipC,
                        std::function<void(QList<double>)> onRegionSelected, QWidget* parent);

    // Maps two drawing-area points through the inverse view into the preview
    // frame, un-flips y for a drawing, and orders the corners:
    // (smaller x, smaller y, larger x, larger y).
    static QList<double> _toWorld(const QTransform& view, std::optional<double> flipC, QPointF a, QPointF b);

    std::optional<QPointF> dragStart() const { return m_start; }
    std::optional<QPointF> dragEnd() const { return m_end; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    std::function<QTransform()> m_view;
    std::function<std::optional<double>()> m_flipC;
    std::function<void(QList<double>)> m_onRegionSelected;
    std::optional<QPointF> m_start, m_end;
};

// Draws the drag rectangle in area pixels (not zoomed).
struct SelectPainter {
    QPointF start, end;
    void paint(QPainter& p) const;
};

}  // namespace kovela

#pragma once
// The preview's drawing area: a plain widget that paints through its panel and
// turns wheel, press and drag into zoom, fit and pan.
#include <QPointF>
#include <QWidget>

namespace kovela {

class PreviewPanel;

class PreviewCanvas : public QWidget {
public:
    static inline const char* kEmptyText = "选择文件后显示 DXF / PDF 预览";

    explicit PreviewCanvas(PreviewPanel* panel);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    PreviewPanel* m_panel;
    QPointF m_lastDragPos;
};

}  // namespace kovela

#pragma once
// Draws one frame of the preview: the page image or the drawing's cached
// paths and texts under the view transform, then the highlight rectangle.
// Lengths are in preview units and scale with the zoom.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QTransform>
#include <memory>
#include <optional>

#include "preview_data.h"
#include "preview_scene.h"

namespace kovela {

class PreviewPainter {
public:
    static constexpr QRgb kStrokeColor = 0xDD000000;
    static constexpr QRgb kHighlightFill = 0x33FF6D00;
    static constexpr QRgb kHighlightStroke = 0xFFFF6D00;
    static constexpr double kStrokeWidth = 0.6;
    static constexpr double kHighlightWidth = 1.5;
    // Texts smaller than this on screen are unreadable and left out.
    static constexpr double kMinTextPixels = 1.5;

    const PreviewLoad* load = nullptr;
    const PreviewScene* scene = nullptr;
    const QImage* image = nullptr;
    const std::optional<QList<double>>* highlight = nullptr;
    QTransform view;
    std::optional<double> flipC;

    void paint(QPainter& p, const QRectF& area) const;

    // The highlight rectangle in the preview frame; none when there is no
    // highlight or it has fewer than four values.
    static std::optional<QRectF> highlightRect(const std::optional<QList<double>>& highlight,
                                               std::optional<double> flipC, double scaleX, double scaleY);

private:
    void paintStrokes(QPainter& p, const QRectF& visible) const;
    void paintTexts(QPainter& p, const QRectF& visible) const;
    void paintHighlight(QPainter& p, std::optional<double> flip) const;
};

}  // namespace kovela

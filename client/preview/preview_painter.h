#pragma once
// Draws one frame of the preview: the page image or the drawing's cached
// paths and texts under the view transform, then the highlight rectangle.
// Lengths are in preview units and scale with the zoom.
#include <QImage>
#include <QList>
#include <QPainter>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>

#include "models/preview_data.h"
#include "preview_image_levels.h"
#include "preview_scene.h"

namespace kovela {

class PreviewPainter {
public:
    static constexpr QRgb kStrokeColor = 0xDD000000;
    static constexpr QRgb kHighlightFill = 0x33FF6D00;
    static constexpr QRgb kHighlightStroke = 0xFFFF6D00;
    static constexpr double kStrokeWidth = 0.6;
    static constexpr double kHighlightWidth = 1.5;
    static constexpr double kMinStrokePixels = 0.8;
    // Texts smaller than this on screen are unreadable and left out.
    static constexpr double kMinTextPixels = 1.5;
    // A coarse frame leaves out texts smaller than this, too.
    static constexpr double kCoarseMinTextPixels = 4;
    // and draws no more than this many texts, the largest.
    static constexpr qsizetype kCoarseTexts = 5000;
    // Full: every stroke and text. Coarse: the scene's coarse level, for the
    // first frame of a large drawing while the full one is rendered.
    enum class Level { Full, Coarse };

    const PreviewLoad* load = nullptr;
    const PreviewScene* scene = nullptr;
    const QImage* image = nullptr;
    // Halved copies of `image`; drawn from instead when the page is shown small.
    const PreviewImageLevels* imageLevels = nullptr;
    // `image` already averaged down to the size it is shown at, when at hand.
    const QImage* scaledImage = nullptr;
    // Draws the scene instead when set (a cached raster of it); answers false
    // when it cannot, and the scene is drawn directly.
    std::function<bool(QPainter&)> sceneRaster;
    const std::optional<QList<double>>* highlight = nullptr;
    QTransform view;
    std::optional<double> flipC;

    void paint(QPainter& p, const QRectF& area) const;

    // The highlight rectangle in the preview frame; none when there is no
    // highlight or it has fewer than four values.
    // The strokes and texts of a scene under `view`, for an area of device
    // pixels; safe to call from a worker thread.
    static void paintScene(QPainter& p, const PreviewScene& scene, const QTransform& view, const QRectF& area,
                           Level level = Level::Full);

    static std::optional<QRectF> highlightRect(const std::optional<QList<double>>& highlight,
                                               std::optional<double> flipC, double scaleX, double scaleY);

private:
    void paintImage(QPainter& p) const;
    static void paintStrokes(QPainter& p, const QList<PreviewScene::StrokeChunk>& strokes, const QTransform& view,
                             const QRectF& visible);
    // At most `maxTexts` texts, the largest, when it is not negative.
    static void paintTexts(QPainter& p, const PreviewScene& scene, const QTransform& view, const QRectF& visible,
                           double minPixels, qsizetype maxTexts);
    void paintHighlight(QPainter& p, std::optional<double> flip) const;
};

}  // namespace kovela

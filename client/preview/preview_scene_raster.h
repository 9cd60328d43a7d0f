#pragma once
// A raster of a large drawing for fluid panning and zooming. Walking a few
// hundred thousand strokes takes far longer than a frame, so a frame of a large
// scene copies this image (scaled and moved to the current view) and never
// walks the paths; when the view has moved off the image or changed its scale,
// a worker thread renders a fresh image for the current view (with a margin
// around it for panning) and the view repaints when it arrives. Until then the
// previous image stands in, scaled. The first frame of a scene that has a
// coarse level draws only that level, at once, and the full image for the
// same view follows from the worker.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTransform>
#include <functional>
#include <memory>

#include "preview_painter.h"
#include "preview_scene.h"

class QPainter;

namespace kovela {

class PreviewSceneRaster : public QObject {
public:
    // Scenes with more entities than this are drawn through the raster.
    static constexpr int kMinEntities = 20000;

    // `onReady` runs on the GUI thread when a new image has arrived.
    explicit PreviewSceneRaster(std::function<void()> onReady, QObject* parent = nullptr);

    static bool wanted(const PreviewScene& scene) { return scene.drawnEntityCount() > kMinEntities; }

    void reset(std::shared_ptr<const PreviewScene> scene);

    // Draws the scene for `view` over an area of `size` pixels. The first frame
    // of a scene renders synchronously (its coarse level, when it has one);
    // later frames copy the image and ask the worker for a new one when it no
    // longer matches the view or is only the coarse one.
    bool paint(QPainter& p, const QTransform& view, QSize size, qreal devicePixelRatio);

    // Renders the scene as an image of `size` pixels under `view` (any thread).
    static QImage render(const PreviewScene& scene, const QTransform& view, QSize size, qreal devicePixelRatio,
                         PreviewPainter::Level level = PreviewPainter::Level::Full);

    bool isRendering() const { return m_busy; }
    // The image shown is the scene's coarse level; the full one is on its way.
    bool showsCoarse() const { return m_coarse; }

private:
    bool matches(const QTransform& view, QSize size) const;
    void start(const QTransform& view, QSize size, qreal dpr);

    std::function<void()> m_onReady;
    std::shared_ptr<const PreviewScene> m_scene;
    QImage m_image;
    QTransform m_imageView;  // scene -> image pixels (logical)
    bool m_busy = false;
    bool m_coarse = false;
    int m_generation = 0;
};

}  // namespace kovela

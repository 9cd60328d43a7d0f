/*
 * Draws a scene through a held image larger than the area, so that panning and zooming copy a
 * picture instead of walking the paths. paint() renders the first image itself, then hands later
 * ones to a pool thread and draws the held image meanwhile. A finished render returns through a
 * queued call on the application object's thread, the only place where a worker's result touches
 * the members. m_generation ties a render to its scene, and m_busy stops paint() from starting a
 * second one meanwhile.
 */
#include "preview_scene_raster.h"

#include <QCoreApplication>
#include <QPainter>
#include <QThreadPool>
#include <cmath>

namespace kovela {

namespace {

// The image reaches this far beyond each edge of the area (as a share of the
// area's size), so panning copies for a while before it needs a new image.
constexpr double kMarginShare = 0.25;

// Whole pixels, so the int casts below lose nothing: a width of 801 gives a margin of 201 and an
// image 1203 wide.
QPointF marginOf(QSize size) { return QPointF(std::ceil(size.width() * kMarginShare), std::ceil(size.height() * kMarginShare)); }

QSize imageSizeOf(QSize size) {
    const QPointF m = marginOf(size);
    return QSize(size.width() + 2 * int(m.x()), size.height() + 2 * int(m.y()));
}

}  // namespace

PreviewSceneRaster::PreviewSceneRaster(std::function<void()> onReady, QObject* parent)
    : QObject(parent), m_onReady(std::move(onReady)) {}

void PreviewSceneRaster::reset(std::shared_ptr<const PreviewScene> scene) {
    m_scene = std::move(scene);
    m_image = QImage();
    // Lets the new scene start its own render without waiting for the old one.
    m_busy = false;
    m_coarse = false;
    ++m_generation;  // a render still running belongs to the old scene
}

QImage PreviewSceneRaster::render(const PreviewScene& scene, const QTransform& view, QSize size, qreal dpr,
                                  PreviewPainter::Level level) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter p(&image);
    PreviewPainter::paintScene(p, scene, view, QRectF(QPointF(0, 0), QSizeF(size)), level);
    return image;
}

bool PreviewSceneRaster::matches(const QTransform& view, QSize size) const {
    if (m_image.isNull()) return false;
    if (std::abs(m_imageView.m11() / view.m11() - 1) > 1e-9) return false;
    // Area to scene, then scene to image. With an area 800 wide and a margin of 200, an unmoved
    // view needs 200 to 1000 of 1200; a pan by 201 needs -1 to 799 and fails.
    const QTransform areaToImage = view.inverted() * m_imageView;
    const QRectF needed = areaToImage.mapRect(QRectF(QPointF(0, 0), QSizeF(size)));
    const QRectF held(QPointF(0, 0), m_image.deviceIndependentSize());
    return held.adjusted(-0.5, -0.5, 0.5, 0.5).contains(needed);
}

void PreviewSceneRaster::start(const QTransform& view, QSize size, qreal dpr) {
    m_busy = true;
    const QPointF m = marginOf(size);
    const QTransform imageView = view * QTransform::fromTranslate(m.x(), m.y());
    const QSize imageSize = imageSizeOf(size);
    const int generation = m_generation;
    QPointer<PreviewSceneRaster> self(this);
    // The captured shared pointer keeps the scene alive if reset() drops it during the render.
    QThreadPool::globalInstance()->start([self, scene = m_scene, imageView, imageSize, dpr, generation] {
        QImage image = render(*scene, imageView, imageSize, dpr);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, image = std::move(image), imageView, generation] {
                if (!self || generation != self->m_generation) return;
                self->m_image = image;
                self->m_imageView = imageView;
                self->m_busy = false;
                self->m_coarse = false;
                if (self->m_onReady) self->m_onReady();
            },
            Qt::QueuedConnection);
    });
}

bool PreviewSceneRaster::paint(QPainter& p, const QTransform& view, QSize size, qreal dpr) {
    // A zero or NaN scale stops here, before matches() divides by it.
    if (!m_scene || size.isEmpty() || !(std::abs(view.m11()) > 0)) return false;
    if (m_image.isNull() && !m_busy) {
        // The first frame of a scene: nothing to stand in yet, so what can be
        // drawn quickly now, and the rest from the worker.
        const QPointF m = marginOf(size);
        m_imageView = view * QTransform::fromTranslate(m.x(), m.y());
        m_coarse = m_scene->hasCoarseLevel();
        m_image = render(*m_scene, m_imageView, imageSizeOf(size), dpr,
                         m_coarse ? PreviewPainter::Level::Coarse : PreviewPainter::Level::Full);
    }
    // A coarse image gets its full render even when it matches the view.
    if (!m_busy && (m_coarse || !matches(view, size))) start(view, size, dpr);
    if (m_image.isNull()) return true;  // a render is on its way
    p.save();
    // Places an outdated image where its content belongs now: held at scale 2 and shown at 3, it
    // is stretched 1.5 times.
    const QTransform imageToArea = m_imageView.inverted() * view;
    const bool scaled = std::abs(imageToArea.m11() - 1) > 1e-9;
    p.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
    p.setTransform(imageToArea, true);
    p.drawImage(QPointF(0, 0), m_image);
    p.restore();
    return true;
}

}  // namespace kovela

#include "preview_painter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace kovela {

namespace {

// Pixel sizes are whole numbers so texts come from the glyph cache; a size is
// off by at most half a pixel.
struct SizedText {
    int pixelSize;
    QPointF anchor;  // on screen
    const PreviewText* text;
};

}  // namespace

void PreviewPainter::paint(QPainter& p, const QRectF& area) const {
    if (!load) return;
    if (image && !image->isNull()) {
        paintImage(p);
        // No flip here: image highlights are scaled by the load's scaleX and scaleY instead.
        paintHighlight(p, std::nullopt);
        return;
    }
    if (!load->data || !scene) return;
    if (!sceneRaster || !sceneRaster(p)) paintScene(p, *scene, view, area);
    paintHighlight(p, flipC);
}

void PreviewPainter::paintImage(QPainter& p) const {
    p.save();
    p.setTransform(view);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Device pixels per image pixel: a view scale of 0.25 on a screen with ratio 2 gives 0.5. For
    // an image 2000 wide that picks level 1, 1000 wide, since 0.5 * 2000 / 1000 is still within 1.
    const double devicePixels = std::abs(view.m11()) * p.device()->devicePixelRatioF();
    // The cache keys must match, or levels left from another image would be drawn in place of this
    // one.
    const bool ownLevels = imageLevels && imageLevels->count() > 0 && imageLevels->full().cacheKey() == image->cacheKey();
    const int level = ownLevels ? imageLevels->levelFor(devicePixels) : 0;
    const QRectF page(0, 0, image->width(), image->height());
    if (scaledImage && !scaledImage->isNull()) {
        p.drawImage(page, *scaledImage, QRectF(scaledImage->rect()));
    } else if (level == 0) {
        p.drawImage(page, *image, page);
    } else {
        // The whole image still covers 0, 0 .. width, height of the frame.
        const QImage& small = imageLevels->level(level);
        // Qt applies the left factor first: level pixels become full-image pixels, then go through
        // the view.
        p.setTransform(imageLevels->toFull(level) * view);
        p.drawImage(QPointF(0, 0), small);
    }
    p.restore();
}

void PreviewPainter::paintScene(QPainter& p, const PreviewScene& scene, const QTransform& view, const QRectF& area,
                                Level level) {
    const QMutexLocker lock(&scene.drawLock());
    const QRectF visible = view.inverted().mapRect(area);
    const bool coarse = level == Level::Coarse && scene.hasCoarseLevel();
    paintStrokes(p, coarse ? scene.coarseStrokes() : scene.strokes(), view, visible);
    paintTexts(p, scene, view, visible, coarse ? kCoarseMinTextPixels : kMinTextPixels, coarse ? kCoarseTexts : -1);
}

void PreviewPainter::paintStrokes(QPainter& p, const QList<PreviewScene::StrokeChunk>& strokes, const QTransform& view,
                                  const QRectF& visible) {
    p.save();
    p.setTransform(view);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setBrush(Qt::NoBrush);
    // 0.6 units. Under one pixel Qt's line rasteriser fades a line by its width,
    // which would leave a zoomed-out drawing nearly blank, so there a cosmetic
    // pen of at least kMinStrokePixels keeps thin lines visible.
    const double k = std::abs(view.m11());
    QPen pen(QColor::fromRgba(kStrokeColor), kStrokeWidth);
    if (kStrokeWidth * k < 1) {
        pen.setCosmetic(true);
        pen.setWidthF(std::max(kStrokeWidth * k, kMinStrokePixels));
    }
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    const double margin = kStrokeWidth;
    const QRectF grown = visible.adjusted(-margin, -margin, margin, margin);
    for (const PreviewScene::StrokeChunk& chunk : strokes)
        if (chunk.box.intersects(grown) || chunk.box.isEmpty()) p.drawPath(chunk.path);
    p.restore();
}

void PreviewPainter::paintTexts(QPainter& p, const PreviewScene& scene, const QTransform& view, const QRectF& visible,
                                double minPixels, qsizetype maxTexts) {
    const double k = std::abs(view.m11());
    if (!(k > 0)) return;
    // A drawing's text height is that of its capitals; a font's pixel size is
    // its em, so the font is made larger by the ratio of the two.
    QFont font = p.font();
    font.setPixelSize(100);
    const double capRatio = std::clamp(QFontMetricsF(font).capHeight() / 100.0, 0.4, 1.0);
    QList<SizedText> shown;
    for (const PreviewScene::TextChunk& chunk : scene.texts()) {
        if (chunk.maxSize * k < minPixels || !chunk.box.intersects(visible)) continue;
        for (const PreviewText& t : chunk.texts) {
            const double px = t.size * k;
            if (px < minPixels) continue;
            if (!PreviewScene::textBox(t).intersects(visible)) continue;
            shown.append({std::max(1, int(std::lround(px / capRatio))), view.map(t.anchor), &t});
        }
    }
    if (shown.isEmpty()) return;
    if (maxTexts >= 0 && shown.size() > maxTexts) {
        // Only the largest: a coarse frame of a drawing full of texts must stay quick.
        std::nth_element(shown.begin(), shown.begin() + maxTexts, shown.end(),
                         [](const SizedText& a, const SizedText& b) { return a.pixelSize > b.pixelSize; });
        shown.resize(maxTexts);
    }
    // One font per pixel size: set it once for all texts of that size.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const SizedText& a, const SizedText& b) { return a.pixelSize < b.pixelSize; });
    p.save();
    p.resetTransform();
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(QColor::fromRgba(kStrokeColor));
    int current = -1;
    std::optional<QFontMetricsF> metrics;
    for (const SizedText& s : shown) {
        if (s.pixelSize != current) {
            current = s.pixelSize;
            font.setPixelSize(current);
            p.setFont(font);
            metrics.emplace(font);
        }
        const PreviewText& t = *s.text;
        if (t.plain()) {
            p.drawText(s.anchor, t.text);
            continue;
        }
        // Turned, aligned by its own width, or stretched between two points.
        const double width = metrics->horizontalAdvance(t.text);
        double sx = t.widthFactor, sy = 1;
        if (t.span > 0) {
            // Stretched so that the last glyph's ink, not its advance, ends at the second point.
            const double inkEnd = metrics->tightBoundingRect(t.text).right();
            if (inkEnd > 0) sx = t.span * k / inkEnd;
            if (t.aligned) sy = sx;
        }
        p.save();
        p.translate(s.anchor);
        if (t.angle != 0) p.rotate(t.angle);
        p.scale(sx, sy);
        p.drawText(QPointF(t.span > 0 ? 0 : -t.align * width, 0), t.text);
        p.restore();
    }
    p.restore();
}

std::optional<QRectF> PreviewPainter::highlightRect(const std::optional<QList<double>>& highlight,
                                                    std::optional<double> flipC, double scaleX, double scaleY) {
    if (!highlight || highlight->size() < 4) return std::nullopt;
    const QList<double>& h = *highlight;
    // Flipping swaps the two y values to keep the top above the bottom: with flipC 100, y from 20
    // to 50 becomes 50 to 80.
    if (flipC) return QRectF(QPointF(h[0], *flipC - h[3]), QPointF(h[2], *flipC - h[1]));
    return QRectF(QPointF(h[0] * scaleX, h[1] * scaleY), QPointF(h[2] * scaleX, h[3] * scaleY));
}

void PreviewPainter::paintHighlight(QPainter& p, std::optional<double> flip) const {
    if (!highlight) return;
    const std::optional<QRectF> rect = highlightRect(*highlight, flip, load->scaleX, load->scaleY);
    if (!rect) return;
    p.save();
    p.setTransform(view);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor::fromRgba(kHighlightStroke), kHighlightWidth));
    p.setBrush(QColor::fromRgba(kHighlightFill));
    p.drawRect(*rect);
    p.restore();
}

}  // namespace kovela

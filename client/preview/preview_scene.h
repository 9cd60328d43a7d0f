#pragma once
// A drawing's geometry converted once, when a load arrives, into what a frame
// needs: stroke paths chunked on a grid (each with its bounding box, so a frame
// skips the chunks outside the view) and a compact list of texts, also bucketed
// by grid cell. Painting then walks paths, never the entity list.
#include <QList>
#include <QMutex>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>

namespace kovela {

struct PreviewData;

// One line of text as the drawing places it: a point on its baseline, the
// capitals' height, the direction of the baseline, and where along the line the
// point is. The painter aligns the glyphs it draws by their own width.
struct PreviewText {
    QPointF anchor;      // the alignment point on the baseline, preview frame (y down)
    float size = 0;      // capitals' height in preview units, already limited to 0.5..50
    float angle = 0;     // the baseline's direction, degrees, clockwise on screen
    float align = 0;     // where the anchor is along the line: 0 start, 0.5 centre, 1 end
    float span = 0;      // > 0: the line is stretched over this length from the anchor
    bool aligned = false;  // with span: the height grows with the stretch as well
    float widthFactor = 1;
    QString text;
    // Whether the painter can put the text at the anchor as it comes.
    bool plain() const { return angle == 0 && align == 0 && span == 0 && widthFactor == 1; }
};

class PreviewScene {
public:
    static constexpr double kMinTextSize = 0.5;
    static constexpr double kMaxTextSize = 50;

    struct StrokeChunk {
        QRectF box;  // control-point box of the path
        QPainterPath path;
    };
    struct TextChunk {
        QRectF box;  // box of the insertion points, grown by the largest text
        float maxSize = 0;
        QList<PreviewText> texts;
    };

    // A first frame of a large drawing draws only this many strokes: the
    // largest ones (frames, table rules, long lines, large circles), which
    // give the picture its shape; the full picture follows.
    static constexpr int kCoarseStrokes = 20000;

    static std::shared_ptr<const PreviewScene> build(const PreviewData& data);
    // A box that holds everything the text may draw, preview frame.
    static QRectF textBox(const PreviewText& t);

    const QList<StrokeChunk>& strokes() const { return m_strokes; }
    // The largest kCoarseStrokes strokes, chunked like strokes(); empty when
    // the scene has no more strokes than that (then it has no coarse level).
    const QList<StrokeChunk>& coarseStrokes() const { return m_coarseStrokes; }
    bool hasCoarseLevel() const { return !m_coarseStrokes.isEmpty(); }
    const QList<TextChunk>& texts() const { return m_texts; }
    int drawnEntityCount() const { return m_drawn; }
    // Held while the scene is drawn: QPainterPath fills a conversion cache on
    // first use, and background renders draw the same paths as the GUI thread.
    QMutex& drawLock() const { return m_drawLock; }

private:
    QList<StrokeChunk> m_strokes;
    QList<StrokeChunk> m_coarseStrokes;
    QList<TextChunk> m_texts;
    int m_drawn = 0;
    mutable QMutex m_drawLock;
};

// The on-screen sweep of an arc from `start` to `end` (radians, y-down frame):
// the arc always runs from start in the direction of growing angle, so an end
// below the start (the engine's angles wrap at ±π) goes once round.
double arcSweep(double start, double end);

}  // namespace kovela

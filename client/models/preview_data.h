#pragma once
// What the preview pane is given: a drawing's geometry in a y-down frame, or
// the rendered image of one PDF page. Loads are shared, immutable objects;
// the pane and the image caches compare them by identity, not by contents.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "models/ojson.h"

namespace kovela {

struct PreviewEntityData {
    QString type = QStringLiteral("line");
    QList<double> coords;
    QString text;

    static PreviewEntityData fromJson(const OJson& o);
};

struct PreviewData {
    QList<double> bounds;  // min x, 0, max x, height (preview frame)
    QList<PreviewEntityData> entities;  // y already flipped
    double flipC = 0;  // drawing's max y: frame y = flipC - drawing y

    // Builds the y-down geometry from the engine's entities reply. Throws
    // KovelaError when "bounds" has fewer than four numbers.
    static PreviewData fromEntitiesReply(const OJson& reply);
    // The same from the reply's parts as read: "bounds" as its numbers (none
    // when missing or null) and the entities as sent, y pointing up.
    static PreviewData fromParts(std::optional<QList<double>> bounds, QList<PreviewEntityData> entities);
    // The same from at least four bounds and entities each already passed
    // through flipIntoFrame with bounds[3] (a reader that flips as it reads).
    static PreviewData fromFlipped(const QList<double>& bounds, QList<PreviewEntityData> flipped);
};

// Mirrors one entity as the engine sends it (y up) into the preview frame
// (y down) about flipC, the drawing's maximum y.
void flipIntoFrame(PreviewEntityData& e, double flipC);

// The five entity kinds the engine sends, in its binary codes' order (1 line,
// 2 lwpolyline, 3 circle, 4 arc, 5 text). Readers hand out these strings so
// that hundreds of thousands of entities share five buffers.
const QList<QString>& previewEntityKinds();

struct PreviewLoad {
    std::shared_ptr<const PreviewData> data;  // geometry of a DXF/DWG drawing
    std::shared_ptr<const QByteArray> png;    // or the PNG of one PDF page
    double scaleX = 1, scaleY = 1;           // image pixels per page unit
    // Or neither: why the file could not be shown (the pane says so instead
    // of leaving an unrelated drawing on screen).
    QString failure;
};

// The load for a drawing's geometry (scale 1, 1).
std::shared_ptr<const PreviewLoad> loadDxfPreview(PreviewData data);
// Image pixels per PDF point of the page images the engine renders.
inline constexpr double kPageRenderScale = 2;

// The load for a page image rendered at kPageRenderScale.
std::shared_ptr<const PreviewLoad> loadPdfPagePreview(QByteArray png);
// A load that shows only why the file could not be previewed.
std::shared_ptr<const PreviewLoad> loadPreviewFailure(QString message);

}  // namespace kovela

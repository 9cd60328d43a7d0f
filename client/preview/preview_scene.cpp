#include "preview_scene.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "models/preview_data.h"

namespace kovela {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kRadToDeg = 180.0 / kPi;
// About this many entities per chunk: few enough that an off-screen chunk saves
// real work, many enough that a frame at fit is not a list of tiny paths.
constexpr int kEntitiesPerChunk = 800;
// At most 64 × 64 = 4096 cells; beyond about 3.3 million drawn entities the chunks grow instead of
// the grid.
constexpr int kMaxGridSide = 64;

bool finite(const QList<double>& c, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (!std::isfinite(c[i])) return false;
    return true;
}

enum class Kind { Line, Polyline, Circle, Arc, Text, Skip };

// Decides once whether an entity can be drawn. The length is tested before finite() indexes the
// list, and a NaN or infinite coordinate gives Skip, since it would spoil the extent and the cell
// index in build().
Kind kindOf(const PreviewEntityData& e) {
    const qsizetype n = e.coords.size();
    if (e.type == QLatin1String("line")) return n >= 4 && finite(e.coords, 4) ? Kind::Line : Kind::Skip;
    // A trailing odd number is ignored: of 7 coordinates, 6 are checked and three points drawn.
    if (e.type == QLatin1String("lwpolyline")) return n >= 4 && finite(e.coords, n - n % 2) ? Kind::Polyline : Kind::Skip;
    if (e.type == QLatin1String("circle")) return n >= 3 && finite(e.coords, 3) ? Kind::Circle : Kind::Skip;
    if (e.type == QLatin1String("arc")) return n >= 5 && finite(e.coords, 5) ? Kind::Arc : Kind::Skip;
    if (e.type == QLatin1String("text"))
        return n >= 3 && !e.text.isEmpty() && finite(e.coords, 3) ? Kind::Text : Kind::Skip;
    return Kind::Skip;
}

// Relies on kindOf() having accepted the entity, as the indexes are not checked here. Each shape
// begins its own subpath, so neighbours sharing a chunk's path are not joined by a line.
void addStroke(QPainterPath& path, Kind kind, const QList<double>& c) {
    switch (kind) {
    case Kind::Line:
        path.moveTo(c[0], c[1]);
        path.lineTo(c[2], c[3]);
        break;
    case Kind::Polyline:
        // Only whole pairs count; the path stays open.
        path.moveTo(c[0], c[1]);
        for (qsizetype i = 2; i + 1 < c.size(); i += 2) path.lineTo(c[i], c[i + 1]);
        break;
    case Kind::Circle: {
        const double r = std::abs(c[2]);
        path.addEllipse(QPointF(c[0], c[1]), r, r);
        break;
    }
    case Kind::Arc: {
        const double r = std::abs(c[2]);
        const QRectF square(c[0] - r, c[1] - r, 2 * r, 2 * r);
        // Qt counts angles counter-clockwise on screen; the frame's angles grow
        // toward +y, which is clockwise on screen.
        const double start = -c[3] * kRadToDeg;
        // From 0 to π/2 the sweep is -90 degrees, which Qt draws clockwise from the right-hand
        // point to the bottom one.
        const double sweep = -arcSweep(c[3], c[4]) * kRadToDeg;
        // arcTo() draws a line from the current position to the arc's start; moving there first
        // leaves that line without length.
        path.arcMoveTo(square, start);
        path.arcTo(square, start, sweep);
        break;
    }
    default: break;
    }
}

QPointF anchorOf(const QList<double>& c) { return {c[0], c[1]}; }

// The larger side of what a stroke covers: how much it shapes a picture drawn small.
double strokeExtent(Kind kind, const QList<double>& c) {
    switch (kind) {
    case Kind::Line: return std::max(std::abs(c[2] - c[0]), std::abs(c[3] - c[1]));
    case Kind::Polyline: {
        double x0 = c[0], x1 = c[0], y0 = c[1], y1 = c[1];
        for (qsizetype i = 2; i + 1 < c.size(); i += 2) {
            x0 = std::min(x0, c[i]), x1 = std::max(x1, c[i]);
            y0 = std::min(y0, c[i + 1]), y1 = std::max(y1, c[i + 1]);
        }
        return std::max(x1 - x0, y1 - y0);
    }
    case Kind::Circle:
    case Kind::Arc: return 2 * std::abs(c[2]);
    default: return -1;
    }
}

// Which strokes make the coarse level: the `keep` largest by extent (ties cut
// in list order); none when there are no more strokes than that.
QList<bool> coarseSelection(const QList<Kind>& kinds, const QList<PreviewEntityData>& entities, int keep) {
    QList<double> extents(entities.size(), -1);
    std::vector<double> strokeExtents;
    strokeExtents.reserve(std::size_t(entities.size()));
    for (qsizetype i = 0; i < entities.size(); ++i) {
        if (kinds[i] == Kind::Skip || kinds[i] == Kind::Text) continue;
        extents[i] = strokeExtent(kinds[i], entities[i].coords);
        strokeExtents.push_back(extents[i]);
    }
    QList<bool> chosen;
    if (strokeExtents.size() <= std::size_t(keep)) return chosen;
    // The keep-th largest extent: everything above it is in, and of those equal to it as many as room is left.
    std::nth_element(strokeExtents.begin(), strokeExtents.begin() + (keep - 1), strokeExtents.end(), std::greater<>());
    const double threshold = strokeExtents[std::size_t(keep - 1)];
    qsizetype ties = keep - std::count_if(strokeExtents.begin(), strokeExtents.end(), [&](double e) { return e > threshold; });
    chosen.resize(entities.size(), false);
    for (qsizetype i = 0; i < entities.size(); ++i) {
        if (extents[i] > threshold) chosen[i] = true;
        else if (extents[i] == threshold && ties > 0) chosen[i] = true, --ties;
    }
    return chosen;
}

// The optional values of a text's coords, with their defaults when absent or not finite.
double textCoord(const QList<double>& c, qsizetype i, double fallback) {
    return i < c.size() && std::isfinite(c[i]) ? c[i] : fallback;
}

PreviewText sceneTextOf(const PreviewEntityData& e) {
    const QList<double>& c = e.coords;
    PreviewText t;
    t.anchor = anchorOf(c);
    t.size = float(std::clamp(c[2], PreviewScene::kMinTextSize, PreviewScene::kMaxTextSize));
    // The frame's y runs down, so an angle (already mirrored) reads clockwise in degrees.
    t.angle = float(textCoord(c, 3, 0) * kRadToDeg);
    t.align = float(std::clamp(textCoord(c, 4, 0), 0.0, 1.0));
    t.span = float(std::max(0.0, textCoord(c, 5, 0)));
    t.aligned = textCoord(c, 6, 0) != 0;
    const double wf = textCoord(c, 7, 1);
    t.widthFactor = float(wf > 0.01 && wf < 100 ? wf : 1);
    t.text = e.text;
    return t;
}

}  // namespace

QRectF PreviewScene::textBox(const PreviewText& t) {
    // Generous: no glyph is wider than its height and a half.
    const double length = t.span > 0 ? t.span : 1.5 * t.size * t.widthFactor * t.text.size();
    if (t.plain()) return QRectF(t.anchor.x(), t.anchor.y() - 1.5 * t.size, length, 1.8 * t.size);
    // Turned or aligned another way: every direction the line may take from its anchor.
    const double height = t.aligned && t.span > 0 ? std::max<double>(t.size, length) : 1.5 * t.size;
    const double r = length + height;
    return QRectF(t.anchor.x() - r, t.anchor.y() - r, 2 * r, 2 * r);
}

double arcSweep(double start, double end) {
    double sweep = end - start;
    // Adds just enough whole turns to make the sweep non-negative: from 3 to -3 it is -6, one turn
    // is added, and about 0.283 remains. Equal angles give 0, not a full circle.
    if (sweep < 0) sweep += 2 * kPi * std::ceil(-sweep / (2 * kPi));
    return sweep;
}

std::shared_ptr<const PreviewScene> PreviewScene::build(const PreviewData& data) {
    auto scene = std::make_shared<PreviewScene>();
    const QList<PreviewEntityData>& entities = data.entities;

    // Grid over the anchor points of the drawn entities.
    QList<Kind> kinds;
    kinds.reserve(entities.size());
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    for (const PreviewEntityData& e : entities) {
        const Kind k = kindOf(e);
        kinds.append(k);
        if (k == Kind::Skip) continue;
        const QPointF p = anchorOf(e.coords);
        if (!any) {
            minX = maxX = p.x();
            minY = maxY = p.y();
            any = true;
        } else {
            minX = std::min(minX, p.x()), maxX = std::max(maxX, p.x());
            minY = std::min(minY, p.y()), maxY = std::max(maxY, p.y());
        }
        ++scene->m_drawn;
    }
    if (!any) return scene;

    const int side = std::clamp(int(std::ceil(std::sqrt(double(scene->m_drawn) / kEntitiesPerChunk))), 1, kMaxGridSide);
    const double cellW = std::max(maxX - minX, 1e-9) / side, cellH = std::max(maxY - minY, 1e-9) / side;
    auto cellOf = [&](QPointF p) {
        const int cx = std::clamp(int((p.x() - minX) / cellW), 0, side - 1);
        const int cy = std::clamp(int((p.y() - minY) / cellH), 0, side - 1);
        return cy * side + cx;
    };

    QList<QPainterPath> paths(side * side);
    const QList<bool> coarse = coarseSelection(kinds, entities, kCoarseStrokes);
    QList<QPainterPath> coarsePaths(coarse.isEmpty() ? 0 : side * side);
    QList<TextChunk> texts(side * side);
    QList<QRectF> textBoxes(side * side);
    for (qsizetype i = 0; i < entities.size(); ++i) {
        const Kind k = kinds[i];
        if (k == Kind::Skip) continue;
        const PreviewEntityData& e = entities[i];
        const int cell = cellOf(anchorOf(e.coords));
        if (k != Kind::Text) {
            addStroke(paths[cell], k, e.coords);
            if (!coarse.isEmpty() && coarse[i]) addStroke(coarsePaths[cell], k, e.coords);
            continue;
        }
        TextChunk& chunk = texts[cell];
        const PreviewText t = sceneTextOf(e);
        chunk.texts.append(t);
        chunk.maxSize = std::max(chunk.maxSize, t.size);
        const QRectF box = textBox(t);
        textBoxes[cell] = textBoxes[cell].isNull() ? box : textBoxes[cell].united(box);
    }
    for (int cell = 0; cell < side * side; ++cell) {
        if (!paths[cell].isEmpty()) scene->m_strokes.append({paths[cell].controlPointRect(), std::move(paths[cell])});
        if (!coarsePaths.isEmpty() && !coarsePaths[cell].isEmpty())
            scene->m_coarseStrokes.append({coarsePaths[cell].controlPointRect(), std::move(coarsePaths[cell])});
        if (!texts[cell].texts.isEmpty()) {
            texts[cell].box = textBoxes[cell];
            scene->m_texts.append(std::move(texts[cell]));
        }
    }
    return scene;
}

}  // namespace kovela

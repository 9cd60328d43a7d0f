#include "preview_data.h"

#include <nlohmann/json.hpp>

#include "models/engine_replies.h"
#include "models/json_read.h"
#include "services/errors.h"

namespace kovela {

namespace {

// The numbers of a list; other entries and anything but a list give none.
QList<double> numbers(const OJson& v) {
    QList<double> out;
    if (!v.is_array()) return out;
    for (const OJson& item : v)
        if (item.is_number()) out.append(item.get<double>());
    return out;
}

}  // namespace

// Mirrors one entity about y = flipC / 2. An arc's angles are mirrored about
// the x axis (a angle a becomes -a) and its ends swapped, so it covers the
// same stretch of the circle and still sweeps toward growing angles. (Taking
// pi minus the angles instead would also mirror the arc left to right: a
// quarter arc at the top right would be drawn at the bottom left of its circle.)
void flipIntoFrame(PreviewEntityData& e, double flipC) {
    QList<double>& c = e.coords;
    if (e.type == QLatin1String("arc") && c.size() >= 5) {
        const double start = c[3], end = c[4];
        c[1] = flipC - c[1];
        c[3] = -end;
        c[4] = -start;
        return;
    }
    if (e.type == QLatin1String("text")) {
        // A point, a height and an angle: only the point's y is mirrored and
        // the angle turns the other way.
        if (c.size() >= 2) c[1] = flipC - c[1];
        if (c.size() >= 4) c[3] = -c[3];
        return;
    }
    for (qsizetype i = 1; i < c.size(); i += 2) c[i] = flipC - c[i];
}

const QList<QString>& previewEntityKinds() {
    static const QList<QString> kinds{QStringLiteral("line"), QStringLiteral("lwpolyline"), QStringLiteral("circle"),
                                      QStringLiteral("arc"), QStringLiteral("text")};
    return kinds;
}

PreviewEntityData PreviewEntityData::fromJson(const OJson& o) {
    PreviewEntityData e;
    e.type = jsonValueText(json::member(o, "type"), e.type);
    e.coords = numbers(json::member(o, "coords"));
    e.text = jsonValueText(json::member(o, "text"));
    return e;
}

PreviewData PreviewData::fromEntitiesReply(const OJson& reply) {
    const OJson& rawBounds = json::member(reply, "bounds");
    std::optional<QList<double>> bounds;
    if (!rawBounds.is_null()) bounds = numbers(rawBounds);
    const OJson& items = json::member(reply, "entities");
    QList<PreviewEntityData> entities;
    if (items.is_array()) {
        entities.reserve(qsizetype(items.size()));
        for (const OJson& v : items) entities.append(PreviewEntityData::fromJson(v));
    }
    return fromParts(std::move(bounds), std::move(entities));
}

PreviewData PreviewData::fromParts(std::optional<QList<double>> rawBounds, QList<PreviewEntityData> entities) {
    const QList<double> b = rawBounds ? *rawBounds : QList<double>{0, 0, 100, 100};
    if (b.size() < 4) throw KovelaError(QStringLiteral("预览数据无效：bounds 需要 4 个数"));
    for (PreviewEntityData& e : entities) flipIntoFrame(e, b[3]);
    return fromFlipped(b, std::move(entities));
}

PreviewData PreviewData::fromFlipped(const QList<double>& b, QList<PreviewEntityData> flipped) {
    const double minX = b[0], minY = b[1], maxX = b[2], maxY = b[3];
    PreviewData data;
    data.flipC = maxY;
    data.entities = std::move(flipped);
    data.bounds = {minX, 0, maxX, std::abs(maxY - minY)};
    return data;
}

std::shared_ptr<const PreviewLoad> loadDxfPreview(PreviewData data) {
    auto load = std::make_shared<PreviewLoad>();
    load->data = std::make_shared<const PreviewData>(std::move(data));
    return load;
}

std::shared_ptr<const PreviewLoad> loadPdfPagePreview(QByteArray png) {
    auto load = std::make_shared<PreviewLoad>();
    load->png = std::make_shared<const QByteArray>(std::move(png));
    load->scaleX = load->scaleY = kPageRenderScale;
    return load;
}

std::shared_ptr<const PreviewLoad> loadPreviewFailure(QString message) {
    auto load = std::make_shared<PreviewLoad>();
    load->failure = std::move(message);
    return load;
}

}  // namespace kovela

#include "preview_data.h"

#include <QJsonArray>

#include "models/json_read.h"
#include "services/errors.h"

namespace kovela {

namespace {

QList<double> numbers(const QJsonValue& v) {
    QList<double> out;
    for (const QJsonValue& item : v.toArray())
        if (item.isDouble()) out.append(item.toDouble());
    return out;
}

// Mirrors one entity about y = flipC / 2 on a copy of its coordinates. An
// arc's angles are mirrored about the x axis (a angle a becomes -a) and its
// ends swapped, so it covers the same stretch of the circle and still sweeps
// toward growing angles. (Taking pi minus the angles instead would also mirror
// the arc left to right: a quarter arc at the top right would be drawn at the
// bottom left of its circle.)
PreviewEntityData flipped(const PreviewEntityData& e, double flipC) {
    PreviewEntityData out = e;
    QList<double>& c = out.coords;
    if (e.type == QLatin1String("arc") && c.size() >= 5) {
        const double start = c[3], end = c[4];
        c[1] = flipC - c[1];
        c[3] = -end;
        c[4] = -start;
        return out;
    }
    for (qsizetype i = 1; i < c.size(); i += 2) c[i] = flipC - c[i];
    return out;
}

}  // namespace

PreviewEntityData PreviewEntityData::fromJson(const QJsonObject& o) {
    PreviewEntityData e;
    e.type = json::toText(o.value(QLatin1String("type")), e.type);
    e.coords = numbers(o.value(QLatin1String("coords")));
    e.text = json::toText(o.value(QLatin1String("text")));
    return e;
}

PreviewData PreviewData::fromEntitiesReply(const QJsonObject& reply) {
    const QJsonValue rawBounds = reply.value(QLatin1String("bounds"));
    QList<double> b = (rawBounds.isUndefined() || rawBounds.isNull()) ? QList<double>{0, 0, 100, 100} : numbers(rawBounds);
    if (b.size() < 4) throw KovelaError(QStringLiteral("预览数据无效：bounds 需要 4 个数"));
    const double minX = b[0], minY = b[1], maxX = b[2], maxY = b[3];

    PreviewData data;
    data.flipC = maxY;
    const QJsonArray entities = reply.value(QLatin1String("entities")).toArray();
    data.entities.reserve(entities.size());
    for (const QJsonValue& v : entities)
        data.entities.append(flipped(PreviewEntityData::fromJson(v.toObject()), data.flipC));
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
    load->scaleX = load->scaleY = 2;
    return load;
}

}  // namespace kovela

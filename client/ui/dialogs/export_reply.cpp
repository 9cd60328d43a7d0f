#include "export_reply.h"

#include <QJsonArray>

#include "models/json_read.h"

namespace kovela {

namespace {
QString jsonText(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) return json::numberText(v.toDouble());
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}
}  // namespace

ExportOutcome exportOutcome(const QJsonObject& reply, const QString& chosenPath, bool usePaths) {
    const QJsonValue success = reply.value(QLatin1String("success"));
    if (!(success.isBool() && success.toBool())) {
        const QJsonValue error = reply.value(QLatin1String("error"));
        const bool hasError = !error.isUndefined() && !error.isNull();
        return {false, QStringLiteral("导出失败：") + (hasError ? jsonText(error) : QStringLiteral("未知错误"))};
    }
    QString written = chosenPath;
    const QJsonValue paths = reply.value(QLatin1String("paths"));
    const QJsonValue path = reply.value(QLatin1String("path"));
    if (usePaths && paths.isArray()) {
        QStringList list;
        for (const QJsonValue& p : paths.toArray()) list << jsonText(p);
        written = list.join(QStringLiteral(", "));
    } else if (!path.isUndefined() && !path.isNull()) {
        written = jsonText(path);
    }
    return {true, QStringLiteral("导出成功：") + written};
}

}  // namespace kovela

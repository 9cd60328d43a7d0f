#include "json_read.h"

#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace kovela::json {

QString numberText(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString toText(const QJsonValue& v, const QString& def) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return def;
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return numberText(v.toDouble());
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    }
    return def;
}

QString text(const QJsonObject& o, const QString& key, const QString& def) {
    return toText(o.value(key), def);
}

QString strictText(const QJsonObject& o, const QString& key, const QString& def) {
    const QJsonValue v = o.value(key);
    if (absent(v)) return def;
    if (!v.isString()) throw JsonTypeError(key);
    return v.toString();
}

double number(const QJsonObject& o, const QString& key, double def) {
    const QJsonValue v = o.value(key);
    if (absent(v)) return def;
    if (!v.isDouble()) throw JsonTypeError(key);
    return v.toDouble();
}

qint64 integer(const QJsonObject& o, const QString& key, qint64 def) {
    const QJsonValue v = o.value(key);
    if (absent(v)) return def;
    if (!v.isDouble()) throw JsonTypeError(key);
    return static_cast<qint64>(std::trunc(v.toDouble()));
}

QJsonArray array(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (absent(v)) return {};
    if (!v.isArray()) throw JsonTypeError(key);
    return v.toArray();
}

QJsonObject object(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (absent(v)) return {};
    if (!v.isObject()) throw JsonTypeError(key);
    return v.toObject();
}

}  // namespace kovela::json

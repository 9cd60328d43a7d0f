#pragma once
// Lenient readers for engine replies: a missing or null key gives the default,
// a key of the wrong kind where a number/text/list is required throws.
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <stdexcept>

namespace kovela {

class JsonTypeError : public std::runtime_error {
public:
    explicit JsonTypeError(const QString& key)
        : std::runtime_error(("字段类型错误: " + key).toStdString()) {}
};

namespace json {

inline bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// A JSON number as text: whole numbers without a fraction, others in the
// shortest form that reads back as the same double (0.1 -> "0.1").
QString numberText(double d);
// Any JSON value in its text form (12 -> "12", true -> "true").
QString toText(const QJsonValue& v, const QString& def = {});
QString text(const QJsonObject& o, const QString& key, const QString& def = {});    // any value, as text
QString strictText(const QJsonObject& o, const QString& key, const QString& def = {}); // must be text
double number(const QJsonObject& o, const QString& key, double def = 0);
qint64 integer(const QJsonObject& o, const QString& key, qint64 def = 0);            // truncated
QJsonArray array(const QJsonObject& o, const QString& key);                          // must be array
QJsonObject object(const QJsonObject& o, const QString& key);                        // must be object

}  // namespace json
}  // namespace kovela

/*
 * Converts single JSON members to Qt and C++ values. The strict readers all look their key up
 * through member(), so a missing key, an explicit null and a parent that is no object end alike in
 * the caller's default, and any other kind mismatch throws JsonTypeError with the key.
 */
#include "json_read.h"

#include <QLocale>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kovela::json {

QString numberText(double d) {
    // Below 1e15 a whole double fits qint64 exactly, so 3.0 gives "3"; NaN and infinities fail
    // isfinite() and skip the cast.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

const OJson& member(const OJson& o, const char* key) {
    // Static because a reference is returned; a found member's reference lives only as long as
    // `o`.
    static const OJson null;
    if (!o.is_object()) return null;
    const auto it = o.find(key);
    return it == o.end() ? null : *it;
}

QString strictText(const OJson& o, const char* key, const QString& def) {
    const OJson& v = member(o, key);
    if (v.is_null()) return def;
    if (!v.is_string()) throw JsonTypeError(QString::fromUtf8(key));
    return QString::fromStdString(v.get<std::string>());
}

double strictNumber(const OJson& o, const char* key, double def) {
    const OJson& v = member(o, key);
    if (v.is_null()) return def;
    if (!v.is_number()) throw JsonTypeError(QString::fromUtf8(key));
    return v.get<double>();
}

bool strictBool(const OJson& o, const char* key, bool def) {
    const OJson& v = member(o, key);
    if (v.is_null()) return def;
    if (!v.is_boolean()) throw JsonTypeError(QString::fromUtf8(key));
    return v.get<bool>();
}

bool isTrue(const OJson& v) { return v.is_boolean() && v.get<bool>(); }

std::string utf8(const QString& s) { return s.toStdString(); }

OJson numberArray(const QList<double>& values) {
    OJson list = OJson::array();
    for (double v : values) list.push_back(v);
    return list;
}

}  // namespace kovela::json

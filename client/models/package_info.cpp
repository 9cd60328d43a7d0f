/*
 * Reads the engine manifest and the client's update information from JSON text. Both go through
 * parseObject and share the member helpers, which throw JsonTypeError on a wrong kind.
 * EngineManifest::parse lets that exception reach its caller, while UpdateInfo::readInto turns it
 * into false.
 */
#include "package_info.h"

#include <nlohmann/json.hpp>

#include "engine_replies.h"
#include "json_read.h"

namespace kovela {

using json::member;

namespace {

std::optional<OJson> parseObject(const QByteArray& utf8) {
    OJson doc = OJson::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    return doc;
}

// A text member: none when missing or null; anything but a string is a type error.
std::optional<QString> textMember(const OJson& o, const char* key) {
    const OJson& v = member(o, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) throw JsonTypeError(QString::fromUtf8(key));
    return QString::fromStdString(v.get<std::string>());
}

// A size in bytes: 0 when missing or null, a real number truncated.
qint64 sizeMember(const OJson& o, const char* key) {
    const OJson& v = member(o, key);
    if (v.is_null()) return 0;
    if (!v.is_number()) throw JsonTypeError(QString::fromUtf8(key));
    // Integers skip the double conversion, which would lose exactness above 2^53; a real such as
    // 2.9 gives 2.
    if (v.is_number_integer()) return v.get<qint64>();
    return static_cast<qint64>(v.get<double>());
}

}  // namespace

std::optional<EngineManifest> EngineManifest::parse(const QByteArray& utf8) {
    const std::optional<OJson> doc = parseObject(utf8);
    if (!doc) return std::nullopt;
    EngineManifest m;
    // Unlike the other text members, a numeric version is accepted here and turned into text.
    m.version = jsonValueText(member(*doc, "version"));
    m.url = textMember(*doc, "url").value_or(QString());
    m.size = sizeMember(*doc, "size");
    m.sha256 = textMember(*doc, "sha256").value_or(QString());
    return m;
}

bool UpdateInfo::readInto(const QString& text, UpdateInfo& into) {
    const std::optional<OJson> doc = parseObject(text.toUtf8());
    if (!doc) return false;
    try {
        // Each member is stored as soon as it is read, so the statement order decides what a
        // failure leaves behind: a bad "size" keeps the new version and url but leaves the old
        // sha256, changelog and force.
        into.version = textMember(*doc, "version");
        auto url = textMember(*doc, "url");
        // The fallback applies only when "url" is missing or null; an empty string is kept, and a
        // wrong kind throws before "download_url" is tried.
        if (!url) url = textMember(*doc, "download_url");
        into.url = url;
        into.size = sizeMember(*doc, "size");
        into.sha256 = textMember(*doc, "sha256");
        into.changelog = textMember(*doc, "changelog");
        const OJson& force = member(*doc, "force");
        into.force = force.is_boolean() && force.get<bool>();
    } catch (const JsonTypeError&) {
        return false;
    }
    return true;
}

}  // namespace kovela

/*
 * Keeps a JSON object as compact text and parses it again on demand, so equality is a plain byte
 * comparison.
 */
#include "json_object.h"

#include <nlohmann/json.hpp>

namespace kovela {

JsonObject::JsonObject() : m_text(QByteArrayLiteral("{}")) {}

JsonObject JsonObject::fromJson(const OJson& value) {
    JsonObject o;
    if (value.is_object()) o.m_text = QByteArray::fromStdString(value.dump());
    return o;
}

std::optional<JsonObject> JsonObject::fromText(const QByteArray& jsonText) {
    // With exceptions off, malformed text gives a discarded value, which the object check also
    // rejects.
    const OJson value = OJson::parse(jsonText.constBegin(), jsonText.constEnd(), nullptr, false);
    if (!value.is_object()) return std::nullopt;
    return fromJson(value);
}

OJson JsonObject::toJson() const { return OJson::parse(m_text.constBegin(), m_text.constEnd()); }

QString JsonObject::prettyText() const { return QString::fromStdString(toJson().dump(2)); }

}  // namespace kovela

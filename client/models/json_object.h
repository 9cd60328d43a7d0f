#pragma once
// A JSON object the client passes along without looking inside (template
// configurations, settings blocks of later features), held as its compact
// text. Keys keep their order and non-ASCII characters stay as they are, so it
// reads the same after a round trip.
#include <QByteArray>
#include <QString>
#include <optional>

#include "ojson.h"

namespace kovela {

class JsonObject {
public:
    JsonObject();  // the empty object
    // Anything but an object stands for the empty object.
    static JsonObject fromJson(const OJson& value);
    // None when the text is not a JSON object.
    static std::optional<JsonObject> fromText(const QByteArray& jsonText);

    OJson toJson() const;
    QByteArray compactText() const { return m_text; }
    // Two-space indented, keys in their order.
    QString prettyText() const;
    bool operator==(const JsonObject& other) const { return m_text == other.m_text; }

private:
    QByteArray m_text;
};

}  // namespace kovela

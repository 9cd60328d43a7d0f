#pragma once
// JSON objects whose keys keep the order they were added in. QJsonObject sorts
// its keys; stored records and some request bodies have a fixed key order.
#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace kovela {

class OrderedJson {
public:
    OrderedJson& add(const QString& key, const QJsonValue& value);
    // A real that stays a real on the wire (2 -> 2.0).
    OrderedJson& addReal(const QString& key, double value);
    // A value that is already JSON text (a nested ordered object, say).
    OrderedJson& addRaw(const QString& key, const QByteArray& jsonText);
    QByteArray text() const { return m_text + '}'; }

    // Compact JSON text of any value.
    static QByteArray valueText(const QJsonValue& value);

private:
    QByteArray m_text = "{";
};

}  // namespace kovela

/*
 * Builds an object by appending text, so keys stay in call order; text() adds the closing brace to
 * a copy, leaving the builder open for more.
 */
#include "ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kovela {

QByteArray OrderedJson::valueText(const QJsonValue& value) {
    // QJsonDocument holds only arrays or objects, so a scalar is wrapped, as in [5], and the
    // brackets cut off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

OrderedJson& OrderedJson::addRaw(const QString& key, const QByteArray& jsonText) {
    if (m_text.size() > 1) m_text += ',';
    m_text += valueText(key);
    m_text += ':';
    m_text += jsonText;
    return *this;
}

OrderedJson& OrderedJson::add(const QString& key, const QJsonValue& value) {
    return addRaw(key, valueText(value));
}

OrderedJson& OrderedJson::addReal(const QString& key, double value) {
    QByteArray t = valueText(value);
    // "2" becomes "2.0"; exponent forms and null stay untouched.
    if (!t.contains('.') && !t.contains('e') && !t.contains('E') && !t.contains('n') && !t.contains('i'))
        t += ".0";
    return addRaw(key, t);
}

}  // namespace kovela

/*
 * Converts a list of template names to one stored text and back, also accepting a text that is
 * just a name.
 */
#include "template_selection.h"

#include <nlohmann/json.hpp>

#include "engine_replies.h"

namespace kovela {

QString encodeTemplateSelection(const QStringList& names) {
    OJson list = OJson::array();
    for (const QString& n : names) list.push_back(n.toStdString());
    return QString::fromStdString(list.dump());
}

QStringList decodeTemplateSelection(const QString& stored) {
    if (stored.isEmpty()) return {};
    const OJson doc = OJson::parse(stored.toStdString(), nullptr, false);
    // Text that fails to parse arrives as a discarded value, not an exception, so it too is kept
    // whole as one name.
    if (!doc.is_array()) return {stored};
    QStringList out;
    for (const OJson& v : doc) out << jsonValueText(v);
    return out;
}

}  // namespace kovela

/*
 * Stores template names as one JSON text, reads them back, and joins four selections into a
 * summary line. Decoding accepts a bare name too, so both forms of stored text yield a list.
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
    // The parse above reports failure as a discarded value, not an exception. That is no array,
    // and neither is a name such as 123, so both are kept whole as one name.
    if (!doc.is_array()) return {stored};
    QStringList out;
    for (const OJson& v : doc) out << jsonValueText(v);
    return out;
}

QString templateSelectionSummary(const QStringList& title, const QStringList& dxfBom, const QStringList& pdfBom,
                                 const QStringList& ocr) {
    QStringList parts;
    auto part = [&](const QString& label, const QStringList& names) {
        if (names.isEmpty()) return;
        // Three names of which the first is A show as "A 等 3 个" after the label.
        parts << label + (names.size() == 1 ? names.first()
                                            : names.first() + QStringLiteral(" 等 ") + QString::number(names.size())
                                                  + QStringLiteral(" 个"));
    };
    part(QStringLiteral("DXF标题栏:"), title);
    part(QStringLiteral("DXF BOM:"), dxfBom);
    part(QStringLiteral("PDF BOM:"), pdfBom);
    part(QStringLiteral("PDF标题栏:"), ocr);
    return parts.join(QStringLiteral("  "));
}

}  // namespace kovela

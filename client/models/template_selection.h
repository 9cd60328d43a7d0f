#pragma once
// How a choice of template names is kept in the preference store.
#include <QString>
#include <QStringList>

namespace kovela {

// A JSON array of the names.
QString encodeTemplateSelection(const QStringList& names);
// A stored text: a JSON array of names (each entry in its text form), or a
// plain name; nothing for the empty text.
QStringList decodeTemplateSelection(const QString& stored);

// The "解析设置" summary of the four selections ("" when none is chosen).
QString templateSelectionSummary(const QStringList& title, const QStringList& dxfBom, const QStringList& pdfBom,
                                 const QStringList& ocr);

}  // namespace kovela

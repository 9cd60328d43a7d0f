#pragma once
// Template configurations as JSON: the value the engine stores and the text the
// template manager edits.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "json_object.h"
#include "parsing_result.h"

namespace kovela {

// One configuration: a JSON object.
using TemplateConfig = JsonObject;

// A template as the engine lists it.
struct TemplateInfo {
    QString name;
    TemplateConfig config;
};

// Editor text checked or changed: the new text, or why there is none.
struct TemplateText {
    std::optional<QString> text;
    QString error;  // the parser's message (or the dialog's error line) when text is none
};

// The editor text reindented. Nesting deeper than a configuration ever needs
// is refused like a syntax error, so writing the value back cannot exhaust the stack.
TemplateText reformatTemplateText(const QString& text);
// The editor text with its "anchor" set; errors are the dialog's lines.
TemplateText withAnchor(const QString& text, const QString& anchor);

// The anchor of a configuration text: "anchor" of the object, "lt_pt" when it
// is missing or null; none when the text does not parse, is not an object, or
// the value is not one of the four anchors.
std::optional<QString> ocrAnchorOf(const QString& jsonText);

struct TemplateCheck {
    std::optional<TemplateConfig> config;  // the object to save
    QString error;                         // the dialog's error line when config is none
};
// Parses and checks the editor text of a kind. A value that is not an object
// stands for an empty configuration.
TemplateCheck checkTemplateConfig(const QString& kind, const QString& text);

// ---- configurations made from a picked region (already converted for its anchor)

// A DXF title block read from the texts inside a region.
TemplateConfig titleRegionConfig(const QString& anchor, const QList<double>& region);
// A DXF BOM table read from the texts inside a region.
TemplateConfig dxfBomRegionConfig(const QString& anchor, const QList<double>& region);
// A PDF title block (bom false) or BOM table (bom true) on one page; the page
// size is stored rounded to whole points.
TemplateConfig pdfRegionConfig(bool bom, int pageIndex, const QString& anchor, const QList<double>& region,
                               double pageWidth, double pageHeight);

}  // namespace kovela

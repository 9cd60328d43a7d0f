#pragma once
// Template configurations as the template manager edits them: the default text
// of each kind, the hint line under the editor, the anchor read from the text,
// and the checks a configuration passes before it is saved. Plain functions,
// usable without an event loop.
#include <QString>
#include <optional>

#include "dialog_blocks.h"
#include "models/parsing_result.h"

namespace kovela {

// The text "新建" puts into the editor for a kind; unknown kinds get the
// synonym library's text.
QString defaultTemplateText(const QString& kind);
// The explanatory line under the editor; empty for an unknown kind.
QString templateKindHint(const QString& kind);
// Kinds whose configurations hold regions: they get the anchor drop-down and
// the "从预览框选" button.
bool isRegionKind(const QString& kind);
// The four anchors in drop-down order, key → label (the labels of the region picks).
const KeyLabels& anchorChoices();

// The anchor of a configuration text: "anchor" of the object, "lt_pt" when it
// is missing or null; none when the text does not parse, is not an object, or
// the value is not one of the four anchors.
std::optional<QString> ocrAnchorOf(const QString& jsonText);

// Two-space indented JSON, keys in their order, non-ASCII characters as they are.
QString prettyJson(const OJson& value);

struct JsonParse {
    std::optional<OJson> value;
    QString error;  // the parser's message when value is none
};
// Parses editor text. Nesting deeper than a configuration ever needs is refused
// like a syntax error, so writing the value back cannot exhaust the stack.
JsonParse parseJsonText(const QString& text);

struct TemplateCheck {
    std::optional<OJson> config;  // the object to save
    QString error;                // the dialog's error line when config is none
};
// Parses and checks the editor text of a kind. A value that is not an object
// stands for an empty configuration.
TemplateCheck checkTemplateConfig(const QString& kind, const QString& text);

}  // namespace kovela

#pragma once
// Template configurations as the template manager offers them: the default text
// of each kind, the hint line under the editor and the anchor choices (reading
// and checking the text itself is models/template_json.h). Plain functions,
// usable without an event loop.
#include <QString>
#include <optional>

#include "dialog_blocks.h"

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

}  // namespace kovela

#pragma once
// Pages whose text layer holds only part of their text: values as text, the
// labels drawn as glyph outlines (Type 3 CJK forms, outlined headings). Such
// a page is read by OCR for its labels, and each OCR'd text that covers
// words of the layer takes the layer's spelling, which is exact.

#include <vector>

#include "common/text_model.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

// Whether the layer names any field or list column.
bool layerHasLabels(const std::vector<Word>& words);

// OCR'd texts (in the displayed page's frame) whose box holds centres of
// layer words read as those words; the rest stay as read.
void preferLayerText(std::vector<TextItem>& texts, const std::vector<Word>& words);

}  // namespace kovela::pdf

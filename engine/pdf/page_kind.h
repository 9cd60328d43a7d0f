#pragma once
// Whether a PDF page is a drawing at all. Files that come with drawings hold
// data sheets, notes and covers too: pages of running text with no frame. A
// title-block search on such a page only finds a sentence next to a word
// like "Title", so those pages get no title block.

#include "common/text_model.h"

namespace kovela::pdf {

// True when the page has no frame (vertical rules over half the page's
// height on both its left and right half) and most of its characters stand
// in sentences (phrases of six words or more, or of 25 CJK characters).
bool isRunningTextPage(const Sheet& page);

}  // namespace kovela::pdf

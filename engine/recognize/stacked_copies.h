#pragma once
// Texts drawn again over themselves: a frame block inserted many times in one
// place, a copy pasted in place, a bold effect drawn as offset copies. Such a
// stack reads as one text; its copies would join into the value
// ("SH-01 SH-01") and make every cell search grow with the square of their
// number.

#include <vector>

#include "common/text_model.h"

namespace kovela::recognize {

// For each text, whether it is a later copy in a stack: the same words, tag,
// height, angle and source, its position within about a tenth of its height
// of another copy (nearly coincident copies chain into one stack). The first text
// of each stack is kept. Texts whose coordinates are not finite are never
// marked; the caller leaves them out anyway.
std::vector<char> stackedCopies(const std::vector<TextItem>& texts);

}  // namespace kovela::recognize

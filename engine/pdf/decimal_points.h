#pragma once
// Decimal points the recogniser dropped or took for a colon. Tesseract reads a
// short number in a cell of its own with confidence and without its point
// ("2.4" as "24", or "4:8" for "4.8"); the point is still in the pixels, a
// dot on the baseline between two digits.

#include <string>

#include "pdf/page_image.h"

namespace kovela::pdf {

// `text` as read from the one line of ink in `line`: a number of digits only
// whose glyphs stand in the image one by one, with a single dot on their
// baseline between two of them, gets its point back there; a number read
// with a colon between its digits ("4:8") whose image shows only the one dot
// on the baseline there is that number with its point ("4.8"). Anything else
// comes back as read.
std::string restoreDecimalPoint(const std::string& text, const GrayImage& line);

}  // namespace kovela::pdf

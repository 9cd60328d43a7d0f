#pragma once
// Geometry helpers over the text model that hide the two y directions:
// "below" is smaller y on a drawing and larger y on a PDF page.

#include <optional>
#include <string>
#include <vector>

#include "common/text_model.h"

namespace kovela::recognize {

// The item's box, or one estimated from its insertion point and height when
// the source gave none.
Box boxOf(const TextItem& t);

// A usable text height for tolerances (never 0).
double heightOf(const TextItem& t);

Box unite(const Box& a, const Box& b);

// Indices of the texts whose box centre lies inside the region; attribute
// definitions (which show their tag, not a value) are left out.
std::vector<std::size_t> textsInside(const Sheet& sheet, const Box& region);
std::vector<std::size_t> allTexts(const Sheet& sheet);

// Orders indices top to bottom, then left to right, in the sheet's frame.
void sortReadingOrder(const Sheet& sheet, std::vector<std::size_t>& idx);

// The texts joined with one blank, in reading order, diameter signs restored.
std::string joinTexts(const Sheet& sheet, std::vector<std::size_t> idx);

// A typical text height over the indices (the median), for tolerances.
double typicalHeight(const Sheet& sheet, const std::vector<std::size_t>& idx);

// A copy without the texts and segments whose coordinates are not finite
// (sorting by such numbers is undefined) and without exact copies of a text or
// segment stacked on an earlier one, or nothing when there are none.
std::optional<Sheet> cleanedForRecognition(const Sheet& sheet);

// Signed "downward" distance: positive when b lies below a.
inline double downward(const Sheet& s, double aY, double bY) { return s.yDown ? bY - aY : aY - bY; }

}  // namespace kovela::recognize

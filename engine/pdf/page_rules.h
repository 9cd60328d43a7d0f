#pragma once
// Table rules of a page, found in its rendered image. poppler's C++ interface
// gives no vector paths, and text alignment alone cannot tell a merged cell
// from an empty one; long straight runs of dark pixels can, and they work the
// same for vector pages and scans.
//
// A rule is a run of dark pixels at least `minLength` long in one row (or
// column); runs in neighbouring rows that overlap are one thick rule. Glyph
// ink inside the given text boxes is ignored so that "一" or an underline
// inside a word is not a rule.

#include <vector>

#include "common/text_model.h"
#include "pdf/page_image.h"

namespace kovela::pdf {

struct RuleOptions {
    double minLengthPt = 12;   // shorter runs are glyph strokes or hatching
    double longPt = 36;        // runs this long count as rules on their own
    int darkBelow = 160;       // grey value that counts as ink
};

// Segments in points, in the page's frame (from the top-left, y down).
// Runs shorter than `longPt` are kept only when they meet a kept rule at
// an end (a cell wall between two row lines); a stroke of a glyph that OCR
// did not box meets none.
std::vector<Segment> detectRules(const GrayImage& img, const std::vector<Box>& textBoxes,
                                 const RuleOptions& options = {});

// Paints the rules white, so that OCR does not read table lines as "|" or
// "一" nor glue a cell's text to its border.
void eraseRules(GrayImage& img, const std::vector<Segment>& rules);

}  // namespace kovela::pdf

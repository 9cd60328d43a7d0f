#pragma once
// Table rules of a page. Text alignment alone cannot tell a merged cell from
// an empty one; the rules the page draws can. Two sources give the same kind
// of answer (segments in points, the displayed page's frame, y down):
//  - rulesFromStrokes: the straight strokes of the page's own paths (see
//    page_paths.h), for pages with a text layer; nothing is rendered;
//  - detectRules: long straight runs of dark pixels in a rendered image, for
//    scans and image-only pages.
// Either way short pieces are kept only when they meet a long rule at an end.
//
// In an image, a rule is a run of dark pixels at least `minLength` long in one row (or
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

// Rules among a page's straight strokes: collinear pieces joined (plotters
// draw a line in many pieces, a bold line as several close parallel ones),
// pieces that lie inside one text box dropped (underlines, glyphs drawn as
// strokes under an invisible text layer), then the same length and
// connection tests as for images.
std::vector<Segment> rulesFromStrokes(std::vector<Segment> strokes, const std::vector<Box>& textBoxes,
                                      const RuleOptions& options = {});

// Paints the rules white, so that OCR does not read table lines as "|" or
// "一" nor glue a cell's text to its border.
void eraseRules(GrayImage& img, const std::vector<Segment>& rules);

}  // namespace kovela::pdf

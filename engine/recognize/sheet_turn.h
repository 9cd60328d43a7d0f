#pragma once
// A drawing sheet laid sideways in model space (a portrait sheet turned 90°,
// frame, title block and list with it): read in the frame where its texts
// run left to right, and the boxes found turned back onto the drawing.

#include "common/records.h"
#include "common/text_model.h"

namespace kovela::recognize {

// Quarter turns (counter-clockwise) the most of the sheet's texts run at:
// 0 upright, 1 reading upward, 2 upside down, 3 reading downward. Only
// drawings (y up) are considered; a PDF page is turned by its reader.
int dominantQuarterTurns(const Sheet& sheet);

// The sheet turned clockwise by that many quarter turns, so its texts run upright.
Sheet turnedUpright(const Sheet& sheet, int quarterTurns);

// A box of the upright sheet back in the drawing's frame.
Box turnedBack(const Box& box, int quarterTurns);

// The record's highlight and value boxes back in the drawing's frame.
void turnRecordBack(Record& record, int quarterTurns);

}  // namespace kovela::recognize

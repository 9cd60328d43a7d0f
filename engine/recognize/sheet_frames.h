#pragma once
// The drawing frames on a sheet and the marks on their borders.
//
// A model space may hold several drawings side by side, each in its own
// frame (often an INSERT of one frame block). Each frame that holds a title
// block becomes a sheet of its own, so every drawing gets its own record.
// The zone letters and numbers along a frame's border are no values.

#include <functional>
#include <vector>

#include "common/text_model.h"
#include "recognize/frame_rectangles.h"

namespace kovela::recognize {

// Per sheet text: 1 for a zone mark of a frame border (a run of at least three
// single letters or numbers counting up or down, evenly and widely spaced on
// one line or one column).
std::vector<char> zoneMarks(const Sheet& sheet);

// Frames that each hold their own title block: the outermost rectangles of
// long lines holding texts that name at least two standard fields
// (anchorField gives the field a text names, as an index, or -1). Returns
// fewer than two boxes when the sheet is one drawing, and also when the
// search ran out of work (a dense drawing, not a set of frames); `work`, when
// given, tells what the search did and was allowed.
std::vector<Box> drawingFrames(const Sheet& sheet, const std::function<int(const TextItem&)>& anchorField,
                               FrameSearchWork* work = nullptr);

// One sheet per frame (frames do not overlap), in the frames' order: texts go
// by their box centre, segments by their midpoint; what lies outside every
// frame is left out. Each part keeps the layout, page and frame of the sheet
// and takes the frame as its extents.
std::vector<Sheet> splitSheet(const Sheet& sheet, const std::vector<Box>& frames);

}  // namespace kovela::recognize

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

// Which frame each text and each segment lies in, per frame in ascending
// order: texts by their box centre, segments by their midpoint; what lies
// outside every frame is in none (frames do not overlap).
struct FrameContents {
    std::vector<std::vector<std::size_t>> texts, segments;
};
FrameContents frameContents(const Sheet& sheet, const std::vector<Box>& frames);

// The sheet of one frame: its texts and segments, the layout, page and
// direction of the whole sheet, and the frame as its extents. Made one frame
// at a time, so a model space of thousands of drawings is never held twice.
Sheet framePart(const Sheet& sheet, const FrameContents& contents, std::size_t frame, const Box& box);

}  // namespace kovela::recognize

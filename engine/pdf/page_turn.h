#pragma once
// Drawings plotted sideways: a landscape sheet drawn turned on a portrait
// page, or an upright sheet under a /Rotate that shows it turned. Their text
// runs bottom-up (or top-down) in the displayed frame, and title blocks and
// tables are read the wrong way round. Such a page is read in the frame
// where most of its text runs left to right; results are turned back.

#include <vector>

#include "common/text_model.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

// Quarter turns of the reading direction most of the words' characters
// share (0 when it is left to right or no direction has a clear majority).
int dominantTurns(const std::vector<Word>& words);

// The mapping from the displayed page (width × height, y down) to the frame
// where text of `turns` quarter turns reads left to right, and back.
class PageTurn {
public:
    PageTurn(int turns, double width, double height) : m_turns(((turns % 4) + 4) % 4), m_w(width), m_h(height) {}

    int turns() const { return m_turns; }
    Box extents() const;                 // the page in the turned frame
    Box toTurned(const Box& b) const;
    Box toDisplayed(const Box& b) const;
    Segment toTurned(const Segment& s) const;
    void toTurned(Word& w) const;        // box and reading direction

private:
    void point(double x, double y, double& tx, double& ty) const;
    void pointBack(double x, double y, double& dx, double& dy) const;

    int m_turns;
    double m_w, m_h;
};

}  // namespace kovela::pdf

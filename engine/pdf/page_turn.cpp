/*
 * Finds the direction most of a page's text runs in and maps geometry between the displayed page
 * and the frame where that text reads left to right. The result of dominantTurns is meant for a
 * PageTurn built with the displayed page's size. There point and pointBack are each other's
 * inverse, and the box, segment and word mappings rest on them.
 */
#include "pdf/page_turn.h"

#include <algorithm>
#include <array>

namespace kovela::pdf {

namespace {

// Share of the characters one direction needs to count as the page's own.
constexpr double kMajority = 0.6;

// Skips UTF-8 continuation bytes, so a Chinese character weighs as much as a Latin letter, not
// three times as much.
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80 && c != ' ';
    return n;
}

}  // namespace

int dominantTurns(const std::vector<Word>& words) {
    std::array<std::size_t, 4> count{};
    std::size_t all = 0;
    for (const auto& w : words) {
        std::size_t n = characters(w.text);
        count[static_cast<std::size_t>(((w.quarterTurns % 4) + 4) % 4)] += n;
        all += n;
    }
    // At most one direction can reach the majority, so the order of the tests does not matter.
    // With 55 of 100 characters running bottom-up the answer is 0.
    for (int k = 1; k < 4; ++k)
        if (all > 0 && count[static_cast<std::size_t>(k)] >= kMajority * static_cast<double>(all)) return k;
    return 0;
}

// Text of one quarter turn runs top-down: turning the page a quarter
// counter-clockwise brings it upright; of three quarters (bottom-up), a
// quarter clockwise.
void PageTurn::point(double x, double y, double& tx, double& ty) const {
    // On a page 600 wide, one turn takes (100, 50) to (50, 500); pointBack then gives 600 - 500 =
    // 100 and 50 again.
    switch (m_turns) {
        case 1: tx = y, ty = m_w - x; break;
        case 2: tx = m_w - x, ty = m_h - y; break;
        case 3: tx = m_h - y, ty = x; break;
        default: tx = x, ty = y;
    }
}

void PageTurn::pointBack(double x, double y, double& dx, double& dy) const {
    switch (m_turns) {
        case 1: dx = m_w - y, dy = x; break;
        case 2: dx = m_w - x, dy = m_h - y; break;
        case 3: dx = y, dy = m_h - x; break;
        default: dx = x, dy = y;
    }
}

Box PageTurn::extents() const {
    return m_turns % 2 ? Box{0, 0, m_h, m_w} : Box{0, 0, m_w, m_h};
}

Box PageTurn::toTurned(const Box& b) const {
    double ax = 0, ay = 0, bx = 0, by = 0;
    // Turning changes which corner is top-left, so the mapped corners are sorted again.
    point(b.x1, b.y1, ax, ay);
    point(b.x2, b.y2, bx, by);
    return Box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

Box PageTurn::toDisplayed(const Box& b) const {
    double ax = 0, ay = 0, bx = 0, by = 0;
    pointBack(b.x1, b.y1, ax, ay);
    pointBack(b.x2, b.y2, bx, by);
    return Box{std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

Segment PageTurn::toTurned(const Segment& s) const {
    Segment t;
    point(s.x1, s.y1, t.x1, t.y1);
    point(s.x2, s.y2, t.x2, t.y2);
    return t;
}

void PageTurn::toTurned(Word& w) const {
    w.box = toTurned(w.box);
    w.quarterTurns = (((w.quarterTurns - m_turns) % 4) + 4) % 4;
}

}  // namespace kovela::pdf

#include "recognize/sheet_frames.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// ---- zone marks ------------------------------------------------------------

struct Mark {
    std::size_t index;
    int value;        // letter A=1…, or the number
    bool letter;
    double x, y, h;
};

bool markValue(const std::string& raw, int& value, bool& letter) {
    const std::string t = trim(raw);
    if (t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z') {
        value = t[0] - 'A' + 1;
        letter = true;
        return true;
    }
    if (!t.empty() && t.size() <= 2 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        value = std::stoi(t);
        letter = false;
        return value > 0;
    }
    return false;
}

// Zone marks sit a frame field apart (tens of text heights); table rows and
// columns of numbers sit two or three heights apart.
constexpr double kMinMarkGap = 4.0;
constexpr std::size_t kMinRun = 3;

// Marks `marks` (all on one line, sorted along it by `along`) that form runs.
template <typename Along>
void markRuns(std::vector<Mark>& marks, Along along, std::vector<char>& out) {
    std::sort(marks.begin(), marks.end(), [&](const Mark& a, const Mark& b) { return along(a) < along(b); });
    std::size_t start = 0;
    for (std::size_t i = 1; i <= marks.size(); ++i) {
        bool continues = false;
        if (i < marks.size()) {
            const Mark& p = marks[i - 1];
            const Mark& c = marks[i];
            const double gap = along(c) - along(p);
            const int step = c.value - p.value;
            const int runStep = i - start >= 2 ? marks[start + 1].value - marks[start].value : step;
            continues = c.letter == p.letter && (step == 1 || step == -1) && step == runStep &&
                        gap >= kMinMarkGap * std::max(p.h, c.h);
        }
        if (!continues) {
            if (i - start >= kMinRun)
                for (std::size_t k = start; k < i; ++k) out[marks[k].index] = 1;
            start = i;
        }
    }
}

// Groups marks whose `across` coordinate agrees within half a text height.
template <typename Across, typename Along>
void groupedRuns(std::vector<Mark> marks, Across across, Along along, std::vector<char>& out) {
    std::sort(marks.begin(), marks.end(), [&](const Mark& a, const Mark& b) { return across(a) < across(b); });
    std::size_t start = 0;
    for (std::size_t i = 1; i <= marks.size(); ++i) {
        if (i < marks.size() && across(marks[i]) - across(marks[start]) <= 0.5 * marks[start].h) continue;
        std::vector<Mark> line(marks.begin() + static_cast<long>(start), marks.begin() + static_cast<long>(i));
        if (line.size() >= kMinRun) markRuns(line, along, out);
        start = i;
    }
}

// ---- frames ----------------------------------------------------------------

struct Edge {
    double at, lo, hi;  // y (or x) of the line, and its extent along it
};

// A frame is much larger than any table cell: its sides are at least this
// many text heights long.
constexpr double kMinFrameSide = 20.0;
// Past this many long lines the sheet is a dense drawing, not a set of frames.
constexpr std::size_t kMaxLongEdges = 4000;
// Frames of one model space differ in size by at most this share.
constexpr double kSizeSpread = 0.1;
// Frames inside one border cover at least this share of it.
constexpr double kMinBorderFill = 0.5;
// Pairs of equally long lines looked at, at most (hatching can make many).
constexpr std::size_t kMaxPairs = 200000;

std::vector<Box> rectangles(const std::vector<Edge>& hs, const std::vector<Edge>& vs, double tol) {
    // Horizontal pairs with the same extent, joined by verticals at both ends.
    std::vector<Box> out;
    std::multimap<long long, const Edge*> byLo;  // verticals by their x, quantised
    auto key = [&](double v) { return static_cast<long long>(std::floor(v / (4 * tol))); };
    for (const auto& v : vs) byLo.emplace(key(v.at), &v);
    auto verticalAt = [&](double x, double y1, double y2) {
        for (long long k = key(x) - 1; k <= key(x) + 1; ++k) {
            auto [a, b] = byLo.equal_range(k);
            for (auto it = a; it != b; ++it) {
                const Edge& v = *it->second;
                if (std::abs(v.at - x) <= tol && v.lo <= y1 + tol && v.hi >= y2 - tol) return true;
            }
        }
        return false;
    };
    std::vector<const Edge*> sorted;
    for (const auto& h : hs) sorted.push_back(&h);
    std::sort(sorted.begin(), sorted.end(), [](const Edge* a, const Edge* b) { return a->lo < b->lo; });
    std::size_t budget = kMaxPairs;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = i + 1; j < sorted.size() && sorted[j]->lo <= sorted[i]->lo + tol; ++j) {
            if (--budget == 0) return out;
            const Edge* a = sorted[i];
            const Edge* b = sorted[j];
            if (std::abs(a->hi - b->hi) > tol) continue;
            const Edge* low = a->at < b->at ? a : b;
            const Edge* high = a->at < b->at ? b : a;
            if (high->at - low->at <= tol) continue;
            const double x1 = std::max(a->lo, b->lo), x2 = std::min(a->hi, b->hi);
            if (verticalAt(x1, low->at, high->at) && verticalAt(x2, low->at, high->at))
                out.push_back(Box{x1, low->at, x2, high->at});
        }
    }
    return out;
}

bool inside(const Box& inner, const Box& outer, double tol) {
    return inner.x1 >= outer.x1 - tol && inner.x2 <= outer.x2 + tol && inner.y1 >= outer.y1 - tol &&
           inner.y2 <= outer.y2 + tol;
}

struct Anchor {
    double x, y;
    int field;
};

int distinctFields(const Box& b, const std::vector<Anchor>& anchors) {
    std::set<int> fields;
    for (const auto& a : anchors)
        if (b.contains(a.x, a.y)) fields.insert(a.field);
    return static_cast<int>(fields.size());
}

// The outermost rectangles among `rects` that hold a title block; when only
// one does, the ones inside it (a border around several frames).
std::vector<Box> outermost(const std::vector<Box>& rects, const std::vector<Anchor>& anchors, double tol) {
    std::vector<Box> top;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        bool contained = false;
        for (std::size_t j = 0; j < rects.size() && !contained; ++j)
            contained = j != i && inside(rects[i], rects[j], tol) && !inside(rects[j], rects[i], tol);
        if (!contained) top.push_back(rects[i]);
    }
    if (top.size() != 1) return top;
    std::vector<Box> children;
    for (const auto& r : rects)
        if (!inside(top[0], r, tol)) children.push_back(r);
    if (children.empty()) return top;
    auto inner = outermost(children, anchors, tol);
    // Drawings inside a common border fill most of it; a boxed list and a
    // boxed title block inside one drawing's frame fill a corner of it.
    double covered = 0;
    for (const auto& r : inner) covered += r.width() * r.height();
    const bool fills = covered >= kMinBorderFill * top[0].width() * top[0].height();
    return inner.size() >= 2 && fills ? inner : top;
}

}  // namespace

std::vector<char> zoneMarks(const Sheet& sheet) {
    std::vector<char> out(sheet.texts.size(), 0);
    std::vector<Mark> marks;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const auto& t = sheet.texts[i];
        if (t.text.size() > 2) continue;
        int value = 0;
        bool letter = false;
        if (!markValue(t.text, value, letter)) continue;
        const Box b = boxOf(t);
        marks.push_back({i, value, letter, b.cx(), b.cy(), heightOf(t)});
    }
    if (marks.size() < kMinRun) return out;
    groupedRuns(marks, [](const Mark& m) { return m.y; }, [](const Mark& m) { return m.x; }, out);
    groupedRuns(marks, [](const Mark& m) { return m.x; }, [](const Mark& m) { return m.y; }, out);
    return out;
}

std::vector<Box> drawingFrames(const Sheet& sheet, const std::function<int(const TextItem&)>& anchorField) {
    if (sheet.texts.size() < 4 || sheet.segments.size() < 8) return {};  // two frames, two fields each
    std::vector<std::size_t> all = allTexts(sheet);
    const double h = typicalHeight(sheet, all);
    const double minSide = kMinFrameSide * h;
    const double tol = std::max(0.2 * h, 1e-6);
    std::vector<Edge> hs, vs;
    for (const auto& s : sheet.segments) {
        const double dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
        if (dy <= tol && dx >= minSide) hs.push_back({(s.y1 + s.y2) / 2, std::min(s.x1, s.x2), std::max(s.x1, s.x2)});
        else if (dx <= tol && dy >= minSide) vs.push_back({(s.x1 + s.x2) / 2, std::min(s.y1, s.y2), std::max(s.y1, s.y2)});
        if (hs.size() + vs.size() > kMaxLongEdges) return {};
    }
    std::vector<Box> candidates = rectangles(hs, vs, tol);
    if (candidates.size() < 2) return {};
    // Only now look at the texts: most sheets end above.
    std::vector<Anchor> anchors;
    for (const auto& t : sheet.texts) {
        const int f = anchorField(t);
        if (f < 0) continue;
        const Box b = boxOf(t);
        anchors.push_back({b.cx(), b.cy(), f});
    }
    std::vector<Box> rects;
    for (const auto& r : candidates)
        if (distinctFields(r, anchors) >= 2) rects.push_back(r);
    auto frames = outermost(rects, anchors, tol);
    if (frames.size() < 2) return {};
    // Drawings side by side share one frame size; a boxed list beside a boxed
    // title block in one drawing does not.
    for (const auto& f : frames)
        if (std::abs(f.width() - frames[0].width()) > kSizeSpread * frames[0].width() ||
            std::abs(f.height() - frames[0].height()) > kSizeSpread * frames[0].height())
            return {};
    // Frames that overlap are no separate drawings.
    for (std::size_t i = 0; i < frames.size(); ++i)
        for (std::size_t j = i + 1; j < frames.size(); ++j) {
            const Box& a = frames[i];
            const Box& b = frames[j];
            if (a.x1 < b.x2 - tol && b.x1 < a.x2 - tol && a.y1 < b.y2 - tol && b.y1 < a.y2 - tol) return {};
        }
    // Reading order of the drawings: rows from the top, left to right.
    std::sort(frames.begin(), frames.end(), [&](const Box& a, const Box& b) {
        const double ay = sheet.yDown ? a.y1 : -a.y2, by = sheet.yDown ? b.y1 : -b.y2;
        if (std::abs(ay - by) > tol) return ay < by;
        return a.x1 < b.x1;
    });
    return frames;
}

std::vector<Sheet> splitSheet(const Sheet& sheet, const std::vector<Box>& frames) {
    std::vector<Sheet> parts(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        parts[i].layout = sheet.layout;
        parts[i].pageIndex = sheet.pageIndex;
        parts[i].yDown = sheet.yDown;
        parts[i].extents = frames[i];
    }
    // Frames sorted by their left edge; a point's frame starts at or before it.
    std::vector<std::size_t> order(frames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return frames[a].x1 < frames[b].x1; });
    double widest = 0;
    for (const auto& f : frames) widest = std::max(widest, f.width());
    auto frameOf = [&](double x, double y) -> long {
        auto it = std::upper_bound(order.begin(), order.end(), x,
                                   [&](double px, std::size_t f) { return px < frames[f].x1; });
        while (it != order.begin()) {
            --it;
            const Box& f = frames[*it];
            if (f.x1 < x - widest) break;
            if (f.contains(x, y)) return static_cast<long>(*it);
        }
        return -1;
    };
    for (const auto& t : sheet.texts) {
        const Box b = boxOf(t);
        if (long f = frameOf(b.cx(), b.cy()); f >= 0) parts[static_cast<std::size_t>(f)].texts.push_back(t);
    }
    for (const auto& s : sheet.segments)
        if (long f = frameOf((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2); f >= 0)
            parts[static_cast<std::size_t>(f)].segments.push_back(s);
    return parts;
}

}  // namespace kovela::recognize

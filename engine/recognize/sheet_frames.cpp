#include "recognize/sheet_frames.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "recognize/box_index.h"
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

// A frame is much larger than any table cell: its sides are at least this
// many text heights long.
constexpr double kMinFrameSide = 20.0;
// Frames of one model space differ in size by at most this share.
constexpr double kSizeSpread = 0.1;
// Frames inside one border cover at least this share of it.
constexpr double kMinBorderFill = 0.5;

bool inside(const Box& inner, const Box& outer, double tol) {
    return inner.x1 >= outer.x1 - tol && inner.x2 <= outer.x2 + tol && inner.y1 >= outer.y1 - tol &&
           inner.y2 <= outer.y2 + tol;
}

// The box shrunk by `tol` on every side, or where a side is shorter than
// 2 tol, the stretch between the shrunk edges the other way round.
Box shrunkBy(const Box& b, double tol) {
    return Box{std::min(b.x1 + tol, b.x2 - tol), std::min(b.y1 + tol, b.y2 - tol), std::max(b.x1 + tol, b.x2 - tol),
               std::max(b.y1 + tol, b.y2 - tol)};
}

// The rectangles not held by another one. A rectangle holds r (within the
// tolerance) only if it meets r shrunk by `tol`; when r is wide enough to
// shrink, it even covers that.
std::vector<Box> uncontained(const std::vector<Box>& rects, double tol, FrameSearchWork& work) {
    const BoxIndex index(rects);
    work.spent += rects.size();
    std::vector<std::size_t> hits;
    std::vector<Box> top;
    for (std::size_t i = 0; i < rects.size() && !work.exhausted(); ++i) {
        const Box& r = rects[i];
        const Box core = shrunkBy(r, tol);
        const bool wide = r.x2 - r.x1 >= 2 * tol && r.y2 - r.y1 >= 2 * tol;
        if (wide) index.covering(core, hits);
        else index.meeting(core, hits);
        work.spent += hits.size() + 1;
        const bool contained = std::any_of(hits.begin(), hits.end(), [&](std::size_t j) {
            return j != i && inside(r, rects[j], tol) && !inside(rects[j], r, tol);
        });
        if (!contained) top.push_back(r);
    }
    return top;
}

// The outermost rectangles among `rects`; when only one is, the ones inside
// it (a border around several frames), level by level. A loop, not a
// recursion: rectangles nested a thousand deep must not exhaust the stack.
std::vector<Box> outermost(std::vector<Box> rects, double tol, FrameSearchWork& work) {
    std::vector<Box> borders;  // the single outermost rectangle of each level
    std::vector<Box> result;
    for (;;) {
        std::vector<Box> top = uncontained(rects, tol, work);
        if (top.size() != 1 || work.exhausted()) {
            result = std::move(top);
            break;
        }
        std::vector<Box> children;
        for (const auto& r : rects)
            if (!inside(top[0], r, tol)) children.push_back(r);
        work.spent += rects.size();
        if (children.empty()) {
            result = std::move(top);
            break;
        }
        borders.push_back(top[0]);
        rects = std::move(children);
    }
    // Drawings inside a common border fill most of it; a boxed list and a
    // boxed title block inside one drawing's frame fill a corner of it.
    for (auto b = borders.rbegin(); b != borders.rend(); ++b) {
        double covered = 0;
        for (const auto& r : result) covered += r.width() * r.height();
        const bool fills = covered >= kMinBorderFill * b->width() * b->height();
        if (!(result.size() >= 2 && fills)) result = {*b};
    }
    return result;
}

// Rectangles holding texts that name at least two different fields.
std::vector<Box> withTwoFields(const std::vector<Box>& rects, const std::vector<Box>& anchorPoints,
                               const std::vector<int>& anchorFields, FrameSearchWork& work) {
    const BoxIndex anchors(anchorPoints);
    work.spent += anchorPoints.size();
    std::vector<std::size_t> hits;
    std::vector<Box> out;
    for (const auto& r : rects) {
        if (work.exhausted()) break;
        anchors.meeting(r, hits);
        work.spent += hits.size() + 1;
        const auto first = hits.begin();
        const bool two = std::any_of(first, hits.end(), [&](std::size_t i) {
            return anchorFields[i] != anchorFields[*first];
        });
        if (two) out.push_back(r);
    }
    return out;
}

// Whether two frames overlap by more than the tolerance both ways.
bool anyOverlap(const std::vector<Box>& frames, double tol, FrameSearchWork& work) {
    const BoxIndex index(frames);
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < frames.size() && !work.exhausted(); ++i) {
        const Box& a = frames[i];
        index.meeting(shrunkBy(a, tol), hits);
        work.spent += hits.size() + 1;
        for (auto j : hits) {
            const Box& b = frames[j];
            if (j != i && a.x1 < b.x2 - tol && b.x1 < a.x2 - tol && a.y1 < b.y2 - tol && b.y1 < a.y2 - tol) return true;
        }
    }
    return false;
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

std::vector<Box> drawingFrames(const Sheet& sheet, const std::function<int(const TextItem&)>& anchorField,
                               FrameSearchWork* workDone) {
    FrameSearchWork local;
    FrameSearchWork& work = workDone ? *workDone : local;
    work = FrameSearchWork{};
    if (sheet.texts.size() < 4 || sheet.segments.size() < 8) return {};  // two frames, two fields each
    std::vector<std::size_t> sized;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const TextItem& t = sheet.texts[i];
        if (t.source != TextSource::AttDef && std::isfinite(t.height) && std::isfinite(t.box.height())) sized.push_back(i);
    }
    const double h = typicalHeight(sheet, sized);
    const double minSide = kMinFrameSide * h;
    const double tol = std::max(0.2 * h, 1e-6);
    std::vector<LongEdge> hs, vs;
    for (const auto& s : sheet.segments) {
        const double dx = std::abs(s.x2 - s.x1), dy = std::abs(s.y2 - s.y1);
        if (dy <= tol && dx >= minSide) hs.push_back({(s.y1 + s.y2) / 2, std::min(s.x1, s.x2), std::max(s.x1, s.x2)});
        else if (dx <= tol && dy >= minSide) vs.push_back({(s.x1 + s.x2) / 2, std::min(s.y1, s.y2), std::max(s.y1, s.y2)});
    }
    // A frame drawn twice in one place (a frame block inserted again) is one frame.
    for (auto* edges : {&hs, &vs}) {
        std::sort(edges->begin(), edges->end(),
                  [](const LongEdge& a, const LongEdge& b) { return std::tie(a.at, a.lo, a.hi) < std::tie(b.at, b.lo, b.hi); });
        edges->erase(std::unique(edges->begin(), edges->end(),
                                 [](const LongEdge& a, const LongEdge& b) {
                                     return a.at == b.at && a.lo == b.lo && a.hi == b.hi;
                                 }),
                     edges->end());
    }
    work.limit = kFrameWorkBase + kFrameWorkPerLine * (hs.size() + vs.size());
    std::vector<Box> candidates = edgeRectangles(hs, vs, tol, work);
    if (work.exhausted() || candidates.size() < 2) return {};
    // Only now look at the texts: most sheets end above.
    std::vector<Box> anchorPoints;
    std::vector<int> anchorFields;
    for (const auto& t : sheet.texts) {
        const int f = anchorField(t);
        if (f < 0) continue;
        const Box b = boxOf(t);
        anchorPoints.push_back(Box{b.cx(), b.cy(), b.cx(), b.cy()});
        anchorFields.push_back(f);
    }
    std::vector<Box> rects = withTwoFields(candidates, anchorPoints, anchorFields, work);
    if (work.exhausted()) return {};
    auto frames = outermost(std::move(rects), tol, work);
    if (work.exhausted() || frames.size() < 2) return {};
    // Drawings side by side share one frame size; a boxed list beside a boxed
    // title block in one drawing does not.
    for (const auto& f : frames)
        if (std::abs(f.width() - frames[0].width()) > kSizeSpread * frames[0].width() ||
            std::abs(f.height() - frames[0].height()) > kSizeSpread * frames[0].height())
            return {};
    // Frames that overlap are no separate drawings.
    if (anyOverlap(frames, tol, work) || work.exhausted()) return {};
    // Reading order of the drawings: rows from the top, left to right.
    std::sort(frames.begin(), frames.end(), [&](const Box& a, const Box& b) {
        const double ay = sheet.yDown ? a.y1 : -a.y2, by = sheet.yDown ? b.y1 : -b.y2;
        if (std::abs(ay - by) > tol) return ay < by;
        return a.x1 < b.x1;
    });
    return frames;
}

FrameContents frameContents(const Sheet& sheet, const std::vector<Box>& frames) {
    FrameContents out;
    out.texts.resize(frames.size());
    out.segments.resize(frames.size());
    // Frames meet only along their borders; a point there goes to the frame
    // further right, as a point inside goes to the one frame holding it.
    const BoxIndex index(frames);
    std::vector<std::size_t> hits;
    auto frameOf = [&](double x, double y) -> long {
        index.meeting(Box{x, y, x, y}, hits);
        long best = -1;
        for (auto f : hits)
            if (best < 0 || frames[f].x1 > frames[static_cast<std::size_t>(best)].x1) best = static_cast<long>(f);
        return best;
    };
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const Box b = boxOf(sheet.texts[i]);
        if (long f = frameOf(b.cx(), b.cy()); f >= 0) out.texts[static_cast<std::size_t>(f)].push_back(i);
    }
    for (std::size_t i = 0; i < sheet.segments.size(); ++i) {
        const Segment& s = sheet.segments[i];
        if (long f = frameOf((s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2); f >= 0)
            out.segments[static_cast<std::size_t>(f)].push_back(i);
    }
    return out;
}

Sheet framePart(const Sheet& sheet, const FrameContents& contents, std::size_t frame, const Box& box) {
    Sheet part;
    part.layout = sheet.layout;
    part.pageIndex = sheet.pageIndex;
    part.yDown = sheet.yDown;
    part.extents = box;
    part.texts.reserve(contents.texts[frame].size());
    for (auto i : contents.texts[frame]) part.texts.push_back(sheet.texts[i]);
    part.segments.reserve(contents.segments[frame].size());
    for (auto i : contents.segments[frame]) part.segments.push_back(sheet.segments[i]);
    return part;
}

}  // namespace kovela::recognize

/*
 * Turns the raw positions and sizes of texts and segments into the boxes, heights and orderings
 * that recognition measures with. Most helpers go through boxOf and heightOf, which fill in
 * missing sizes, so position tests and tolerances rest on the same estimates.
 * cleanedForRecognition belongs before the sorting helpers, because their comparisons need finite
 * coordinates. Texts are passed around as indices into sheet.texts, which hold only for the sheet
 * they were taken from. joinTexts builds on sortReadingOrder to turn such indices into one string.
 */
#include "recognize/sheet_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <tuple>
#include <unordered_set>

#include "recognize/stacked_copies.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// Lead byte of a three-byte UTF-8 ideograph (U+4E00..U+9FFF).
bool ideographLead(unsigned char b) { return b >= 0xE4 && b <= 0xE9; }

// The third byte from the end is a lead byte only if the last character is three bytes long, since
// UTF-8 continuation bytes stay below 0xC0.
bool endsWithIdeograph(const std::string& s) {
    return s.size() >= 3 && ideographLead(static_cast<unsigned char>(s[s.size() - 3]));
}

bool startsWithIdeograph(const std::string& s) { return !s.empty() && ideographLead(static_cast<unsigned char>(s[0])); }

// Two OCR texts on one line, the first ending and the second starting with
// an ideograph: the detector's boxes of a letter-spaced name ("预", "紧",
// "螺栓"), which Chinese writes without blanks.
bool ocrLetterSpaced(const TextItem& a, const TextItem& b, const std::string& aText, const std::string& bText) {
    if (a.source != TextSource::Ocr || b.source != TextSource::Ocr) return false;
    if (!endsWithIdeograph(aText) || !startsWithIdeograph(bText)) return false;
    const Box ba = boxOf(a), bb = boxOf(b);
    // The smaller box sets the limit: with heights 10 and 8 the centres may lie at most 4 apart.
    return std::abs(ba.cy() - bb.cy()) <= 0.5 * std::min(ba.height(), bb.height());
}

}  // namespace

Box boxOf(const TextItem& t) {
    // One positive side is enough, so a flat box is kept as given and its height may be 0.
    if (t.box.width() > 0 || t.box.height() > 0) return t.box;
    double h = t.height > 0 ? t.height : 1.0;
    // Without a box, guess one: CJK glyphs are about as wide as high.
    double w = h * 0.8 * static_cast<double>(std::max<std::size_t>(1, t.text.size() / 2));
    // The width counts bytes, not characters: "螺栓" has 6 bytes, so at height 10 it gets 10 * 0.8 *
    // 3 = 24. A single letter is raised from 0 to 1 and gets 8.
    return Box{t.x, t.y, t.x + w, t.y + h};
}

double heightOf(const TextItem& t) {
    double h = t.height > 0 ? t.height : boxOf(t).height();
    return h > 0 ? h : 1.0;
}

namespace {

bool finite(const Box& b) {
    return std::isfinite(b.x1) && std::isfinite(b.y1) && std::isfinite(b.x2) && std::isfinite(b.y2);
}

bool finite(const TextItem& t) {
    return finite(t.box) && std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.height);
}

bool finite(const Segment& s) {
    return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

// A rule drawn again over itself counts once, whichever end was drawn first.
std::array<double, 4> segmentKey(const Segment& s) {
    if (std::tie(s.x1, s.y1) <= std::tie(s.x2, s.y2)) return {s.x1, s.y1, s.x2, s.y2};
    return {s.x2, s.y2, s.x1, s.y1};
}

struct SegmentKeyHash {
    std::size_t operator()(const std::array<double, 4>& k) const {
        std::size_t h = 0;
        // The multiplication binds before the XOR, so the position of a coordinate in the key
        // affects the hash.
        for (double v : k) h = h * 1000003u ^ std::hash<double>{}(v);
        return h;
    }
};

}  // namespace

std::optional<Sheet> cleanedForRecognition(const Sheet& sheet) {
    std::vector<char> keepText(sheet.texts.size(), 1), keepSegment(sheet.segments.size(), 1);
    // Extents that are not finite are reason enough for a copy, even if every text and segment
    // stays.
    bool dropped = !finite(sheet.extents);
    const std::vector<char> copies = stackedCopies(sheet.texts);
    for (std::size_t i = 0; i < sheet.texts.size(); ++i)
        if (!finite(sheet.texts[i]) || copies[i]) keepText[i] = 0, dropped = true;
    std::unordered_set<std::array<double, 4>, SegmentKeyHash> segments;
    segments.reserve(sheet.segments.size());
    // The finite test runs first and keeps NaN out of the set, where a key would not even equal
    // itself. insert reports false for a key already present, so the first of several equal
    // segments stays.
    for (std::size_t i = 0; i < sheet.segments.size(); ++i)
        if (!finite(sheet.segments[i]) || !segments.insert(segmentKey(sheet.segments[i])).second)
            keepSegment[i] = 0, dropped = true;
    // The caller goes on with its own sheet, which spares a copy when nothing has to go.
    if (!dropped) return std::nullopt;

    Sheet clean;
    clean.layout = sheet.layout;
    clean.pageIndex = sheet.pageIndex;
    clean.yDown = sheet.yDown;
    if (finite(sheet.extents)) clean.extents = sheet.extents;
    // Order is kept but later items move up, so indices into the input sheet don't fit the copy.
    for (std::size_t i = 0; i < sheet.texts.size(); ++i)
        if (keepText[i]) clean.texts.push_back(sheet.texts[i]);
    for (std::size_t i = 0; i < sheet.segments.size(); ++i)
        if (keepSegment[i]) clean.segments.push_back(sheet.segments[i]);
    return clean;
}

Box unite(const Box& a, const Box& b) {
    return Box{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

std::vector<std::size_t> textsInside(const Sheet& sheet, const Box& region) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const auto& t = sheet.texts[i];
        if (t.source == TextSource::AttDef) continue;
        Box b = boxOf(t);
        if (region.contains(b.cx(), b.cy())) out.push_back(i);
    }
    return out;
}

std::vector<std::size_t> allTexts(const Sheet& sheet) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i)
        if (sheet.texts[i].source != TextSource::AttDef) out.push_back(i);
    return out;
}

void sortReadingOrder(const Sheet& sheet, std::vector<std::size_t>& idx) {
    // Top to bottom first, then texts within half a text height of the line's
    // first text form one line, read left to right.
    auto depth = [&](std::size_t i) {
        double cy = boxOf(sheet.texts[i]).cy();
        // Negating y on a y-up sheet makes smaller depth mean higher up in both directions.
        return sheet.yDown ? cy : -cy;
    };
    std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return depth(a) < depth(b); });
    std::size_t start = 0;
    while (start < idx.size()) {
        std::size_t end = start + 1;
        // The line is measured from its first text, not from the previous one, so a slanting row
        // can't chain on. With height 10 and depths 0, 4 and 8, the first two form a line and 8
        // starts the next.
        double tol = 0.5 * heightOf(sheet.texts[idx[start]]);
        while (end < idx.size() && depth(idx[end]) - depth(idx[start]) <= tol) ++end;
        std::sort(idx.begin() + static_cast<long>(start), idx.begin() + static_cast<long>(end),
                  [&](std::size_t a, std::size_t b) { return boxOf(sheet.texts[a]).cx() < boxOf(sheet.texts[b]).cx(); });
        start = end;
    }
}

std::string joinTexts(const Sheet& sheet, std::vector<std::size_t> idx) {
    sortReadingOrder(sheet, idx);
    std::string out, last;
    std::size_t lastIndex = 0;
    for (auto i : idx) {
        std::string t = trim(restoreDiameter(sheet.texts[i].text));
        if (t.empty()) continue;
        if (!out.empty() && !ocrLetterSpaced(sheet.texts[lastIndex], sheet.texts[i], last, t)) out += ' ';
        out += t;
        // Only texts that are not blank get here, so an empty one between two ideographs neither
        // adds a space nor hides the pair from ocrLetterSpaced.
        last = t;
        lastIndex = i;
    }
    return out;
}

double typicalHeight(const Sheet& sheet, const std::vector<std::size_t>& idx) {
    if (idx.empty()) return 1.0;
    std::vector<double> h;
    h.reserve(idx.size());
    for (auto i : idx) h.push_back(heightOf(sheet.texts[i]));
    // A partial sort is enough to put the middle element in place. For an even count it is the
    // upper one: 2, 3, 5, 9 gives 5.
    std::nth_element(h.begin(), h.begin() + static_cast<long>(h.size() / 2), h.end());
    return h[h.size() / 2];
}

}  // namespace kovela::recognize

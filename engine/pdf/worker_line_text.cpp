#include <cstdio>
#include <cstdlib>
#include "pdf/worker_line_text.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "common/utf8_text.h"
#include "pdf/diameter_signs.h"
#include "pdf/line_gaps.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

namespace {

struct ReadGlyph {
    std::string text;
    double x1 = 0, x2 = 0;  // the recogniser's columns, crop pixels
    bool blankBefore = false;
    double confidence = 1;
    double mid() const { return (x1 + x2) / 2; }
};

bool cjkGlyph(const std::string& t) { return !t.empty() && isCjk(codePointAt(t, 0).value); }
bool digitGlyph(const std::string& t) { return t.size() == 1 && t[0] >= '0' && t[0] <= '9'; }

// Whether the pixels may put a blank between glyphs a and b next to a sign.
// Hyphens, slashes and brackets join what stands beside them, a point or
// comma joins digits ("KV- 83", "0. 12" were read so from a 150 dpi scan);
// a colon ends a label, so a blank goes after it, never before it; the
// diameter sign belongs to the number after it.
bool signAllowsBlank(const std::string& a, const std::string& b) {
    static const std::string_view joining[] = {"-", "/", "(", ")", "×", "（", "）"};
    auto joins = [&](const std::string& t) {
        return std::any_of(std::begin(joining), std::end(joining), [&](std::string_view s) { return t == s; });
    };
    if (joins(a) || joins(b) || b == ":" || b == "：" || a == "Φ") return false;
    const bool pointA = a == "." || a == ",", pointB = b == "." || b == ",";
    if ((pointA && digitGlyph(b)) || (pointB && digitGlyph(a)) || (pointA && pointB)) return false;
    return true;
}

bool letterGlyph(const std::string& t) {
    return t.size() == 1 && ((t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z'));
}
// A point between a letter and a digit read less surely than this is a speck.
constexpr double kSurePoint = 0.9;

bool upperGlyph(const std::string& t) { return t.size() == 1 && t[0] >= 'A' && t[0] <= 'Z'; }

// Look-alikes the recogniser reads by the wrong kind: a zero that starts a
// word before an ideograph ("O形圈") or stands between two letters of a word
// ("HEX B0LT") is the letter O; a small i that starts a word of capitals
// ("iSO 7089") is a capital.
void lettersForLookAlikes(std::vector<ReadGlyph>& glyphs) {
    for (std::size_t i = 0; i + 1 < glyphs.size(); ++i) {
        const bool starts = i == 0 || glyphs[i].blankBefore;
        const bool joined = !glyphs[i + 1].blankBefore;
        std::string& t = glyphs[i].text;
        if (t == "0" && joined && (starts || !cjkGlyph(glyphs[i - 1].text)) && cjkGlyph(glyphs[i + 1].text)) t = "O";
        if (t == "0" && !starts && joined && letterGlyph(glyphs[i - 1].text) && letterGlyph(glyphs[i + 1].text)) t = "O";
        if (t == "i" && starts && joined && i + 2 < glyphs.size() && !glyphs[i + 2].blankBefore &&
            upperGlyph(glyphs[i + 1].text) && upperGlyph(glyphs[i + 2].text))
            t = "I";
    }
}

// Points the recogniser reads out of specks and glyph edges where no point
// is written: after an ideograph ("深沟球轴承.6205"), inside a word ("HEX
// BO.LT"), between a letter and a number unsurely ("GB/T.93"), after a
// multiplication sign ("Φ50×.3.1"), at the end of a code with digits
// ("HT200."). Points between digits, after initials and after labels stay.
void dropStrayPoints(std::vector<ReadGlyph>& glyphs) {
    auto joinedAt = [&](std::size_t i) { return i < glyphs.size() && !glyphs[i].blankBefore; };
    std::vector<char> drop(glyphs.size(), 0);
    for (std::size_t i = 1; i < glyphs.size(); ++i) {
        if (glyphs[i].text != "." || !joinedAt(i)) continue;
        const std::string& prev = glyphs[i - 1].text;
        const bool hasNext = joinedAt(i + 1);
        const std::string next = hasNext ? glyphs[i + 1].text : std::string();
        std::size_t letters = 0;
        for (std::size_t k = i; k > 0 && letterGlyph(glyphs[k - 1].text); --k) {
            ++letters;
            if (!joinedAt(k - 1) || k == 1) break;
        }
        bool codeWithDigits = false;
        for (std::size_t k = i; k > 0; --k) {
            if (digitGlyph(glyphs[k - 1].text)) codeWithDigits = true;
            if (!joinedAt(k - 1)) break;
        }
        const bool times = (prev == "×" || prev == "X" || prev == "x") && i >= 2 && digitGlyph(glyphs[i - 2].text);
        if (cjkGlyph(prev) || (times && digitGlyph(next)) ||
            (letterGlyph(prev) && letterGlyph(next) && letters >= 2) ||
            (letterGlyph(prev) && digitGlyph(next) && glyphs[i].confidence < kSurePoint) ||
            (i + 1 == glyphs.size() && codeWithDigits && digitGlyph(prev)))
            drop[i] = 1;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        if (!drop[i]) glyphs[kept++] = glyphs[i];
    glyphs.resize(kept);
}

// The inked columns around column `mid` of the crop (a glyph's, when its
// neighbours stand apart from it) and the rows its ink spans.
struct ColumnRun {
    int x1 = 0, x2 = -1, top = 0, bottom = -1;
    bool found() const { return x2 >= x1 && bottom >= top; }
};

ColumnRun columnRunAt(const GrayImage& crop, double mid) {
    auto inked = [&](int x) {
        for (int y = 0; y < crop.height; ++y)
            if (crop.at(x, y) < kInkBelow) return true;
        return false;
    };
    ColumnRun run;
    int x = static_cast<int>(mid);
    if (x < 0 || x >= crop.width) return run;
    if (!inked(x)) {
        // The recogniser's column may fall just beside a thin glyph's ink.
        int near = -1;
        for (int d = 1; d <= 2 && near < 0; ++d) {
            if (x - d >= 0 && inked(x - d)) near = x - d;
            else if (x + d < crop.width && inked(x + d)) near = x + d;
        }
        if (near < 0) return run;
        x = near;
    }
    run.x1 = run.x2 = x;
    while (run.x1 > 0 && inked(run.x1 - 1)) --run.x1;
    while (run.x2 + 1 < crop.width && inked(run.x2 + 1)) ++run.x2;
    run.top = crop.height;
    for (int cx = run.x1; cx <= run.x2; ++cx)
        for (int y = 0; y < crop.height; ++y)
            if (crop.at(cx, y) < kInkBelow) run.top = std::min(run.top, y), run.bottom = std::max(run.bottom, y);
    return run;
}

// Where the stroke below the baseline runs, of the glyph's width from its
// left: a p's at its left edge (under 0.25), the sign's through the middle.
constexpr double kStrokeThroughMiddle = 0.3;

// The small letter x stands on the digits' baseline (its ink ends no more
// than this share of their height above it) and reaches to the x-height
// (its top this share of their height below theirs: 0.24 to 0.28 in the
// scans). The sign of one font is as low (0 to 0.11 above the baseline) but
// nearly as tall as the digits (0.07 to 0.11 below their tops); that of a
// font as short as the letter stands on the maths axis, 0.2 above. A capital
// X is not told from a tall sign: the sign it stays.
constexpr double kLetterOnBaseline = 0.035;
constexpr double kSmallLetterTop = 0.2;

// The multiplication sign between two numbers against the small letter x
// that a size is also typed with ("M8x25"): the recogniser reads either as
// either ("×", "x", "X"), the pixels tell them apart. Undecided (glyphs
// touching, too small a scan) it is the sign, as sizes are most often written.
void timesSignsByShape(std::vector<ReadGlyph>& glyphs, const GrayImage& crop) {
    for (std::size_t i = 1; i + 1 < glyphs.size(); ++i) {
        std::string& t = glyphs[i].text;
        if ((t != "x" && t != "X" && t != "×") || !digitGlyph(glyphs[i - 1].text) || !digitGlyph(glyphs[i + 1].text))
            continue;
        std::string decided = "×";
        const ColumnRun before = columnRunAt(crop, glyphs[i - 1].mid());
        const ColumnRun sign = columnRunAt(crop, glyphs[i].mid());
        const ColumnRun after = columnRunAt(crop, glyphs[i + 1].mid());
        const bool apart = before.found() && sign.found() && after.found() && before.x2 < sign.x1 && sign.x2 < after.x1;
        const int top = std::min(before.top, after.top), baseline = std::max(before.bottom, after.bottom);
        const double height = baseline - top + 1;
        if (apart && height >= 8) {
            const double raised = (baseline - sign.bottom) / height;
            if (raised <= kLetterOnBaseline && (sign.top - top) / height >= kSmallLetterTop) decided = "x";
        }
        t = decided;
    }
}

// The lower-case diameter sign (φ) of a CJK font, its ring open at the
// top, which the recogniser reads as a small p after an ideograph and
// before a number ("油圈φ24" as "油圈p24", or "Φp"). Both reach from the
// x-height down below the baseline; the p's stroke down runs at its left
// edge, the sign's through its middle.
void diameterSignsReadAsP(std::vector<ReadGlyph>& glyphs, const GrayImage& crop) {
    for (std::size_t i = 1; i + 1 < glyphs.size(); ++i) {
        if (glyphs[i].text != "p" || glyphs[i + 1].blankBefore || !digitGlyph(glyphs[i + 1].text)) continue;
        std::size_t before = i - 1;
        const bool signBefore = glyphs[before].text == "Φ" && !glyphs[i].blankBefore;
        if (signBefore && before > 0) --before;
        if (!cjkGlyph(glyphs[before].text)) continue;
        const ColumnRun p = columnRunAt(crop, glyphs[i].mid());
        const ColumnRun digit = columnRunAt(crop, glyphs[i + 1].mid());
        if (!p.found() || !digit.found() || p.x2 >= digit.x1 || p.x2 - p.x1 < 4) continue;
        // The ink below the digit's baseline: the stroke down.
        double sum = 0;
        int n = 0;
        for (int y = digit.bottom + 2; y <= p.bottom; ++y)
            for (int x = p.x1; x <= p.x2; ++x)
                if (crop.at(x, y) < kInkBelow) sum += x, ++n;
        if (n < 3) continue;
        const double at = (sum / n - p.x1) / (p.x2 - p.x1);
        if (at < kStrokeThroughMiddle || at > 1 - kStrokeThroughMiddle) continue;
        glyphs[i].text = "Φ";
        if (signBefore) glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(i - 1)), --i;
    }
}

// An unread blob stands for the sign when it is this tall, of the line's
// glyphs, and this wide, of its own height.
constexpr double kSignHeight = 0.75, kSignWidth = 0.6;

// The diameter sign before a number, known by its shape (diameter_signs.h):
// the recogniser drops it ("SEAL Φ35" as "SEAL35") or reads it as a zero or a
// point ("O-RING 050×3.1", "Washer.0 10"). The ink between the glyph before
// the number and its first digit, or that of a zero or point read there, is
// looked at; a sign there takes the place of what was read over it.
void diameterSignsBeforeNumbers(std::vector<ReadGlyph>& glyphs, const GrayImage& crop, double glyphHeight) {
    for (std::size_t d = 0; d < glyphs.size(); ++d) {
        if (!digitGlyph(glyphs[d].text) || (d > 0 && digitGlyph(glyphs[d - 1].text) && glyphs[d - 1].text != "0"))
            continue;
        if (d > 0 && glyphs[d - 1].text == "Φ") continue;
        // What the recogniser read over the sign: a zero and/or a point just
        // before the digit, with no blank between them and it.
        std::size_t first = d;
        while (first > 0 && first + 2 > d && (glyphs[first - 1].text == "0" || glyphs[first - 1].text == ".") &&
               !glyphs[first].blankBefore)
            --first;
        const double from = first > 0 ? glyphs[first - 1].mid() : 0;
        const double to = glyphs[d].x1;
        if (to - from < 0.3 * crop.height) continue;
        Box blob;
        const Box look{from, 0, to, double(crop.height)};
        const bool shaped = diameterSignShape(crop, look, blob);
        // The blob must lie before the digit's ink and not be the glyph before.
        if (blob.x2 <= blob.x1 || blob.x2 > glyphs[d].mid() || (first > 0 && blob.x1 < glyphs[first - 1].mid()))
            continue;
        // A glyph-sized blob the recogniser read nothing from, right before a
        // number, is the sign too, though a small scan blurs its holes shut:
        // every other sign a number takes there is read.
        const bool unread = first == d && blob.x1 > from && blob.height() >= kSignHeight * glyphHeight &&
                            blob.width() >= kSignWidth * blob.height() && blob.width() <= blob.height() * 1.4;
        if (!shaped && !unread) continue;
        const bool blank = glyphs[first].blankBefore;
        glyphs.erase(glyphs.begin() + static_cast<std::ptrdiff_t>(first), glyphs.begin() + static_cast<std::ptrdiff_t>(d));
        glyphs.insert(glyphs.begin() + static_cast<std::ptrdiff_t>(first), ReadGlyph{"Φ", blob.x1, blob.x2, blank});
        d = first + 1;
    }
}

// Between Latin glyphs the recogniser's own blanks are right but for small
// scans; a blank it did not read needs this much paper, of the glyphs'
// height: the paper between "J" and "1" of "ZJ15.1" reached 0.31 of it, the
// blanks the recogniser dropped ("HEX BOLT", "GB/T 276") no less than 0.37.
constexpr double kLatinBlank = 0.35;

// Digits i - 1 and i of a size joined by the multiplication sign ("18×11×125"):
// a font set wide leaves a narrow digit's paper as wide as a blank, but no
// size holds one.
bool insideSize(const std::vector<ReadGlyph>& glyphs, std::size_t i) {
    if (!digitGlyph(glyphs[i - 1].text) || !digitGlyph(glyphs[i].text)) return false;
    for (std::size_t k = i - 1; k > 0 && digitGlyph(glyphs[k].text) && !glyphs[k].blankBefore; --k)
        if (glyphs[k - 1].text == "×") return true;
    for (std::size_t k = i + 1; k < glyphs.size() && !glyphs[k].blankBefore; ++k) {
        if (glyphs[k].text == "×") return true;
        if (!digitGlyph(glyphs[k].text)) break;
    }
    return false;
}

// "M" starting a word and the digit after it: a metric thread's size
// ("M10"), whose narrow one leaves wide paper after the M.
bool threadSize(const std::vector<ReadGlyph>& glyphs, std::size_t i) {
    const std::size_t m = i - 1;
    return glyphs[m].text == "M" && digitGlyph(glyphs[i].text) &&
           (m == 0 || glyphs[m].blankBefore || cjkGlyph(glyphs[m - 1].text));
}

// A blank after an ideograph is this much wider than the font's spacing.
constexpr double kBlankOverSpacing = 1.25;

// Blanks where the pixels show them (line_gaps.h): the recogniser drops
// blanks after ideographs ("垫圈 10" as "垫圈10") and in English read out of a
// small scan ("Clamp Plate" as "ClampPlate"), and a noisy scan narrows the
// paper of a blank it did read ("DIN 913") below what the pixels count as one,
// so either one's blank stands. A gap belongs to the two characters whose
// middles it lies between: the recogniser's columns lie inside a character's
// ink, not at its edges.
void pixelBlanks(std::vector<ReadGlyph>& glyphs, const LineGaps& gaps) {
    // The glyphs a gap lies between: i - 1 and i, or none.
    auto between = [&](const Gap& gap) -> std::size_t {
        const double centre = (gap.x1 + gap.x2) / 2.0;
        std::size_t i = 1;
        while (i < glyphs.size() && glyphs[i].mid() < centre) ++i;
        return i < glyphs.size() && glyphs[i - 1].mid() < centre ? i : 0;
    };
    auto alnum = [](const std::string& t) { return letterGlyph(t) || digitGlyph(t); };
    auto latinBlank = [&](const Gap& gap, std::size_t i) {
        return gaps.blank(gap) && gap.width() >= kLatinBlank * gaps.glyphHeight && !insideSize(glyphs, i) &&
               !threadSize(glyphs, i);
    };
    // The widest paper between two letters or digits of the line that is no
    // blank: the font's own spacing. A font set wide ("螺母M16" with 0.21 of
    // the line's height between M, 1 and 6) leaves as much after an
    // ideograph without any blank; there a blank must stand out of it.
    int spacing = 0;
    for (const Gap& gap : gaps.gaps)
        if (const std::size_t i = between(gap); i > 0 && alnum(glyphs[i - 1].text) && alnum(glyphs[i].text) &&
                                                 !latinBlank(gap, i))
            spacing = std::max(spacing, gap.width());
    for (const Gap& gap : gaps.gaps) {
        const std::size_t i = between(gap);
        if (i == 0) continue;
        const std::string& a = glyphs[i - 1].text;
        const std::string& b = glyphs[i].text;
        if (!signAllowsBlank(a, b) || (cjkGlyph(a) && cjkGlyph(b))) continue;
        if (cjkGlyph(a) || cjkGlyph(b)) {
            const bool afterIdeograph =
                cjkGlyph(a) && gaps.blankAfterIdeograph(gap) && gap.width() > kBlankOverSpacing * spacing;
            if (gaps.blank(gap) || afterIdeograph) glyphs[i].blankBefore = true;
        } else if (latinBlank(gap, i)) {
            glyphs[i].blankBefore = true;
        }
    }
}

}  // namespace

std::string workerLineText(const WorkerLine& line, const GrayImage& crop) {
    std::vector<ReadGlyph> glyphs;
    bool pending = false;
    for (const WorkerChar& c : line.chars) {
        if (c.text == " ") {
            pending = !glyphs.empty();
            continue;
        }
        glyphs.push_back({c.text, c.x1 - line.px.x1, std::max(c.x2, c.x1 + 1) - line.px.x1, pending, c.confidence});
        pending = false;
    }
    lettersForLookAlikes(glyphs);
    dropStrayPoints(glyphs);
    timesSignsByShape(glyphs, crop);
    diameterSignsReadAsP(glyphs, crop);
    const LineGaps gaps = lineGaps(crop);
    diameterSignsBeforeNumbers(glyphs, crop, gaps.glyphHeight);
    pixelBlanks(glyphs, gaps);
    // Never a blank between two ideographs ("名 称" is one word) nor beside a
    // multiplication sign.
    std::string text;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const bool keep = i > 0 && glyphs[i].blankBefore && !(cjkGlyph(glyphs[i - 1].text) && cjkGlyph(glyphs[i].text)) &&
                          glyphs[i - 1].text != "×" && glyphs[i].text != "×";
        if (keep) text += ' ';
        text += glyphs[i].text;
    }
    return text;
}

}  // namespace kovela::pdf

// Which paper between the glyphs of a scanned line is a blank, and which
// scanner specks are dropped before OCR: drawn as blocks of ink at the sizes
// a 300 dpi scan of 3.5 mm text gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/ink_specks.h"
#include "pdf/line_gaps.h"
#include "pdf/ocr_words.h"

namespace kovela::test {
namespace {

struct Ink {
    int x, y, w, h;
};

pdf::GrayImage drawn(int width, int height, const std::vector<Ink>& inks) {
    pdf::GrayImage img;
    img.width = width;
    img.height = height;
    img.scale = 300.0 / 72;
    img.px.assign(static_cast<std::size_t>(width * height), 255);
    for (const Ink& k : inks)
        for (int y = k.y; y < k.y + k.h; ++y)
            for (int x = k.x; x < k.x + k.w; ++x) img.px[static_cast<std::size_t>(y * width + x)] = 0;
    return img;
}

// Glyphs `h` high standing on one baseline (y = 40), left to right, each
// `widths[i]` wide and `gaps[i]` after the one before.
std::vector<Ink> glyphRow(int h, const std::vector<int>& widths, const std::vector<int>& gaps) {
    std::vector<Ink> out;
    int x = 5;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) x += gaps[i - 1];
        out.push_back(Ink{x, 40 - h, widths[i], h});
        x += widths[i];
    }
    return out;
}

TEST(LineGaps, BlanksAreMeasuredAgainstTheLinesOwnGlyphs) {
    struct Case {
        const char* what;
        std::vector<Ink> inks;
        std::vector<bool> blanks;  // per gap, left to right
    } cases[] = {
        // "DIN 912": the paper between I and N is 0.31 of the capitals' height
        {"letters apart, then a blank", glyphRow(26, {16, 4, 16, 16, 8, 16}, {5, 8, 12, 6, 5}),
         {false, false, true, false, false}},
        // a speck well above a glyph makes the line's ink half as tall again
        {"speck above the line",
         [] {
             auto row = glyphRow(26, {16, 4, 16, 16, 8, 16}, {5, 8, 11, 6, 5});
             row.push_back(Ink{70, 0, 3, 3});
             return row;
         }(),
         {false, true}},
        // narrow digits and signs: a gap of 0.3 of the height, well over their width
        {"narrow glyphs", glyphRow(26, {5, 5, 5, 5}, {2, 8, 2}), {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const pdf::LineGaps line = pdf::lineGaps(drawn(200, 50, c.inks));
        std::vector<bool> got;
        for (const pdf::Gap& g : line.gaps) got.push_back(line.blank(g));
        EXPECT_EQ(got, c.blanks);
    }
}

TEST(LineGaps, BlankAfterAnIdeographIsJudgedByItsHeight) {
    // An ideograph 34 high, then Latin capitals 26 high.
    for (const auto& [gap, blank] : std::vector<std::pair<int, bool>>{{7, true}, {4, false}}) {
        SCOPED_TRACE(gap);
        std::vector<Ink> inks{{5, 6, 32, 34}, {37 + gap, 14, 16, 26}, {57 + gap, 14, 16, 26}};
        const pdf::LineGaps line = pdf::lineGaps(drawn(200, 50, inks));
        const bool found = !line.gaps.empty() && line.gaps.front().x1 == 37 && line.blankAfterIdeograph(line.gaps.front());
        EXPECT_EQ(found, blank);
    }
}

// The blank before a size after a Chinese name goes into the line although
// the recogniser's boxes lag behind the ink: that of the ideograph before
// the blank starts where the blank ends, and that of the "M" after it most of
// an ideograph past its ink (as read from "内六角螺钉 M6×20").
TEST(JoinLine, TheBlankAfterAChineseNameStandsWhereTheBoxesLag) {
    // 螺 and 钉 34 high, a blank 12 wide, then "M6" 26 high.
    const std::vector<Ink> inks{{5, 6, 32, 34}, {40, 6, 32, 34}, {84, 14, 18, 26}, {105, 14, 16, 26}};
    const pdf::GrayImage img = drawn(200, 50, inks);
    struct Case {
        const char* what;
        double lag;  // of the Latin glyphs' boxes, in pixels
        const char* text;
    } cases[] = {
        {"boxes on the ink", 0, "螺钉 M6"},
        {"the M's box most of an ideograph on", 26, "螺钉 M6"},
    };
    for (const Case& c : cases) {
        auto glyph = [](const char* t, double x1, double x2) { return pdf::Glyph{t, Box{x1, 6, x2, 40}, 0.9}; };
        std::vector<pdf::ReadWord> words(2);
        words[0].glyphs = {glyph("螺", 5, 37), glyph("钉", 84, 100)};  // 钉 boxed from the blank's end
        words[1].glyphs = {glyph("M", 84 + c.lag, 102 + c.lag), glyph("6", 105 + c.lag, 121 + c.lag)};
        EXPECT_EQ(pdf::joinLine(words, 0, words.size(), img), c.text) << c.what;
    }
}

TEST(InkSpecks, DecimalPointsStayAndLoneSpecksGo) {
    const double scale = 300.0 / 72;
    struct Case {
        const char* what;
        Ink dot;
        bool kept;
    } cases[] = {
        // "1.2": the point 8 px after the one's foot, 8 px before the two
        {"point between two digits", {31, 46, 4, 4}, true},
        {"speck alone above the digits", {31, 3, 3, 3}, false},
        {"speck after the last digit, off by a glyph", {80, 46, 3, 3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pdf::GrayImage img = drawn(100, 60, {{6, 20, 18, 30}, {42, 20, 18, 30}, c.dot});
        pdf::dropSpecks(img.px, img.width, img.height, scale);
        EXPECT_EQ(img.at(c.dot.x + 1, c.dot.y + 1) == 0, c.kept);
        EXPECT_EQ(img.at(10, 30), 0);  // the digits stay
    }
}

}  // namespace
}  // namespace kovela::test

// Ideographs of one scanned page compared with one another: lines drawn in
// the fixtures' CJK font at the size a 200 dpi scan of 3.5 mm text gives.

#include <gtest/gtest.h>

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "gray_surface.h"
#include "pdf/page_glyphs.h"
#include "pdf_fixtures.h"

namespace kovela::test {
namespace {

// 3.5 / 25.4 × 200 is 27.6 pixels, rounded up to a whole pixel.
constexpr double kTextPx = 28;  // 3.5 mm at 200 dpi
constexpr double kPad = 6;

// One line of text on white, and the left edge of each character's advance.
struct DrawnLine {
    pdf::GrayImage img;
    // Pixels from the image's left side, one entry per character of the text, spaces included.
    std::vector<double> lefts;
};

// Splits UTF-8 by the lead byte alone, without checking the bytes after it, so the text must be
// valid UTF-8 and start on a character. 圈 begins with 0xE5, which gives n = 3.
std::vector<std::string> characters(const std::string& s) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

DrawnLine drawLine(const std::string& text, double size = kTextPx) {
    cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* pc = cairo_create(probe);
    selectFixtureFont(pc);
    cairo_set_font_size(pc, size);
    cairo_text_extents_t whole;
    cairo_text_extents(pc, text.c_str(), &whole);
    DrawnLine out;
    std::string prefix;
    for (const std::string& ch : characters(text)) {
        cairo_text_extents_t before;
        cairo_text_extents(pc, prefix.c_str(), &before);
        out.lefts.push_back(kPad + before.x_advance);
        prefix += ch;
    }
    cairo_destroy(pc);
    cairo_surface_destroy(probe);

    const int w = static_cast<int>(whole.x_advance + 2 * kPad), h = static_cast<int>(size * 1.4 + 2 * kPad);
    cairo_t* cr = whitePaper(w, h);
    cairo_surface_t* surface = cairo_surface_reference(cairo_get_target(cr));
    drawText(cr, kPad, kPad + size, size, text);
    cairo_destroy(cr);
    out.img = grayOfSurface(surface, 200.0 / 72);
    cairo_surface_destroy(surface);
    return out;
}

// The picture of the one ideograph of a drawn line.
pdf::GlyphPicture pictureOf(const std::string& ideograph, double size = kTextPx) {
    const DrawnLine line = drawLine(ideograph, size);
    const auto boxes = pdf::ideographBoxes(line.img, line.lefts);
    EXPECT_EQ(boxes.size(), 1u) << ideograph;
    // The expectation above records a failure but does not stop the test, so front() must be kept
    // from an empty list.
    if (boxes.empty()) return {};
    return pdf::glyphPicture(line.img, boxes.front()).value_or(pdf::GlyphPicture{});
}

// The picture comes from `drawn` while the claimed text is `readAs`; giving two different
// characters stages a misreading.
pdf::ReadIdeograph read(const std::string& drawn, const std::string& readAs, double confidence,
                        double size = kTextPx) {
    return pdf::ReadIdeograph{0, readAs, confidence, pictureOf(drawn, size)};
}

TEST(PageGlyphs, AMisreadIdeographTakesTheReadingOfTheSameGlyphReadMoreSurely) {
    struct Case {
        const char* what;
        std::vector<pdf::ReadIdeograph> page;  // the first is asked about
        std::optional<std::string> better;
    } cases[] = {
        {"圈 read as 轿, a 圈 elsewhere read surely", {read("圈", "轿", 0.86), read("圈", "圈", 0.99)}, "圈"},
        {"垫 read as 热", {read("垫", "热", 0.92), read("垫", "垫", 0.96)}, "垫"},
        {"the surer reading stands", {read("圈", "圈", 0.99), read("圈", "轿", 0.86)}, std::nullopt},
        {"a reading the page shares on the same glyph stands",
         {read("圈", "轿", 0.86), read("圈", "轿", 0.87), read("圈", "圈", 0.99)}, std::nullopt},
        {"a surer reading the page doubts is not taken (图 read for 圈, unlike the page's two 图)",
         {read("圈", "圈", 0.93), read("圈", "图", 0.95), read("图", "图", 0.99), read("图", "图", 0.99)},
         std::nullopt},
        {"look-alikes are different glyphs: 图 and 圈", {read("图", "图", 0.90), read("圈", "圈", 0.99)}, std::nullopt},
        {"look-alikes are different glyphs: 重 and 量", {read("重", "重", 0.99), read("量", "量", 1.00)}, std::nullopt},
        {"glyphs of another size are not compared",
         {read("圈", "轿", 0.86), read("圈", "圈", 0.99, 1.5 * kTextPx)}, std::nullopt},
        {"a lone glyph has nothing to go by", {read("圈", "轿", 0.86)}, std::nullopt},
    };
    for (const Case& c : cases) {
        // A new page for each case, so that glyphs of one case cannot vote in the next.
        pdf::PageGlyphs page;
        page.add(c.page);
        EXPECT_EQ(page.betterReading(0), c.better) << c.what;
    }
}

TEST(PageGlyphs, IdeographsAreCutOneByOneFromTheirLine) {
    struct Case {
        const char* text;
        int ideographs;   // the run at the line's start
        double stray;     // how far the recogniser's left edges lie right of the advances, in em
    } cases[] = {
        {"挡圈 10", 2, 0},
        {"挡圈 10", 2, 0.45},  // the edges tesseract gives stray this far
        {"密封圈 Φ35", 3, 0.2},
        {"弹簧垫圈", 4, -0.2},
    };
    for (const Case& c : cases) {
        const DrawnLine line = drawLine(c.text);
        // Only the leading ideographs are handed over: 挡圈 10 has five characters, of which two
        // edges are passed.
        std::vector<double> lefts(line.lefts.begin(), line.lefts.begin() + c.ideographs);
        // The stray is in em: 0.45 × 28 moves the edges 12.6 pixels to the right, nearly half a
        // character.
        for (double& x : lefts) x += c.stray * kTextPx;
        const auto boxes = pdf::ideographBoxes(line.img, lefts);
        // Must stop the test on a mismatch, since the loop below indexes boxes by k.
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(c.ideographs)) << c.text;
        const auto chars = characters(c.text);
        for (int k = 0; k < c.ideographs; ++k) {
            // Each cut holds that ideograph's ink and nothing of its neighbours'.
            const auto cut = pdf::glyphPicture(line.img, boxes[static_cast<std::size_t>(k)]);
            ASSERT_TRUE(cut) << c.text << " " << k;
            EXPECT_GT(pdf::likeness(*cut, pictureOf(chars[static_cast<std::size_t>(k)])), 0.95)
                << c.text << " ideograph " << k << " stray " << c.stray;
        }
    }
}

TEST(PageGlyphs, TheIdeographReadIsReplacedOnlyWhereItStillStands) {
    struct Case {
        const char* text;
        // Counts ideographs from 0. In 挡轿 index 1 is 轿, and index 2 lies past the end, so nothing
        // is replaced.
        int index;
        const char* was;
        const char* by;
        std::optional<std::string> out;
    } cases[] = {
        {"挡轿", 1, "轿", "圈", "挡圈"},
        {"密封图 Φ35", 2, "图", "圈", "密封圈 Φ35"},
        {"M6 调整热片", 2, "热", "垫", "M6 调整垫片"},  // Latin letters and digits are not counted
        {"挡轿", 1, "图", "圈", std::nullopt},          // the text changed since it was read
        {"挡轿", 2, "轿", "圈", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pdf::replaceIdeograph(c.text, c.index, c.was, c.by), c.out) << c.text;
}

}  // namespace
}  // namespace kovela::test

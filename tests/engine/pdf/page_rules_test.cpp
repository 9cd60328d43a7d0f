// Table rules from a page's own paths, and template placeholders.

#include <gtest/gtest.h>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "engine_fixture.h"
#include "pdf/page_paths.h"
#include "pdf/page_rules.h"
#include "pdf/pdf_document.h"
#include "labels/page_placeholders.h"

namespace kovela::pdf {
namespace {

// Ends are compared in order, so a rule stored from right to left or bottom to top fails against a
// wanted one written the other way. The tolerance applies to each coordinate by itself.
bool hasRule(const std::vector<Segment>& rules, const Segment& want, double tol = 0.6) {
    return std::any_of(rules.begin(), rules.end(), [&](const Segment& s) {
        return std::abs(s.x1 - want.x1) <= tol && std::abs(s.y1 - want.y1) <= tol && std::abs(s.x2 - want.x2) <= tol &&
               std::abs(s.y2 - want.y2) <= tol;
    });
}

// Strokes, text boxes and rules are all given as x1, y1, x2, y2. Touching, not length, decides
// what stays: the 14 pt wall ends on the rule at y 50 and is kept, while the longer 20 pt stroke
// ends at y 30 and is dropped.
TEST(RulesFromStrokes, PiecesBecomeRulesAndStraysAreDropped) {
    struct Case {
        const char* what;
        // Pieces need not meet exactly: in the first case the third piece starts 0.5 pt after the
        // second ends and still joins the rule from 100 to 300.
        std::vector<Segment> strokes;
        std::vector<Box> textBoxes;
        std::vector<Segment> rules;  // exactly these
    } cases[] = {
        {"a line plotted in three pieces", {{100, 50, 160, 50}, {160, 50, 230, 50}, {230.5, 50, 300, 50}}, {},
         {{100, 50, 300, 50}}},
        {"a bold line as three close strokes", {{100, 50, 300, 50}, {100, 50.3, 300, 50.3}, {100, 50.6, 300, 50.6}},
         {}, {{100, 50.3, 300, 50.3}}},
        {"a short cell wall standing on a rule", {{100, 50, 300, 50}, {200, 36, 200, 50}}, {},
         {{100, 50, 300, 50}, {200, 36, 200, 50}}},
        {"a short stroke touching nothing", {{100, 50, 300, 50}, {200, 10, 200, 30}}, {}, {{100, 50, 300, 50}}},
        {"an underline inside a word's box", {{100, 50, 300, 50}, {120, 70, 160, 70}}, {{118, 60, 162, 72}},
         {{100, 50, 300, 50}}},
        {"two walls 3 pt apart stay two", {{100, 50, 100, 150}, {103, 50, 103, 150}}, {},
         {{100, 50, 100, 150}, {103, 50, 103, 150}}},
        // Elsewhere on the sheet the drawing has lines at every height between
        // two table rows: the rows stay two rules at their own heights.
        {"two table rows with drawing lines at the heights between",
         [] {
             std::vector<Segment> s{{100, 50, 300, 50}, {100, 70, 300, 70}};
             // The drawing lines start 100 pt to the right of the rows and leave 10 pt between one
             // another, so none of them touch. Their heights run 50.5, 51.3 and so on to 69.7,
             // which makes an unbroken chain from row 50 to row 70 for anything that groups by
             // height alone.
             double x = 400;
             for (double y = 50.5; y < 70; y += 0.8, x += 70) s.push_back({x, y, x + 60, y});
             return s;
         }(),
         {},
         [] {
             std::vector<Segment> s{{100, 50, 300, 50}, {100, 70, 300, 70}};
             // The same steps as in the input, since all 27 strokes must come back as they went
             // in. Change both loops together.
             double x = 400;
             for (double y = 50.5; y < 70; y += 0.8, x += 70) s.push_back({x, y, x + 60, y});
             return s;
         }()},
    };
    for (const auto& c : cases) {
        auto rules = rulesFromStrokes(c.strokes, c.textBoxes);
        // The count catches extra rules, which the search below would not notice. It also proves
        // the merge of the bold line, because each of its three strokes lies within 0.6 of the
        // wanted height 50.3.
        EXPECT_EQ(rules.size(), c.rules.size()) << c.what;
        for (const auto& want : c.rules) EXPECT_TRUE(hasRule(rules, want)) << c.what;
    }
}

TEST(PagePaths, StraightDarkSolidStrokesAndThinBoxesAreReported) {
    test::TempDir dir;
    const auto file = dir.path() / "paths.pdf";
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), 400, 300);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 0.5);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, 50, 50, 200, 100);  // four rules
    cairo_stroke(cr);
    // The rule is expected along the middle of the box: 200 + 1.2 / 2 = 200.6.
    cairo_rectangle(cr, 50, 200, 200, 1.2);  // a rule drawn as a thin filled box
    cairo_fill(cr);
    cairo_rectangle(cr, 300, 50, 60, 60);  // a filled square is no rule
    cairo_fill(cr);
    cairo_arc(cr, 330, 220, 30, 0, 6.3);  // curves are no rules
    cairo_stroke(cr);
    const double dash[] = {6, 3};
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, 50, 250);  // a centre line
    cairo_line_to(cr, 250, 250);
    cairo_stroke(cr);
    // The dash pattern stays in the context after the stroke. Without this reset the silver and
    // white lines would be dashed as well, and the silver one would no longer stand for a solid
    // rule.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_source_rgb(cr, 192 / 255.0, 192 / 255.0, 192 / 255.0);
    cairo_move_to(cr, 50, 180);  // silver, as table rules often are
    cairo_line_to(cr, 250, 180);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 50, 270);  // white: a mask, no rule
    cairo_line_to(cr, 250, 270);
    cairo_stroke(cr);
    cairo_destroy(cr);
    // Dropping the last reference finishes the PDF, so this has to come before the file is opened
    // for reading.
    cairo_surface_destroy(surface);

    auto doc = openPdf(file.string());  // keeps poppler's global settings alive
    PagePaths paths(file.string());
    ASSERT_TRUE(paths.ok());
    auto rules = rulesFromStrokes(paths.read(0).strokes, {});
    // Four sides of the rectangle, the thin box and the silver line make six; the square, circle,
    // dashed line and white line add nothing.
    EXPECT_EQ(rules.size(), 6u);
    for (const Segment& want : {Segment{50, 50, 250, 50}, Segment{50, 150, 250, 150}, Segment{50, 50, 50, 150},
                                Segment{250, 50, 250, 150}, Segment{50, 180, 250, 180}, Segment{50, 200.6, 250, 200.6}})
        EXPECT_TRUE(hasRule(rules, want)) << want.x1 << "," << want.y1 << " " << want.x2 << "," << want.y2;
    EXPECT_TRUE(paths.read(1).strokes.empty());  // no such page
}

// Brackets alone do not make a placeholder: (M10) and <M8> stay values, while full-width brackets
// and blanks around the text do not hide one. A keyword such as $Revision$ counts only until it is
// filled in.
TEST(Placeholders, TemplateTextsAreToldFromValues) {
    struct Case {
        const char* text;
        bool placeholder;
    } cases[] = {
        {"(签名)", true},       {"（材料标记）", true},  {"(Title)", true},      {"DD/MM/YYYY", true},
        {"yyyy-mm-dd", true},   {"年 月 日", true},      {"${TITLE}", true},     {"$Revision$", true},
        {" (图样代号) ", true}, {"(M10)", false},        {"2024-05-06", false},  {"B", false},
        {"$5", false},          {"MM", false},           {"Sheet: /", false},    {"$Revision: 1.3 $", false},
        {"GB/T 5783-M10", false}, {"Φ20(H7)", false},    {"", false},
        {"<drawing number>", true}, {"<M8>", false},     {"a < b > c", false},
    };
    for (const auto& c : cases) EXPECT_EQ(labels::isTemplateText(c.text), c.placeholder) << c.text;

    std::vector<TextItem> texts(3);
    texts[0].text = "(签名)";
    texts[1].text = "Date: DD/MM/YYYY";
    texts[2].text = "Rev: B";
    // The list is edited in place: an item that is wholly a placeholder goes, and a mixed one
    // keeps its label without the trailing blank. The later items move up, so "Rev: B" is then at
    // index 1.
    labels::dropPlaceholders(texts);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Date:");
    EXPECT_EQ(texts[1].text, "Rev: B");
}

}  // namespace
}  // namespace kovela::pdf

// The reader end to end: fixtures written with the test DXF builder, read
// back into sheets and preview geometry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "binary_dxf.h"
#include "dxf/dxf_reader.h"
#include "server/preview_reply.h"
#include "dxf_builder.h"

using namespace kovela;
using namespace kovela::dxf;
using kovela::testsupport::BinaryDxf;
using kovela::testsupport::DxfAttrib;
using kovela::testsupport::DxfBuilder;
using kovela::testsupport::DxfInsertArray;

namespace {

// The builder takes angles in degrees while the reader reports radians, so expected angles are
// written as fractions of this constant.
constexpr double kPi = 3.14159265358979323846;

// Serialises the builder and parses the bytes from memory, so no file is involved. The string is a
// named local because the reader is handed a bare pointer and length, which must stay valid during
// the call.
Document read(const DxfBuilder& b, bool preview = true) {
    const std::string s = b.str();
    ReadOptions o;
    o.preview = preview;
    return readDocumentBytes(s.data(), s.size(), o);
}

// Returns the first exact match, or null when there is none, so callers assert before they
// dereference. The pointer refers into the sheet and is valid only while its Document lives.
const TextItem* findText(const Sheet& s, const std::string& text) {
    for (const auto& t : s.texts)
        if (t.text == text) return &t;
    return nullptr;
}

std::vector<std::string> texts(const Sheet& s) {
    std::vector<std::string> out;
    for (const auto& t : s.texts) out.push_back(t.text);
    return out;
}

// Accepts the segment in either direction, because drawing order is not part of what the tests
// check: a stored (100,50)-(0,0) also matches a query for (0,0)-(100,50). The tolerance applies to
// each coordinate separately.
bool hasSegment(const Sheet& s, double x1, double y1, double x2, double y2, double tol = 1e-6) {
    auto near = [&](double a, double b) { return std::fabs(a - b) <= tol; };
    return std::any_of(s.segments.begin(), s.segments.end(), [&](const Segment& g) {
        return (near(g.x1, x1) && near(g.y1, y1) && near(g.x2, x2) && near(g.y2, y2)) ||
               (near(g.x1, x2) && near(g.y1, y2) && near(g.x2, x1) && near(g.y2, y1));
    });
}

// Keeps the order of the preview list, which the tests rely on when they index the result. The
// pointers refer into the document, so it must outlive them.
std::vector<const PreviewEntity*> ofType(const Document& d, const std::string& type) {
    std::vector<const PreviewEntity*> out;
    for (const auto& e : d.previewEntities)
        if (e.type == type) out.push_back(&e);
    return out;
}

}  // namespace

TEST(DxfReader, R12WithGbkTextAndOldPolylines) {
    DxfBuilder b("AC1009", "ANSI_936");
    // The GBK bytes are spelled as escapes because the literals elsewhere in this source are
    // UTF-8.
    b.text(10, 20, 5, "\xCD\xBC\xBA\xC5");  // 图号 in GBK
    b.text(40, 20, 5, "\xC1\xE3\xBC\xFE%%c20");  // 零件Φ20
    b.raw({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "1"}, {10, "0"}, {20, "0"},
           {0, "VERTEX"}, {8, "0"}, {10, "0"}, {20, "0"},
           {0, "VERTEX"}, {8, "0"}, {10, "100"}, {20, "0"},
           {0, "VERTEX"}, {8, "0"}, {10, "100"}, {20, "50"},
           {0, "SEQEND"}, {8, "0"}});
    const Document d = read(b);
    EXPECT_EQ(d.acadVersion, "AC1009");
    EXPECT_EQ(d.codepage, "ANSI_936");
    ASSERT_EQ(d.sheets.size(), 1u);
    EXPECT_EQ(d.sheets[0].layout, "Model");
    EXPECT_EQ(texts(d.sheets[0]), (std::vector<std::string>{"图号", "零件Φ20"}));
    // A closed three-vertex polyline gives three edges.
    EXPECT_EQ(d.sheets[0].segments.size(), 3u);
    // The closing edge is not written as a vertex of its own. It comes from bit 1 of group 70 and
    // joins the last vertex (100,50) to the first (0,0).
    EXPECT_TRUE(hasSegment(d.sheets[0], 100, 50, 0, 0));
}

TEST(DxfReader, R2018Utf8TextsMTextAndCodes) {
    DxfBuilder b("AC1032", "ANSI_1252");  // from R2007 text is UTF-8 whatever the page says
    b.extents(0, 0, 420, 297).insunits(4);
    b.text(10, 10, 3.5, "设计 %%p0.1");
    // The doubled backslashes put the characters \U+96F6 into the file itself, so it is the reader
    // that has to decode them, not the C++ compiler.
    b.text(10, 20, 3.5, "\\U+96F6\\U+4EF6");
    // Exercises several MTEXT codes at once: the braces and font switch vanish, \P becomes a line
    // break, the stacked \S+0.1^-0.2; becomes +0.1/-0.2, and %%c becomes Φ.
    b.mtext(100, 100, 2.5, "{\\fSimHei|b0;名称}\\P\\S+0.1^-0.2;\\P%%c8");
    b.mtext(100, 50, 2.5, std::string(300, 'x') + "尾");  // longer than one group: split into chunks
    const Document d = read(b);
    EXPECT_EQ(d.insunits, 4);
    ASSERT_FALSE(d.sheets.empty());
    const Sheet& s = d.sheets[0];
    EXPECT_TRUE(findText(s, "设计 ±0.1"));
    EXPECT_TRUE(findText(s, "零件"));
    const TextItem* m = findText(s, "名称\n+0.1/-0.2\nΦ8");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->source, TextSource::MText);
    // Attachment top-left: three lines hang below the insertion point.
    EXPECT_DOUBLE_EQ(m->box.y2, 100);
    // Two text heights below the top is 95. A box measured for a single line of height 2.5 would
    // end above that and fail here.
    EXPECT_LT(m->box.y1, 100 - 2 * 2.5);
    EXPECT_TRUE(findText(s, std::string(300, 'x') + "尾"));
}

TEST(DxfReader, AttributesCarryTagPromptBlockAndInsert) {
    DxfBuilder b;
    b.beginBlock("TITLE", 0, 0)
        .rect(0, 0, 180, 56)
        .attdef("DWG_NO", "图号?", "", 100, 10, 5)
        .attdef("NAME", "名称?", "", 100, 30, 5)
        .attdef("COMPANY", "", "凯维拉", 10, 10, 5, 2)  // constant: shown in every reference
        .text(10, 30, 5, "名称")
        .endBlock();
    // Attribute positions are given in world coordinates: 1100 is the insertion x of 1000 plus the
    // definition's 100. No prompt is passed, so the one checked below can only come from the
    // block's attribute definition with the same tag.
    b.insert("TITLE", 1000, 0, 1, 1, 0, {{"DWG_NO", "KV-001", 1100, 10, 5}, {"NAME", "端盖", 1100, 30, 5}});
    // NAME is left out on purpose to have a reference that fills only some of its attributes.
    b.insert("TITLE", 2000, 0, 1, 1, 0, {{"DWG_NO", "KV-002", 2100, 10, 5}});
    const Document d = read(b);
    const Sheet& s = d.sheets[0];

    const TextItem* no1 = findText(s, "KV-001");
    const TextItem* name1 = findText(s, "端盖");
    const TextItem* no2 = findText(s, "KV-002");
    ASSERT_TRUE(no1 && name1 && no2);
    EXPECT_EQ(no1->source, TextSource::Attrib);
    EXPECT_EQ(no1->tag, "DWG_NO");
    EXPECT_EQ(no1->prompt, "图号?");
    EXPECT_EQ(no1->blockName, "TITLE");
    EXPECT_EQ(name1->insertId, no1->insertId);
    // The id stands for one reference, not for the block: both references use TITLE and must still
    // differ, or the values of two title blocks would be mixed up.
    EXPECT_NE(no2->insertId, no1->insertId);
    // Applying the reference's placement a second time would give 2100.
    EXPECT_DOUBLE_EQ(no1->x, 1100);  // attributes are already in world placement

    // The constant definition appears once per reference; the others only through ATTRIBs.
    int company = 0;
    for (const auto& t : s.texts)
        if (t.text == "凯维拉") {
            ++company;
            EXPECT_EQ(t.source, TextSource::AttDef);
            EXPECT_EQ(t.tag, "COMPANY");
        }
    // Two references to TITLE, each showing the constant text once.
    EXPECT_EQ(company, 2);
    // The block's plain label is free text: no tag, no reference id.
    int labels = 0;
    for (const auto& t : s.texts)
        if (t.text == "名称") {
            ++labels;
            EXPECT_EQ(t.source, TextSource::Text);
            EXPECT_EQ(t.insertId, -1);
            EXPECT_EQ(t.blockName, "");
        }
    EXPECT_EQ(labels, 2);
}

TEST(DxfReader, NestedScaledRotatedAndArrayedInserts) {
    DxfBuilder b;
    // The base point (5,0) is subtracted before placement, so the line from x 5 to 15 runs from 0
    // to 10 relative to the insertion point, and the text sits exactly on it.
    b.beginBlock("CELL", 5, 0).line(5, 0, 15, 0).text(5, 0, 2, "c").endBlock();
    // ROW: two cells, the second scaled by 2.
    b.beginBlock("ROW").insert("CELL", 0, 0).insert("CELL", 20, 0, 2, 2).endBlock();
    b.insert("ROW", 100, 100, 1, 1, 90);                  // rotated a quarter turn
    b.insert("CELL", 0, -50, -1, 1);                       // mirrored in x
    // The array holds the columns, the rows, the column spacing and the row spacing, as the loop
    // below reads them back.
    b.insert("CELL", 0, -200, 1, 1, 0, {}, DxfInsertArray{3, 2, 50, 30});
    const Document d = read(b);
    const Sheet& s = d.sheets[0];

    // ROW at (100,100) turned 90°: local x becomes world y.
    EXPECT_TRUE(hasSegment(s, 100, 100, 100, 110));
    // The second cell: its line of 0 to 10 is doubled to 0 to 20, shifted by 20 to run from 20 to
    // 40, then turned and moved to y 120 to 140. Scaling after the shift would put it elsewhere.
    EXPECT_TRUE(hasSegment(s, 100, 120, 100, 140));
    // Mirrored cell: the line runs to the left of the insertion point.
    EXPECT_TRUE(hasSegment(s, 0, -50, -10, -50));
    // 3 columns × 2 rows.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(hasSegment(s, c * 50.0, -200 + r * 30.0, c * 50.0 + 10, -200 + r * 30.0));
    // Two cells from ROW, one mirrored and six from the array. The exact total also catches
    // duplicates, which hasSegment alone would miss.
    EXPECT_EQ(s.segments.size(), 2u + 1u + 6u);

    // Text of the scaled cell: height doubled, turned with the reference.
    int tall = 0;
    // Height picks out the one scaled text: 2 doubled is 4, while the other copies keep 2. Its
    // place is the cell's insertion point, local (20,0), which the quarter turn and move take to
    // (100,120).
    for (const auto& t : s.texts)
        if (std::fabs(t.height - 4) < 1e-9) {
            ++tall;
            EXPECT_NEAR(t.rotation, kPi / 2, 1e-9);
            EXPECT_NEAR(t.x, 100, 1e-9);
            EXPECT_NEAR(t.y, 120, 1e-9);
        }
    EXPECT_EQ(tall, 1);
}

TEST(DxfReader, PaperSpaceLayoutsGetTheirOwnSheets) {
    DxfBuilder b;
    b.text(0, 0, 2.5, "model text");
    b.beginLayout("布局1").text(10, 10, 2.5, "on layout 1").line(0, 0, 297, 0).endLayout();
    b.beginLayout("布局2").text(20, 20, 2.5, "on layout 2").endLayout();
    const Document d = read(b);
    ASSERT_EQ(d.sheets.size(), 3u);
    EXPECT_EQ(d.sheets[0].layout, "Model");
    EXPECT_EQ(d.sheets[1].layout, "布局1");
    EXPECT_EQ(d.sheets[2].layout, "布局2");
    // Comparing whole lists also proves that no text leaks from one space into another.
    EXPECT_EQ(texts(d.sheets[0]), std::vector<std::string>{"model text"});
    EXPECT_EQ(texts(d.sheets[1]), std::vector<std::string>{"on layout 1"});
    EXPECT_EQ(texts(d.sheets[2]), std::vector<std::string>{"on layout 2"});
    // Each sheet has extents of its own; here the line on the first layout sets the right edge.
    EXPECT_DOUBLE_EQ(d.sheets[1].extents.x2, 297);
    // Paper space stays out of the model preview.
    for (const auto& e : d.previewEntities) EXPECT_NE(e.text, "on layout 1");
}

TEST(DxfReader, R12PaperSpaceWithoutLayoutsIsKept) {
    DxfBuilder b("AC1009", "ANSI_1252");
    // Group 67 with value 1 is what marks the second text as paper space. The file defines no
    // layout to take a name from, so the reader supplies Layout1.
    b.text(0, 0, 1, "model").raw({{0, "TEXT"}, {8, "0"}, {67, "1"}, {10, "1"}, {20, "1"}, {40, "1"}, {1, "paper"}});
    const Document d = read(b);
    ASSERT_EQ(d.sheets.size(), 2u);
    EXPECT_EQ(d.sheets[1].layout, "Layout1");
    EXPECT_EQ(texts(d.sheets[1]), std::vector<std::string>{"paper"});
}

// Angles far beyond a turn (a fuzzed ellipse started at 7.8e103) once looped
// forever adding turns that a number so large cannot hold.
TEST(DxfReader, CurvesWithAnglesFarBeyondATurnAreDrawnWithinOneTurn) {
    DxfBuilder b;
    // Group 41 is the start parameter and 42 the end. At 7.8e103 adjacent doubles lie far more
    // than a turn apart, so adding 2π leaves the value unchanged.
    b.raw({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "50"}, {21, "0"}, {40, "0.5"}, {41, "7.8e103"}, {42, "6.283185307"}});
    b.raw({{0, "ELLIPSE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "50"}, {21, "0"}, {40, "0.5"}, {41, "1e300"}, {42, "-1e300"}});
    b.beginBlock("ARC").arc(0, 0, 10, 1e300, 90).arc(0, 0, 10, -1e300, 1e300).endBlock();
    b.insert("ARC", 0, 0, 2, 1);  // stretched: the arcs are drawn as polylines
    const Document d = read(b);
    // Two ellipses and the two arcs of the block: none may be dropped because of its angles.
    ASSERT_EQ(d.previewEntities.size(), 4u);
    for (const auto& e : d.previewEntities) {
        // The coordinates are x,y pairs, so this allows at most 74 points per curve. Sampling in
        // proportion to the raw angle range would go far beyond it.
        EXPECT_LE(e.coords.size(), 2u * 74u) << e.type;
        for (double c : e.coords) EXPECT_TRUE(std::isfinite(c)) << e.type;
    }
}

TEST(DxfReader, PreviewGeometryKindsAndJson) {
    DxfBuilder b;
    b.extents(-10, -20, 300, 200);
    b.line(0, 0, 10, 0).circle(50, 50, 5).arc(0, 0, 10, 0, 90).text(5, 5, 2.5, "T", 90);
    b.lwpolyline({{0, 0}, {10, 0}, {10, 10}}, true);
    b.raw({{0, "ELLIPSE"}, {8, "0"}, {10, "100"}, {20, "100"}, {11, "20"}, {21, "0"}, {40, "0.5"}, {41, "0"}, {42, "6.283185307"}});
    b.raw({{0, "SPLINE"}, {8, "0"}, {71, "2"}, {72, "6"}, {73, "3"},
           {40, "0"}, {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"},
           {10, "0"}, {20, "0"}, {10, "5"}, {20, "10"}, {10, "10"}, {20, "0"}});
    b.beginBlock("ARCS").arc(0, 0, 10, 0, 90).circle(0, 0, 1).endBlock();
    b.insert("ARCS", 200, 0, -1, 1);   // mirrored: the quarter arc ends up in the second quadrant
    b.insert("ARCS", 0, 100, 2, 1);    // stretched: circles become polylines
    const Document d = read(b);

    const ojson j = server::previewReply(d);
    EXPECT_EQ(j["success"], true);
    EXPECT_EQ(j["bounds"], ojson({-10.0, -20.0, 300.0, 200.0}));
    EXPECT_EQ(j["layout"], "");
    ASSERT_EQ(j["entities"].size(), d.previewEntities.size());
    EXPECT_EQ(j["entities"][0], ojson({{"type", "line"}, {"coords", {0.0, 0.0, 10.0, 0.0}}, {"text", ""}}));

    const auto arcs = ofType(d, "arc");
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0]->coords[3], 0, 1e-12);
    EXPECT_NEAR(arcs[0]->coords[4], kPi / 2, 1e-12);
    EXPECT_NEAR(arcs[1]->coords[0], 200, 1e-12);
    EXPECT_NEAR(arcs[1]->coords[3], kPi / 2, 1e-9);  // mirrored: from 90° ...
    EXPECT_NEAR(std::fabs(arcs[1]->coords[4]), kPi, 1e-9);  // ... to 180°

    const auto circles = ofType(d, "circle");
    ASSERT_EQ(circles.size(), 2u);  // the stretched one is not a circle any more
    EXPECT_EQ(circles[0]->coords, (std::vector<double>{50, 50, 5}));

    const auto texts = ofType(d, "text");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, "T");
    EXPECT_NEAR(texts[0]->coords[2], 2.5, 1e-12);
    EXPECT_NEAR(texts[0]->coords[3], kPi / 2, 1e-12);

    const auto polys = ofType(d, "lwpolyline");
    // closed polyline, ellipse, spline, stretched arc, stretched circle
    ASSERT_EQ(polys.size(), 5u);
    EXPECT_EQ(polys[0]->coords, (std::vector<double>{0, 0, 10, 0, 10, 10, 0, 0}));
    // The ellipse reaches its major axis ends; the spline starts and ends on its end points.
    const auto& el = polys[1]->coords;
    EXPECT_NEAR(*std::max_element(el.begin(), el.end()), 120, 1e-6);
    const auto& sp = polys[2]->coords;
    EXPECT_NEAR(sp[0], 0, 1e-9);
    EXPECT_NEAR(sp[sp.size() - 2], 10, 1e-9);
    EXPECT_NEAR(sp[sp.size() / 2], 5, 1e-6);  // the middle sample is the curve's apex x
}

TEST(DxfReader, AlignedTextBoxesSitAroundTheirAlignmentPoint) {
    DxfBuilder b;
    // Centred TEXT: the alignment point (11/21) is the middle of the baseline.
    b.raw({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "10"}, {1, "图号"}, {72, "1"}, {11, "100"}, {21, "50"}});
    // Right-aligned, middle: the point is the right end, half a height up.
    b.raw({{0, "TEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "10"}, {1, "AB"}, {72, "2"}, {73, "2"}, {11, "300"}, {21, "50"}});
    // MTEXT attached middle-centre (5).
    b.raw({{0, "MTEXT"}, {8, "0"}, {10, "200"}, {20, "200"}, {40, "10"}, {71, "5"}, {1, "名称"}});
    const Document d = read(b);
    const Sheet& s = d.sheets[0];
    const TextItem* centred = findText(s, "图号");
    ASSERT_TRUE(centred);
    EXPECT_DOUBLE_EQ(centred->x, 100);
    EXPECT_NEAR(centred->box.cx(), 100, 1e-9);
    EXPECT_NEAR(centred->box.y1, 50, 1e-9);
    const TextItem* right = findText(s, "AB");
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->box.x2, 300, 1e-9);
    EXPECT_NEAR(right->box.cy(), 50, 1e-9);
    const TextItem* middle = findText(s, "名称");
    ASSERT_TRUE(middle);
    EXPECT_NEAR(middle->box.cx(), 200, 1e-9);
    // The middle of capitals and descenders (0.3 of the height below the
    // baseline) is at the point: the capitals' box is 0.15 of the height above it.
    EXPECT_NEAR(middle->box.cy(), 201.5, 1e-9);
}

TEST(DxfReader, DownwardExtrusionMirrorsObjectCoordinates) {
    DxfBuilder b;
    // Mirrored copies in CAD programs often keep their numbers and flip the extrusion instead.
    b.raw({{0, "ARC"}, {8, "0"}, {10, "10"}, {20, "5"}, {40, "2"}, {210, "0"}, {220, "0"}, {230, "-1"}, {50, "0"}, {51, "90"}});
    // The extrusion follows the vertices in this entity, so the points cannot be converted finally
    // until the whole entity has been read.
    b.raw({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {10, "1"}, {20, "1"}, {10, "4"}, {20, "1"}, {210, "0"}, {220, "0"}, {230, "-1"}});
    const Document d = read(b);
    const auto arcs = ofType(d, "arc");
    ASSERT_EQ(arcs.size(), 1u);
    // With the extrusion pointing down, the object x axis runs along negative world x: centre
    // (10,5) becomes (-10,5), and the arc from 0° to 90° becomes 90° to 180°.
    EXPECT_NEAR(arcs[0]->coords[0], -10, 1e-12);
    EXPECT_NEAR(arcs[0]->coords[1], 5, 1e-12);
    EXPECT_NEAR(arcs[0]->coords[3], kPi / 2, 1e-9);
    EXPECT_NEAR(std::fabs(arcs[0]->coords[4]), kPi, 1e-9);
    EXPECT_TRUE(hasSegment(d.sheets[0], -1, 1, -4, 1));
}

TEST(DxfReader, BulgedPolylineEdgesAreArcsInThePreviewOnly) {
    DxfBuilder b;
    // From (0,0) to (10,0) with bulge 1: a half circle below the chord.
    b.raw({{0, "LWPOLYLINE"}, {8, "0"}, {90, "2"}, {70, "0"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "10"}, {20, "0"}});
    const Document d = read(b);
    // Sheet segments hold straight edges only; adding the chord of a bulged edge would report a
    // line that is not in the drawing.
    EXPECT_TRUE(d.sheets[0].segments.empty());
    const auto polys = ofType(d, "lwpolyline");
    ASSERT_EQ(polys.size(), 1u);
    double minY = 0;
    // Starts at 1 and steps by 2 to visit the y values only. Bulge is the tangent of a quarter of
    // the arc's angle, so 1 means 180°: a chord of 10 gives radius 5 and a lowest point of -5.
    for (std::size_t i = 1; i < polys[0]->coords.size(); i += 2) minY = std::min(minY, polys[0]->coords[i]);
    EXPECT_NEAR(minY, -5, 1e-9);
    // Extents taken from the two vertices alone would give 0.
    EXPECT_NEAR(d.extents.y1, -5, 1e-9);  // no header extents: computed from the geometry
}

TEST(DxfReader, ExtentsFallBackWhenTheHeaderHasNone) {
    DxfBuilder unset;
    // The minimum lies above the maximum, which marks the extents as unset; taken literally they
    // would describe an inside-out box.
    unset.extents(1e20, 1e20, -1e20, -1e20).line(1, 2, 30, 40);
    const Document d = read(unset);
    EXPECT_DOUBLE_EQ(d.extents.x1, 1);
    EXPECT_DOUBLE_EQ(d.extents.y1, 2);
    EXPECT_DOUBLE_EQ(d.extents.x2, 30);
    EXPECT_DOUBLE_EQ(d.extents.y2, 40);
    EXPECT_DOUBLE_EQ(d.sheets[0].extents.y2, 40);
}

TEST(DxfReader, DimensionTextsFromTheirBlock) {
    DxfBuilder b;
    b.beginBlock("*D1").line(0, 0, 100, 0).mtext(50, 5, 3.5, "100").endBlock();
    b.raw({{0, "DIMENSION"}, {8, "0"}, {2, "*D1"}, {10, "100"}, {20, "0"}, {11, "50"}, {21, "5"}, {70, "32"}, {42, "100"}});
    // Without its block the measured value is shown where the text would be.
    b.raw({{0, "DIMENSION"}, {8, "0"}, {2, "*D9"}, {11, "0"}, {21, "50"}, {1, "%%c<>"}, {42, "12.5"}});
    // An arc length dimension, whose own groups (13..17, 70, 40, 41) follow the common ones.
    b.beginBlock("*D2").mtext(20, 30, 2.5, "2675,62").endBlock();
    b.raw({{0, "ARC_DIMENSION"}, {8, "0"}, {100, "AcDbDimension"}, {2, "*D2"}, {10, "6"}, {20, "2"}, {11, "20"},
           {21, "30"}, {70, "37"}, {42, "2675.6"}, {100, "AcDbArcDimension"}, {13, "1"}, {23, "2"}, {15, "3"},
           {25, "4"}, {70, "0"}, {40, "4.1"}, {41, "1.2"}, {16, "1"}, {26, "2"}});
    const Document d = read(b);
    for (const char* text : {"100", "2675,62"}) {
        const TextItem* fromBlock = findText(d.sheets[0], text);
        ASSERT_TRUE(fromBlock) << text;
        EXPECT_EQ(fromBlock->source, TextSource::Dimension) << text;
    }
    const TextItem* fallback = findText(d.sheets[0], "Φ12.5");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->source, TextSource::Dimension);
    EXPECT_TRUE(hasSegment(d.sheets[0], 0, 0, 100, 0));
}

TEST(DxfReader, TablesAreDrawnByTheirBlock) {
    DxfBuilder b;
    b.beginBlock("*T1").line(0, 0, 60, 0).mtext(2, 8, 3.5, "序号").endBlock();
    // Group 2 occurs twice: the first names the block, the later one belongs to the table's cell
    // data. Letting the later one win would lose the block and the drawing with it.
    b.raw({{0, "ACAD_TABLE"}, {8, "0"}, {100, "AcDbBlockReference"}, {2, "*T1"}, {10, "100"}, {20, "200"},
           {100, "AcDbTable"}, {91, "1"}, {92, "1"}, {141, "8"}, {142, "60"}, {2, "cell text chunk"}, {1, "序号"}});
    const Document d = read(b);
    const TextItem* cell = findText(d.sheets[0], "序号");
    ASSERT_TRUE(cell);
    // Unlike a dimension's block, this one is placed at the insertion point: (2,8) plus (100,200)
    // gives (102,208).
    EXPECT_DOUBLE_EQ(cell->x, 102);
    EXPECT_DOUBLE_EQ(cell->y, 208);
    EXPECT_TRUE(hasSegment(d.sheets[0], 100, 200, 160, 200));
    EXPECT_TRUE(d.warnings.empty());
}

TEST(DxfReader, WronglyDeclaredCodePageInAFile) {
    DxfBuilder b("AC1015", "ANSI_936");  // claims GBK, writes UTF-8
    b.text(0, 0, 2.5, "技术要求");
    EXPECT_EQ(texts(read(b).sheets[0]), std::vector<std::string>{"技术要求"});
}

TEST(DxfReader, R12WithoutCodePageReadsGbkTexts) {
    // An R12 file whose header names no $DWGCODEPAGE: GBK labels and a GBK layer
    // name are read as GBK, not as cp1252 ("Í¼ºÅ").
    DxfBuilder b("AC1009", "");
    b.text(10, 20, 5, "\xCD\xBC\xBA\xC5");                  // 图号
    // Plain ASCII reads the same in either encoding, so this label gives no hint and must come
    // through unchanged.
    b.text(40, 20, 5, "KV-001");
    b.text(10, 10, 5, "\xC1\xE3\xBC\xFE\xC3\xFB\xB3\xC6");  // 零件名称
    b.text(40, 10, 5, "\xBC\xF5\xCB\xD9\xC6\xF7 %%c20");    // 减速器 Φ20
    const Document d = read(b);
    // The encoding worked out from the texts is not reported as if the header had declared it.
    EXPECT_EQ(d.codepage, "");
    EXPECT_EQ(texts(d.sheets[0]), (std::vector<std::string>{"图号", "KV-001", "零件名称", "减速器 Φ20"}));
}

TEST(DxfReader, BinaryFileReadsLikeAscii) {
    // The wide form is paired with AC1032 and UTF-8 text, the other with AC1009 and GBK bytes.
    // Both declare ANSI_936, which must be ignored for the newer version.
    for (const bool wide : {true, false}) {
        BinaryDxf b(wide);
        b.str(0, "SECTION").str(2, "HEADER").str(9, "$ACADVER").str(1, wide ? "AC1032" : "AC1009");
        b.str(9, "$DWGCODEPAGE").str(3, "ANSI_936").str(0, "ENDSEC");
        b.str(0, "SECTION").str(2, "ENTITIES");
        b.str(0, "LINE").str(8, "0").real(10, 0).real(20, 0).real(11, 10).real(21, 5);
        // The rotation is written after the string, so a string read with the wrong length would
        // also spoil the angle checked below.
        b.str(0, "TEXT").str(8, "0").real(10, 1).real(20, 2).real(40, 3.5)
            .str(1, wide ? "图号" : "\xCD\xBC\xBA\xC5").real(50, 90);
        b.str(0, "ENDSEC").str(0, "EOF");
        const Document d = readDocumentBytes(b.bytes().data(), b.bytes().size(), {});
        ASSERT_EQ(d.sheets.size(), 1u);
        const Sheet& s = d.sheets[0];
        EXPECT_TRUE(hasSegment(s, 0, 0, 10, 5));
        ASSERT_EQ(s.texts.size(), 1u);
        EXPECT_EQ(s.texts[0].text, "图号");
        EXPECT_NEAR(s.texts[0].rotation, kPi / 2, 1e-12);
    }
}

TEST(DxfReader, OptionsChooseWhatIsBuilt) {
    DxfBuilder b;
    b.line(0, 0, 1, 1).text(0, 0, 1, "x");
    const std::string s = b.str();
    // The first flag builds sheets and the second the preview. They are set by position and share
    // a type, so swapping the members would still compile.
    const Document onlyPreview = readDocumentBytes(s.data(), s.size(), ReadOptions{false, true, {}});
    EXPECT_TRUE(onlyPreview.sheets.empty());
    EXPECT_EQ(onlyPreview.previewEntities.size(), 2u);
    const Document onlySheets = readDocumentBytes(s.data(), s.size(), ReadOptions{true, false, {}});
    EXPECT_EQ(onlySheets.sheets.size(), 1u);
    EXPECT_TRUE(onlySheets.previewEntities.empty());
}

TEST(DxfReader, ReadsFromAPath) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("kovela_dxf_reader_path_test_" + std::to_string(::getpid()) + ".dxf");
    DxfBuilder b;
    b.text(0, 0, 1, "路径");
    b.save(path.string());
    const Document d = readDocument(path.string());
    EXPECT_EQ(texts(d.sheets[0]), std::vector<std::string>{"路径"});
    std::filesystem::remove(path);
    try {
        readDocument(path.string());
        FAIL() << "a missing file must be an error";
    } catch (const DxfError& e) {
        EXPECT_EQ(std::string(e.what()), "无法打开 DXF 文件：" + path.string());
    }
}

// Some writers leave an MTEXT's own height at 1 and set the printed height
// with a code at the start of its contents: the text is as tall as printed,
// so that a 5 mm drawing number is not read as a 1 mm footnote.
TEST(DxfReader, MTextHeightCodeAtTheStartSetsTheTextHeight) {
    const std::pair<const char*, double> cases[] = {
        {"\\H5;ID-0001", 5},
        {"\\fArial|b1|i0|c0|p0;\\H3;ID-0002", 3},
        {"{\\H2.5x;ID-0003}", 2.5},
        {"ID-0004 \\H7;big", 1},  // a later change leaves the first line's height
    };
    DxfBuilder b;
    for (const auto& [contents, h] : cases)
        b.raw({{0, "MTEXT"}, {8, "0"}, {10, "0"}, {20, "0"}, {40, "1"}, {71, "1"}, {1, contents}});
    const Document d = read(b);
    for (const auto& [contents, h] : cases) {
        const std::string id = std::string(contents).substr(std::string(contents).find("ID-"), 7);
        const TextItem* t = nullptr;
        for (const auto& item : d.sheets[0].texts)
            if (item.text.starts_with(id)) t = &item;
        ASSERT_TRUE(t) << contents;
        EXPECT_DOUBLE_EQ(t->height, h) << contents;
        EXPECT_NEAR(t->box.height(), h, 1e-9) << contents;  // one line hung from its top
    }
}

// What a layer switched off or frozen holds is not shown on screen or paper:
// construction marks a millimetre long on such a layer must not cut the
// block's cells, nor its notes be read as the block's texts. Layer names
// compare without regard to case; inside a block, layer 0 is the reference's.
TEST(DxfReader, EntitiesOnLayersSwitchedOffOrFrozenAreLeftOut) {
    DxfBuilder b;
    b.layer("Hilfslinien", -3).layer("Eingefroren", 7, 1).layer("Plankopf", 5);
    b.raw({{0, "LINE"}, {8, "Plankopf"}, {10, "0"}, {20, "0"}, {11, "100"}, {21, "0"}});
    b.raw({{0, "LINE"}, {8, "HILFSLINIEN"}, {10, "10"}, {20, "0"}, {11, "10"}, {21, "2"}});
    b.raw({{0, "TEXT"}, {8, "Hilfslinien"}, {10, "0"}, {20, "20"}, {40, "2"}, {1, "off"}});
    b.raw({{0, "TEXT"}, {8, "Eingefroren"}, {10, "0"}, {20, "30"}, {40, "2"}, {1, "frozen"}});
    b.raw({{0, "TEXT"}, {8, "Plankopf"}, {10, "0"}, {20, "40"}, {40, "2"}, {1, "shown"}});
    b.beginBlock("MARK").text(0, 0, 2, "in block").endBlock();
    b.insert("MARK", 50, 50);
    const Document d = read(b);
    const Sheet& s = d.sheets[0];
    EXPECT_EQ(s.segments.size(), 1u);
    std::vector<std::string> texts;
    for (const auto& t : s.texts) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"shown", "in block"}));
}

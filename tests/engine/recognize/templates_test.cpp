// "title_bar" templates in priority order, and region anchors resolved
// against the drawing being read.

#include <gtest/gtest.h>

#include <algorithm>

#include "record_reading.h"
#include "common/parse_options.h"
#include "recognize/region_anchor.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::test::field;
using kovela::testsupport::SheetBuilder;

namespace {

Record readWith(const Sheet& sheet, const ParseOptions& options) {
    return recognize::SheetRecognizer(options).recognize(sheet);
}

TemplateRef tpl(const std::string& name, const char* json) { return TemplateRef{name, ojson::parse(json)}; }

struct AnchorCase {
    const char* anchor;
    Box stored;  // what the client stores for the region (700.4, 10.2, 820.7, 60.9) on 841 × 594
};

// The client's worked example: each anchor's stored numbers, and the region
// they resolve back to on the same sheet.
const AnchorCase kAnchors[] = {
    {"lt_pt", {700, 10, 821, 61}},
    {"lt_pct", {83.28, 1.72, 97.59, 10.25}},
    {"rb_pt", {20.3, 533.1, 140.6, 583.8}},
    {"rb_pct", {2.41, 89.75, 16.72, 98.28}},
};

}  // namespace

TEST(RegionAnchor, ResolvesTheStoredNumbersBack) {
    for (const auto& c : kAnchors) {
        auto box = recognize::resolveAnchor(c.stored, c.anchor, 841, 594);
        ASSERT_TRUE(box) << c.anchor;
        // Stored values carry two decimals (whole units for lt_pt): allow that rounding.
        const double tol = std::string(c.anchor) == "lt_pt" ? 0.6 : 0.05;
        EXPECT_NEAR(box->x1, 700.4, tol) << c.anchor;
        EXPECT_NEAR(box->y1, 10.2, tol) << c.anchor;
        EXPECT_NEAR(box->x2, 820.7, tol) << c.anchor;
        EXPECT_NEAR(box->y2, 60.9, tol) << c.anchor;
    }
}

TEST(RegionAnchor, FollowsTheSheetSizeAndRejectsBadInput) {
    // On a sheet twice as large, rb_pt keeps the distance to the lower-right corner…
    auto rb = recognize::resolveAnchor({20.3, 533.1, 140.6, 583.8}, "rb_pt", 1682, 1188);
    EXPECT_NEAR(rb->x2, 1682 - 20.3, 1e-9);
    EXPECT_NEAR(rb->y1, 1188 - 583.8, 1e-9);
    // …and lt_pct scales.
    auto pct = recognize::resolveAnchor({50, 50, 100, 100}, "lt_pct", 200, 100);
    EXPECT_DOUBLE_EQ(pct->x1, 100);
    EXPECT_DOUBLE_EQ(pct->y1, 50);
    // Unknown size: percentages stay as stored, as the client stored them.
    auto unknown = recognize::resolveAnchor({1, 2, 3, 4}, "rb_pct", 0, 0);
    EXPECT_DOUBLE_EQ(unknown->x2, 3);
    EXPECT_FALSE(recognize::resolveAnchor({1, 2, 3, 4}, "center", 10, 10));
    EXPECT_FALSE(recognize::regionFromJson(ojson::parse(R"([1, 2, 3])")));
    EXPECT_FALSE(recognize::regionFromJson(ojson::parse(R"([1, 2, "x", 4])")));
    auto swapped = recognize::regionFromJson(ojson::parse(R"([10, 20, "1", 2])"));
    ASSERT_TRUE(swapped);
    EXPECT_DOUBLE_EQ(swapped->x1, 1);
    EXPECT_DOUBLE_EQ(swapped->y2, 20);
}

TEST(TitleTemplates, RegionTextWithEachAnchor) {
    // Inside the picked region: the real title block. Outside: a decoy with
    // the same labels nearer the corner that recognition without template prefers.
    SheetBuilder b;
    b.extents(0, 0, 841, 594);
    b.text(710, 50, "图号").text(740, 50, "KV-IN").text(710, 30, "名称").text(740, 30, "托架");
    b.text(760, 2, "图号").text(790, 2, "DECOY");
    for (const auto& c : kAnchors) {
        ParseOptions options;
        ojson cfg{{"mode", "region_text"},
                  {"anchor", c.anchor},
                  {"region", {c.stored.x1, c.stored.y1, c.stored.x2, c.stored.y2}},
                  {"field_map", {{"图号", "图号"}}}};
        options.titleTemplates = {TemplateRef{"title_1", cfg}};
        Record r = readWith(b.build(), options);
        EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-IN"}, {"零件名称", "托架"}})) << c.anchor;
        EXPECT_EQ(r.usedTemplate, "title_1");
        EXPECT_DOUBLE_EQ(r.confidence, 0.9);
        ASSERT_TRUE(r.highlight);
        EXPECT_NEAR((*r.highlight)[0], 700.4, 0.6) << c.anchor;
    }
    // Without the template the decoy wins: it is what the template is for.
    Record plain = readWith(b.build(), {});
    EXPECT_EQ(*plain.field("图号"), "DECOY");
    EXPECT_TRUE(plain.usedTemplate.empty());
}

TEST(TitleTemplates, RegionTextUsesTheTemplatesOwnLabels) {
    SheetBuilder b;
    b.extents(0, 0, 100, 100);
    b.text(10, 10, "编码").text(30, 10, "E-42");
    ParseOptions options;
    options.titleTemplates = {tpl("codes", R"({"mode": "region_text", "region": [0, 0, 60, 20],
                                               "field_map": {"图号": ["编码", "CODE"]}})")};
    Record r = readWith(b.build(), options);
    EXPECT_EQ(r.fields, (FieldList{{"图号", "E-42"}}));
    EXPECT_EQ(r.usedTemplate, "codes");
}

TEST(TitleTemplates, AttributeBlockAndPriorityFallback) {
    SheetBuilder b;
    b.attrib(1, "GB_TITLE", "ZZ1", "KV-200", 300, 30).attrib(1, "GB_TITLE", "ZZ2", "泵体", 300, 20);
    b.attrib(1, "GB_TITLE", "MATERIAL", "HT250", 300, 10);  // not in field_map: found through synonyms
    b.attrib(2, "OTHER", "ZZ1", "KV-999", 10, 10);
    ParseOptions options;
    options.titleTemplates = {
        tpl("no_such_block", R"({"mode": "attribute_block", "block_name": "MISSING", "field_map": {"图号": ["ZZ1"]}})"),
        tpl("empty_region", R"({"mode": "region_text", "region": [0, 0, 1, 1], "field_map": {"图号": "图号"}})"),
        tpl("gb", R"({"mode": "attribute_block", "block_name": "gb_title", "field_map": {"图号": ["ZZ1"], "零件名称": "ZZ2"}})"),
        tpl("never_reached", R"({"mode": "attribute_block", "block_name": "OTHER", "field_map": {"图号": ["ZZ1"]}})"),
    };
    Record r = readWith(b.build(), options);
    EXPECT_EQ(r.usedTemplate, "gb");
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-200"}, {"零件名称", "泵体"}, {"材料", "HT250"}}));
    EXPECT_DOUBLE_EQ(r.confidence, 0.9);
}

TEST(TitleTemplates, BrokenTemplatesAreSkipped) {
    SheetBuilder b;
    b.text(300, 30, "图号").text(330, 30, "KV-5");
    ParseOptions options;
    options.titleTemplates = {tpl("array", "[1, 2]"), tpl("bad_anchor", R"({"mode": "region_text", "anchor": "xx", "region": [0, 0, 900, 900]})"),
                              tpl("bad_region", R"({"mode": "region_text", "region": "everywhere"})"),
                              tpl("bad_map", R"({"mode": "attribute_block", "field_map": 5})")};
    Record r = readWith(b.build(), options);
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-5"}}));
    EXPECT_TRUE(r.usedTemplate.empty());
}

TEST(TitleTemplates, TemplateThatDoesNotFitFallsThrough) {
    // Drawing B: an A1 sheet with its title block in the lower-right corner.
    // The templates were picked on other drawings; the record says what was used.
    auto drawing = [](double dx, double dy) {
        SheetBuilder b;
        b.extents(dx, dy, dx + 841, dy + 594);
        b.text(dx + 700, dy + 50, "图号").text(dx + 740, dy + 50, "KV-B").text(dx + 700, dy + 40, "名称").text(dx + 740, dy + 40, "壳体");
        b.text(dx + 700, dy + 30, "材料").text(dx + 740, dy + 30, "HT200");
        b.text(dx + 20, dy + 560, "比例").text(dx + 50, dy + 560, "1:5");  // where the template's region lands
        return b.build();
    };
    const char* onA3 = R"({"mode": "region_text", "anchor": "lt_pt", "region": [10, 550, 100, 580], "field_map": {"图号": "图号"}})";
    const char* offSheet = R"({"mode": "region_text", "anchor": "lt_pt", "region": [-500, -500, -400, -400], "field_map": {"图号": "图号"}})";
    const char* fitting = R"({"mode": "region_text", "anchor": "rb_pt", "region": [0, 500, 150, 570], "field_map": {"图号": "图号"}})";
    struct Case {
        const char* what;
        Sheet sheet;
        std::vector<TemplateRef> templates;
        const char* used;
        const char* warning;  // empty: none
    } cases[] = {
        {"reads another field but no drawing number", drawing(0, 0), {tpl("a3", onA3)}, "",
         "标题栏模板不适用于本图（a3）：已改用自动识别"},
        {"region off the sheet", drawing(0, 0), {tpl("far", offSheet)}, "", "标题栏模板不适用于本图（far）：已改用自动识别"},
        {"the next template fits", drawing(0, 0), {tpl("a3", onA3), tpl("corner", fitting)}, "corner", ""},
    };
    for (const auto& c : cases) {
        ParseOptions options;
        options.titleTemplates = c.templates;
        Record r = readWith(c.sheet, options);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(field(r, "图号"), "KV-B");
        EXPECT_EQ(field(r, "零件名称"), "壳体");
        EXPECT_EQ(field(r, "材料"), "HT200");
        EXPECT_EQ(r.usedTemplate, c.used);
        const bool warned = std::find(r.warnings.begin(), r.warnings.end(), c.warning) != r.warnings.end();
        EXPECT_TRUE(*c.warning ? warned : r.warnings.empty()) << testing::PrintToString(r.warnings);
    }
    // When nothing reads a drawing number, the template's own fields are kept.
    SheetBuilder noNumber;
    noNumber.extents(0, 0, 420, 297).text(300, 30, "材料").text(330, 30, "45");
    ParseOptions options;
    options.titleTemplates = {tpl("mat", R"({"mode": "region_text", "region": [290, 20, 400, 40]})")};
    Record r = readWith(noNumber.build(), options);
    EXPECT_EQ(r.fields, (FieldList{{"材料", "45"}}));
    EXPECT_EQ(r.usedTemplate, "mat");
    EXPECT_NE(std::find(r.warnings.begin(), r.warnings.end(), "标题栏模板不适用于本图（mat）：模板「mat」未读到图号"),
              r.warnings.end());
}

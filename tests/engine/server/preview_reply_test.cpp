// The preview reply: which layout's geometry it carries, and the hand-written
// JSON text read back by the JSON library as an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dxf/dxf_reader.h"
#include "dxf_builder.h"
#include "server/preview_reply.h"

using namespace kovela;
using namespace kovela::dxf;
using kovela::testsupport::DxfBuilder;

namespace {

std::vector<std::string> previewTexts(const Document& d) {
    std::vector<std::string> out;
    for (const auto& e : d.previewEntities)
        if (e.type == "text") out.push_back(e.text);
    return out;
}

}  // namespace

TEST(PreviewReply, GeometryOfTheLayoutAskedFor) {
    DxfBuilder b;
    b.line(-25'000'000, -25'000'000, -24'999'000, -24'999'500).text(-25'000'000, -25'000'000, 2.5, "model text");
    // The first layout is the active one (its entities sit in ENTITIES), the second lives in a block.
    b.beginLayout("A3-Layout").line(0, 0, 420, 297).text(10, 10, 2.5, "title A3").endLayout();
    b.beginLayout("布局2").line(5, 5, 210, 148).text(20, 20, 2.5, "title 2").endLayout();
    const std::string bytes = b.str();

    struct Case {
        std::string asked, shown, text;
        double maxX, maxY;
    };
    const Case cases[] = {
        {"", "", "model text", -24'999'000, -24'999'500},
        {"model", "", "model text", -24'999'000, -24'999'500},
        {"A3-Layout", "A3-Layout", "title A3", 420, 297},
        {"布局2", "布局2", "title 2", 210, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ReadOptions o;
        o.sheets = false;
        o.preview = true;
        o.previewLayout = c.asked;
        const Document d = readDocumentBytes(bytes.data(), bytes.size(), o);
        EXPECT_EQ(previewTexts(d), std::vector<std::string>{c.text});
        const ojson j = ojson::parse(server::previewReplyText(d));
        EXPECT_EQ(j["layout"], c.shown);
        EXPECT_EQ(j["bounds"][2].get<double>(), c.maxX);
        EXPECT_EQ(j["bounds"][3].get<double>(), c.maxY);
    }

    // A name the drawing lacks: no geometry, reported as model space, so the caller can fall back.
    ReadOptions o;
    o.sheets = false;
    o.preview = true;
    o.previewLayout = "no such layout";
    const Document d = readDocumentBytes(bytes.data(), bytes.size(), o);
    EXPECT_TRUE(d.previewEntities.empty());
    EXPECT_EQ(d.previewLayout, "Model");
}

TEST(PreviewReply, TextReadsBackWithEveryValueIntact) {
    Document d;
    d.previewExtents = Box{-25'000'123.456789012, -0.1, 1e300, 5e-324};
    d.previewLayout = "布局 \"2\"";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    d.previewEntities = {
        {"line", {-25'000'000.000000004, 0.1 + 0.2, -0.0, 123456789.125}, ""},
        {"arc", {1, 2, 3, -3.141592653589793, 3.141592653589793}, ""},
        {"lwpolyline", {nan, 1, inf, -inf}, ""},
        {"text", {0, 0, 2.5, 0}, "引号\" 反斜杠\\ 换行\n制表\t控制\x01\x1f 结束"},
        {"text", {0, 0, 1}, std::string("bad \xff\xc3 utf8 \xe4\xb8", 14)},
    };
    const std::string text = server::previewReplyText(d);
    const ojson j = ojson::parse(text);  // throws on anything that is not JSON

    std::vector<std::string> keys;
    for (const auto& [k, v] : j.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"success", "bounds", "entities", "layout"}));
    EXPECT_EQ(j["success"], true);
    EXPECT_EQ(j["layout"], "布局 \"2\"");
    for (int i = 0; i < 4; ++i) {
        const double expected[] = {d.previewExtents.x1, d.previewExtents.y1, d.previewExtents.x2, d.previewExtents.y2};
        EXPECT_EQ(j["bounds"][i].get<double>(), expected[i]);
    }

    ASSERT_EQ(j["entities"].size(), d.previewEntities.size());
    for (std::size_t i = 0; i < d.previewEntities.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = j["entities"][i];
        std::vector<std::string> entityKeys;
        for (const auto& [k, v] : e.items()) entityKeys.push_back(k);
        EXPECT_EQ(entityKeys, (std::vector<std::string>{"type", "coords", "text"}));
        EXPECT_EQ(e["type"], d.previewEntities[i].type);
        const auto& coords = d.previewEntities[i].coords;
        ASSERT_EQ(e["coords"].size(), coords.size());
        for (std::size_t k = 0; k < coords.size(); ++k) {
            if (std::isfinite(coords[k])) EXPECT_EQ(e["coords"][k].get<double>(), coords[k]);  // exact, not near
            else EXPECT_TRUE(e["coords"][k].is_null());
        }
    }
    EXPECT_EQ(j["entities"][3]["text"], d.previewEntities[3].text);
    EXPECT_EQ(j["entities"][4]["text"], "bad \xEF\xBF\xBD\xEF\xBF\xBD utf8 \xEF\xBF\xBD\xEF\xBF\xBD");
    // Short forms: no padding digits.
    EXPECT_NE(text.find("[1,2,3,"), std::string::npos) << text;
    EXPECT_NE(text.find("0.30000000000000004"), std::string::npos);
}

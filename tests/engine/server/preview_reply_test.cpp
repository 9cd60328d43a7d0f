// The preview reply: which layout's geometry it carries, and the hand-written
// JSON text read back by the JSON library as an independent reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <limits>
#include <string>
#include <vector>

#include "dxf/dxf_reader.h"
#include "dxf_builder.h"
#include "server/preview_geometry_binary.h"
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

namespace {

// Numbers at the ends of what a double holds, none at all (NaN, infinity),
// texts with every character JSON escapes and with bytes that are not UTF-8,
// and a kind the preview does not draw.
Document awkwardDocument() {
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
        {"spline", {1, 2}, "s"},
    };
    return d;
}

// A reader of the binary form written from its documented layout.
struct BinaryReader {
    std::string_view s;
    std::size_t at = 0;
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(s.at(at++))) << (8 * i);
        return v;
    }
    std::vector<double> numbers() {
        std::vector<double> out(u32());
        for (double& v : out) {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i) bits |= std::uint64_t(static_cast<unsigned char>(s.at(at++))) << (8 * i);
            std::memcpy(&v, &bits, 8);
        }
        return out;
    }
    std::string bytes() {
        const std::uint32_t n = u32();
        std::string out(s.substr(at, n));
        EXPECT_EQ(out.size(), n);
        at += n;
        return out;
    }
};

// The numbers of a JSON list, as the client's reader takes them: nulls left out.
std::vector<double> jsonNumbers(const ojson& list) {
    std::vector<double> out;
    for (const ojson& v : list)
        if (v.is_number()) out.push_back(v.get<double>());
    return out;
}

}  // namespace

TEST(PreviewReply, TextReadsBackWithEveryValueIntact) {
    const Document d = awkwardDocument();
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

// The binary form holds exactly what a reader of the JSON reply gets, number
// for number (bit for bit: -0 is 0 in both) and text for text.
TEST(PreviewReply, BinaryFormCarriesWhatTheJsonCarries) {
    const Document d = awkwardDocument();
    const ojson j = ojson::parse(server::previewReplyText(d));
    const std::string binary = server::previewReplyBinary(d);
    BinaryReader in{binary};
    ASSERT_EQ(binary.substr(0, 4), "KVPG");
    in.at = 4;
    EXPECT_EQ(in.u32(), 1u);
    const auto sameBits = [](const std::vector<double>& a, const std::vector<double>& b) {
        return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * 8) == 0);
    };
    EXPECT_TRUE(sameBits(in.numbers(), jsonNumbers(j["bounds"])));
    EXPECT_EQ(in.bytes(), j["layout"].get<std::string>());
    ASSERT_EQ(in.u32(), j["entities"].size());
    const char* kinds[] = {"line", "lwpolyline", "circle", "arc", "text"};
    for (const ojson& e : j["entities"]) {
        SCOPED_TRACE(e.dump());
        const auto code = static_cast<unsigned char>(binary.at(in.at++));
        ASSERT_LE(code, 5u);
        EXPECT_EQ(code == 0 ? in.bytes() : std::string(kinds[code - 1]), e["type"].get<std::string>());
        EXPECT_TRUE(sameBits(in.numbers(), jsonNumbers(e["coords"])));
        EXPECT_EQ(in.bytes(), e["text"].get<std::string>());
    }
    EXPECT_EQ(in.at, binary.size());
}

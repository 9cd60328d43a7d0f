// Files written by an independent DXF writer (ezdxf, see
// tests/fixtures/make_dxf_fixtures.py): the reader must not depend on quirks
// of our own test builder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/dxf_reader.h"
#include "server/preview_reply.h"

using namespace kovela;
using namespace kovela::dxf;

namespace {

std::string fixture(const char* name) { return std::string(KOVELA_TEST_FIXTURES) + "/dxf/" + name; }

// Preview is switched on because the tests also look at previewEntities and build preview replies.
Document readFixture(const char* name) {
    ReadOptions o;
    o.preview = true;
    return readDocument(fixture(name), o);
}

std::vector<std::string> textsOf(const Sheet& s) {
    std::vector<std::string> out;
    for (const auto& t : s.texts) out.push_back(t.text);
    return out;
}

int countType(const Document& d, const std::string& type) {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : d.previewEntities) n += e.type == type;
    return n;
}

}  // namespace

TEST(DxfFixtures, R2018LayoutsAttributesAndCurves) {
    const Document d = readFixture("ezdxf_r2018_layouts.dxf");
    EXPECT_EQ(d.acadVersion, "AC1032");
    EXPECT_EQ(d.insunits, 4);
    // The sheet count is asserted because the lines below index the sheets; the model comes first,
    // then the two layouts.
    ASSERT_EQ(d.sheets.size(), 3u);
    EXPECT_EQ(d.sheets[0].layout, "Model");
    EXPECT_EQ(d.sheets[1].layout, "布局甲");
    EXPECT_EQ(d.sheets[2].layout, "布局乙");
    EXPECT_EQ(textsOf(d.sheets[1]), std::vector<std::string>{"第一张图纸"});
    EXPECT_EQ(textsOf(d.sheets[2]), std::vector<std::string>{"第二张图纸"});
    // The comparison includes the order, which lets the attribute checks below address texts by
    // position.
    EXPECT_EQ(textsOf(d.sheets[0]),
              (std::vector<std::string>{"技术要求 Φ20", "名称\n+0.1/-0.2", "图号", "KV-2018-01", "端盖"}));

    const auto& model = d.sheets[0].texts;
    EXPECT_EQ(model[3].tag, "DWG_NO");
    EXPECT_EQ(model[3].prompt, "输入图号");
    EXPECT_EQ(model[3].blockName, "TITLE");
    // Attributes of one block insertion share its id, which is how the number and the name are
    // known to belong together. A text without such an id has -1.
    EXPECT_EQ(model[4].insertId, model[3].insertId);
    EXPECT_EQ(model[2].insertId, -1);

    // The header carries ezdxf's "unset" extents, so they come from the geometry.
    EXPECT_DOUBLE_EQ(d.extents.x1, 0);
    EXPECT_DOUBLE_EQ(d.extents.x2, 841);
    // The preview keeps circles and arcs as types of their own, while ellipses and splines are
    // counted among the polylines.
    EXPECT_EQ(countType(d, "circle"), 1);
    EXPECT_EQ(countType(d, "arc"), 1);
    EXPECT_EQ(countType(d, "lwpolyline"), 3);  // title frame, ellipse, spline
}

// The two files must give the same result whatever their encoding. The loop compares sheet by
// sheet so that a difference is easy to place; the final comparison of whole replies also covers
// the preview entities.
TEST(DxfFixtures, BinaryCopyReadsTheSame) {
    const Document ascii = readFixture("ezdxf_r2018_layouts.dxf");
    const Document binary = readFixture("ezdxf_r2018_binary.dxf");
    // Has to hold before the loop, which indexes the binary sheets by the ASCII count.
    ASSERT_EQ(binary.sheets.size(), ascii.sheets.size());
    for (std::size_t i = 0; i < ascii.sheets.size(); ++i) {
        EXPECT_EQ(binary.sheets[i].layout, ascii.sheets[i].layout);
        EXPECT_EQ(textsOf(binary.sheets[i]), textsOf(ascii.sheets[i]));
        EXPECT_EQ(binary.sheets[i].segments.size(), ascii.sheets[i].segments.size());
    }
    EXPECT_EQ(server::previewReply(binary), server::previewReply(ascii));
}

TEST(DxfFixtures, R12GbkFromAnotherWriter) {
    const Document d = readFixture("ezdxf_r12_gbk.dxf");
    EXPECT_EQ(d.acadVersion, "AC1009");
    EXPECT_EQ(d.codepage, "ANSI_936");
    ASSERT_EQ(d.sheets.size(), 1u);
    // The expected strings are UTF-8, so this passes only if the file's GBK bytes were decoded by
    // its code page.
    EXPECT_EQ(textsOf(d.sheets[0]), (std::vector<std::string>{"零件名称", "材料 Q235"}));
    // Three vertices give two edges, and closing the outline adds the third.
    EXPECT_EQ(d.sheets[0].segments.size(), 3u);  // closed POLYLINE with three VERTEXes
}

TEST(DxfFixtures, MultileaderLabel) {
    const Document d = readFixture("ezdxf_r2018_mleader.dxf");
    ASSERT_FALSE(d.sheets.empty());
    // Asserts exactly one text, so taking element 0 below is valid.
    ASSERT_EQ(textsOf(d.sheets[0]), std::vector<std::string>{"序号 3"});
    const TextItem& t = d.sheets[0].texts[0];
    // A multileader's label is reported with the source MText, so code that handles such texts
    // needs no extra case for it.
    EXPECT_EQ(t.source, TextSource::MText);
    EXPECT_DOUBLE_EQ(t.x, 100);
    EXPECT_DOUBLE_EQ(t.y, 50);
    EXPECT_DOUBLE_EQ(t.height, 5);
}

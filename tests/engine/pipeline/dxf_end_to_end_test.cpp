// parseFile over real DXF files written by the fixture builder: the reader's
// sheets go through recognition into complete records.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "dxf_builder.h"
#include "pipeline/parse_file.h"

using namespace kovela;
using kovela::testsupport::DxfAttrib;
using kovela::testsupport::DxfBuilder;
namespace fs = std::filesystem;

namespace {

// Owns one folder under the system's temp directory for the length of a test. The name ends in a
// steady clock reading, so tests that run one after another get folders of their own. Files made
// through file() last only as long as the object, so it has to be declared before anything that
// uses their paths.
class Scratch {
public:
    Scratch() {
        m_path = fs::temp_directory_path() /
                 ("kovela_e2e_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(m_path);
    }
    ~Scratch() {
        // With an error_code remove_all reports a failure instead of throwing; an exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    fs::path m_path;
};

// A ruled grid; texts go in with their lower-left corner 2 units into the cell.
void grid(DxfBuilder& b, const std::vector<double>& xs, const std::vector<double>& ys) {
    // front() and back() are taken as the outer edges, so both lists must be non-empty and start
    // and end at their extremes. Five xs and three ys give eight lines, that is four columns by
    // two rows.
    for (double x : xs) b.line(x, ys.front(), x, ys.back());
    for (double y : ys) b.line(xs.front(), y, xs.back(), y);
}
void cellText(DxfBuilder& b, double x, double y, const std::string& s, double h = 3) { b.text(x + 2, y + 2, h, s); }

// Title block at the lower right of an A3 frame, a two-row list stacked on it.
DxfBuilder titleAndBom() {
    DxfBuilder b;
    b.extents(0, 0, 420, 297).rect(0, 0, 420, 297);
    // Each row alternates label and value: 240 to 270 holds a label, 270 to 330 its value, and the
    // same again from 330 and 360.
    grid(b, {240, 270, 330, 360, 420}, {0, 10, 20});
    cellText(b, 240, 10, "名称");
    cellText(b, 270, 10, "轴承座");
    cellText(b, 330, 10, "图号");
    cellText(b, 360, 10, "KV-2024-07");
    cellText(b, 240, 0, "材料");
    cellText(b, 270, 0, "HT200");
    cellText(b, 330, 0, "数量");
    cellText(b, 360, 0, "1");
    // The list shares the line at y = 20 with the title block but has its own column edges (255
    // and 300 against 270 and 330). Its header is the lowest row, so the items count upwards: 1 at
    // y = 28, 2 at y = 36.
    grid(b, {240, 255, 300, 360, 420}, {20, 28, 36, 44});
    const char* header[] = {"序号", "名称", "规格", "数量"};
    const double xs[] = {240, 255, 300, 360};
    for (int c = 0; c < 4; ++c) cellText(b, xs[c], 20, header[c], 2.5);
    cellText(b, 240, 28, "1", 2.5);
    cellText(b, 255, 28, "轴", 2.5);
    // %%c is the DXF text code for the diameter sign. This row has it in lower case and the next
    // in upper case, and both must come out as Φ.
    cellText(b, 300, 28, "%%c20x100", 2.5);
    cellText(b, 360, 28, "1", 2.5);
    cellText(b, 240, 36, "2", 2.5);
    cellText(b, 255, 36, "套筒", 2.5);
    cellText(b, 300, 36, "%%C30", 2.5);
    cellText(b, 360, 36, "2", 2.5);
    return b;
}

}  // namespace

TEST(DxfEndToEnd, TitleBlockAndBomFromModelSpace) {
    Scratch dir;
    const std::string path = dir.file("轴承座.dxf");
    titleAndBom().save(path);
    ParseOptions options;
    options.enableBom = true;
    auto records = parseFile(path, options);
    ASSERT_EQ(records.size(), 1u);
    const Record& r = records[0];
    EXPECT_EQ(r.status, "success") << r.failReason;
    EXPECT_EQ(r.file, path);
    EXPECT_EQ(r.fileName, "轴承座.dxf");
    EXPECT_EQ(r.layout, "Model");
    EXPECT_EQ(r.source, "cad");
    // The drawing says 名称, the record 零件名称: title block labels are stored under their standard
    // field names, while the list's columns below keep the header as drawn.
    EXPECT_EQ(r.fields, (FieldList{{"图号", "KV-2024-07"}, {"零件名称", "轴承座"}, {"材料", "HT200"}, {"数量", "1"}}));
    EXPECT_DOUBLE_EQ(r.confidence, 0.85);
    EXPECT_TRUE(r.warnings.empty());
    ASSERT_TRUE(r.highlight);
    // Left, bottom, right and top of the title block's grid alone; it ends at y = 20, where the
    // list begins.
    EXPECT_EQ(*r.highlight, (std::vector<double>{240, 0, 420, 20}));
    ASSERT_EQ(r.bom.size(), 2u);
    EXPECT_EQ(r.bom[0].extra, (FieldList{{"序号", "1"}, {"名称", "轴"}, {"规格", "Φ20x100"}, {"数量", "1"}}));
    EXPECT_EQ(r.bom[1].extra[2].second, "Φ30");
    EXPECT_TRUE(r.usedTemplate.empty());
    EXPECT_TRUE(r.usedBomTemplate.empty());
    EXPECT_TRUE(r.failReason.empty());
    EXPECT_GT(r.elapsedSec, 0);
    // Seconds since the Unix epoch: 1.7e9 falls in November 2023, so a time left at zero fails
    // here.
    EXPECT_GT(r.parsedAt, 1.7e9);
}

TEST(DxfEndToEnd, OneRecordPerLayoutThatHoldsATitleBlock) {
    Scratch dir;
    DxfBuilder b;
    b.extents(0, 0, 100, 100).circle(50, 50, 20);  // model space: the part only
    // The labels 图号 and 材质 stand only in the block's attribute definitions. The insert carries
    // just the tags DN and M1 with their values, so the reader has to match tags to definitions to
    // name the fields.
    b.beginBlock("TB").attdef("DN", "图号", "", 0, 10, 3.5).attdef("M1", "材质", "", 0, 0, 3.5).endBlock();
    b.beginLayout("布局1").insert("TB", 300, 20, 1, 1, 0, {{"DN", "KV-L1", 300, 30, 3.5}, {"M1", "Q345", 300, 20, 3.5}}).endLayout();
    // This layout holds text but no title block, so it must add no record, and neither must model
    // space with its lone circle.
    b.beginLayout("布局2").text(10, 10, 2.5, "空白布局").endLayout();
    const std::string path = dir.file("layouts.dxf");
    b.save(path);
    auto records = parseFile(path, ParseOptions{});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].layout, "布局1");
    EXPECT_EQ(records[0].fields, (FieldList{{"图号", "KV-L1"}, {"材料", "Q345"}}));
    EXPECT_DOUBLE_EQ(records[0].confidence, 0.95);

    // Nothing anywhere: one record for model space that says nothing was found.
    DxfBuilder empty;
    empty.extents(0, 0, 10, 10).line(0, 0, 10, 10);
    const std::string emptyPath = dir.file("empty.dxf");
    empty.save(emptyPath);
    records = parseFile(emptyPath, ParseOptions{});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, "failed");
    EXPECT_EQ(records[0].failReason, "未找到标题栏");
    EXPECT_EQ(records[0].layout, "Model");
    EXPECT_EQ(records[0].warnings, (std::vector<std::string>{"未找到标题栏"}));
}

TEST(DxfEndToEnd, ReaderWarningsReachTheRecord) {
    Scratch dir;
    DxfBuilder b = titleAndBom();
    // The title block is still whole, so the unknown block costs a warning and not the record's
    // success.
    b.insert("NO_SUCH_BLOCK", 10, 10);
    const std::string path = dir.file("missing_block.dxf");
    b.save(path);
    auto records = parseFile(path, ParseOptions{});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, "success");
    EXPECT_EQ(records[0].warnings, std::vector<std::string>{"找不到块定义：NO_SUCH_BLOCK"});
}

TEST(DxfEndToEnd, CancelStopsBeforeTheNextSheet) {
    Scratch dir;
    const std::string path = dir.file("a.dxf");
    titleAndBom().save(path);
    // Set before the call, so no sheet is reached and the result is empty rather than one failed
    // record. The options hold a pointer to this flag, which must therefore outlive the call.
    std::atomic<bool> cancel{true};
    ParseOptions options;
    options.cancel = &cancel;
    EXPECT_TRUE(parseFile(path, options).empty());
}

TEST(DxfEndToEnd, BrokenFileGivesTheReadersReason) {
    Scratch dir;
    std::string text = titleAndBom().str();
    // Half the bytes leave the DXF without its end. Only the mention of DXF in the reason is
    // checked, as the exact wording depends on where the cut falls.
    text.resize(text.size() / 2);
    const std::string path = dir.file("cut.dxf");
    std::ofstream(path, std::ios::binary) << text;
    auto records = parseFile(path, ParseOptions{});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, "failed");
    EXPECT_NE(records[0].failReason.find("DXF"), std::string::npos) << records[0].failReason;
}

#ifndef _WIN32
TEST(DxfEndToEnd, DwgThroughAStandInConverter) {
    Scratch dir;
    const std::string fixture = dir.file("fixture.dxf");
    titleAndBom().save(fixture);
    const std::string script = dir.file("convert.sh");
    // The converter gets the output folder as its second argument and the file name as its
    // seventh. basename strips .dwg, so part.dwg yields part.dxf in that folder, whose content is
    // the fixture's.
    std::ofstream(script) << "#!/bin/sh\ncp '" << fixture << "' \"$2/$(basename \"$7\" .dwg).dxf\"\n";
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
    const std::string dwg = dir.file("part.dwg");
    // These bytes are no drawing, so the fields checked below can only have come through the
    // converter's DXF.
    std::ofstream(dwg) << "not really a dwg";
    ParseOptions options;
    options.odaPath = script;
    auto records = parseFile(dwg, options);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, "converted") << records[0].failReason;
    // The record names the DWG that was asked for, not the DXF it was read from.
    EXPECT_EQ(records[0].file, dwg);
    EXPECT_EQ(records[0].fileName, "part.dwg");
    EXPECT_EQ(records[0].dwgReader, "oda");
    EXPECT_EQ(*records[0].field("图号"), "KV-2024-07");
}
#endif

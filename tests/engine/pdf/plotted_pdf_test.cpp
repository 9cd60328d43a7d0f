// PDFs plotted by other CAD programs through parseFile: schematic title
// blocks whose cells sit tight against thin rules, drawing templates still
// holding their placeholders, and pages that are no drawings.

#include <gtest/gtest.h>

#include <map>

#include "engine_fixture.h"
#include "plotted_pdf_fixtures.h"
#include "pipeline/parse_file.h"

namespace kovela::test {
namespace {

// A missing field and an empty one both come back as "", so an expected "" accepts either.
std::string field(const Record& r, const std::string& name) {
    const std::string* v = r.field(name);
    return v ? *v : std::string();
}

// A fatal assertion cannot be used in a function that returns a value. The count is therefore a
// soft check, and an empty Record lets the caller's checks run on without reading past the end.
Record parseOne(const std::filesystem::path& file) {
    auto recs = parseFile(file.string(), ParseOptions{});
    EXPECT_EQ(recs.size(), 1u);
    return recs.empty() ? Record{} : recs[0];
}

TEST(PlottedPdf, TitleBlockFieldsComeFromTheirOwnCells) {
    struct Case {
        const char* what;
        std::vector<CellRow> rows;
        // A name left out of the map is not compared by value, such as the date of the filled-in
        // template, but the scan for foreign text below still covers it.
        std::map<std::string, std::string> fields;  // "" : no value
    } cases[] = {
        {"schematic editor",
         {{{300}, {"Sheet: /"}},
          {{300}, {"File: x.sch"}},
          {{300}, {"Title: Power Supply"}},
          {{60, 140, 100}, {"Size: A4", "Date: 2024-05-06", "Rev: B"}},
          {{200, 100}, {"Kovela EDA 1.0", "Id: 1/1"}}},
         {{"零件名称", "Power Supply"}, {"版本", "B"}, {"日期", "2024-05-06"}}},
        {"schematic editor, title left empty",
         {{{300}, {"Sheet: /"}},
          {{300}, {"File: x.sch"}},
          {{300}, {"Title:"}},
          {{60, 140, 100}, {"Size: A4", "Date:", "Rev:"}},
          {{200, 100}, {"Kovela EDA 1.0", "Id: 1/1"}}},
         {{"零件名称", ""}, {"版本", ""}, {"日期", ""}}},
        {"drawing template with placeholders",
         {{{60, 60, 60, 60, 60, 100}, {"设计", "(签名)", "(年月日)", "标准化", "(签名)", "(年月日)"}},
          {{60, 180, 60, 100}, {"材料", "(材料标记)", "单位", "(单位名称)"}},
          {{60, 180, 60, 100}, {"名称", "(图样名称)", "图号", "(图样代号)"}},
          {{50, 80, 50, 80, 50, 90}, {"DATE", "DD/MM/YYYY", "REV", "$Revision$", "WEIGHT", "${WEIGHT}"}}},
         {{"材料", ""}, {"零件名称", ""}, {"图号", ""}, {"日期", ""}, {"版本", ""}, {"重量", ""}}},
        {"the same template filled in",
         {{{60, 60, 60, 60, 60, 100}, {"设计", "张工", "2024-05-06", "标准化", "李工", "2024-05-07"}},
          {{60, 180, 60, 100}, {"材料", "Q235", "单位", "某厂"}},
          {{60, 180, 60, 100}, {"名称", "支架", "图号", "KV-7-01"}},
          {{50, 80, 50, 80, 50, 90}, {"DATE", "06/05/2024", "REV", "C", "WEIGHT", "4.5"}}},
         {{"材料", "Q235"}, {"零件名称", "支架"}, {"图号", "KV-7-01"}, {"版本", "C"}, {"重量", "4.5"}}},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps one case's PDF from being read in the next.
        TempDir dir;
        writePlottedTitleBlockPdf(dir.path() / "p.pdf", c.rows);
        Record r = parseOne(dir.path() / "p.pdf");
        EXPECT_EQ(r.source, "pdf") << c.what;
        // After the listed values, every field found is scanned for text of other cells. There "("
        // catches placeholders such as (签名), and "$" catches both $Revision$ and ${WEIGHT}.
        for (const auto& [name, value] : c.fields) EXPECT_EQ(field(r, name), value) << c.what << ": " << name;
        // No field swallows a neighbouring cell.
        for (const auto& [name, value] : r.fields)
            for (const char* foreign : {"Sheet", "File:", "Id:", "Size", "(", "$", "DD/"})
                EXPECT_EQ(value.find(foreign), std::string::npos) << c.what << ": " << name << " = " << value;
    }
}

// Two coordinate systems meet here: the fields need the text read in its own upright direction,
// while the boxes must come back in the coordinates of the portrait page.
TEST(PlottedPdf, ASidewaysPlotIsReadInItsOwnFrameAndHighlightedOnThePage) {
    TempDir dir;
    writePlottedTitleBlockPdf(dir.path() / "s.pdf",
                              {{{300}, {"Title: Power Supply"}}, {{200, 100}, {"Drawing No: PS-0042", "Rev: B"}}}, true);
    Record r = parseOne(dir.path() / "s.pdf");
    EXPECT_EQ(field(r, "零件名称"), "Power Supply") << toJson(r).dump();
    EXPECT_EQ(field(r, "图号"), "PS-0042");
    EXPECT_EQ(field(r, "版本"), "B");
    // The block lies at displayed x 762..822, y 20..320 of the portrait page.
    ASSERT_TRUE(r.highlight.has_value());
    // The order is left, top, right, bottom. The upright block spans x 871 to 1171, which becomes
    // page y 1191 - 1171 = 20 to 1191 - 871 = 320. The limits 18 and 322 add two points of slack.
    const auto& h = *r.highlight;
    EXPECT_GE(h[0], 760);
    EXPECT_LE(h[2], 824);
    EXPECT_GE(h[1], 18);
    EXPECT_LE(h[3], 322);
    // So does every value's own box.
    ASSERT_EQ(r.fieldBoxes.size(), 3u);
    // The count is asserted beforehand because a value without a box would simply be absent from
    // this loop and pass unnoticed.
    for (const auto& [name, b] : r.fieldBoxes) {
        SCOPED_TRACE(name);
        // Fatal, since the lines below index all four numbers.
        ASSERT_EQ(b.size(), 4u);
        EXPECT_GE(b[0], 760);
        EXPECT_LE(b[2], 824);
        EXPECT_GE(b[1], 18);
        EXPECT_LE(b[3], 322);
    }
}

TEST(PlottedPdf, ADataSheetHasNoTitleBlockButAFramedDrawingKeepsIt) {
    TempDir dir;
    writeDataSheetPdf(dir.path() / "sheet.pdf", false);
    Record sheet = parseOne(dir.path() / "sheet.pdf");
    // The sheet still gives one record, but neither its "Description" heading nor its ruled pin
    // table may turn into fields.
    EXPECT_TRUE(sheet.fields.empty()) << toJson(sheet).dump();
    EXPECT_FALSE(sheet.highlight.has_value());

    // Text and pin table are the same as before. Only the larger page, the frame and the title
    // block differ, so these must be what brings the fields back.
    writeDataSheetPdf(dir.path() / "framed.pdf", true);
    Record framed = parseOne(dir.path() / "framed.pdf");
    EXPECT_EQ(field(framed, "零件名称"), "Regulator board") << toJson(framed).dump();
    EXPECT_EQ(field(framed, "图号"), "RB-2024-07");
}

}  // namespace
}  // namespace kovela::test

// Export into a user's own workbook: a template made by openpyxl, filled by
// the engine, read back by openpyxl.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export/write_export.h"
#include "read_back.h"
#include "sample_records.h"

namespace kovela {
namespace {

using nlohmann::json;
using test::readBack;
using test::sampleRecords;
using test::TempDir;
using test::slurp;

// Fills a template and checks three effects: the cells under recognised headers get the records'
// values, everything else in the workbook stays, and the BOM sheet is appended last. The same
// helper script makes the template and reads the result, and the template's bytes are taken before
// the export to compare with those after it.
TEST(ExportExcelTemplate, FillsTheHeaderColumnsAndKeepsTheRest) {
    TempDir dir;
    const std::string tpl = dir / "台账模板.xlsx";
    ASSERT_FALSE(readBack("make_template", tpl).is_null());
    const std::string before = slurp(tpl);

    ExportOptions options;
    options.templatePath = tpl;
    options.withBomSheet = true;
    const auto records = sampleRecords();
    const std::string out = dir / "填好的台账.xlsx";
    EXPECT_EQ(writeExport("excel_template", out, records, options), std::vector<std::string>{out});
    EXPECT_EQ(slurp(tpl), before);  // the template itself is never changed

    json book = readBack("xlsx", out);
    // The two sheets of the template come first, in their old order, and the BOM sheet is the
    // third.
    ASSERT_EQ(book["sheets"].size(), 3u);
    EXPECT_EQ(book["sheets"][1]["name"], "说明");
    EXPECT_EQ(book["sheets"][1]["rows"][0][0], "由导出程序填写");
    const json& sheet = book["sheets"][0];
    EXPECT_EQ(sheet["name"], "台账");
    EXPECT_EQ(sheet["merged"], json::array({"A1:F1"}));
    const json& rows = sheet["rows"];
    EXPECT_EQ(rows[0][0], "图纸台账");
    EXPECT_EQ(rows[0][7], "=1+2");
    // The one formula is the template's own in H1. The last record's drawing number has the same
    // text, =1+2, and would raise this count if it were written as a formula.
    EXPECT_EQ(sheet["formulas"], 1);
    // Three template rows stand above the data, so record i is at rows[3 + i], which is Excel row
    // 4 + i. The fifth record is thus rows[7], and its drawing number is in B8.
    ASSERT_EQ(rows.size(), 3 + records.size());
    // The fifth cell was typed into the template by hand, under a header the export does not fill,
    // and must survive. The two nulls at the end pad the row to column H, which the formula in row
    // 1 makes the widest.
    EXPECT_EQ(rows[3], json::array({1, "KV-001", "轴承座, \"大\"", "HT200", "人工填写", "解析成功", nullptr, nullptr}));
    EXPECT_EQ(rows[5][1], nullptr);  // the failed record has no drawing number
    EXPECT_EQ(rows[5][5], "解析失败");
    EXPECT_EQ(rows[7][0], 5);
    EXPECT_EQ(rows[7][1], "=1+2");  // a value, written as text
    // New rows take the look of the template's first data row.
    EXPECT_EQ(sheet["fills"]["B4"], "FFFFF2CC");
    EXPECT_EQ(sheet["fills"]["B8"], "FFFFF2CC");
    EXPECT_FALSE(sheet["fills"].contains("E8"));  // columns the export does not fill stay as they were

    const json& bom = book["sheets"][2];
    EXPECT_EQ(bom["name"], "BOM明细");
    EXPECT_EQ(bom["freeze"], "A2");
    // One header row and the three BOM items of all sample records together.
    ASSERT_EQ(bom["rows"].size(), 4u);
    EXPECT_EQ(bom["rows"][1], json::array({"轴承座.dxf", "Model", "KV-001", "1", "KV-001-1", "轴", "Φ20", nullptr}));
}

TEST(ExportExcelTemplate, WithoutBomSheetAndOverItself) {
    TempDir dir;
    const std::string tpl = dir / "t.xlsx";
    ASSERT_FALSE(readBack("make_template", tpl).is_null());
    ExportOptions options;
    options.templatePath = tpl;
    options.withBomSheet = false;
    Record odd = sampleRecords()[1];
    odd.setField("零件名称", "bell\x07 char");  // XML cannot hold it raw
    // Source and target are the same path, so the template has to be read completely before the
    // target is replaced.
    writeExport("excel_template", tpl, {odd}, options);  // output over the template: read first
    json book = readBack("xlsx", tpl);
    ASSERT_EQ(book["sheets"].size(), 2u);
    EXPECT_EQ(book["sheets"][0]["rows"][3][1], "KV-002");
    // XML 1.0 forbids character 07, so the workbook holds its escaped form, an underscore, x, four
    // hex digits and an underscore.
    EXPECT_EQ(book["sheets"][0]["rows"][3][2], "bell_x0007_ char");
    EXPECT_EQ(book["sheets"][0]["rows"][3][5], "转换成功");
    // A second export over a workbook that already has "BOM明细" gets its own name.
    options.withBomSheet = true;
    // The BOM sheet is added even for an empty record list. The two-sheet template gives a.xlsx
    // three sheets, and using that as the next template gives b.xlsx four, the last with a
    // numbered name.
    writeExport("excel_template", dir / "a.xlsx", {}, options);
    options.templatePath = dir / "a.xlsx";
    writeExport("excel_template", dir / "b.xlsx", {}, options);
    book = readBack("xlsx", dir / "b.xlsx");
    ASSERT_EQ(book["sheets"].size(), 4u);
    EXPECT_EQ(book["sheets"][3]["name"], "BOM明细(2)");
}

TEST(ExportExcelTemplate, NumbersAreStoredInTheirShortestForm) {
    TempDir dir;
    const std::string tpl = dir / "t.xlsx";
    ASSERT_FALSE(readBack("make_numeric_template", tpl).is_null());
    ExportOptions options;
    options.templatePath = tpl;
    options.withBomSheet = true;
    auto records = sampleRecords();
    // 0.1 has no exact binary form; printed with 17 digits it would be stored as
    // 0.10000000000000001, and the raw text of the cell would show it.
    records[0].confidence = 0.1;
    writeExport("excel_template", dir / "out.xlsx", records, options);
    const json raw = readBack("xlsx_raw", dir / "out.xlsx");
    EXPECT_EQ(raw["xl/worksheets/sheet1.xml"]["numbers"]["B2"], "0.1");
    EXPECT_EQ(raw["xl/worksheets/sheet1.xml"]["numbers"]["B3"], "0.6");
    // The BOM sheet's column widths: the 50-px "序号" column is 50/7 characters, written exactly.
    bool bomSheetSeen = false;
    // The part name of the BOM sheet is not assumed: whatever sheet is not the first one gets
    // checked.
    for (const auto& [part, sheet] : raw.items())
        if (part != "xl/worksheets/sheet1.xml") {
            bomSheetSeen = true;
            EXPECT_EQ(sheet["widths"][3], "7.142857142857143") << part;
        }
    // Without this flag a workbook lacking the BOM sheet would pass, since the loop would have
    // nothing to compare.
    EXPECT_TRUE(bomSheetSeen);
    EXPECT_EQ(readBack("xlsx", dir / "out.xlsx")["sheets"][0]["rows"][1][1], 0.1);
}

TEST(ExportExcelTemplate, RefusesTemplatesItCannotUse) {
    TempDir dir;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the export tries to open it.
    std::ofstream(dir / "not_a_workbook.xlsx") << "plain text";
    ASSERT_FALSE(readBack("make_plain", dir / "plain.xlsx").is_null());
    // The cases go from no path, to a path without a file, to a file that is no workbook, to a
    // real workbook without known headers. Each has its own message, so the user learns which step
    // failed.
    const std::pair<std::string, std::string> cases[] = {
        {"", "请选择 Excel 模板文件"},
        {dir / "missing.xlsx", "Excel 模板文件不存在：" + (dir / "missing.xlsx")},
        {dir / "not_a_workbook.xlsx", "无法打开 Excel 模板文件：" + (dir / "not_a_workbook.xlsx")},
        {dir / "plain.xlsx", "Excel 模板第一个工作表中没有找到表头（如 图号、零件名称、材料）"},
    };
    for (const auto& [path, message] : cases) {
        ExportOptions options;
        options.templatePath = path;
        try {
            writeExport("excel_template", dir / "out.xlsx", sampleRecords(), options);
            // Records the failure and goes on, so one accepted template does not hide the
            // remaining cases.
            ADD_FAILURE() << "accepted " << path;
        } catch (const ExportError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // All four attempts used this output path, so a refusal at any stage must come before a file
    // is left there.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xlsx"));
}

}  // namespace
}  // namespace kovela

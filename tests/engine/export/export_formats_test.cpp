// Every export format written by the engine and read back by an independent
// reader (openpyxl, Python's csv and sqlite3 modules, a JSON parser).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "export/result_table.h"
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

// Writes sample records with writeExport() into a fresh TempDir, then reads the files back and
// compares them cell by cell. writeExport() returns the paths it wrote, which shows when a format
// makes more than one file. Spreadsheet and CSV rows are checked by position: row 0 is the header
// and row n belongs to records[n - 1], so reordering the sample records breaks many expectations
// at once. The JSON test looks at the raw text as well, because its exact bytes matter, and the
// last test calls the number helpers without any file.
const std::vector<std::string> kResultHeaders{
    "源文件名", "页面/布局名称", "图号", "零件名称", "材料", "数量", "版本", "重量", "客户", "日期",
    "置信度", "解析状态", "使用模板", "失败原因", "解析日期", "解析时间", "源文件路径"};

TEST(ExportExcel, ResultsSheetMirrorsTheResultTable) {
    TempDir dir;
    const auto records = sampleRecords();
    const std::string out = dir / "解析结果.xlsx";
    EXPECT_EQ(writeExport("excel", out, records, {}), std::vector<std::string>{out});
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"解析结果.xlsx"});  // no temporary file left

    json book = readBack("xlsx", out);
    ASSERT_EQ(book["sheets"].size(), 2u);
    const json& sheet = book["sheets"][0];
    EXPECT_EQ(sheet["name"], "解析结果");
    EXPECT_EQ(sheet["freeze"], "A2");
    EXPECT_EQ(sheet["header_bold"], true);
    EXPECT_EQ(sheet["formulas"], 0);  // "=1+2" stays text
    const json& rows = sheet["rows"];
    ASSERT_EQ(rows.size(), records.size() + 1);
    EXPECT_EQ(rows[0], json(kResultHeaders));

    // A quantity that is a plain number is a number cell; "3.5kg" stays text.
    const json first = json::array({"轴承座.dxf", "Model", "KV-001", "轴承座, \"大\"", "HT200", 2, "A", "3.5kg",
                                    "甲方\n第二行", nullptr, 0.594, "解析成功", "系统默认", nullptr,
                                    parsedAtText(records[0].parsedAt), "1 分 15 秒", "/data/图纸/轴承座.dxf"});
    // The confidence cell holds the full 0.594. Only its number format, checked next on column K,
    // shortens it to two decimals on screen; the CSV export writes 0.59 instead.
    EXPECT_EQ(rows[1], first);
    EXPECT_EQ(sheet["number_formats"]["K2"], "0.00");
    EXPECT_NE(sheet["number_formats"].value("F2", std::string("General")), "0.00");  // a quantity keeps its own digits
    EXPECT_EQ(rows[2][8], "乙方");
    EXPECT_EQ(rows[2][9], "2024-01-01");
    EXPECT_EQ(rows[2][11], "转换成功");
    EXPECT_EQ(rows[2][12], "样例模板");
    EXPECT_EQ(rows[3][11], "解析失败");
    EXPECT_EQ(rows[3][13], "文件不存在或无法读取");
    EXPECT_EQ(rows[4][11], "缓存命中");
    EXPECT_EQ(rows[4][13], nullptr);  // a reason is shown for failed records only
    // The state column can also hold a raw word such as this one beside the Chinese labels.
    EXPECT_EQ(rows[5][11], "queued");
    EXPECT_EQ(rows[5][2], "=1+2");

    const json& bom = book["sheets"][1];
    EXPECT_EQ(bom["name"], "BOM明细");
    EXPECT_EQ(bom["freeze"], "A2");
    // The combined sheet has the columns of all files together, so a cell is null where its own
    // file has no such value: the first file gives no 数量, the second no 规格. File name, layout and
    // drawing number are repeated from the owning record on each BOM row.
    const json expectedBom = json::array({
        {"源文件名", "页面/布局名称", "图号", "序号", "零件编号", "名称", "规格", "数量"},
        {"轴承座.dxf", "Model", "KV-001", "1", "KV-001-1", "轴", "Φ20", nullptr},
        {"轴承座.dxf", "Model", "KV-001", "2", nullptr, "端盖", "Φ35,H7", nullptr},
        {"b.dxf", "布局1", "KV-002", "1", nullptr, "垫圈", nullptr, "4"},
    });
    EXPECT_EQ(bom["rows"], expectedBom);
}

TEST(ExportExcel, BomPerFileSheetGivesSafeUniqueSheetNames) {
    TempDir dir;
    auto records = sampleRecords();
    // Each of the characters [ ] : ? becomes one underscore, so "[1]:" turns into "_1__".
    records[0].fileName = "轴承座[1]:总装?.dxf";
    // With its extension this name has 44 characters; Excel allows 31 in a sheet name, so only the
    // first 31 letters remain.
    records[1].fileName = std::string(40, 'L') + ".dxf";
    Record twin = records[0];  // same name, another folder: its own sheet
    twin.file = "/other/轴承座.dxf";
    // One row instead of two tells the twin's sheet apart from the original's: header plus one row
    // gives the two rows expected at the end.
    twin.bom.resize(1);
    records.push_back(twin);

    ExportOptions options;
    options.bomPerFileSheet = true;
    const std::string out = dir / "per_file.xlsx";
    writeExport("excel", out, records, options);
    json book = readBack("xlsx", out);
    // The results sheet plus one for each of the three files with BOM rows; records without a BOM
    // get no sheet.
    ASSERT_EQ(book["sheets"].size(), 4u);
    EXPECT_EQ(book["sheets"][0]["name"], "解析结果");
    EXPECT_EQ(book["sheets"][1]["name"], "轴承座_1__总装_.dxf");
    EXPECT_EQ(book["sheets"][2]["name"], std::string(31, 'L'));
    // Both files clean up to the same sheet name, so the later one gets a counter. Sheets are
    // therefore kept apart by file path, not by file name.
    EXPECT_EQ(book["sheets"][3]["name"], "轴承座_1__总装_.dxf(2)");
    // Each file's sheet has that file's BOM columns only.
    EXPECT_EQ(book["sheets"][1]["rows"][0],
              json::array({"源文件名", "页面/布局名称", "图号", "序号", "零件编号", "名称", "规格"}));
    EXPECT_EQ(book["sheets"][2]["rows"][0], json::array({"源文件名", "页面/布局名称", "图号", "序号", "名称", "数量"}));
    EXPECT_EQ(book["sheets"][3]["rows"].size(), 2u);
}

TEST(ExportCsv, Utf8BomQuotingAndSeparateBomFile) {
    TempDir dir;
    const auto records = sampleRecords();
    const std::string out = dir / "结果.csv";
    const auto paths = writeExport("csv", out, records, {});
    // The BOM file's name is the main one with "_bom" put before the extension.
    ASSERT_EQ(paths, (std::vector<std::string>{out, dir / "结果_bom.csv"}));

    json main = readBack("csv", out);
    // The "bom" flag from the CSV reader is the byte order mark, not the bill of materials.
    EXPECT_TRUE(main["bom"]);
    EXPECT_TRUE(main["crlf"]);
    ASSERT_EQ(main["rows"].size(), records.size() + 1);
    EXPECT_EQ(main["rows"][0], json(kResultHeaders));
    // CSV has no cell types: the quantity is the text "2", and fields that are null in the
    // workbook are empty strings here.
    const json first = json::array({"轴承座.dxf", "Model", "KV-001", "轴承座, \"大\"", "HT200", "2", "A", "3.5kg",
                                    "甲方\n第二行", "", "0.59", "解析成功", "系统默认", "",
                                    parsedAtText(records[0].parsedAt), "1 分 15 秒", "/data/图纸/轴承座.dxf"});
    EXPECT_EQ(main["rows"][1], first);
    EXPECT_EQ(main["rows"][4][2], "'); DROP TABLE records; --");
    EXPECT_EQ(main["rows"][5][2], "=1+2");  // values are kept exactly as read from the drawing

    json bom = readBack("csv", paths[1]);
    EXPECT_TRUE(bom["bom"]);
    ASSERT_EQ(bom["rows"].size(), 4u);
    EXPECT_EQ(bom["rows"][2], json::array({"轴承座.dxf", "Model", "KV-001", "2", "", "端盖", "Φ35,H7", ""}));
}

TEST(ExportCsv, NoBomFileWithoutBomRows) {
    TempDir dir;
    auto records = sampleRecords();
    // Without BOM rows there must be no second path and no header-only _bom.csv in the folder.
    for (auto& r : records) r.bom.clear();
    const std::string out = dir / "plain.csv";
    EXPECT_EQ(writeExport("csv", out, records, {}), std::vector<std::string>{out});
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"plain.csv"});
}

TEST(ExportJson, RecordsRoundTripInWireShape) {
    TempDir dir;
    const auto records = sampleRecords();
    const std::string out = dir / "结果.json";
    writeExport("json", out, records, {});
    const std::string text = slurp(out);
    EXPECT_NE(text.find("\n  \"records\": ["), std::string::npos);  // two-space indentation
    EXPECT_NE(text.find("Φ20"), std::string::npos);                // UTF-8, not \u escapes

    ojson doc = ojson::parse(text);
    ASSERT_EQ(doc["records"].size(), records.size());
    // Each record goes through recordFromJson() and back, so a field lost on reading fails here as
    // well as one never written.
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(toJson(recordFromJson(doc["records"][i])), toJson(records[i])) << i;
    // ojson keeps the order of the file, so begin() is the key written first; a sorting JSON type
    // would put "exported_at" there.
    EXPECT_EQ(doc.begin().key(), "records");
    EXPECT_TRUE(doc["version"].is_string() && !doc["version"].get<std::string>().empty());
    const std::string at = doc["exported_at"];
    EXPECT_EQ(at.size(), 20u) << at;  // 2024-03-07T09:05:02Z
    EXPECT_EQ(at.back(), 'Z');
    // Written record by record, yet byte for byte what one whole-document dump gives.
    EXPECT_EQ(text, doc.dump(2) + "\n");
}

TEST(ExportSqlite, TypedTablesBoundValuesAndForeignKeys) {
    TempDir dir;
    const auto records = sampleRecords();
    const std::string out = dir / "结果.db";
    writeExport("sqlite", out, records, {});
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"结果.db"});  // no journal or temporary file

    json db = readBack("sqlite", out);
    // quantity and weight are TEXT because values such as "3.5kg" are not numbers. Fields without
    // a column of their own, such as 客户, go into fields_json.
    const json columns = json::array({
        {"id", "INTEGER"}, {"file", "TEXT"}, {"file_name", "TEXT"}, {"layout", "TEXT"}, {"drawing_no", "TEXT"},
        {"part_name", "TEXT"}, {"material", "TEXT"}, {"quantity", "TEXT"}, {"revision", "TEXT"},
        {"weight", "TEXT"}, {"fields_json", "TEXT"}, {"confidence", "REAL"}, {"status", "TEXT"},
        {"used_template", "TEXT"}, {"used_bom_template", "TEXT"}, {"fail_reason", "TEXT"},
        {"elapsed_sec", "REAL"}, {"parsed_at", "REAL"}, {"source", "TEXT"}, {"page_index", "INTEGER"},
        {"warnings_json", "TEXT"}, {"highlight_json", "TEXT"}});
    EXPECT_EQ(db["records_columns"], columns);
    EXPECT_EQ(db["bom_columns"], json::array({{"id", "INTEGER"}, {"record_id", "INTEGER"}, {"seq", "TEXT"},
                                              {"extra_json", "TEXT"}, {"confidence", "REAL"},
                                              {"warnings_json", "TEXT"}}));
    ASSERT_EQ(db["foreign_keys"].size(), 1u);
    EXPECT_EQ(db["foreign_keys"][0]["table"], "records");
    EXPECT_EQ(db["fk_violations"], 0);
    EXPECT_EQ(db["integrity"], "ok");

    const json& rec = db["records"];
    ASSERT_EQ(rec.size(), records.size());
    EXPECT_EQ(rec[0]["drawing_no"], "KV-001");
    EXPECT_EQ(rec[0]["part_name"], "轴承座, \"大\"");
    EXPECT_DOUBLE_EQ(rec[0]["confidence"].get<double>(), 0.594);
    // Seconds since 1970 with the fraction kept: 1709802302.4 is 0.4 s after 2024-03-07T09:05:02Z.
    EXPECT_DOUBLE_EQ(rec[0]["parsed_at"].get<double>(), 1709802302.4);
    EXPECT_EQ(json::parse(rec[0]["fields_json"].get<std::string>())["客户"], "甲方\n第二行");
    EXPECT_EQ(rec[1]["status"], "converted");
    EXPECT_EQ(rec[1]["used_bom_template"], "BOM模板");
    EXPECT_EQ(rec[2]["fail_reason"], "文件不存在或无法读取");
    EXPECT_EQ(json::parse(rec[2]["warnings_json"].get<std::string>()), json::array({"跳过"}));
    // The quotes and the semicolon come back as plain data, and the records table still has all
    // its rows.
    EXPECT_EQ(rec[3]["drawing_no"], "'); DROP TABLE records; --");
    EXPECT_EQ(rec[3]["page_index"], 3);
    EXPECT_EQ(json::parse(rec[3]["highlight_json"].get<std::string>()), json::array({1, 2, 3.5, 4}));
    // A missing highlight is a real SQL NULL, not the JSON text "null".
    EXPECT_EQ(rec[4]["highlight_json"], nullptr);

    const json& bom = db["bom"];
    ASSERT_EQ(bom.size(), 3u);
    // BOM rows are compared with the ids read back, so the test does not depend on where the
    // numbering starts.
    EXPECT_EQ(bom[0]["record_id"], rec[0]["id"]);
    EXPECT_EQ(bom[1]["record_id"], rec[0]["id"]);
    EXPECT_EQ(bom[2]["record_id"], rec[1]["id"]);
    EXPECT_EQ(json::parse(bom[0]["extra_json"].get<std::string>())["规格"], "Φ20");
    EXPECT_EQ(json::parse(bom[1]["warnings_json"].get<std::string>()), json::array({"数量缺失"}));
}

TEST(ExportSqlite, ReplacesAnEarlierDatabaseInsteadOfAppending) {
    TempDir dir;
    const std::string out = dir / "again.db";
    writeExport("sqlite", out, sampleRecords(), {});
    // The second export holds a single record, so any row left from the first would raise the
    // count above one.
    writeExport("sqlite", out, {sampleRecords()[1]}, {});
    json db = readBack("sqlite", out);
    ASSERT_EQ(db["records"].size(), 1u);
    EXPECT_EQ(db["records"][0]["drawing_no"], "KV-002");
}

TEST(ExportAnyFormat, EmptyRecordListGivesHeadersOnly) {
    TempDir dir;
    writeExport("excel", dir / "e.xlsx", {}, {});
    json book = readBack("xlsx", dir / "e.xlsx");
    ASSERT_EQ(book["sheets"][0]["rows"].size(), 1u);
    // The 17 headers of the full table less 客户 and 日期, which appear only when records carry those
    // fields.
    EXPECT_EQ(book["sheets"][0]["rows"][0].size(), 15u);  // no extra columns

    // One path means that no BOM file was written, and the one row below is the header.
    EXPECT_EQ(writeExport("csv", dir / "e.csv", {}, {}).size(), 1u);
    EXPECT_EQ(readBack("csv", dir / "e.csv")["rows"].size(), 1u);

    writeExport("json", dir / "e.json", {}, {});
    const ojson empty = ojson::parse(slurp(dir / "e.json"));
    EXPECT_EQ(empty["records"], ojson::array());
    // dump(2) writes an empty array as "[]" on one line, so the record-by-record writer must not
    // break the line when there is nothing to write.
    EXPECT_EQ(slurp(dir / "e.json"), empty.dump(2) + "\n");

    writeExport("sqlite", dir / "e.db", {}, {});
    json db = readBack("sqlite", dir / "e.db");
    EXPECT_EQ(db["records"].size(), 0u);
    EXPECT_EQ(db["integrity"], "ok");
}

TEST(ExportSplit, OneWorkbookPerFieldValue) {
    TempDir dir;
    auto records = sampleRecords();
    // The values cover three cases: " HT200 " is trimmed and joins "HT200"; "a/b" and "a_b" are
    // different values that give the same file name; the fifth record has no value.
    records[0].setField("材料", "HT200");
    records[1].setField("材料", "a/b");
    records[2].setField("材料", " HT200 ");
    records[3].setField("材料", "a_b");
    // records[4] has no 材料
    ExportOptions options;
    options.splitField = "材料";
    const auto paths = writeExport("split_excel", dir / "拆分.xlsx", records, options);
    // "a/b" becomes a_b in the file name, so the real "a_b" takes the suffix _2 instead of
    // overwriting that workbook. The record without a material goes to 未填写.
    EXPECT_EQ(paths, (std::vector<std::string>{dir / "拆分_HT200.xlsx", dir / "拆分_a_b.xlsx",
                                                dir / "拆分_a_b_2.xlsx", dir / "拆分_未填写.xlsx"}));
    json book = readBack("xlsx", paths[0]);
    ASSERT_EQ(book["sheets"][0]["rows"].size(), 3u);  // header + two HT200 records
    // Records of one group keep their input order: the first and the third record.
    EXPECT_EQ(book["sheets"][0]["rows"][1][0], "轴承座.dxf");
    EXPECT_EQ(book["sheets"][0]["rows"][2][0], "缺失.pdf");
}

TEST(ExportNumbers, PlainNumbersAndRoundedConfidences) {
    struct Case {
        const char* text;
        std::optional<double> number;
    };
    // Blanks around a number are accepted, but "nan" and "1e3" are refused although the C library
    // would parse both. Such text stays a text cell in the workbook.
    const Case cases[] = {{"12", 12}, {" -3.5 ", -3.5}, {"0.25", 0.25}, {"12件", std::nullopt}, {"1/2", std::nullopt},
                          {"", std::nullopt},   {"nan", std::nullopt}, {"1e3", std::nullopt}, {"-", std::nullopt},
                          {"1.2.3", std::nullopt}};
    // Comparing optionals keeps "not a number" distinct from zero.
    for (const Case& c : cases) EXPECT_EQ(plainNumber(c.text), c.number) << c.text;
    // A sum that lands just under 0.85 is exported as 0.85, in the shortest text that reads back.
    const double sum = 0.1 + 0.75 - 1e-16;
    EXPECT_EQ(json(exportedConfidence(sum)).dump(), "0.85");
    // The third decimal survives, so the rounding only removes floating-point noise and does not
    // cut to the two decimals shown.
    EXPECT_EQ(json(exportedConfidence(0.594)).dump(), "0.594");
}

}  // namespace
}  // namespace kovela

// Requests the writers must refuse with a clear message, leaving nothing behind.

#include <gtest/gtest.h>

#include <fstream>

#include "export/export_options.h"
#include "export/write_export.h"
#include "sample_records.h"

namespace kovela {
namespace {

using test::sampleRecords;
using test::TempDir;

// Exports the sample records and returns the text of the ExportError. A success gives "(no
// error)", so a missing refusal shows up as a readable mismatch. Other exception types are not
// caught and fail the test on their own.
std::string errorOf(const std::string& format, const std::string& path, const ExportOptions& options = {}) {
    try {
        writeExport(format, path, sampleRecords(), options);
    } catch (const ExportError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ExportErrors, UnknownFormatAndEmptyPath) {
    TempDir dir;
    EXPECT_EQ(errorOf("pdf", dir / "x.pdf"), "不支持的导出格式：pdf");
    EXPECT_EQ(errorOf("", dir / "x"), "不支持的导出格式：");
    EXPECT_EQ(errorOf("excel", ""), "导出路径为空");
    // The path is fine here; the split export is refused because the default options name no field
    // to split by.
    EXPECT_EQ(errorOf("split_excel", dir / "s.xlsx"), "拆分导出需要填写拆分字段名");
    EXPECT_TRUE(dir.entries().empty());
}

TEST(ExportErrors, UnwritableTargetsInEveryFormat) {
    TempDir dir;
    std::ofstream(dir / "plain_file") << "x";
    std::filesystem::create_directory(dir / "a_folder.xlsx");
    ExportOptions split;
    // With the field set, split_excel gets past its own option check and reaches the path checks
    // that all five formats share.
    split.splitField = "材料";
    for (const std::string format : {"excel", "csv", "json", "sqlite", "split_excel"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(errorOf(format, dir / "missing/out.x", split), "导出目录不存在：" + (dir / "missing"));
        // plain_file exists but is a regular file, so it cannot be a parent directory and gets the
        // same message as a missing one. Both messages name the parent, not the target.
        EXPECT_EQ(errorOf(format, dir / "plain_file/out.x", split), "导出目录不存在：" + (dir / "plain_file"));
        EXPECT_EQ(errorOf(format, dir / "a_folder.xlsx", split), "导出路径是一个文件夹：" + (dir / "a_folder.xlsx"));
    }
    // Just the two entries made by the test are left, so fifteen refused exports created nothing.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"a_folder.xlsx", "plain_file"}));
}

TEST(ExportErrors, OptionsOfTheWrongType) {
    // A JSON null stands for no options and gives the defaults.
    EXPECT_FALSE(exportOptionsFromJson(nullptr).bomPerFileSheet);
    ExportOptions o = exportOptionsFromJson({{"bom_per_file_sheet", true}, {"split_field", "图号"}});
    EXPECT_TRUE(o.bomPerFileSheet);
    EXPECT_EQ(o.splitField, "图号");
    // Values are not converted: the string "yes" is no boolean, the number 3 is no field name, and
    // an array is no options object.
    EXPECT_THROW(exportOptionsFromJson({{"bom_per_file_sheet", "yes"}}), ExportError);
    EXPECT_THROW(exportOptionsFromJson({{"split_field", 3}}), ExportError);
    EXPECT_THROW(exportOptionsFromJson(ojson::array()), ExportError);
}

}  // namespace
}  // namespace kovela

namespace kovela {
namespace {

// A name near the 255-byte limit of Linux file names still exports: the
// temporary file beside it must not need more room than the target itself.
TEST(ExportTargets, LongFileNamesStillExport) {
    test::TempDir dir;
    std::string name;
    for (int i = 0; i < 80; ++i) name += "图";  // 240 bytes
    for (const std::string ext : {".csv", ".xlsx"}) {
        // Each character takes three bytes, so the names are 244 bytes with .csv and 245 with
        // .xlsx. A temporary name could add at most 11 or 10 bytes before it passed the limit.
        const std::string out = dir / (name + ext);
        EXPECT_NO_THROW(writeExport(ext == ".csv" ? "csv" : "excel", out, test::sampleRecords(), {})) << ext;
        EXPECT_TRUE(std::filesystem::exists(out)) << ext;
    }
}

}  // namespace
}  // namespace kovela

// POST /api/export: every format written and read back by an independent reader.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "read_back.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Exports the results of a finished task and checks both the reply and the written file. SetUp
// runs a task over two part drawings to its end before each test, as there is nothing to export
// earlier; if one of its assertions fails, the test body is not run. exportAs then posts the
// request for that task, and readBack or a plain JSON parse opens the file without going through
// the engine.
class ExportApi : public ::testing::Test {
protected:
    void SetUp() override {
        files = writePartDrawings(work.path(), "e", 2);
        ASSERT_EQ(client.post("/api/drawing/start", taskRequest("exp", files, "")).status, 200);
        ASSERT_EQ(waitForTaskEnd(client, "exp"), "done");
    }

    Reply exportAs(const std::string& format, const std::string& path, ojson options = ojson::object()) {
        return client.post("/api/export", {{"task_id", "exp"}, {"format", format}, {"path", path}, {"options", options}});
    }

    // The order of these members matters: the engine needs the data path and the client needs the
    // engine's port. Destruction runs backwards, so the folders go last.
    TempDir data;
    TempDir work;
    EngineInProcess engine{data.path()};
    EngineClient client = engine.client();
    std::vector<std::string> files;
};

TEST_F(ExportApi, WritesEveryFormatReadableByIndependentReaders) {
    std::string xlsx = (work.path() / "结果.xlsx").string();
    Reply r = exportAs("excel", xlsx, {{"bom_per_file_sheet", true}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    EXPECT_EQ(r.body["path"], xlsx);
    ojson book = readBack("xlsx", xlsx);
    // Results plus one BOM sheet per source file.
    EXPECT_GE(book["sheets"].size(), 3u) << book.dump();
    EXPECT_NE(book.dump().find("DN-e-1"), std::string::npos);
    EXPECT_NE(book.dump().find("深沟球轴承"), std::string::npos);

    std::string csv = (work.path() / "结果.csv").string();
    r = exportAs("csv", csv);
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    // Reads the path named in the reply, which need not be the one asked for.
    ojson table = readBack("csv", r.body["path"]);
    EXPECT_NE(table["rows"].dump().find("DN-e-0"), std::string::npos);
    if (r.body.contains("paths")) {
        EXPECT_EQ(r.body["paths"].size(), 2u);  // results and BOM rows
        for (const auto& p : r.body["paths"]) EXPECT_TRUE(fs::exists(p.get<std::string>()));
    }

    std::string json = (work.path() / "结果.json").string();
    r = exportAs("json", json);
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    std::ifstream in(json);
    std::stringstream text;
    text << in.rdbuf();
    // The false turns exceptions off, so a broken file gives a discarded value that the next line
    // reports.
    ojson doc = ojson::parse(text.str(), nullptr, false);
    ASSERT_FALSE(doc.is_discarded());
    EXPECT_NE(doc.dump().find("DN-e-1"), std::string::npos);

    std::string db = (work.path() / "结果.db").string();
    r = exportAs("sqlite", db);
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    ojson rows = readBack("sqlite", db);
    EXPECT_EQ(rows["records"].size(), 2u);
    EXPECT_EQ(rows["integrity"], "ok");
    EXPECT_GE(rows["bom"].size(), 6u);
}

// A refused export still answers with status 200; the failure is told by "success" and "error" in
// the body.
TEST_F(ExportApi, RefusalsCarryAnError) {
    struct Case {
        const char* what;
        std::string taskId, format, path;
        // nullptr accepts any error text that is not empty.
        const char* error;
    };
    // A path that could be written, so the cases using it are refused for their other fields; the
    // file must still be missing at the end.
    std::string ok = (work.path() / "x.xlsx").string();
    const Case cases[] = {
        {"unknown task", "nope", "excel", ok, "任务不存在：nope"},
        {"unknown format", "exp", "pdf", ok, "不支持的导出格式：pdf"},
        {"template export without a template", "exp", "excel_template", ok, "请选择 Excel 模板文件"},
        {"folder missing", "exp", "excel", (work.path() / "no" / "such" / "x.xlsx").string(), nullptr},
        {"empty path", "exp", "csv", "", "未指定导出路径"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reply r = client.post("/api/export", {{"task_id", c.taskId}, {"format", c.format}, {"path", c.path},
                                              {"options", ojson::object()}});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body["success"], false);
        // Checked first because get<std::string>() throws on a value that is not a string.
        ASSERT_TRUE(r.body["error"].is_string());
        if (c.error) EXPECT_EQ(r.body["error"], c.error);
        else EXPECT_FALSE(r.body["error"].get<std::string>().empty());
    }
    EXPECT_FALSE(fs::exists(ok));
}

}  // namespace
}  // namespace kovela::test

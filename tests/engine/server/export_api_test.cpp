// POST /api/export: every format written and read back by an independent reader.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "engine_fixture.h"
#include "read_back.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Each test gets an engine of its own over a fresh data folder, and SetUp runs task "exp" over two
// drawings to "done", so that a test body only has to export. If the task does not get there, the
// fatal assertion in SetUp keeps the body from running.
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

    // The order of the members matters: engine is built from data.path() and client from engine.
    // Destruction runs the other way, so the engine is gone before the TempDir objects.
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
    // Read from the path in the reply, not from csv, so the check follows the name the engine says
    // it wrote.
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
    // With exceptions off, bad text gives a discarded value, so a broken export fails the next
    // assertion instead of throwing.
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

TEST_F(ExportApi, RefusalsCarryAnError) {
    struct Case {
        const char* what;
        std::string taskId, format, path;
        // Null where the exact wording is left open; the reply must then still carry some text.
        const char* error;
    };
    // Its folder exists, so the cases that use it can be refused only for their task, format or
    // missing template.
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
        // A refused export still answers 200; the caller has to look at "success" to tell.
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body["success"], false);
        ASSERT_TRUE(r.body["error"].is_string());
        if (c.error) EXPECT_EQ(r.body["error"], c.error);
        else EXPECT_FALSE(r.body["error"].get<std::string>().empty());
    }
    // Checked once for the three cases that share this path: a refusal must not leave a file
    // behind.
    EXPECT_FALSE(fs::exists(ok));
}

}  // namespace
}  // namespace kovela::test

namespace kovela::test {
namespace {

void touchAged(const fs::path& p, std::chrono::minutes age) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "partial";
    // Set last, since writing the file would move its time forward again; the temporary stream
    // above has closed by then.
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

// Temporary files of engines killed mid-write (pid 999999999 runs nowhere):
// gone from the data folder at start and from an export's folder after the
// next export there, once they have gone quiet; other hidden files stay.
TEST(StaleTemporaryFiles, SweptAtStartAndAfterAnExport) {
    TempDir data, work;
    const fs::path inData = data.path() / "templates" / "ocr" / ".模板.json.tmp-999999999-0";
    // Planted before the engine exists, because the sweep under test belongs to its start. Age
    // zero is enough here, unlike in the export folder below, where a fresh file must stay.
    touchAged(inData, std::chrono::minutes{0});
    EngineInProcess engine(data.path());
    EngineClient client = engine.client();
    EXPECT_TRUE(waitFor([&] { return !fs::exists(inData); }));

    // old and fresh have the same kind of name and differ in age, and other is as old as old but
    // lacks the .tmp- part, so each check below turns on one condition.
    const fs::path old = work.path() / ".结果.xlsx.tmp-999999999-3", fresh = work.path() / ".结果.xlsx.tmp-999999999-4";
    const fs::path other = work.path() / ".结果.xlsx.bak";
    touchAged(old, std::chrono::minutes{30});
    touchAged(fresh, std::chrono::minutes{0});  // another machine may be writing it
    touchAged(other, std::chrono::minutes{30});
    const auto files = writePartDrawings(work.path() / "in", "s", 1);
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("sweep", files, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "sweep"), "done");
    Reply r = client.post("/api/export", {{"task_id", "sweep"}, {"format", "excel"},
                                          {"path", (work.path() / "结果.xlsx").string()}, {"options", ojson::object()}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    // No wait here: the sweep has to be finished when the export's reply arrives.
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other));
}

}  // namespace
}  // namespace kovela::test

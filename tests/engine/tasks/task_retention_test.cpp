// What the task manager keeps of ended tasks: their results for a while, never
// every task it ever ran.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "tasks/task_errors.h"
#include "tasks/task_manager.h"
#include "one_record_parse.h"
#include "temp_folder.h"

namespace kovela::test {
namespace {

TaskRequest requestFor(const std::string& id) {
    TaskRequest r;
    r.taskId = id;
    r.taskName = id;
    r.files = {"/drawings/" + id + ".dxf"};
    return r;
}

void waitForEnd(TaskManager& manager, const std::string& id) {
    for (int i = 0; i < 500 && manager.require(id)->isLive(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(manager.require(id)->isLive());
}

// Two records per file with every part a record has, texts the file gave as
// raw bytes (not UTF-8) included.
std::vector<Record> richRecords(const std::string& path, const ParseOptions&) {
    std::vector<Record> out;
    for (int sheet = 0; sheet < 2; ++sheet) {
        Record r;
        r.file = path;
        r.fileName = path.substr(path.rfind('/') + 1);
        r.layout = sheet ? "布局1" : "Model";
        r.fields = {{"图号", "KV-" + std::to_string(sheet)}, {"材料", "\xC4\xE3 45"}, {"Zeta", "z"}, {"Alpha", "a"}};
        r.confidence = 0.1 + 0.2;
        r.warnings = {"缺少零件名称"};
        r.bom.push_back(BomRow{"1", {{"名称", "螺栓 M10×30"}, {"数量", "4"}}, 0.95, {"数量存疑"}});
        r.highlight = std::vector<double>{1.5, 2.25, 1e-7, 123456.789};
        r.pageIndex = sheet;
        r.elapsedSec = 1.0 / 3.0;
        r.parsedAt = 1797390398.4569361;
        r.fieldBoxes = {{"图号", {1, 2, 3, 4}}};
        out.push_back(std::move(r));
    }
    return out;
}

TEST(TaskRetention, AnEndedTaskGivesBackEveryRecordInFileOrderAndEveryLogLineExactly) {
    TempFolder data;
    TaskServices services;
    services.parse = richRecords;
    services.version = "test";
    TaskManager manager(data.path, services);
    TaskRequest request = requestFor("rich");
    request.files = {"/drawings/b.dxf", "/drawings/a.dxf", "/drawings/c.dxf"};
    request.extra.concurrency = 3;
    manager.start(request);
    waitForEnd(manager, "rich");

    std::vector<Record> expected;
    for (const auto& f : request.files)
        for (auto& r : richRecords(f, {})) expected.push_back(std::move(r));
    const std::vector<Record> got = manager.require("rich")->records();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(toJson(got[i]), toJson(expected[i])) << i;
        EXPECT_EQ(got[i].fields, expected[i].fields) << i;  // the raw bytes too
        EXPECT_EQ(got[i].confidence, expected[i].confidence) << i;
        EXPECT_EQ(got[i].parsedAt, expected[i].parsedAt) << i;
    }

    // The log, packed with the records, reads back line by line, from any point.
    const auto task = manager.require("rich");
    const std::vector<LogLine> lines = task->logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().level, "info");
    EXPECT_EQ(lines.back().message.rfind("解析完成：共 3 个文件，成功 3 个", 0), 0u) << lines.back().message;
    const ojson tail = task->logsJson(lines.size() - 1)["logs"];
    ASSERT_EQ(tail.size(), 1u);
    EXPECT_EQ(tail[0]["message"], lines.back().message);
    EXPECT_EQ(tail[0]["time"].get<std::int64_t>(), lines.back().timeMs);
    EXPECT_EQ(task->logsJson(0)["logs"].size(), lines.size());
    EXPECT_TRUE(task->logsJson(lines.size() + 5)["logs"].empty());
}

TEST(TaskRetention, OnlyTheNewestEndedTasksStayAndALiveOneIsNeverLetGo) {
    TempFolder data;
    TaskServices services;
    services.parse = oneRecordPerFile;
    services.version = "test";
    services.keepEndedTasks = 2;
    TaskManager manager(data.path, services);
    for (const char* id : {"t1", "t2", "t3"}) {
        manager.start(requestFor(id));
        waitForEnd(manager, id);
    }
    // Starting t4 lets go of t1 only: t2 and t3 are the two newest ended tasks.
    manager.start(requestFor("t4"));
    EXPECT_THROW(manager.require("t1"), NotFoundError);
    EXPECT_EQ(manager.require("t2")->records().size(), 1u);
    EXPECT_EQ(manager.require("t3")->records().size(), 1u);
    waitForEnd(manager, "t4");
    // Running t2 again makes it the newest; t3 is then the oldest to go.
    manager.start(requestFor("t2"));
    waitForEnd(manager, "t2");
    manager.start(requestFor("t5"));
    EXPECT_THROW(manager.require("t3"), NotFoundError);
    EXPECT_NO_THROW(manager.require("t2"));
    EXPECT_NO_THROW(manager.require("t4"));
    EXPECT_NO_THROW(manager.require("t5"));
    waitForEnd(manager, "t5");
}

// What a worker thread keeps for itself (OCR recognisers) is let go on that
// thread before the task ends, so the memory handed back at the end includes it.
TEST(TaskRetention, EveryWorkerLetsGoOfItsThreadResourcesBeforeTheTaskEnds) {
    TempFolder data;
    std::mutex m;
    std::set<std::thread::id> parsers, releasers;
    int releasedWhileLive = 0;
    TaskManager* managerSeen = nullptr;
    TaskServices services;
    services.parse = [&](const std::string& path, const ParseOptions&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // both workers get files
        std::lock_guard lock(m);
        parsers.insert(std::this_thread::get_id());
        Record r;
        r.file = path;
        return std::vector<Record>{r};
    };
    services.releaseThreadResources = [&] {
        std::lock_guard lock(m);
        releasers.insert(std::this_thread::get_id());
        if (managerSeen->require("t1")->isLive()) ++releasedWhileLive;
    };
    services.version = "test";
    TaskManager manager(data.path, services);
    managerSeen = &manager;
    TaskRequest r = requestFor("t1");
    r.files = {"/d/1.dxf", "/d/2.dxf", "/d/3.dxf", "/d/4.dxf", "/d/5.dxf", "/d/6.dxf"};
    r.extra.concurrency = 2;
    manager.start(r);
    waitForEnd(manager, "t1");
    std::lock_guard lock(m);
    EXPECT_EQ(parsers.size(), 2u);
    EXPECT_EQ(releasers, parsers);
    EXPECT_EQ(releasedWhileLive, 2);
}

}  // namespace
}  // namespace kovela::test

// The diagnostic package straight from the task runtime, without the server.

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

#include "common/atomic_file.h"
#include "diagnostics/diagnostic_bundle.h"
#include "server/task_request_reader.h"
#include "tasks/task_manager.h"
#include "one_record_parse.h"
#include "temp_folder.h"

namespace kovela {
namespace {

namespace fs = std::filesystem;

using test::TempFolder;

// Entry name -> content of every file in the zip.
std::map<std::string, std::string> readZip(const fs::path& file) {
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_RDONLY, &err);
    // A zip that cannot be opened gives an empty map, so the caller sees missing entries instead
    // of a crash on a null handle.
    if (!z) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, i, 0, &st);
        // The size in the stat record is the unpacked length, so one read can take the whole
        // entry.
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(z, i, 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        out[st.name] = bytes;
    }
    zip_close(z);
    return out;
}

// Runs one task through a real TaskManager with small replacement services, packs its facts
// together with a client log folder, and checks by entry name what went into the zip and what
// stayed out. A second call covers a log folder that does not exist.
TEST(DiagnosticBundle, PacksTaskFactsAndOnlyPlainClientLogs) {
    TempFolder tmp;
    TaskServices services;
    services.parse = test::oneRecordPerFile;
    services.resolveTemplates = [](ParseOptions&, const TaskRequest&) { return std::vector<std::string>{}; };
    services.writeWorkbook = [](const std::string&, const std::vector<Record>&, bool) {};
    services.readRequest = server::readTaskRequest;
    services.version = "9.9.9";
    TaskManager tasks(tmp.path / "data", services);
    tasks.start(server::readTaskRequest({{"task_id", "t1"}, {"files", {"/nowhere/a.dxf"}}}));
    // The task is polled from this thread; the deadline ends the wait after 20 seconds, so a task
    // that stays live cannot hang the test here.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tasks.require("t1")->isLive() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    fs::path logs = tmp.path / "client";
    fs::create_directories(logs);
    std::ofstream(logs / "today.log") << "client line\n";
    std::ofstream(logs / "notes.txt") << "not a log\n";
    std::ofstream(tmp.path / "secret.txt") << "elsewhere\n";
    // The link has the same .log ending as today.log, so only its being a link, here to a file
    // outside the folder, can keep it out.
    fs::create_symlink(tmp.path / "secret.txt", logs / "link.log");
    std::ofstream(tmp.path / "engine.log") << "engine line\n";

    DiagnosticSources sources{tmp.path / "data", "9.9.9", &tasks, tmp.path / "engine.log", pathToUtf8(logs)};
    fs::path zip = writeDiagnosticBundle(sources);
    EXPECT_EQ(zip.parent_path(), tmp.path / "data" / "diagnostics");
    auto entries = readZip(zip);
    // operator[] yields an empty string for an absent entry, so a missing file fails the
    // comparison. The absences below use count, which adds no key.
    EXPECT_EQ(entries["client_logs/today.log"], "client line\n");
    EXPECT_FALSE(entries.count("client_logs/notes.txt"));
    EXPECT_FALSE(entries.count("client_logs/link.log"));
    EXPECT_EQ(entries["engine.log"], "engine line\n");
    EXPECT_NE(entries["task_logs/t1.log"].find("[info]"), std::string::npos);
    ojson info = ojson::parse(entries["engine.json"]);
    EXPECT_EQ(info["version"], "9.9.9");
    ASSERT_EQ(info["tasks"].size(), 1u);
    EXPECT_EQ(info["tasks"][0]["task_id"], "t1");
    EXPECT_EQ(info["tasks"][0]["file_count"], 1);
    EXPECT_TRUE(ojson::parse(entries["snapshots.json"]).contains("snapshots"));

    // Only the log folder changes, so a refusal now must come from it.
    sources.clientLogsDir = pathToUtf8(tmp.path / "missing");
    try {
        writeDiagnosticBundle(sources);
        ADD_FAILURE() << "a missing log folder must be refused";
    } catch (const DiagnosticError& e) {
        EXPECT_NE(std::string(e.what()).find("日志目录不存在"), std::string::npos);
    }
}

}  // namespace
}  // namespace kovela

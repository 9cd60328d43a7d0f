// Temporary files of killed writers: only ours, only of dead processes, and
// in folders that are not the engine's own only once they have gone quiet.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

#include "common/atomic_file.h"
#include "common/stale_temp_files.h"

namespace kovela {
namespace {

namespace fs = std::filesystem;

// Far above any pid_max, so no process has it.
constexpr const char* kDeadPid = "999999999";

void touch(const fs::path& p, std::chrono::minutes age = std::chrono::minutes{0}) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

TEST(StaleTempFiles, OnlyDeadWritersFilesOfOurPatternGo) {
    const fs::path root = fs::temp_directory_path() / ("stale_temp_test_" + std::to_string(::getpid()));
    fs::remove_all(root);
    const std::string self = std::to_string(::getpid());
    const std::vector<std::pair<std::string, bool>> files = {
        {std::string(".结果.xlsx.tmp-") + kDeadPid + "-3", true},
        {std::string("templates/ocr/.模板.json.tmp-") + kDeadPid + "-0", true},  // below: only when recursive
        {".结果.xlsx.tmp-" + self + "-1", false},                                // a writer that still runs
        {std::string("结果.xlsx.tmp-") + kDeadPid + "-3", false},                // not hidden: not ours
        {".结果.xlsx.tmp-abc-3", false},
        {std::string(".结果.xlsx.tmp-") + kDeadPid, false},
        {"结果.xlsx", false},
    };
    for (const auto& [name, gone] : files) touch(root / name);

    EXPECT_EQ(sweepStaleTempFiles(root, false, kForeignTempQuiet), 0u);  // all fresh: maybe another machine's
    EXPECT_EQ(sweepStaleTempFiles(root, false), 1u);
    EXPECT_EQ(sweepStaleTempFiles(root, true), 1u);
    for (const auto& [name, gone] : files) EXPECT_EQ(fs::exists(root / name), !gone) << name;

    touch(root / (std::string(".old.csv.tmp-") + kDeadPid + "-9"), std::chrono::minutes{30});
    EXPECT_EQ(sweepStaleTempFiles(root, false, kForeignTempQuiet), 1u);
    EXPECT_EQ(sweepStaleTempFiles(root / "missing", true), 0u);
    fs::remove_all(root);
}

// The sweeper knows a writer's temporary file by the name the writer gives
// it, also for a long target name cut short (before a whole character).
TEST(StaleTempFiles, TheNamesAtomicFileGivesAreKnownWithTheirWriter) {
    const std::string longName = std::string(99, 'a') + "零件明细表.json";  // byte 100 is inside 零
    for (const auto& [target, kept] : {std::pair{std::string("结果.xlsx"), std::string("结果.xlsx")},
                                       std::pair{longName, std::string(99, 'a')}}) {
        AtomicFile file(fs::temp_directory_path() / pathFromUtf8(target));
        const std::string temp = pathToUtf8(file.tempPath().filename());
        EXPECT_EQ(temp.rfind("." + kept + ".tmp-", 0), 0u) << temp;
        long long pid = 0;
        EXPECT_TRUE(isAtomicTempName(temp, &pid)) << temp;
        EXPECT_EQ(pid, static_cast<long long>(::getpid()));
    }
}

}  // namespace
}  // namespace kovela

// Temporary files of killed writers: only ours, only of dead processes, and
// in folders that are not the engine's own only once they have gone quiet.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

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

}  // namespace
}  // namespace kovela

// Moving and copying sources into user folders: never replacing a file, names
// made safe from drawing numbers, and a copy that leaves the source alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "common/file_moves.h"

namespace kovela {
namespace {

namespace fs = std::filesystem;

struct Dir {
    fs::path path;
    Dir() {
        path = fs::temp_directory_path() / ("kovela-moves-" + std::to_string(::getpid()) +
                                            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Dir() { fs::remove_all(path); }
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

TEST(SafeFileStem, KeepsDrawingNumbersUsableAsFileNames) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"GB-1001-02", "GB-1001-02"},
        {"  图号 A/01  ", "图号 A_01"},
        {"../../etc/x", "_.._etc_x"},
        {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
        {"CON", "_CON"},
        {"con.txt", "_con.txt"},
        {"COM1", "_COM1"},
        {"COM10", "COM10"},
        {"...", ""},
        {"tab\there", "tab_here"},
    };
    for (const auto& c : cases) EXPECT_EQ(safeFileStem(c.in), c.out) << c.in;

    // Long numbers are cut on a character boundary, never inside a UTF-8 sequence.
    std::string longCn;
    for (int i = 0; i < 60; ++i) longCn += "图";
    std::string cut = safeFileStem(longCn);
    EXPECT_LE(cut.size(), 120u);
    EXPECT_EQ(cut.size() % 3, 0u);
}

TEST(FileMoves, NeverReplaceAnExistingFile) {
    Dir d;
    fs::path target = d.path / "out";
    fs::create_directories(target);
    put(target / "a.dxf", "old");
    put(target / "a (2).dxf", "older");

    put(d.path / "a.dxf", "new");
    fs::path copied = copyNoClobber(d.path / "a.dxf", target, "a.dxf");
    EXPECT_EQ(copied, target / "a (3).dxf");
    EXPECT_EQ(slurp(copied), "new");
    EXPECT_EQ(slurp(d.path / "a.dxf"), "new");  // the copy leaves its source

    fs::path moved = moveNoClobber(d.path / "a.dxf", target / "sub", "a.dxf");  // folder made on demand
    EXPECT_EQ(moved, target / "sub" / "a.dxf");
    EXPECT_FALSE(fs::exists(d.path / "a.dxf"));
    EXPECT_EQ(slurp(target / "a.dxf"), "old");
    EXPECT_EQ(slurp(target / "a (2).dxf"), "older");

    // No stray temporary files are left in the target folder.
    int files = 0;
    for (auto& e : fs::directory_iterator(target))
        if (e.is_regular_file()) ++files;
    EXPECT_EQ(files, 3);
}

TEST(FileMoves, MissingSourceFailsWithoutTouchingTheTarget) {
    Dir d;
    EXPECT_THROW(moveNoClobber(d.path / "nope.dxf", d.path / "t", "nope.dxf"), std::runtime_error);
    EXPECT_THROW(copyNoClobber(d.path / "nope.dxf", d.path / "t", "nope.dxf"), std::runtime_error);
    EXPECT_TRUE(fs::is_empty(d.path / "t"));
}

}  // namespace
}  // namespace kovela

namespace kovela {
namespace {

// /dev/shm is its own file system on Linux: a move from there must copy, sync
// and only then delete the source.
TEST(FileMoves, MovesAcrossFileSystems) {
    fs::path shm = "/dev/shm";
    std::error_code ec;
    if (!fs::is_directory(shm, ec) || fs::space(shm, ec).available < 1024 * 1024)
        GTEST_SKIP() << "no second file system here";
    fs::path src = shm / ("kovela-move-" + std::to_string(::getpid()) + ".dxf");
    put(src, "across");
    Dir d;
    fs::path moved = moveNoClobber(src, d.path, "x.dxf");
    EXPECT_EQ(slurp(moved), "across");
    EXPECT_FALSE(fs::exists(src));
}

}  // namespace
}  // namespace kovela

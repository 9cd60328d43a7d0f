// The installed program: the engine's main() hands `kovela_core parse` to the
// command line, and its exit codes reach the caller.

#include <gtest/gtest.h>

#include "dxf_builder.h"
#include "read_back.h"
#include "sample_records.h"

namespace kovela {
namespace {

using nlohmann::json;
using test::TempDir;

TEST(ParseCommandProgram, ExitCodesOfTheRealExecutable) {
    TempDir dir;
    testsupport::DxfBuilder b;
    b.extents(0, 0, 420, 297);
    b.beginBlock("TB").rect(0, 0, 180, 56).attdef("图号", "图号?", "", 100, 10, 5).endBlock();
    b.insert("TB", 240, 0, 1, 1, 0, {{"图号", "KV-020", 340, 10, 5}});
    b.save(dir / "a.dxf");
    // With no inputs the program must print its usage text on standard error and exit with 2.
    auto usage = test::runProcess({KOVELA_CORE_EXE, "parse"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("用法: kovela_core parse"), std::string::npos) << usage.err;

    // The .db extension alone selects SQLite. Reading the row back shows that the program wrote a
    // real result, which exit code 0 would not prove.
    auto ok = test::runProcess({KOVELA_CORE_EXE, "parse", dir / "a.dxf", "-o", dir / "r.db", "--template-dir",
                                dir.path().string()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    json db = test::readBack("sqlite", dir / "r.db");
    ASSERT_EQ(db["records"].size(), 1u);
    EXPECT_EQ(db["records"][0]["drawing_no"], "KV-020");
}

// Drops what differs between any two runs: timings, parse and export times.
void dropTimes(json& j) {
    // Works in place and goes down through objects and arrays, so the keys are removed at whatever
    // depth they occur. Erasing a key that is absent does nothing, and plain values end the
    // recursion.
    if (j.is_object()) {
        j.erase("elapsed_sec");
        j.erase("parsed_at");
        j.erase("exported_at");
        for (auto& [k, v] : j.items()) dropTimes(v);
    } else if (j.is_array()) {
        for (auto& v : j) dropTimes(v);
    }
}

TEST(ParseCommandProgram, ShardsRunThroughParallelMergeIntoOneRun) {
    TempDir dir;
    const std::filesystem::path root = dir / "in";
    std::filesystem::create_directories(root / "sub");
    for (int i = 0; i < 7; ++i) {
        testsupport::DxfBuilder b;
        b.extents(0, 0, 420, 297);
        b.beginBlock("TB").rect(0, 0, 180, 56).attdef("图号", "图号?", "", 100, 10, 5).endBlock();
        b.insert("TB", 240, 0, 1, 1, 0, {{"图号", "SH-" + std::to_string(i), 340, 10, 5}});
        // Even numbers go to the root and odd ones to sub: four files and three. The shards
        // therefore have to agree on an order that spans folders.
        b.save((i % 2 ? root / "sub" : root) / ("d" + std::to_string(i) + ".dxf"));
    }
    const std::string in = root.string();
    auto single = test::runProcess({KOVELA_CORE_EXE, "parse", in, "-o", dir / "single.json", "--template-dir", dir.path().string()});
    ASSERT_EQ(single.exitCode, 0) << single.err;

    // Three shards side by side, as on three machines.
    auto shards = test::runProcess({"/usr/bin/env", "parallel", KOVELA_CORE_EXE, "parse", in, "-o", dir / "s{}.db", "--shard",
                                    "{}/3", "--template-dir", dir.path().string(), ":::", "1", "2", "3"});
    ASSERT_EQ(shards.exitCode, 0) << shards.err;
    // The shards are named out of order on purpose: the result must follow the single run, not the
    // order of the arguments.
    auto merged = test::runProcess({KOVELA_CORE_EXE, "merge", dir / "s3.db", dir / "s1.db", dir / "s2.db", "-o",
                                    dir / "merged.json"});
    ASSERT_EQ(merged.exitCode, 0) << merged.err;

    json a = json::parse(test::slurp(dir / "single.json"));
    json b = json::parse(test::slurp(dir / "merged.json"));
    dropTimes(a);
    dropTimes(b);
    EXPECT_EQ(a, b);
    // Two documents without records would also be equal, so the last drawing is looked for by its
    // number.
    EXPECT_NE(a.dump().find("SH-6"), std::string::npos);
    // Each shard is an ordinary result database too.
    EXPECT_EQ(test::readBack("sqlite", dir / "s1.db")["records"].size(), 3u);

    // A missing shard, or a file that is no shard, is refused rather than merged short.
    auto partial = test::runProcess({KOVELA_CORE_EXE, "merge", dir / "s1.db", dir / "s2.db", "-o", dir / "p.json"});
    EXPECT_EQ(partial.exitCode, 1);
    EXPECT_NE(partial.err.find("分片不完整"), std::string::npos) << partial.err;
    auto plain = test::runProcess({KOVELA_CORE_EXE, "parse", in, "-o", dir / "plain.db", "--template-dir", dir.path().string()});
    auto notShard = test::runProcess({KOVELA_CORE_EXE, "merge", dir / "plain.db", "-o", dir / "q.json"});
    EXPECT_EQ(notShard.exitCode, 1);
    // A refused merge must leave no output behind that could be taken for a full result.
    EXPECT_FALSE(std::filesystem::exists(dir / "p.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "q.json"));
    // The shard number has to lie within the count, so 4 of 3 is a usage error.
    auto badShard = test::runProcess({KOVELA_CORE_EXE, "parse", in, "-o", dir / "x.json", "--shard", "4/3"});
    EXPECT_EQ(badShard.exitCode, 2);
}

}  // namespace
}  // namespace kovela

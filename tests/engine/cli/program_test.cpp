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
    auto usage = test::runProcess({KOVELA_CORE_EXE, "parse"});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("用法: kovela_core parse"), std::string::npos) << usage.err;

    auto ok = test::runProcess({KOVELA_CORE_EXE, "parse", dir / "a.dxf", "-o", dir / "r.db", "--template-dir",
                                dir.path().string()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    json db = test::readBack("sqlite", dir / "r.db");
    ASSERT_EQ(db["records"].size(), 1u);
    EXPECT_EQ(db["records"][0]["drawing_no"], "KV-020");
}

}  // namespace
}  // namespace kovela

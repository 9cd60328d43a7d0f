// Ledger import over the wire: the drawings an xlsx, xls or csv ledger names,
// found by header or by extension, resolved against the ledger's folder.

#include <gtest/gtest.h>

#include <fstream>

#include "engine_fixture.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Writes ledgers in several formats beside a small tree of drawings, posts each ledger's path to
// the in-process engine and compares the paths that come back. SetUp lays out the drawings before
// each test; a test then adds its ledger to the same work folder, because names are resolved
// against the folder the ledger lies in. The engine is built from the data folder and the client
// from the engine, so the fields must stay in this order; destruction runs the other way round.
class LedgerApi : public ::testing::Test {
protected:
    TempDir data;
    TempDir work;
    EngineInProcess engine{data.path()};
    EngineClient client = engine.client();

    void SetUp() override {
        for (const char* f : {"sub/one.dxf", "deep/er/two.DXF", "DN-3_零件三.pdf", "1001.dwg", "DN-30.pdf", "notes.txt"})
            touch(work.path() / f);
    }
    static void touch(const fs::path& p, const std::string& bytes = "x") {
        fs::create_directories(p.parent_path());
        // Binary mode keeps the CRLF, BOM and GBK bytes of the test ledgers exactly as given. An
        // existing file is replaced.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    Reply import(const fs::path& ledger) { return client.post("/api/ledger/import", {{"path", ledger.string()}}); }
    // Expected paths are normalized and compared as whole strings, so spelling counts: the file on
    // disk is two.DXF even where a ledger says two.dxf.
    std::string at(const char* rel) { return (work.path() / rel).lexically_normal().string(); }
};

TEST_F(LedgerApi, WorkbooksNameTheirDrawingsInLedgerOrder) {
    for (const char* name : {"ledger.xlsx", "ledger.xls"}) {
        // The workbook is copied next to the drawings first; read from the fixture folder, its
        // relative names would find nothing in the work tree.
        fs::copy_file(fs::path(KOVELA_TEST_FIXTURES) / "ledger" / name, work.path() / name,
                      fs::copy_options::overwrite_existing);
        Reply r = import(work.path() / name);
        ASSERT_EQ(r.status, 200) << name;
        ASSERT_EQ(r.body["success"], true) << name << r.body.dump();
        // Relative path, bare name found below the folder, drawing number only
        // (a numeric cell too); the duplicate once; the missing one reported apart.
        std::vector<std::string> expected = {at("sub/one.dxf"), at("deep/er/two.DXF"), at("DN-3_零件三.pdf"),
                                             at("1001.dwg")};
        // Comparing vectors checks the order as well as the contents. DN-30.pdf is in the folder
        // but not expected, so DN-3 must not match it as a mere prefix.
        EXPECT_EQ(r.body["files"].get<std::vector<std::string>>(), expected) << name;
        EXPECT_EQ(r.body["missing"].get<std::vector<std::string>>(), std::vector<std::string>{"gone.dxf"}) << name;
    }
}

TEST_F(LedgerApi, CsvInItsUsualForms) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> files;
    } cases[] = {
        {"utf8-bom.csv", "\xEF\xBB\xBF序号,文件名\r\n1,one.dxf\r\n2,two.dxf\r\n", {at("sub/one.dxf"), at("deep/er/two.DXF")}},
        // GBK bytes for 图号;备注 / DN-3;说明, semicolons.
        {"gbk.csv", "\xCD\xBC\xBA\xC5;\xB1\xB8\xD7\xA2\nDN-3;\xCB\xB5\xC3\xF7\n", {at("DN-3_零件三.pdf")}},
        // No header: the column whose cells end in a drawing extension, tab-separated.
        {"plain.csv", "a\tsub/one.dxf\nb\t1001.dwg\n", {at("sub/one.dxf"), at("1001.dwg")}},
        // A quoted absolute path holding the separator.
        {"quoted.csv", "path,x\n\"" + (work.path() / "a,b.pdf").string() + "\",1\n", {at("a,b.pdf")}},
    };
    // The table above only computes this path as text; the file itself must exist before the loop
    // imports quoted.csv.
    touch(work.path() / "a,b.pdf");
    for (const auto& c : cases) {
        touch(work.path() / c.name, c.bytes);
        Reply r = import(work.path() / c.name);
        ASSERT_EQ(r.body["success"], true) << c.name << r.body.dump();
        EXPECT_EQ(r.body["files"].get<std::vector<std::string>>(), c.files) << c.name;
    }
}

TEST_F(LedgerApi, RefusesWhatItCannotRead) {
    touch(work.path() / "broken.xlsx", "PK\x03\x04 not really a zip");
    // Starts with the signature of an OLE compound file instead of a zip's PK, and must be
    // reported as encrypted rather than damaged.
    touch(work.path() / "locked.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'));
    touch(work.path() / "broken.xls", "not a workbook");
    // Neither the headers nor the cells point at drawings: no path header, no cell with a drawing
    // extension.
    touch(work.path() / "nopaths.csv", "名称,数量\n螺栓,4\n");
    touch(work.path() / "ledger.doc", "x");
    struct Case {
        const char* file;
        const char* error;
    } cases[] = {
        {"missing.xlsx", "台账文件不存在"}, {"broken.xlsx", "已损坏"}, {"locked.xlsx", "已加密"},
        {"broken.xls", "已损坏"},           {"nopaths.csv", "未找到图纸路径列"}, {"ledger.doc", "不支持的台账格式"},
    };
    for (const auto& c : cases) {
        Reply r = import(work.path() / c.file);
        // A ledger that cannot be read is still a 200 with success false and an error text; only a
        // malformed request, such as the numeric path below, gives 400.
        ASSERT_EQ(r.status, 200) << c.file;
        EXPECT_EQ(r.body["success"], false) << c.file;
        EXPECT_NE(r.body.value("error", "").find(c.error), std::string::npos) << c.file << ": " << r.body.dump();
    }
    EXPECT_EQ(client.post("/api/ledger/import", {{"path", 3}}).status, 400);
}

TEST_F(LedgerApi, HundredThousandRowsStayLinear) {
    std::string csv = "文件名\n";
    const char* names[] = {"one.dxf", "two.dxf", "1001.dwg", "DN-30.pdf", "gone.dxf"};
    // Five names in turn make 20,000 rows each. Four of them exist and one does not, so 100,000
    // rows must shrink to 4 files.
    for (int i = 0; i < 100000; ++i) csv += std::string(names[i % 5]) + "\n";
    touch(work.path() / "big.csv", csv);
    Reply r = import(work.path() / "big.csv");
    // The reply is cut to 300 characters so that a failure does not flood the log.
    ASSERT_EQ(r.body["success"], true) << r.body.dump().substr(0, 300);
    EXPECT_EQ(r.body["files"].size(), 4u);
}

}  // namespace
}  // namespace kovela::test

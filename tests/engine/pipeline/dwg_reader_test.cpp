// DWG drawings read without a converter: through the real DWG worker, on DWG
// fixtures made from our own DXF drawings (tests/fixtures/dwg/README.md).
// What the engine reads from each must be what it reads from the DXF source:
// records, preview geometry, layouts, templates. Files the reader cannot read
// fail alone, and the next file reads.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pipeline/dwg_worker.h"
#include "pipeline/parse_file.h"
#include "pipeline/read_drawing.h"
#include "server/preview_reply.h"
#include "temp_folder.h"

using namespace kovela;
namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = KOVELA_TEST_FIXTURES;

struct Pair {
    const char* dwg;
    const char* dxf;
};

// Each DWG fixture and the DXF it was made from.
const Pair kPairs[] = {
    {"dwg/six_sheets_r2000_gbk.dwg", "dxf/ezdxf_six_sheets_r2000_gbk.dxf"},
    {"dwg/layouts_r2000_gbk.dwg", "dxf/ezdxf_layouts_r2000_gbk.dxf"},
    {"dwg/sample_part_r2000_gbk.dwg", "dxf/sample_part_r2000_gbk.dxf"},
};

std::string fixture(const char* name) { return (kFixtures / name).string(); }

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A record as JSON without what names the file, the reader or the time.
ojson comparable(const Record& r) {
    ojson j = toJson(r);
    for (const char* key : {"file", "file_name", "status", "elapsed_sec", "parsed_at", "dwg_reader"}) j.erase(key);
    return j;
}

ojson previewOf(const std::string& path, const std::string& layout) {
    dxf::ReadOptions read;
    read.sheets = false;
    read.preview = true;
    read.previewLayout = layout;
    pipeline::DrawingRead d = pipeline::readDrawing(path, read, ParseOptions{});
    EXPECT_TRUE(d.document) << path << ": " << d.error;
    return d.document ? server::previewReply(*d.document) : ojson();
}

std::vector<std::string> layoutsOf(const std::string& path) {
    pipeline::DrawingRead d = pipeline::readDrawing(path, dxf::ReadOptions{}, ParseOptions{});
    std::vector<std::string> names;
    if (d.document)
        for (const auto& s : d.document->sheets) names.push_back(s.layout);
    return names;
}

}  // namespace

TEST(DwgReader, FixturesGiveTheRecordsOfTheirDxfSources) {
    ParseOptions options;
    options.enableBom = true;
    for (const Pair& p : kPairs) {
        SCOPED_TRACE(p.dwg);
        const auto fromDwg = parseFile(fixture(p.dwg), options);
        const auto fromDxf = parseFile(fixture(p.dxf), options);
        ASSERT_EQ(fromDwg.size(), fromDxf.size());
        for (std::size_t i = 0; i < fromDwg.size(); ++i) {
            EXPECT_EQ(fromDxf[i].status, "success") << fromDxf[i].failReason;
            EXPECT_EQ(fromDwg[i].status, "converted") << fromDwg[i].failReason;
            EXPECT_EQ(toJson(fromDwg[i])["dwg_reader"], "builtin");
            EXPECT_FALSE(toJson(fromDxf[i]).contains("dwg_reader"));
            EXPECT_EQ(comparable(fromDwg[i]).dump(), comparable(fromDxf[i]).dump());
        }
    }
    // The sample part's title block and bill of materials, read from GBK texts.
    const auto part = parseFile(fixture("dwg/sample_part_r2000_gbk.dwg"), options);
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(*part[0].field("零件名称"), "轴承座");
    ASSERT_EQ(part[0].bom.size(), 3u);
    EXPECT_EQ(part[0].bom[0].extra[2], (std::pair<std::string, std::string>{"名称", "座体"}));
}

TEST(DwgReader, PreviewAndLayoutsAreThoseOfTheDxfSource) {
    const std::string dwg = fixture("dwg/layouts_r2000_gbk.dwg");
    const std::string dxf = fixture("dxf/ezdxf_layouts_r2000_gbk.dxf");
    EXPECT_EQ(layoutsOf(dwg), (std::vector<std::string>{"Model", "布局甲", "布局乙"}));
    EXPECT_EQ(layoutsOf(dwg), layoutsOf(dxf));
    for (const char* layout : {"", "布局乙"}) {
        SCOPED_TRACE(layout);
        const ojson fromDwg = previewOf(dwg, layout), fromDxf = previewOf(dxf, layout);
        ASSERT_FALSE(fromDxf["entities"].empty());
        EXPECT_EQ(fromDwg.dump(), fromDxf.dump());
    }
}

TEST(DwgReader, TemplatesFitTheDwgAsTheyFitTheDxf) {
    // A region-text template over the sample part's title block.
    ParseOptions options;
    options.titleTemplates = {TemplateRef{
        "part", ojson::parse(R"({"mode": "region_text", "region": [230, 10, 410, 66], "field_map": {"图号": ["图号"]}})")}};
    const auto fromDwg = parseFile(fixture("dwg/sample_part_r2000_gbk.dwg"), options);
    const auto fromDxf = parseFile(fixture("dxf/sample_part_r2000_gbk.dxf"), options);
    ASSERT_EQ(fromDwg.size(), 1u);
    ASSERT_EQ(fromDxf.size(), 1u);
    EXPECT_EQ(fromDxf[0].usedTemplate, "part");
    EXPECT_EQ(comparable(fromDwg[0]).dump(), comparable(fromDxf[0]).dump());
}

TEST(DwgReader, AFileItCannotReadFailsAloneAndTheNextOneReads) {
    test::TempFolder dir;
    const std::string good = fixture("dwg/six_sheets_r2000_gbk.dwg");
    const std::string bytes = slurp(good);
    struct Case {
        const char* name;
        std::string content;
        const char* reason;  // the whole reason, or empty where only its start is fixed
    } cases[] = {
        {"text.dwg", "not a drawing at all", "DWG 读取失败：不是 DWG 文件"},
        {"old.dwg", "AC1009" + std::string(200, '\0'), "DWG 读取失败：不支持的 DWG 版本（AC1009）"},
        {"header_only.dwg", bytes.substr(0, 6) + std::string(4000, '\0'), ""},
        {"cut.dwg", bytes.substr(0, bytes.size() / 3), ""},
        {"empty.dwg", "", "DWG 读取失败：不是 DWG 文件"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir.path / c.name;
        std::ofstream(p, std::ios::binary) << c.content;
        const int startsBefore = pipeline::dwgWorkers().starts();
        const auto bad = parseFile(p.string(), ParseOptions{});
        ASSERT_EQ(bad.size(), 1u);
        EXPECT_EQ(bad[0].status, "failed");
        EXPECT_EQ(bad[0].dwgReader, "builtin");
        if (*c.reason) EXPECT_EQ(bad[0].failReason, c.reason);
        else EXPECT_EQ(bad[0].failReason.rfind("DWG 读取失败：", 0), 0u) << bad[0].failReason;
        // The worker that failed is replaced: the next file starts a new one and reads.
        const auto next = parseFile(good, ParseOptions{});
        ASSERT_EQ(next.size(), 6u);
        EXPECT_EQ(next[5].status, "converted") << next[5].failReason;
        EXPECT_EQ(*next[5].field("图号"), "SH-06");
        EXPECT_GT(pipeline::dwgWorkers().starts(), startsBefore);
    }
}

TEST(DwgReader, AFileNamedInGbkReadsToo) {
    // Names copied from another system may not be UTF-8; the worker gets the bytes.
    test::TempFolder dir;
    const fs::path named = dir.path / "\xC1\xE3\xBC\xFE.dwg";  // 零件 in GBK
    fs::copy_file(fixture("dwg/sample_part_r2000_gbk.dwg"), named);
    const auto records = parseFile(named.string(), ParseOptions{});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, "converted") << records[0].failReason;
    EXPECT_EQ(*records[0].field("图号"), "KV-2024-001");
    std::ofstream(dir.path / "\xBF\xD5.dwg", std::ios::binary);  // 空, an empty file
    const auto empty = parseFile((dir.path / "\xBF\xD5.dwg").string(), ParseOptions{});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].failReason, "DWG 读取失败：不是 DWG 文件");
}

TEST(DwgReader, AStoppedTaskStopsTheReading) {
    std::atomic<bool> stop{true};
    ParseOptions options;
    options.cancel = &stop;
    const auto records = parseFile(fixture("dwg/six_sheets_r2000_gbk.dwg"), options);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].status, "failed");
    EXPECT_EQ(records[0].failReason, "已取消");
    stop = false;
    EXPECT_EQ(parseFile(fixture("dwg/six_sheets_r2000_gbk.dwg"), options).size(), 6u);
}

TEST(DwgReader, AWorkerThatHangsOrDiesFailsTheFileAndIsReplaced) {
    // The time-out is short only where it is what ends the request.
    struct Case {
        const char* mode;
        std::chrono::milliseconds timeout;
        const char* error;
    } cases[] = {
        {"stall", std::chrono::milliseconds(300), "DWG 读取失败：读取超时（1 秒）"},
        {"die", std::chrono::milliseconds(60000), "DWG 读取失败：读取程序意外退出，文件可能已损坏或过大"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        workers::WorkerSetup setup;
        setup.name = "dwg";
        setup.argv = {workers::nodeRuntime(), KOVELA_FAULTY_WORKER_JS, KOVELA_WORKER_PROTOCOL_JS, c.mode};
        pipeline::DwgWorkerPool pool(setup, 1);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            const pipeline::DwgWorkerRead r = pool.read(fixture("dwg/six_sheets_r2000_gbk.dwg"), c.timeout);
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, c.error);
            EXPECT_EQ(pool.starts(), attempt);
        }
    }
}

TEST(DwgReader, WithoutAReaderTheConverterIsNamed) {
    pipeline::DwgWorkerPool none(workers::WorkerSetup{}, 2);
    const pipeline::DwgWorkerRead r = none.read(fixture("dwg/six_sheets_r2000_gbk.dwg"), std::chrono::seconds(10));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, pipeline::kNoDwgReader);
    // The client turns an error naming the converter into its download hint.
    EXPECT_NE(r.error.find("ODA"), std::string::npos);
}

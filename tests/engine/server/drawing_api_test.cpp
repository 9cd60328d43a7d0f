// Preview geometry, region texts, the sample files and the diagnostic package.

#include <gtest/gtest.h>
#include <zip.h>

#include <poppler-document.h>
#include <poppler-page.h>

#include <fstream>
#include <set>

#include "dxf_builder.h"
#include "engine_fixture.h"
#include "read_back.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Drives the engine's drawing, template and diagnostic routes over loopback HTTP and compares the
// JSON replies with known drawings. Each test gets its own engine, running inside the test process
// on an empty data folder, and a separate work folder for its input files. Preview and region
// requests are answered directly. Task tests post a start request, wait for a final status and
// only then fetch the records, because the start reply comes before the work is done. Several
// tests read one drawing by two routes or readers, so that agreement between them is the proof.
class DrawingApi : public ::testing::Test {
protected:
    // Declaration order matters: members are destroyed in reverse, so the client goes first, then
    // the engine stops, and only then are the folders it may be writing to removed.
    TempDir data;
    TempDir work;
    EngineInProcess engine{data.path()};
    EngineClient client = engine.client();
};

TEST_F(DrawingApi, EntitiesDescribeModelSpace) {
    std::string file = writePartDrawings(work.path(), "g", 1)[0];
    Reply r = client.post("/api/drawing/entities", {{"file_path", file}, {"layout", ""}});
    ASSERT_EQ(r.status, 200);
    // A reply without a success key passes, since the default is true; only an explicit false
    // fails, and the whole body is then printed.
    ASSERT_NE(r.body.value("success", true), false) << r.body.dump();
    // Asserted rather than expected because the next lines index into the array. Entries 2 and 3
    // are the largest X and Y, here the 420 x 297 sheet.
    ASSERT_EQ(r.body["bounds"].size(), 4u);
    EXPECT_NEAR(r.body["bounds"][2].get<double>(), 420, 1e-6);
    EXPECT_NEAR(r.body["bounds"][3].get<double>(), 297, 1e-6);
    std::set<std::string> types;
    bool numberText = false;
    for (const auto& e : r.body["entities"]) {
        types.insert(e["type"].get<std::string>());
        if (e.value("text", "") == "DN-g-0") numberText = true;
    }
    // Comparing whole sets fails on a missing type and on an unexpected one alike; repeats of a
    // type collapse into one entry.
    EXPECT_EQ(types, (std::set<std::string>{"line", "circle", "arc", "text"}));
    EXPECT_TRUE(numberText);
}

TEST_F(DrawingApi, EntitiesOfThePaperLayoutAsked) {
    testsupport::DxfBuilder b;
    // Model space lies far from the origin while both sheets start at 0,0, so the largest X alone
    // tells which space was read: -24,999,000 for model space, 420 or 297 for a sheet.
    b.line(-25'000'000, -25'000'000, -24'999'000, -24'999'500);
    b.beginLayout("A3-Layout").line(0, 0, 420, 297).text(325, 42, 5, "KV-1").endLayout();
    b.beginLayout("第二张").line(0, 0, 297, 210).text(200, 20, 5, "KV-2").endLayout();
    const fs::path file = work.path() / "sheets.dxf";
    b.save(file.string());
    struct Case {
        std::string asked, shown;
        double maxX;
        std::string text;
    };
    // The reply names the layout that was shown, not the one asked for. An unknown name therefore
    // comes back as an empty string, the same as an explicit request for model space.
    const Case cases[] = {
        {"", "", -24'999'000, ""},
        {"A3-Layout", "A3-Layout", 420, "KV-1"},
        {"第二张", "第二张", 297, "KV-2"},
        {"no such layout", "", -24'999'000, ""},  // model space rather than nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        Reply r = client.post("/api/drawing/entities", {{"file_path", file.string()}, {"layout", c.asked}});
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body["success"], true) << r.body.dump();
        EXPECT_EQ(r.body["layout"], c.shown);
        // Exact comparison works because these whole numbers are represented exactly in a double.
        EXPECT_EQ(r.body["bounds"][2].get<double>(), c.maxX);
        // Without this check an empty reply would pass the model space cases, whose expected text
        // is also empty.
        ASSERT_FALSE(r.body["entities"].empty());
        std::string texts;
        // Lines contribute an empty string, so the joined text equals the single text of the
        // sheet. Text leaking in from another layout would make it longer.
        for (const auto& e : r.body["entities"]) texts += e["text"].get<std::string>();
        EXPECT_EQ(texts, c.text);
    }
}

TEST_F(DrawingApi, EntitiesRefuseWhatCannotBeShown) {
    fs::path dwg = work.path() / "part.dwg";
    // The content starts like a DWG version tag but holds no drawing, so the extension is accepted
    // and the failure comes from reading. The temporary stream closes at the end of the statement,
    // so the bytes are on disk before the request.
    std::ofstream(dwg) << "AC1032 not really";
    fs::path txt = work.path() / "notes.txt";
    std::ofstream(txt) << "text";
    struct Case {
        std::string path;
        const char* errorHas;
    };
    const Case cases[] = {
        {dwg.string(), "DWG 读取失败："},
        {(work.path() / "missing.dxf").string(), "文件不存在"},
        {txt.string(), "仅支持 DXF/DWG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Reply r = client.post("/api/drawing/entities", {{"file_path", c.path}, {"layout", ""}});
        // A drawing that cannot be shown is an ordinary answer: HTTP 200, with success false and a
        // reason in the body.
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body["success"], false);
        EXPECT_NE(r.body["error"].get<std::string>().find(c.errorHas), std::string::npos) << r.body.dump();
    }
    fs::path truncated = work.path() / "cut.dxf";
    // The file ends right after group code 10, which announces the X coordinate of the line's
    // start, so the value itself is missing. The reader has to refuse it instead of showing a
    // partial drawing.
    std::ofstream(truncated) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n";
    Reply cut = client.post("/api/drawing/entities", {{"file_path", truncated.string()}, {"layout", ""}});
    EXPECT_EQ(cut.body["success"], false);
}

TEST_F(DrawingApi, RegionTextsReadTheTitleBlock) {
    std::string file = writePartDrawings(work.path(), "r", 1)[0];
    // Picked from bottom-right to top-left: corners in any order.
    Reply r = client.post("/api/drawing/region_texts",
                          {{"file_path", file}, {"region", {410, 66, 230, 10}}, {"field_map", {{"图号", "图号"}}}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    EXPECT_EQ(r.body["fields"]["图号"], "DN-r-0") << r.body.dump();
    std::string texts = r.body["texts"].dump();
    EXPECT_NE(texts.find("零件名称"), std::string::npos);
    EXPECT_EQ(texts.find("深沟球轴承"), std::string::npos);  // the BOM lies outside the region

    // The sheet spans 0 to 420 by 0 to 297, so this rectangle touches nothing. Finding no text
    // gives an empty list with status 200, not an error.
    Reply empty = client.post("/api/drawing/region_texts",
                              {{"file_path", file}, {"region", {-500, -500, -400, -400}}, {"field_map", ojson::object()}});
    ASSERT_EQ(empty.status, 200);
    EXPECT_TRUE(empty.body["texts"].empty());
}

TEST_F(DrawingApi, ADwgPreviewsAndGivesRegionTextsAsItsDxfSource) {
    // A DWG made from the DXF (tests/fixtures/dwg), read without a converter.
    const fs::path fixtures = KOVELA_TEST_FIXTURES;
    const std::string dwg = (fixtures / "dwg/sample_part_r2000_gbk.dwg").string();
    const std::string dxf = (fixtures / "dxf/sample_part_r2000_gbk.dxf").string();
    const ojson region = {{"region", {230, 10, 410, 66}}, {"field_map", {{"图号", "图号"}}}};
    // Asks both routes about one path. The shared region object is copied before the path is
    // added, so both calls of the lambda send the same region and field map.
    auto ask = [&](const std::string& path) {
        ojson entities = client.post("/api/drawing/entities", {{"file_path", path}, {"layout", ""}}).body;
        ojson body = region;
        body["file_path"] = path;
        ojson texts = client.post("/api/drawing/region_texts", body).body;
        return std::make_pair(entities, texts);
    };
    const auto [dwgEntities, dwgTexts] = ask(dwg);
    const auto [dxfEntities, dxfTexts] = ask(dxf);
    // Guards the comparison below: two failed or empty replies would also be equal to each other.
    ASSERT_GT(dxfEntities["entities"].size(), 200u);
    // Comparing the serialized text covers each value and also the order of the entities.
    EXPECT_EQ(dwgEntities.dump(), dxfEntities.dump());
    // The drawing number is checked on the DXF side only; the equality on the next line carries it
    // over to the DWG.
    EXPECT_EQ(dxfTexts["fields"]["图号"], "KV-2024-001");
    EXPECT_EQ(dwgTexts.dump(), dxfTexts.dump());
}

TEST_F(DrawingApi, ADwgPreviewUsesTheConverterItsRequestNames) {
    const std::string dwg = (fs::path(KOVELA_TEST_FIXTURES) / "dwg/sample_part_r2000_gbk.dwg").string();
    // The folder is never created, so the converter is sure to be missing. The error has to repeat
    // this exact path, which shows that the request's own setting was used.
    const std::string converter = (work.path() / "nowhere" / "ODAFileConverter").string();
    const ojson region = {{"region", {230, 10, 410, 66}}, {"field_map", ojson::object()}};
    ojson entities = {{"file_path", dwg}, {"layout", ""}, {"oda_path", converter}};
    ojson texts = region;
    texts["file_path"] = dwg;
    texts["oda_path"] = converter;
    for (const auto& [route, body] : {std::pair{"/api/drawing/entities", entities}, std::pair{"/api/drawing/region_texts", texts}}) {
        SCOPED_TRACE(route);
        Reply r = client.post(route, body);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.body["success"], false);
        EXPECT_EQ(r.body["error"], "找不到 ODA File Converter：" + converter);
        // An empty path names no converter: the built-in reader reads it.
        ojson builtin = body;
        builtin["oda_path"] = "";
        // The same body with only the path emptied must succeed, so the failure above came from
        // the named converter and not from the drawing.
        EXPECT_NE(client.post(route, builtin).body.value("success", true), false);
    }
    ojson bad = entities;
    // This request still names the missing converter, which alone gives a 200 with an error.
    // Status 400 shows that a timeout of 0 is rejected as a bad request instead.
    bad["oda_timeout"] = 0;
    EXPECT_EQ(client.post("/api/drawing/entities", bad).status, 400);
}

TEST_F(DrawingApi, ADwgPreviewDoesNotTakeTheConverterOfAnEarlierTask) {
    const std::string dwg = (fs::path(KOVELA_TEST_FIXTURES) / "dwg/sample_part_r2000_gbk.dwg").string();
    const std::string converter = (work.path() / "nowhere" / "ODAFileConverter").string();
    ojson task = taskRequest("odatask", {dwg}, "");
    task["extra"]["oda_path"] = converter;
    ASSERT_EQ(client.post("/api/drawing/start", task).status, 200);
    // The task ends as done although its only file could not be read; the failure is kept in that
    // file's record.
    ASSERT_EQ(waitForTaskEnd(client, "odatask"), "done");
    const ojson records = client.get("/api/results/odatask").body["records"];
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["fail_reason"], "找不到 ODA File Converter：" + converter);  // the task used it

    // Requests that name no converter are read by the built-in reader.
    Reply entities = client.post("/api/drawing/entities", {{"file_path", dwg}, {"layout", ""}});
    ASSERT_EQ(entities.status, 200);
    EXPECT_NE(entities.body.value("success", true), false) << entities.body.dump().substr(0, 300);
    EXPECT_GT(entities.body["entities"].size(), 200u);
    Reply texts = client.post("/api/drawing/region_texts", {{"file_path", dwg},
                                                            {"region", {230, 10, 410, 66}},
                                                            {"field_map", {{"图号", "图号"}}}});
    ASSERT_EQ(texts.status, 200);
    EXPECT_EQ(texts.body["fields"]["图号"], "KV-2024-001") << texts.body.dump();
}

TEST_F(DrawingApi, ATaskReadsDwgDrawingsWithoutAConverter) {
    const fs::path fixtures = KOVELA_TEST_FIXTURES;
    const std::vector<std::string> files = {(fixtures / "dwg/six_sheets_r2000_gbk.dwg").string(),
                                            (fixtures / "dwg/sample_part_r2000_gbk.dwg").string()};
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("dwgtask", files, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "dwgtask"), "done");
    Reply recs = client.get("/api/results/dwgtask");
    // One file can yield several records: six sheets from the first drawing plus one part from the
    // second make seven.
    ASSERT_EQ(recs.body["records"].size(), 7u) << recs.body.dump();
    // A multiset ignores the order in which records arrive but keeps repeats, so a sheet read
    // twice would show.
    std::multiset<std::string> numbers;
    for (const ojson& rec : recs.body["records"]) {
        // Records read from DWG carry the status converted, while a DXF read directly ends as
        // success, as the sample file test expects.
        EXPECT_EQ(rec["status"], "converted") << rec.dump();
        EXPECT_EQ(rec["dwg_reader"], "builtin");
        numbers.insert(rec["fields"]["图号"].get<std::string>());
    }
    EXPECT_EQ(numbers, (std::multiset<std::string>{"SH-01", "SH-02", "SH-03", "SH-04", "SH-05", "SH-06", "KV-2024-001"}));
}

TEST_F(DrawingApi, SampleFilesParseAndTheirTemplateFitsThePdf) {
    Reply r = client.post("/api/sample_files", ojson::object());
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    ASSERT_EQ(r.body["files"].size(), 2u);
    std::string dxf = r.body["files"][0], pdf = r.body["files"][1];
    EXPECT_EQ(fs::path(dxf).extension(), ".dxf");
    EXPECT_EQ(fs::path(pdf).extension(), ".pdf");
    // A fresh folder for every call.
    Reply again = client.post("/api/sample_files", ojson::object());
    EXPECT_NE(fs::path(again.body["files"][0].get<std::string>()).parent_path(), fs::path(dxf).parent_path());

    // The DXF reads in an independent reader and parses with title block and BOM.
    ProcessResult ez = runProcess({"/usr/bin/python3", "-c",
                                   "import sys, ezdxf\n"
                                   "doc = ezdxf.readfile(sys.argv[1])\n"
                                   "print(sum(1 for e in doc.modelspace() if e.dxftype() == 'TEXT'))", dxf});
    ASSERT_EQ(ez.exitCode, 0) << ez.err;
    // The conversion stops at the newline that print adds. The exit code is asserted first because
    // a failed script may print no number, and std::stoi would then throw.
    EXPECT_GT(std::stoi(ez.out), 40);
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("sample", {dxf}, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "sample"), "done");
    Reply recs = client.get("/api/results/sample");
    ASSERT_EQ(recs.body["records"].size(), 1u);
    const ojson& rec = recs.body["records"][0];
    EXPECT_EQ(rec["status"], "success") << rec.dump();
    EXPECT_EQ(rec["fields"]["图号"], "KV-2024-001");
    EXPECT_EQ(rec["fields"]["零件名称"], "轴承座");
    EXPECT_EQ(rec["fields"]["材料"], "HT200");
    EXPECT_EQ(rec["bom"].size(), 3u) << rec["bom"].dump();

    // The saved template names the PDF's title block: its region holds the
    // drawing number in the PDF's own text layer.
    Reply tpl = client.get("/api/templates/list?type=ocr");
    // The sample route has been called twice by now, yet one template is listed: a repeated call
    // must not pile up copies.
    ASSERT_EQ(tpl.body["templates"].size(), 1u);
    EXPECT_EQ(tpl.body["templates"][0]["name"], "样例OCR模板");
    const ojson& cfg = tpl.body["templates"][0]["config"];
    EXPECT_EQ(cfg["anchor"], "lt_pt");
    // Poppler hands over raw pointers that the caller owns. The page is declared after the
    // document and so is destroyed before it.
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(pdf));
    ASSERT_TRUE(doc);
    std::unique_ptr<poppler::page> page(doc->create_page(0));
    ASSERT_TRUE(page);
    EXPECT_NEAR(page->page_rect().width(), cfg["page_width"].get<double>(), 0.5);
    EXPECT_NEAR(page->page_rect().height(), cfg["page_height"].get<double>(), 0.5);
    std::map<std::string, bool> inside;
    for (const auto& box : page->text_list()) {
        auto bytes = box.text().to_utf8();
        std::string word(bytes.begin(), bytes.end());
        auto b = box.bbox();
        // The region is read as left, top, right, bottom in the coordinates of the text boxes. A
        // word counts as inside only when its whole box fits; one crossing the edge does not.
        bool in = b.left() >= cfg["title_region"][0].get<double>() && b.right() <= cfg["title_region"][2].get<double>() &&
                  b.top() >= cfg["title_region"][1].get<double>() && b.bottom() <= cfg["title_region"][3].get<double>();
        // The first lookup of a word creates a false entry, so words outside are recorded too. A
        // word that occurs several times counts as inside if one of its boxes is.
        inside[word] = inside[word] || in;
    }
    EXPECT_TRUE(inside["KV-2024-002"]);
    EXPECT_TRUE(inside["端盖"]);
    // The count comes first because indexing a word the page lacks would also give false, and the
    // check would pass without the heading being there.
    EXPECT_TRUE(inside.count("技术要求：") && !inside["技术要求："]);

    // And a task with that template reads the PDF's title block.
    ojson req = taskRequest("sample_pdf", {pdf}, "");
    req["ocr_template"] = "样例OCR模板";
    ASSERT_EQ(client.post("/api/drawing/start", req).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "sample_pdf"), "done");
    Reply pdfRecs = client.get("/api/results/sample_pdf");
    ASSERT_GE(pdfRecs.body["records"].size(), 1u);
    const ojson& pr = pdfRecs.body["records"][0];
    // The fields below are what matters here, so any status other than failed is accepted.
    EXPECT_NE(pr["status"], "failed") << pr.dump();
    EXPECT_EQ(pr["fields"]["图号"], "KV-2024-002") << pr.dump();
    EXPECT_EQ(pr["fields"]["零件名称"], "端盖") << pr.dump();
    EXPECT_EQ(pr["used_template"], "样例OCR模板") << pr.dump();
}

TEST_F(DrawingApi, DiagnosticPackageHoldsEngineFactsAndClientLogs) {
    fs::path logs = work.path() / "logs";
    fs::create_directories(logs);
    // One file that belongs in the package and one that does not: the checks below expect the .log
    // file to be packed and notes.txt to be left out.
    std::ofstream(logs / "2024-03-05.log") << "client line\n";
    std::ofstream(logs / "notes.txt") << "not a log\n";
    auto files = writePartDrawings(work.path(), "z", 1);
    // A finished task is needed first, since the package is expected to hold a log named after its
    // id, diag.
    ASSERT_EQ(client.post("/api/drawing/start", taskRequest("diag", files, "")).status, 200);
    ASSERT_EQ(waitForTaskEnd(client, "diag"), "done");

    Reply r = client.post("/api/diagnostic", {{"client_logs_dir", logs.string()}});
    ASSERT_EQ(r.body["success"], true) << r.body.dump();
    std::string zipPath = r.body["path"];
    int err = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    std::set<std::string> names;
    // The names belong to the open archive, so they are copied into strings before zip_close
    // releases it.
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.insert(zip_get_name(z, i, 0));
    zip_close(z);
    EXPECT_TRUE(names.count("engine.json"));
    EXPECT_TRUE(names.count("snapshots.json"));
    EXPECT_TRUE(names.count("task_logs/diag.log"));
    EXPECT_TRUE(names.count("client_logs/2024-03-05.log"));
    EXPECT_FALSE(names.count("client_logs/notes.txt"));

    // A log folder that does not exist fails the whole request instead of giving a package without
    // client logs.
    Reply missing = client.post("/api/diagnostic", {{"client_logs_dir", (work.path() / "nope").string()}});
    EXPECT_EQ(missing.body["success"], false);
    EXPECT_NE(missing.body["error"].get<std::string>().find("日志目录不存在"), std::string::npos);
}

}  // namespace
}  // namespace kovela::test

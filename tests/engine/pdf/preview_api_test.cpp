// The preview calls through the real engine over loopback: page sizes, a
// rendered page fetched back as PNG, refusals of every other path, region
// texts, and broken files answered with a reason.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>

#include "common/atomic_file.h"
#include "engine_fixture.h"
#include "pdf/pdf_error.h"
#include "pdf_fixtures.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// As the client sends it: every byte outside the unreserved set percent-encoded.
std::string encoded(const std::string& s) {
    // Bytes are taken as unsigned because std::isalnum is undefined for negative values and the
    // shift must give an index from 0 to 15. A slash becomes %2F, and 图, three bytes in UTF-8,
    // becomes %E5%9B%BE.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else out += {'%', hex[c >> 4], hex[c & 15]};
    }
    return out;
}

// Member order matters: the engine is built from the folder's path and the client from the engine.
// Destruction runs the other way round, so the engine is gone before its data folder is.
class PreviewApi : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = (dir.path() / "图纸 一.pdf").string();
        writeFixturePdf(pdf, {{PageKind::Vector, sampleTitle("KV-1"), {}}, {PageKind::Rotated, sampleTitle("KV-2"), {}}});
        writeBrokenPdf(dir.path() / "broken.pdf");
    }
    TempDir dir;
    EngineInProcess engine{dir.path() / "data"};
    EngineClient client = engine.client();
    std::string pdf;
};

TEST_F(PreviewApi, PageSizesAndARenderedPageServedAsPng) {
    Reply sizes = client.post("/api/drawing/preview", {{"file_path", pdf}, {"mode", "pdf"}});
    ASSERT_EQ(sizes.status, 200);
    ASSERT_EQ(sizes.body["pages"].size(), 2u);
    // Index 1 is the turned page, so its width must be that of the page as displayed.
    EXPECT_NEAR(sizes.body["pages"][1]["width"].get<double>(), kA3W, 0.5);

    Reply page = client.post("/api/preview/pdf_page", {{"file_path", pdf}, {"page", 1}, {"scale", 2.0}});
    ASSERT_EQ(page.body["success"], true) << page.body.dump();
    const std::string png = page.body["png"];
    // Renderings belong in the engine's own data folder, not beside the PDF. Both sides are
    // resolved so that a linked temporary folder does not break the comparison.
    EXPECT_EQ(fs::canonical(fs::path(png).parent_path()), fs::canonical(dir.path() / "data" / "render"));
    // The same request again names the same file.
    EXPECT_EQ(client.post("/api/preview/pdf_page", {{"file_path", pdf}, {"page", 1}, {"scale", 2.0}}).body["png"], png);

    // A plain HTTP client is used because this reply is image bytes, and the headers need checking
    // too. The port is asked from the running engine.
    httplib::Client http("127.0.0.1", engine.port());
    auto res = http.Get("/api/preview/png?path=" + encoded(png));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
    std::ifstream in(png, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(res->body, bytes);
}

TEST_F(PreviewApi, PngDownloadRefusesEveryOtherPath) {
    // Rendering a page first makes sure the render folder exists and gives a real path to climb
    // out from.
    Reply page = client.post("/api/preview/pdf_page", {{"file_path", pdf}, {"page", 0}, {"scale", 0.5}});
    ASSERT_EQ(page.body["success"], true);
    const fs::path png = page.body["png"].get<std::string>();
    // The content is a marker: the loop below checks that it never turns up in a reply.
    std::ofstream(dir.path() / "outside.png") << "secret";
    // The PDF is a file the engine may render from but must not hand out. The path with two ".."
    // steps leads from render through data to outside.png, so it names an existing file by a
    // detour.
    const std::string refused[] = {
        pdf,
        (dir.path() / "outside.png").string(),
        (png.parent_path() / ".." / ".." / "outside.png").string(),
        "/etc/passwd",
        "../../../../etc/passwd",
        "",
    };
    httplib::Client http("127.0.0.1", engine.port());
    for (const auto& p : refused) {
        auto res = http.Get("/api/preview/png?path=" + encoded(p));
        ASSERT_TRUE(res) << p;
        EXPECT_EQ(res->status, 404) << p;
        // With exceptions switched off, a body that is not JSON becomes a discarded value, and the
        // next check reports it with the body's text.
        ojson body = ojson::parse(res->body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << res->body;
        EXPECT_TRUE(body["detail"].is_string());
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
    // Leaving the parameter out gets the same answer as an empty path, not a different kind of
    // error.
    auto noParam = http.Get("/api/preview/png");
    ASSERT_TRUE(noParam);
    EXPECT_EQ(noParam->status, 404);
}

TEST_F(PreviewApi, RegionTextsOfAPickedRegion) {
    // The corners arrive in reverse, lower right before upper left, as when a user drags the
    // selection upward. The engine has to put them in order to find the same row.
    Reply r = client.post("/api/preview/region_texts",
                          {{"file_path", pdf}, {"page", 1},
                           {"region", {kTitleX + kTitleW + 2, kTitleY + kTitleRowH - 2, kTitleX - 2, kTitleY - 2}}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["texts"], ojson::array({"零件名称", "支架", "图号", "KV-2"})) << r.body.dump();
    EXPECT_EQ(r.body["debug"]["ocr"], false);
}

TEST_F(PreviewApi, BadFilesAndRequestsGetClearAnswers) {
    // A well-formed request for an unreadable file is answered with status 200 and a reason in the
    // body. Status 400 is kept for malformed requests, further down.
    const std::string broken = (dir.path() / "broken.pdf").string();
    Reply sizes = client.post("/api/drawing/preview", {{"file_path", broken}, {"mode", "pdf"}});
    EXPECT_EQ(sizes.status, 200);
    EXPECT_EQ(sizes.body["success"], false);
    EXPECT_EQ(sizes.body["error"], pdf::kBrokenPdf);
    EXPECT_TRUE(sizes.body["pages"].empty());

    Reply page = client.post("/api/preview/pdf_page", {{"file_path", broken}, {"page", 0}, {"scale", 2.0}});
    EXPECT_EQ(page.body["success"], false);
    EXPECT_EQ(page.body["error"], pdf::kBrokenPdf);

    // For region texts the reason travels as the first entry of the debug log, beside an empty
    // list of texts.
    Reply region = client.post("/api/preview/region_texts", {{"file_path", broken}, {"page", 0}, {"region", {0, 0, 10, 10}}});
    EXPECT_EQ(region.status, 200);
    EXPECT_TRUE(region.body["texts"].empty());
    EXPECT_EQ(region.body["debug"]["logs"][0], pdf::kBrokenPdf);

    // In turn: no file path, a page sent as text, a negative page, a region of three numbers, and
    // a path that is a number. Each must be refused with status 400 and a readable detail.
    struct Case {
        std::string path;
        ojson body;
    } bad[] = {
        {"/api/preview/pdf_page", {{"page", 0}}},
        {"/api/preview/pdf_page", {{"file_path", pdf}, {"page", "1"}}},
        {"/api/preview/pdf_page", {{"file_path", pdf}, {"page", -1}}},
        {"/api/preview/region_texts", {{"file_path", pdf}, {"page", 0}, {"region", {1, 2, 3}}}},
        {"/api/drawing/preview", {{"file_path", 5}}},
    };
    for (const auto& c : bad) {
        Reply r = client.post(c.path, c.body);
        EXPECT_EQ(r.status, 400) << c.path << " " << c.body.dump();
        EXPECT_TRUE(r.body["detail"].is_string());
    }
    // Page 7 is a valid number, and only the file can tell that it has two pages. So this fails
    // like a file problem, with success false, while -1 above is a bad request.
    Reply far = client.post("/api/preview/pdf_page", {{"file_path", pdf}, {"page", 7}, {"scale", 2.0}});
    EXPECT_EQ(far.body["success"], false);
    EXPECT_EQ(far.body["error"].get<std::string>().rfind(pdf::kNoSuchPage, 0), 0u);
}

}  // namespace
}  // namespace kovela::test

namespace kovela::test {
namespace {

// The demonstration's PDF in a real task with the template the sample call
// stored: the template's fields, one record, read from vector text.
TEST(PdfTaskApi, SamplePdfParsesWithTheSampleTemplate) {
    // The folder is declared before the engine so that it outlives it.
    TempDir dir;
    EngineInProcess engine(dir.path() / "data");
    EngineClient client = engine.client();
    // This call has to come before the task, which uses both the PDF and the template it provides.
    Reply samples = client.post("/api/sample_files", ojson::object());
    ASSERT_EQ(samples.body["success"], true) << samples.body.dump();
    std::string pdf;
    // The files are told apart by extension. Should there be several PDFs, the last one is used.
    for (const auto& f : samples.body["files"])
        if (fs::path(f.get<std::string>()).extension() == ".pdf") pdf = f;
    ASSERT_FALSE(pdf.empty());

    ojson request = taskRequest("pdf1", {pdf}, "");
    // The template is requested by name, and used_template in the record below confirms that this
    // one was applied.
    request["ocr_template"] = "样例OCR模板";
    ASSERT_EQ(client.post("/api/drawing/start", request).status, 200);
    // The results are read only once the task has ended; before that the record might not be there
    // yet.
    ASSERT_EQ(waitForTaskEnd(client, "pdf1"), "done");
    Reply recs = client.get("/api/results/pdf1");
    ASSERT_EQ(recs.body["records"].size(), 1u) << recs.body.dump();
    // A reference into the reply's body, valid only as long as recs lives.
    const ojson& r = recs.body["records"][0];
    EXPECT_EQ(r["status"], "success");
    EXPECT_EQ(r["source"], "pdf");
    EXPECT_EQ(r["page_index"], 0);
    EXPECT_EQ(r["used_template"], "样例OCR模板");
    EXPECT_EQ(r["fields"]["图号"], "KV-2024-002");
    EXPECT_EQ(r["fields"]["零件名称"], "端盖");
    EXPECT_EQ(r["highlight"].size(), 4u);
}

}  // namespace
}  // namespace kovela::test

// Page sizes, rendered pages and their reuse, the render folder's boundary.

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "engine_fixture.h"
#include "pdf/pdf_error.h"
#include "pdf/pdf_preview.h"
#include "pdf/png_store.h"
#include "pdf_fixtures.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder and a fresh three-page PDF: page 0 upright, page 1 turned, page 2
// with its title block as an image. The file name has Chinese characters and a blank, so such
// paths are exercised throughout.
class PdfPreview : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = (dir.path() / "图纸 一.pdf").string();
        writeFixturePdf(pdf, {{PageKind::Vector, sampleTitle("KV-1"), sampleBom()},
                              {PageKind::Rotated, sampleTitle("KV-2"), {}},
                              {PageKind::ImageText, sampleTitle("KV-300-09"), {}}});
        // Only the path is set; the folder does not exist until a page is rendered.
        render = dir.path() / "render";
    }
    TempDir dir;
    std::string pdf;
    fs::path render;
};

TEST_F(PdfPreview, PageSizesAreThoseOfTheDisplayedPages) {
    const auto pages = pdf::pageSizes(pdf);
    ASSERT_EQ(pages.size(), 3u);
    for (const auto& p : pages) {
        EXPECT_NEAR(p.width, kA3W, 0.5);   // the turned page too
        EXPECT_NEAR(p.height, kA3H, 0.5);
    }
}

TEST_F(PdfPreview, RenderedPageIsAPngReusedUntilTheFileChanges) {
    fs::path png = pdf::renderPagePng(pdf, 1, 1.0, render);
    EXPECT_EQ(png.parent_path(), render);
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    // IHDR: width and height of the displayed (turned) page at scale 1.
    in.seekg(16);
    unsigned char wh[8];
    in.read(reinterpret_cast<char*>(wh), 8);
    const unsigned w = (wh[0] << 24) | (wh[1] << 16) | (wh[2] << 8) | wh[3];
    const unsigned h = (wh[4] << 24) | (wh[5] << 16) | (wh[6] << 8) | wh[7];
    EXPECT_NEAR(w, kA3W, 1.5);
    EXPECT_NEAR(h, kA3H, 1.5);

    // The same path with an unchanged write time shows that the second call did not write the PNG
    // again.
    const auto written = fs::last_write_time(png);
    EXPECT_EQ(pdf::renderPagePng(pdf, 1, 1.0, render), png);
    EXPECT_EQ(fs::last_write_time(png), written);
    EXPECT_NE(pdf::renderPagePng(pdf, 1, 2.0, render), png);
    EXPECT_NE(pdf::renderPagePng(pdf, 0, 1.0, render), png);

    // Another version of the file is another rendering.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The new file has two pages so that index 1 still exists; only the changed content can
    // explain a different path.
    writeFixturePdf(pdf, {{PageKind::Blank, {}, {}}, {PageKind::Blank, {}, {}}});
    EXPECT_NE(pdf::renderPagePng(pdf, 1, 1.0, render), png);

    // A file that is gone is refused, even with its rendering still cached.
    const fs::path again = pdf::renderPagePng(pdf, 1, 1.0, render);
    fs::remove(pdf);
    EXPECT_THROW(pdf::renderPagePng(pdf, 1, 1.0, render), pdf::PdfError);
    EXPECT_TRUE(fs::exists(again));
}

TEST_F(PdfPreview, BadRenderRequestsFailWithAReason) {
    struct Case {
        int page;
        double scale;
        std::string reasonStart;
    } cases[] = {
        {3, 1.0, pdf::kNoSuchPage},
        {-1, 1.0, pdf::kNoSuchPage},
        {0, 0.0, "渲染缩放系数"},
        {0, 100.0, "渲染缩放系数"},
    };
    for (const auto& c : cases) {
        try {
            pdf::renderPagePng(pdf, c.page, c.scale, render);
            ADD_FAILURE() << c.page << " " << c.scale;
        } catch (const pdf::PdfError& e) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(std::string(e.what()).rfind(c.reasonStart, 0), 0u) << e.what();
        }
    }
}

TEST_F(PdfPreview, OnlyRenderedPngsInsideTheRenderFolderAreHandedOut) {
    fs::path png = pdf::renderPagePng(pdf, 0, 0.5, render);
    EXPECT_EQ(pdf::renderedFile(render, png.string()), fs::canonical(png));
    // A path that leaves the folder and comes back is accepted, because what counts is where it
    // ends up.
    EXPECT_EQ(pdf::renderedFile(render, (render / ".." / "render" / png.filename()).string()), fs::canonical(png));

    // These files really exist, so their refusal cannot come from a missing file.
    std::ofstream(dir.path() / "secret.png") << "x";
    std::ofstream(render / "notes.txt") << "x";
    fs::create_directories(render / "sub");
    std::ofstream(render / "sub" / "inner.png") << "x";
    // The link has a .png name and lies directly in the folder, but its target is outside, so a
    // check of the path's text alone would let it through.
    fs::create_symlink(dir.path() / "secret.png", render / "link.png");
    // The subfolder's PNG is refused too: only files directly in the render folder are handed out.
    // The folder itself and an empty path must give no value.
    const std::string refused[] = {
        (dir.path() / "secret.png").string(),
        (render / ".." / "secret.png").string(),
        (render / "link.png").string(),
        (render / "notes.txt").string(),
        (render / "sub" / "inner.png").string(),
        (render / "missing.png").string(),
        render.string(),
        "/etc/passwd",
        "",
    };
    for (const auto& p : refused) EXPECT_FALSE(pdf::renderedFile(render, p).has_value()) << p;
}

}  // namespace
}  // namespace kovela::test

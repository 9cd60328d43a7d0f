// Opening a PDF: small files are parsed from one read into memory, large ones
// from disk; both must give the same words and the same refusals. poppler's
// UTF-16 words into UTF-8.

#include <gtest/gtest.h>

#include <fstream>

#include "engine_fixture.h"
#include "pdf/object_numbers.h"
#include "pdf/page_text.h"
#include "pdf/pdf_document.h"
#include "pdf_fixtures.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// Every word of every page as one line of text, position and turn.
std::vector<std::string> wordsOf(const poppler::document& doc) {
    std::vector<std::string> out;
    for (int i = 0; i < doc.pages(); ++i) {
        for (const auto& w : pdf::textLayerWords(*pdf::openPage(doc, i))) {
            char pos[96];
            std::snprintf(pos, sizeof pos, " %.2f %.2f %.2f %.2f %d %d", w.box.x1, w.box.y1, w.box.x2, w.box.y2,
                          w.quarterTurns, w.spaceAfter ? 1 : 0);
            out.push_back(std::to_string(i) + " " + w.text + pos);
        }
    }
    return out;
}

// What openPdf throws, or "" when it opens the file.
std::string refusalOf(const fs::path& file, std::uintmax_t inMemoryLimit) {
    try {
        pdf::openPdf(file.string(), inMemoryLimit);
        return "";
    } catch (const pdf::PdfError& e) {
        return e.what();
    }
}

TEST(OpenPdf, MemoryAndDiskGiveTheSameWordsAndRefusals) {
    TempDir dir;
    const fs::path plain = dir.path() / "图纸.pdf";
    writeFixturePdf(plain, {{PageKind::Vector, sampleTitle("KV-1"), sampleBom()}, {PageKind::Rotated, sampleTitle("KV-2"), {}}});
    auto fromMemory = pdf::openPdf(plain.string());
    auto fromDisk = pdf::openPdf(plain.string(), 0);
    ASSERT_EQ(fromMemory->pages(), 2);
    ASSERT_EQ(fromDisk->pages(), 2);
    const auto words = wordsOf(*fromMemory);
    EXPECT_GT(words.size(), 40u);
    EXPECT_EQ(words, wordsOf(*fromDisk));

    writeBrokenPdf(dir.path() / "broken.pdf");
    writeEncryptedPdf(plain, dir.path() / "locked.pdf");
    std::ofstream(dir.path() / "empty.pdf").flush();
    const struct {
        std::string name, refusal;
    } cases[] = {
        {"broken.pdf", pdf::kBrokenPdf},
        {"empty.pdf", pdf::kBrokenPdf},
        {"locked.pdf", pdf::kEncryptedPdf},
        {"missing.pdf", std::string(pdf::kMissingPdf) + "：" + (dir.path() / "missing.pdf").string()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(refusalOf(dir.path() / c.name, pdf::kInMemoryPdfBytes), c.refusal) << c.name << " from memory";
        EXPECT_EQ(refusalOf(dir.path() / c.name, 0), c.refusal) << c.name << " from disk";
    }
}

// A few hundred bytes naming object 29,000,241 made poppler fill a gigabyte
// for its table of objects; such numbers are refused before poppler reads them.
TEST(OpenPdf, ObjectNumbersBeyondTheFilesSizeAreRefusedBeforePopplerReadsThem) {
    const std::string body = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const std::string tail = "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n116\n%%EOF\n";
    const struct {
        const char* name;
        std::string bytes;
        bool fits;
    } cases[] = {
        {"ordinary", body + "xref\n0 3\n" + tail, true},
        {"object header", body + "29000241 0 obj\n<< >>\nendobj\n" + tail, false},
        {"object header, blanks and line ends", body + "\r\n  4000000 \n 0 \r obj\n" + tail, false},
        {"a size rounded up in a small file", body + "trailer\n<< /Size 5000 >>\n", true},
        {"trailer size", body + "trailer\n<< /Size 99999999 >>\n", false},
        {"cross-reference section", body + "xref\n5 80000000\n" + tail, false},
        {"a number near endobj", body + "99999999 endobj\n" + tail, true},
        {"an offset after startxref", body + "startxref\n99999999\n%%EOF", true},
        {"digits running past any number", body + std::string(40, '9') + " 0 obj\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf::objectNumbersFitFile(c.bytes), c.fits) << c.name;

    const std::string& hostile = cases[1].bytes;
    try {
        pdf::openPdfData(std::vector<char>(hostile.begin(), hostile.end()));
        ADD_FAILURE() << "opened";
    } catch (const pdf::PdfError& e) {
        EXPECT_STREQ(e.what(), pdf::kBrokenPdf);
    }
    // A real drawing's numbers fit.
    TempDir dir;
    const fs::path plain = dir.path() / "a.pdf";
    writeFixturePdf(plain, {{PageKind::Vector, sampleTitle("KV-1"), sampleBom()}});
    std::ifstream in(plain, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(pdf::objectNumbersFitFile(bytes));
}

TEST(PopplerText, Utf16BecomesUtf8WithUnpairedSurrogatesReplaced) {
    const struct {
        std::vector<unsigned short> units;
        std::string utf8;
    } cases[] = {
        {{}, ""},
        {{'K', 'V', '-', '1'}, "KV-1"},
        {{0x00D8, 0x03A6}, "\xC3\x98\xCE\xA6"},                                 // Ø Φ: two bytes each
        {{0x96F6, 0x4EF6}, "零件"},                                             // three bytes each
        {{0xD842, 0xDFB7, '1'}, "\xF0\xA0\xAE\xB7" "1"},                       // U+20BB7, a surrogate pair
        {{'a', 0xD842}, "a\xEF\xBF\xBD"},                                       // high surrogate at the end
        {{0xDFB7, 'b'}, "\xEF\xBF\xBD" "b"},                                    // low surrogate alone
        {{0xD842, 0xD842, 0xDFB7}, "\xEF\xBF\xBD\xF0\xA0\xAE\xB7"},            // high, then a whole pair
    };
    for (const auto& c : cases) {
        poppler::ustring s;
        for (unsigned short u : c.units) s.push_back(u);
        EXPECT_EQ(pdf::utf8(s), c.utf8) << c.utf8;
    }
}

}  // namespace
}  // namespace kovela::test

// Opening a PDF: small files are parsed from one read into memory, large ones
// from disk; both must give the same words and the same refusals. poppler's
// UTF-16 words into UTF-8.

#include <gtest/gtest.h>

#include <fstream>

#include "engine_fixture.h"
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

// libFuzzer entry point: any bytes as a PDF held in memory, read page by page
// as a drawing is: the text layer's words joined into phrases, the rules taken
// from the page's strokes, a turned page put upright. Small pages also go the
// whole way through readPage, rendering included (no OCR); large ones would
// spend each run rendering. A broken file must end in PdfError, never a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pdf/page_content.h"
#include "pdf/page_paths.h"
#include "pdf/page_rules.h"
#include "pdf/page_text.h"
#include "pdf/page_turn.h"
#include "pdf/pdf_document.h"

namespace {

constexpr int kMaxPages = 3;
constexpr double kMaxRenderedArea = 400.0 * 400.0;  // points²

void readVectorPage(const poppler::page& page, int index, const kovela::pdf::PagePaths& paths) {
    using namespace kovela::pdf;
    std::vector<Word> words = textLayerWords(page);
    std::vector<kovela::Box> boxes;
    for (const auto& w : words) boxes.push_back(w.box);
    PageGraphics graphics = paths.read(index);
    std::vector<kovela::Segment> rules = rulesFromStrokes(std::move(graphics.strokes), boxes);
    const PageSize size = displayedSize(page);
    PageTurn turn(dominantTurns(words), size.width, size.height);
    if (turn.turns() != 0) {
        for (auto& w : words) turn.toTurned(w);
        for (auto& s : rules) s = turn.toTurned(s);
    }
    (void)joinWords(std::move(words), rules, kovela::TextSource::PdfVector);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kovela::pdf;
    const std::vector<char> bytes(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    try {
        auto doc = openPdfData(bytes);
        const PagePaths paths(bytes);
        PageReadOptions options;
        options.allowOcr = false;
        options.paths = &paths;
        const int pages = std::min(doc->pages(), kMaxPages);
        for (int i = 0; i < pages; ++i) {
            try {
                auto page = openPage(*doc, i);
                readVectorPage(*page, i, paths);
                const PageSize shown = displayedSize(*page);
                if (shown.width * shown.height <= kMaxRenderedArea) (void)readPage(*page, i, options);
            } catch (const PdfError&) {
            }
        }
    } catch (const PdfError&) {
    }
    return 0;
}

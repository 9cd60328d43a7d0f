#pragma once
// One PDF page as a Sheet: its text layer as phrases, its table rules, and
// OCR words when the text layer is missing, garbled or too thin for the ink
// on the page. A page with a usable text layer takes its rules from its own
// paths and is not rendered, unless images cover much of it (a scan with a
// text layer: its rules are in the image); every other page is rendered and
// its rules found in the image.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/text_model.h"
#include "pdf/ocr_engine.h"
#include "pdf/page_paths.h"
#include "pdf/page_turn.h"

namespace poppler {
class page;
}

namespace kovela::pdf {

struct PageReadOptions {
    double ocrScale = 2.0;
    OcrOptions ocr;
    bool allowOcr = true;
    // The folder for the image handed to OCR (page_<n>.pgm), asked for only
    // when a page goes through OCR; unset or an empty path: not written.
    std::function<std::filesystem::path()> tempDir;
    // The document's paths; null (or not ok): rules always come from rendering.
    const PagePaths* paths = nullptr;
    // A page whose text mostly runs turned is read in the frame where it runs
    // left to right. Off while PDF templates apply: their regions are in the
    // displayed page's frame.
    bool turnSideways = true;
    // A stopped task's flag: OCR stops waiting for the worker once it is set.
    const std::atomic<bool>* cancel = nullptr;
};

struct PageContent {
    Sheet sheet;
    bool ocr = false;               // OCR words were added
    std::size_t vectorWords = 0;    // words of a usable text layer
    std::size_t ocrWords = 0;
    PageTurn turn{0, 0, 0};         // displayed page -> the sheet's frame
    std::vector<std::string> logs;  // what was decided, for diagnostics
    std::string ocrError;           // OCR was wanted but failed
    std::vector<std::string> warnings;  // for the page's record (OCR read otherwise than planned)
};

// Label of a page in results: "第1页" for index 0.
std::string pageLabel(int index);

// Throws PdfError only for rendering failures; OCR failures land in ocrError.
PageContent readPage(const poppler::page& page, int index, const PageReadOptions& options);

// Writes the image as a binary PGM (kept OCR input). Throws std::runtime_error.
void writePgm(const GrayImage& img, const std::filesystem::path& file);

}  // namespace kovela::pdf

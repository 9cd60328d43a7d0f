/*
 * Opens a PDF and turns its pages one by one into records through recognition, with template
 * options worked out for each page's sheet. A scanned page's confidence is then weighed against
 * its OCR texts, and boxes read on a turned page are mapped back to the page as displayed. Pages
 * that hold something are kept, and the first that holds nothing stands by as the fallback. The
 * folder for OCR images is made on first request and shared by the whole parse.
 */
#include "pipeline/pdf_records.h"

#include <atomic>
#include <filesystem>
#include <chrono>
#include <optional>

#include "common/atomic_file.h"
#include "pdf/page_content.h"
#include "pdf/pdf_error.h"
#include "pdf/pdf_pages.h"
#include "pipeline/ocr_evidence.h"
#include "pipeline/pdf_templates.h"
#include "recognize/sheet_recognizer.h"
#include "recognize/validation.h"

namespace kovela::pipeline {

namespace fs = std::filesystem;

namespace {

// The OCR input images of one parse; removed at the end unless kept.
class OcrTempDir {
public:
    explicit OcrTempDir(bool keep) : m_keep(keep) {}
    ~OcrTempDir() {
        if (!m_path.empty() && !m_keep) {
            std::error_code ec;
            fs::remove_all(m_path, ec);
        }
    }
    OcrTempDir(const OcrTempDir&) = delete;
    OcrTempDir& operator=(const OcrTempDir&) = delete;

    const fs::path& path() {
        if (m_path.empty()) {
            static std::atomic<unsigned> counter{0};
            std::error_code ec;
            fs::path base = fs::temp_directory_path(ec);
            // create_directory gives false when the name is taken, so the next try uses a new time
            // and count. After 50 failures the path stays empty, and the next call tries again.
            for (int attempt = 0; attempt < 50 && m_path.empty(); ++attempt) {
                fs::path p = base / ("kovela_ocr_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "_" + std::to_string(counter++));
                if (fs::create_directory(p, ec)) m_path = p;
            }
        }
        return m_path;
    }

private:
    bool m_keep;
    fs::path m_path;
};

// A page of running text (a data sheet, notes) has no title block: what the
// search found there is a sentence beside a word like "Title".
void withoutTitleBlock(Record& r, bool& holds) {
    // Warnings are cleared before validateRecord runs, so that those it adds survive.
    r.fields.clear();
    r.confidence = 0;
    r.highlight.reset();
    r.warnings.clear();
    holds = !r.bom.empty();
    recognize::validateRecord(r);
}

std::string fileNameOf(const std::string& path) { return pathToUtf8(pathFromUtf8(path).filename()); }

}  // namespace

std::vector<Record> parsePdf(const std::string& path, const ParseOptions& options) {
    std::optional<pdf::PdfPages> doc;
    try {
        doc.emplace(path);
    } catch (const pdf::PdfError& e) {
        // Only a PdfError becomes a record here; other exceptions pass to the caller, where
        // parseFile makes them a failed record.
        return {failedRecord(path, e.what())};
    }

    OcrTempDir temp(options.ocrKeepTemp);
    pdf::PageReadOptions read;
    read.ocrScale = options.ocrScale > 0 ? options.ocrScale : 2.0;
    read.ocr.lang = options.ocrLang.empty() ? std::string("chi_sim+eng") : options.ocrLang;
    read.ocr.denoise = options.ocrDenoise;
    // The callback holds a reference to temp, so temp must outlive every read.
    read.tempDir = [&temp] { return temp.path(); };
    // Template regions are positions on the page, so pages are left unturned when any OCR or PDF
    // BOM template is set.
    read.turnSideways = options.ocrTemplates.empty() && options.pdfBomTemplates.empty();
    read.cancel = options.cancel;  // a stopped task stops waiting for the OCR worker

    std::vector<Record> kept;
    std::optional<Record> first;
    const int pages = doc->count();
    for (int i = 0; i < pages; ++i) {
        if (options.cancel && options.cancel->load()) break;
        Record r;
        bool holds = false;
        pdf::PdfPage page = doc->read(i, read, options.synonyms);
        if (page.error.empty()) {
            pdf::PageContent& pc = page.content;
            ParseOptions pageOptions = pageParseOptions(options, pc.sheet);
            recognize::SheetRecognizer recognizer(pageOptions);
            r = recognizer.recognize(pc.sheet, &holds);
            // Must run before the boxes are turned below: it matches fieldBoxes against text boxes
            // in the sheet's own frame.
            if (page.scanned) weighOcrEvidence(r, pc.sheet, recognizer.synonyms());
            if (r.usedTemplate.empty() && page.runningText) withoutTitleBlock(r, holds);
            r.source = pc.ocr ? "pdf_ocr" : "pdf";
            if (pc.turn.turns() != 0) {
                // The highlight and each value's box are shown on the page as displayed.
                auto toDisplayed = [&pc](std::vector<double>& h) {
                    if (h.size() != 4) return;
                    Box b = pc.turn.toDisplayed(Box{h[0], h[1], h[2], h[3]});
                    h = {b.x1, b.y1, b.x2, b.y2};
                };
                if (r.highlight) toDisplayed(*r.highlight);
                for (auto& [name, box] : r.fieldBoxes) toDisplayed(box);
            }
            // Added after withoutTitleBlock, which would have wiped these warnings.
            if (!pc.ocrError.empty()) r.warnings.push_back("OCR 失败：" + pc.ocrError);
            r.warnings.insert(r.warnings.end(), pc.warnings.begin(), pc.warnings.end());
        } else {
            r = failedRecord(path, std::string(pdf::kBrokenPdf) + "（" + pdf::pageLabel(i) + "：" + page.error + "）");
            r.layout = pdf::pageLabel(i);
            r.pageIndex = i;
            r.source = "pdf";
            holds = true;  // the user must see which page failed
        }
        r.file = path;
        r.fileName = fileNameOf(path);
        if (holds) kept.push_back(std::move(r));
        else if (!first) first = std::move(r);
    }
    // With three pages where only the second holds something, one record comes back; where none
    // does, the first page's. A cancel before the first page leaves neither, hence the failed
    // record below.
    if (kept.empty() && first) kept.push_back(std::move(*first));
    if (kept.empty()) kept.push_back(failedRecord(path, "解析已取消"));
    return kept;
}

}  // namespace kovela::pipeline

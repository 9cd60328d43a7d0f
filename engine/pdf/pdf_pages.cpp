#include "pdf/pdf_pages.h"

#include <chrono>
#include <optional>

#include "pdf/page_kind.h"
#include "pdf/pdf_document.h"
#include "pdf/scan_page.h"

namespace kovela::pdf {

namespace fs = std::filesystem;

// The OCR input images of one document; removed with it unless kept.
class PdfPages::TempFolder {
public:
    explicit TempFolder(bool keep) : m_keep(keep) {}
    ~TempFolder() {
        if (!m_path.empty() && !m_keep) {
            std::error_code ec;
            fs::remove_all(m_path, ec);
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() {
        if (m_path.empty()) {
            static std::atomic<unsigned> counter{0};
            std::error_code ec;
            fs::path base = fs::temp_directory_path(ec);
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

PdfPages::PdfPages(const std::string& path, const ParseOptions& options)
    : m_doc(openPdf(path)),
      m_temp(std::make_unique<TempFolder>(options.ocrKeepTemp)),
      m_paths(path),
      m_synonyms(options.synonyms) {
    m_read.ocrScale = options.ocrScale > 0 ? options.ocrScale : 2.0;
    m_read.ocr.lang = options.ocrLang.empty() ? std::string("chi_sim+eng") : options.ocrLang;
    m_read.ocr.denoise = options.ocrDenoise;
    m_read.tempDir = [temp = m_temp.get()] { return temp->path(); };
    m_read.paths = &m_paths;
    // Template regions are in the displayed page's frame.
    m_read.turnSideways = options.ocrTemplates.empty() && options.pdfBomTemplates.empty();
}

PdfPages::~PdfPages() = default;

int PdfPages::count() const { return m_doc->pages(); }

PdfPage PdfPages::read(int index) {
    PdfPage out;
    out.index = index;
    try {
        auto page = openPage(*m_doc, index);
        // Image pages with a table grid are read cell by cell; all others as before.
        std::optional<PageContent> scanned = readScannedPage(*page, index, m_read, m_synonyms);
        out.scanned = scanned.has_value();
        out.content = scanned ? std::move(*scanned) : readPage(*page, index, m_read);
        out.runningText = isRunningTextPage(out.content.sheet);
    } catch (const PdfError& e) {
        out.content = PageContent{};
        out.scanned = false;
        out.error = e.what();
    }
    return out;
}

}  // namespace kovela::pdf

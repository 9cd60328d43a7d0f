#include "pdf/pdf_pages.h"

#include <optional>

#include "pdf/page_kind.h"
#include "pdf/pdf_document.h"
#include "pdf/scan_page.h"

namespace kovela::pdf {

// The paths reader needs the document open (poppler's shared settings): it
// is made after the document and goes before it.
PdfPages::PdfPages(const std::string& path) : m_doc(openPdf(path)), m_paths(path) {}

PdfPages::~PdfPages() = default;

int PdfPages::count() const { return m_doc->pages(); }

PdfPage PdfPages::read(int index, const PageReadOptions& options, const ojson& userSynonyms) const {
    PageReadOptions read = options;
    read.paths = &m_paths;
    PdfPage out;
    out.index = index;
    try {
        auto page = openPage(*m_doc, index);
        // Image pages with a table grid are read cell by cell; all others as before.
        std::optional<PageContent> scanned = readScannedPage(*page, index, read, userSynonyms);
        out.scanned = scanned.has_value();
        out.content = scanned ? std::move(*scanned) : readPage(*page, index, read);
        out.runningText = isRunningTextPage(out.content.sheet);
    } catch (const PdfError& e) {
        out.content = PageContent{};
        out.scanned = false;
        out.error = e.what();
    }
    return out;
}

}  // namespace kovela::pdf

#pragma once
// A PDF drawing as pages of the shared text model, one at a time, with what
// the reader knows of each page: whether OCR read it and why it failed, how
// it was turned to be read (the mapping back to the page as shown), whether
// it is a page of running text rather than a drawing. Deciding which records
// a page gives is left to the layer above.

#include <memory>
#include <string>

#include "common/records.h"
#include "pdf/page_content.h"
#include "pdf/page_paths.h"

namespace poppler {
class document;
}

namespace kovela::pdf {

struct PdfPage {
    int index = 0;
    // The page's sheet, rules, OCR facts and its turn (content.turn maps
    // the sheet's frame back to the page as displayed).
    PageContent content;
    // Read cell by cell from the table grid of its pixels: every value on
    // it is an OCR reading to be weighed against its evidence.
    bool scanned = false;
    // A page of running text (a data sheet, notes) rather than a drawing.
    bool runningText = false;
    // Why the page could not be read; content is empty then.
    std::string error;
};

class PdfPages {
public:
    // Opens the file. Throws PdfError when it cannot be read at all (broken,
    // encrypted, missing); the text is one a user can act on.
    explicit PdfPages(const std::string& path);
    ~PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;

    int count() const;

    // Reads page `index` (from 0) with the document's own paths for its
    // rules (`options.paths` is not used). OCR'd labels close to a known one
    // (`userSynonyms` over the built-in library) are read as that label.
    // Never throws PdfError: a page that cannot be read has its error set.
    PdfPage read(int index, const PageReadOptions& options, const ojson& userSynonyms) const;

private:
    std::unique_ptr<poppler::document> m_doc;
    PagePaths m_paths;
};

}  // namespace kovela::pdf

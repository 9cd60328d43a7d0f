#pragma once
// A scanned (image-only) page read cell by cell. OCR over a whole table lets
// the rules swallow or garble the texts next to them; each cell cut out inside
// its rules and read alone comes back whole. Only cells of tables (title
// block, bill of materials, change list) are read: they are all recognition
// needs, and they are a small part of an A3 sheet.

#include <optional>

#include "common/records.h"
#include "pdf/page_content.h"

namespace poppler {
class page;
}

namespace kovela::pdf {

// The page as a Sheet of OCR'd cell texts and raster rules, or nothing when
// the page has a usable text layer or no table grid in its pixels (then the
// ordinary page reader applies). OCR'd labels close to a known label
// (`userSynonyms` merged over the built-in library) are read as that label.
// Throws PdfError only for rendering failures; OCR failures land in ocrError.
std::optional<PageContent> readScannedPage(const poppler::page& page, int index, const PageReadOptions& options,
                                           const ojson& userSynonyms);

}  // namespace kovela::pdf

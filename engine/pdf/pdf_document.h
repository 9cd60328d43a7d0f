#pragma once
// Opening a PDF through poppler with clear failures: a missing file, a file
// poppler cannot make sense of, and a file locked by a user password each
// raise PdfError with their own reason. Poppler's own diagnostics are kept
// off the engine's error stream.

#include <memory>
#include <string>

#include <poppler-document.h>
#include <poppler-page.h>

#include "common/text_model.h"
#include "pdf/pdf_error.h"

namespace kovela::pdf {

// Throws PdfError.
std::unique_ptr<poppler::document> openPdf(const std::string& path);

// Throws PdfError(kNoSuchPage) for an index outside the document, and
// kBrokenPdf when poppler cannot build the page.
std::unique_ptr<poppler::page> openPage(const poppler::document& doc, int index);

// The page as it is displayed (its /Rotate applied), in points.
struct PageSize {
    double width = 0, height = 0;
};
PageSize displayedSize(const poppler::page& page);

std::string utf8(const poppler::ustring& s);

}  // namespace kovela::pdf

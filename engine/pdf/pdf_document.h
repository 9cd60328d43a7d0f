#pragma once
// Opening a PDF through poppler with clear failures: a missing file, a file
// poppler cannot make sense of, and a file locked by a user password each
// raise PdfError with their own reason. Poppler's own diagnostics are kept
// off the engine's error stream.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <poppler-document.h>
#include <poppler-page.h>

#include "common/text_model.h"
#include "pdf/pdf_error.h"

namespace kovela::pdf {

// Files up to this size are read into memory in one go and parsed from
// there: poppler reads a file on disk in pieces of a few hundred bytes, one
// system call each, and every page fetches its content and fonts that way.
// Larger files (mostly scans, whose pages are a few big images) stay on disk:
// memory stays bounded, and a preview that wants one page of such a file
// does not read all of it.
inline constexpr std::uintmax_t kInMemoryPdfBytes = 16ull << 20;

// Throws PdfError.
std::unique_ptr<poppler::document> openPdf(const std::string& path, std::uintmax_t inMemoryLimit = kInMemoryPdfBytes);

// The same checks for a file already in memory; the document takes the bytes.
std::unique_ptr<poppler::document> openPdfData(std::vector<char> bytes);

// Throws PdfError(kNoSuchPage) for an index outside the document, and
// kBrokenPdf when poppler cannot build the page.
std::unique_ptr<poppler::page> openPage(const poppler::document& doc, int index);

// The page as it is displayed (its /Rotate applied), in points.
struct PageSize {
    double width = 0, height = 0;
};
PageSize displayedSize(const poppler::page& page);

// poppler's UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8(const poppler::ustring& s);

}  // namespace kovela::pdf

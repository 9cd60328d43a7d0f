#pragma once
// What the preview and the region picker ask of a PDF: page sizes, and what
// lies inside a picked region (vector text first, OCR of the region when it
// has none) as a sheet for reading its texts.

#include <cstddef>
#include <string>
#include <vector>

#include "common/text_model.h"
#include "pdf/ocr_engine.h"

namespace kovela::pdf {

struct ShownPageSize {
    double width = 0, height = 0;  // points, the page's /Rotate applied
};

// Every page's size as the page is displayed. Throws PdfError.
std::vector<ShownPageSize> pageSizes(const std::string& path);

struct RegionOcrOptions {
    double scale = 2.0;
    OcrOptions ocr;
};

// A picked region of a page as a sheet, and how its words were found.
struct PageRegion {
    Sheet sheet;                     // the region's phrases and the rules about it
    Box region;                      // the picked region, corners in order
    std::size_t vectorWords = 0;     // words of the text layer inside the region
    bool ocr = false;                // the region was read by OCR
    std::size_t ocrWords = 0;
    std::vector<std::string> logs;   // why the text layer or OCR gave nothing
};

// The region is in points from the page's top-left. Throws PdfError for files
// and pages that cannot be read.
PageRegion readRegion(const std::string& path, int page, const Box& region, const RegionOcrOptions& options = {});

}  // namespace kovela::pdf

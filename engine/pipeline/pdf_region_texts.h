#pragma once
// The texts inside a region picked on a PDF page, for confirming the region
// before a template is made from it: the PDF reader gives the region as a
// sheet, recognition reads its texts in reading order.

#include <cstddef>
#include <string>
#include <vector>

#include "common/text_model.h"
#include "pdf/pdf_preview.h"

namespace kovela::pipeline {

// The texts of a picked region and how they were found.
struct PageRegionTexts {
    std::vector<std::string> texts;  // in reading order
    std::size_t vectorWords = 0;     // words of the text layer inside the region
    bool ocr = false;                // the region was read by OCR
    std::size_t ocrWords = 0;
    std::vector<std::string> logs;   // why the text layer or OCR gave nothing
};

// The region is in points from the page's top-left. Throws pdf::PdfError for
// files and pages that cannot be read.
PageRegionTexts pdfRegionTexts(const std::string& path, int page, const Box& region,
                               const pdf::RegionOcrOptions& options = {});

}  // namespace kovela::pipeline

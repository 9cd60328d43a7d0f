#pragma once
// What the preview and the region picker ask of a PDF: page sizes, and the
// texts inside a picked region (vector text first, OCR of the region when it
// has none).

#include <string>

#include "common/records.h"
#include "common/text_model.h"
#include "pdf/ocr_engine.h"

namespace kovela::pdf {

// {"pages": [{"width", "height"}, …]} in points, as the pages are displayed.
// Throws PdfError.
ojson pageSizesJson(const std::string& path);

struct RegionOcrOptions {
    double scale = 2.0;
    OcrOptions ocr;
};

// {"texts": [...], "debug": {"vec", "ocr", "ocr_words", "logs"}} for the
// region (points from the page's top-left). Throws PdfError for files and
// pages that cannot be read.
ojson regionTextsJson(const std::string& path, int page, const Box& region, const RegionOcrOptions& options = {});

}  // namespace kovela::pdf

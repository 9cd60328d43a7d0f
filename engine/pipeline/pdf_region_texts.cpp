/*
 * Reads a picked region of a PDF page as a sheet and extracts its texts, passing on how they were
 * found.
 */
#include "pipeline/pdf_region_texts.h"

#include "recognize/region_texts.h"

namespace kovela::pipeline {

PageRegionTexts pdfRegionTexts(const std::string& path, int page, const Box& region,
                               const pdf::RegionOcrOptions& options) {
    pdf::PageRegion found = pdf::readRegion(path, page, region, options);
    PageRegionTexts out;
    // Uses the box returned with the sheet, not the caller's.
    out.texts = kovela::regionTexts(found.sheet, found.region, ojson::object()).texts;
    out.vectorWords = found.vectorWords;
    out.ocr = found.ocr;
    out.ocrWords = found.ocrWords;
    out.logs = std::move(found.logs);
    return out;
}

}  // namespace kovela::pipeline

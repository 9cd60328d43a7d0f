#pragma once
// A whole rendered page read by the OCR worker, for pages without a table
// grid in their pixels (outlined text, drawings whose tables the grid finder
// missed): lines detected over the page, recognised, and split at the page's
// upright rules, so that no word reaches across a cell wall.

#include <vector>

#include "pdf/ocr_worker.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

// Words of `img` (its rules already erased), boxes in page points; `rules` in
// page points. Throws OcrWorkerUnavailable or PdfError.
std::vector<Word> workerWords(const GrayImage& img, const std::vector<Segment>& rules, OcrWorkers& workers,
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace kovela::pdf

#pragma once
// A scanned table read by the OCR worker: the cells' paper (rules and the
// neighbours' ink blanked) laid into one image, text lines detected on it,
// each line cut at the cells it crosses, and every part recognised in one
// request. Ink of a cell that no detected line covers is read by its bands
// of inked rows, so a line the detector missed is not lost.

#include <vector>

#include "pdf/ocr_engine.h"
#include "pdf/ocr_worker.h"
#include "pdf/raster_grid.h"

namespace kovela::pdf {

// The text lines of table `table` of the grid, boxes in page points, as
// `source` (an image at OCR scale covering the table) shows them. Throws
// OcrWorkerUnavailable when no worker runs, PdfError when it fails.
std::vector<OcrLine> readTableByWorker(const GrayImage& source, const RasterGrid& grid, int table,
                                       OcrWorkers& workers, const std::atomic<bool>* cancel = nullptr);

// Detection needs glyphs only this many pixels per point (about 150 dpi);
// larger images are shrunk for it, which costs nothing in lines found.
inline constexpr double kDetectScale = 150.0 / 72.0;

}  // namespace kovela::pdf

#pragma once
// The text of a line the OCR worker recognised in one cell, put right by the
// pixels it was read from: blanks the recogniser dropped or narrowed, the
// diameter sign it dropped or took for a zero, the letter O it took for one,
// the multiplication sign told from the letter x. The sign is settled here,
// so the text needs no guess at it later (repairOcrText's timesSigns).

#include <string>

#include "pdf/ocr_worker.h"
#include "pdf/page_image.h"

namespace kovela::pdf {

// `crop` is the line's image: line.px of the image the worker read.
std::string workerLineText(const WorkerLine& line, const GrayImage& crop);

}  // namespace kovela::pdf

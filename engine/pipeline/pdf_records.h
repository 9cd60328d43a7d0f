#pragma once
// A PDF drawing into result records: the pages the PDF reader gives, run
// through recognition, one record per page that holds a title block or a
// bill of materials (the first page when none does). Pages with a usable
// text layer are read from it ("source" "pdf"); pages without one go through
// local OCR ("pdf_ocr"). "highlight" is in points from the page's top-left.
// Never throws for bad input: a broken or encrypted file gives one failed
// record with the reason.

#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"

namespace kovela::pipeline {

std::vector<Record> parsePdf(const std::string& path, const ParseOptions& options);

}  // namespace kovela::pipeline

#pragma once
// The one entry point that turns a drawing file into result records:
// DXF directly, DWG through the configured converter, PDF through its text
// layer or OCR. Never throws for bad input: a file that cannot be read gives
// one record with status "failed" and a fail_reason a user can act on.
// A drawing gives one record per layout that holds a title block or a bill of
// materials (model space when none does). When options.cancel becomes true,
// reading stops between sheets and the records made so far come back,
// possibly none.

#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"

namespace kovela {

std::vector<Record> parseFile(const std::string& path, const ParseOptions& options);

}  // namespace kovela

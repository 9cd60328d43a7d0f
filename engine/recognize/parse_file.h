#pragma once
// The one entry point that turns a drawing file into result records:
// DXF directly, DWG through the configured converter, PDF through its text
// layer or OCR. Never throws for bad input: a file that cannot be read gives
// one record with status "failed" and a fail_reason a user can act on.

#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"

namespace kovela {

std::vector<Record> parseFile(const std::string& path, const ParseOptions& options);

}  // namespace kovela

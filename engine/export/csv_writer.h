#pragma once
// CSV export: UTF-8 with a byte-order mark (so Excel detects the encoding),
// RFC 4180 quoting, CRLF line ends, the result table's columns.

#include <filesystem>
#include <string>
#include <vector>

#include "common/records.h"

namespace kovela {

// Writes `<path>` with one row per record and, when any record has BOM rows,
// `<stem>_bom.csv` beside it. Answers the files written. Throws ExportError.
std::vector<std::string> writeCsvExport(const std::filesystem::path& path, const std::vector<Record>& records);

}  // namespace kovela

#pragma once
// The ordinary Excel export: a results sheet laid out like the result table,
// and the BOM rows on one sheet or on one sheet per source file.

#include <filesystem>
#include <vector>

#include "common/records.h"
#include "export_options.h"

namespace kovela {

// Writes the workbook to `file` directly (callers hand in a temporary path and
// publish it themselves). Throws ExportError.
void writeExcelWorkbook(const std::filesystem::path& file, const std::vector<Record>& records,
                        const ExportOptions& options);

}  // namespace kovela

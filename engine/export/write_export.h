#pragma once
// The one entry point for writing results to a file the user named.
//
// format: "excel" | "csv" | "json" | "sqlite" | "split_excel" | "excel_template"
// (options.templatePath names the user's workbook; see excel_template_writer.h).
// Every file appears whole or not at all (temporary file beside it, then a
// rename). Answers the files written: one path, two for CSV with BOM rows
// ("<stem>_bom.csv"), one per value for "split_excel".
// Throws ExportError with a message ready to show: unknown format, empty path,
// a folder that does not exist or cannot be written, a failing writer.

#include <string>
#include <vector>

#include "common/records.h"
#include "export_options.h"

namespace kovela {

std::vector<std::string> writeExport(const std::string& format, const std::string& path,
                                     const std::vector<Record>& records, const ExportOptions& options);

}  // namespace kovela

#pragma once
// Split Excel export: one ordinary workbook per value of a chosen field, named
// "<stem>_<value>.xlsx" beside the chosen path.

#include <filesystem>
#include <string>
#include <vector>

#include "common/records.h"
#include "export_options.h"

namespace kovela {

// A file-name part made from a field value: characters that no file system
// accepts become "_", the length is bounded, an empty value reads "未填写".
std::string fileNamePart(const std::string& value);

// Answers the files written, in order of the values' first appearance.
// Throws ExportError (empty field name, unwritable folder).
std::vector<std::string> writeSplitExcel(const std::filesystem::path& path, const std::vector<Record>& records,
                                         const ExportOptions& options);

}  // namespace kovela

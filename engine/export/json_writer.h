#pragma once
// JSON export: {"records": [...], "exported_at": ..., "version": ...}, the
// records in their wire shape, two-space indented UTF-8.

#include <filesystem>
#include <string>
#include <vector>

#include "common/records.h"

namespace kovela {

// Throws ExportError.
void writeJsonExport(const std::filesystem::path& path, const std::vector<Record>& records);

}  // namespace kovela

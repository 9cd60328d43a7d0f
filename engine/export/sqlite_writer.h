#pragma once
// SQLite export: a fresh database with the tables `records` and `bom`
// (bom.record_id references records.id), written in one transaction.

#include <filesystem>
#include <vector>

#include "common/records.h"

namespace kovela {

// Writes the database to `file` directly (callers hand in a temporary path and
// publish it themselves). Throws ExportError.
void writeSqliteDatabase(const std::filesystem::path& file, const std::vector<Record>& records);

}  // namespace kovela

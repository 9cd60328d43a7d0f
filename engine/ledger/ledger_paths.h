#pragma once
// Which drawings a ledger names. The column of paths is found by its header
// (路径, 文件路径, 图纸路径, 文件名, path, file, …) or, without one, as the column
// whose cells end in a drawing extension. Relative paths and bare file names
// are resolved against the ledger's folder (bare names also searched below
// it); a row with only a drawing number finds the drawings named after it.

#include <filesystem>
#include <string>
#include <vector>

#include "ledger/ledger_table.h"

namespace kovela {

struct LedgerDrawings {
    std::vector<std::string> files;    // existing drawings, ledger order, no duplicates
    std::vector<std::string> missing;  // entries that named no drawing found on disk, once each
};

// Throws LedgerError when no sheet has a path, file-name or drawing-number column.
LedgerDrawings ledgerDrawings(const std::vector<LedgerSheet>& sheets, const std::filesystem::path& ledgerFolder);

// The whole import: read the ledger file and resolve its drawings.
LedgerDrawings importLedger(const std::filesystem::path& ledgerFile);

}  // namespace kovela

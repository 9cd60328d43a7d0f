#pragma once
// A ledger's cells as text, whatever it was saved as: .xlsx (shared and inline
// strings, numbers), .xls (through libfreexl) or .csv (UTF-8 with or without a
// byte-order mark, else GBK; comma, semicolon or tab). Each sheet is a list of
// rows; each row lists its cells by column, empty cells as "".

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace kovela {

class LedgerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using LedgerRow = std::vector<std::string>;
using LedgerSheet = std::vector<LedgerRow>;

// Every sheet of the ledger in workbook order (a CSV has one). Throws
// LedgerError with a message ready to show: missing file, unknown type,
// encrypted or corrupt workbook.
std::vector<LedgerSheet> readLedgerSheets(const std::filesystem::path& file);

// CSV text as rows, the separator guessed from the first line.
LedgerSheet parseCsv(const std::string& bytes);

}  // namespace kovela

// libFuzzer entry point: any bytes as a CSV ledger, and as an xlsx workbook,
// must either give drawing paths or fail with LedgerError.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "ledger/ledger_paths.h"

namespace {

// An empty folder to resolve names against, and a scratch file for workbooks.
const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::filesystem::path d = base / ("kovela-ledger-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "empty");
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        (void)kovela::ledgerDrawings({kovela::parseCsv(bytes)}, scratch() / "empty");
    } catch (const kovela::LedgerError&) {
    }
    // Only inputs that look like a zip go the workbook way; the rest would
    // only test the zip library's first check.
    if (size >= 4 && bytes.compare(0, 2, "PK") == 0) {
        const std::filesystem::path book = scratch() / "ledger.xlsx";
        std::ofstream(book, std::ios::binary | std::ios::trunc) << bytes;
        try {
            (void)kovela::ledgerDrawings(kovela::readLedgerSheets(book), scratch() / "empty");
        } catch (const kovela::LedgerError&) {
        }
    }
    return 0;
}

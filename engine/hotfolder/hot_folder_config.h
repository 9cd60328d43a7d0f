#pragma once
// The watch a client asks for: which folder, where results and sources go.
// Checked whole before anything is watched, so a bad configuration is refused
// with a message a user can act on instead of failing file by file later.

#include <filesystem>
#include <stdexcept>
#include <string>

#include "common/records.h"

namespace kovela {

class HotFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HotFolderConfig {
    std::filesystem::path folder;
    bool recursive = false;
    std::filesystem::path outputDir;   // the watched folder when not given
    std::filesystem::path successDir;  // empty = parsed sources stay
    std::filesystem::path failDir;     // empty = failed sources stay
    std::string exportFormat = "excel";  // excel | csv | json | sqlite
    bool enableBom = false;
    std::string parsingMode = "attribute_block";  // attribute_block | region_text
    // How long a file's size and modification time must stay unchanged before
    // it counts as arrived (a copy still in progress keeps changing them).
    double settleSeconds = 2.0;
};

// Reads and checks the body of the start call: the folder must exist and be
// readable; the output, success and fail folders are created when missing and
// must be writable; success and fail folders may not be the watched folder
// itself (their files would arrive again). Throws HotFolderError.
HotFolderConfig hotFolderConfigFromJson(const ojson& body);

// File extension the export format writes (".xlsx", ".csv", ".json", ".db").
std::string exportExtension(const std::string& format);

}  // namespace kovela

#pragma once
// What an export request can ask for besides the format and the path.

#include <stdexcept>
#include <string>

#include "common/records.h"

namespace kovela {

// Every export failure the caller can show to a user: unknown format, a path
// that cannot be written, malformed options. The message is ready to display.
class ExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ExportOptions {
    bool bomPerFileSheet = false;  // "bom_per_file_sheet": one BOM sheet per source file
    std::string splitField;        // "split_field": split_excel writes one workbook per value
    std::string templatePath;      // "template_path": excel_template (not written by this module)
    bool withBomSheet = true;      // "with_bom_sheet": excel_template
};

// Reads the "options" object of an export request; null or a missing key gives
// the default. A key of the wrong JSON type throws ExportError.
ExportOptions exportOptionsFromJson(const ojson& options);

}  // namespace kovela

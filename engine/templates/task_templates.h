#pragma once
// The templates a parsing task names, looked up in the library before the
// task starts. A selection may still name templates deleted (or broken) since
// the client stored it: those are skipped with a warning, the rest still apply.

#include <string>
#include <vector>

#include "common/parse_options.h"
#include "templates/template_store.h"

namespace kovela {

// Names in priority order, one list per kind.
struct TemplateSelection {
    std::vector<std::string> titleBar;  // "title_bar"
    std::vector<std::string> dxfBom;    // "dxf_bom"
    std::vector<std::string> pdfBom;    // "bom"
    std::vector<std::string> ocr;       // "ocr"
};

// Adds the selected templates to the options (a name already there counts
// once) and sets the library's synonyms. Returns one warning per skipped name.
std::vector<std::string> resolveTaskTemplates(const TemplateStore& store, const TemplateSelection& selection,
                                              ParseOptions& options);

}  // namespace kovela

#pragma once
// What one file's parse needs besides the file itself. Built by the task
// runtime from a task request, and by the command line from its arguments.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "records.h"

namespace kovela {

struct TemplateRef {
    std::string name;
    ojson config;  // the stored configuration object
};

struct ParseOptions {
    bool enableBom = false;
    // Templates of each kind in priority order; empty = recognise without templates.
    std::vector<TemplateRef> titleTemplates;   // "title_bar"
    std::vector<TemplateRef> dxfBomTemplates;  // "dxf_bom"
    std::vector<TemplateRef> pdfBomTemplates;  // "bom"
    std::vector<TemplateRef> ocrTemplates;     // "ocr"
    // Synonym library: standard field name -> other labels. Merged over the built-in one.
    ojson synonyms = ojson::object();

    // DWG conversion: the ODA converter when its path is set, else the
    // engine's own DWG reader with this time-out per file.
    std::string odaPath;
    std::string odaVersion = "ACAD2018";
    int odaTimeout = 120;
    int odaRetries = 1;
    int dwgReaderTimeout = 120;  // seconds

    // PDF / OCR
    double ocrScale = 2.0;
    std::string ocrLang = "chi_sim+eng";
    bool ocrDenoise = true;
    bool ocrKeepTemp = false;

    // Set by the caller to abandon a parse early (stop / pause of a task).
    const std::atomic<bool>* cancel = nullptr;
};

}  // namespace kovela

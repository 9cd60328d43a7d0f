#pragma once
// The sample drawings of the one-click demonstration: a DXF part drawing with
// a title block and a bill of materials, and a PDF end-cap drawing with vector
// Chinese text, plus the PDF title-block template that fits that PDF.

#include <filesystem>
#include <string>

#include "common/records.h"

namespace kovela {

inline constexpr const char* kSampleOcrTemplateName = "样例OCR模板";

struct SampleSet {
    std::filesystem::path dxf;
    std::filesystem::path pdf;
    ojson ocrTemplate;  // an "ocr" template configuration for the PDF
};

// Writes both drawings into `dir` (which must exist). Throws std::runtime_error.
SampleSet writeSampleDrawings(const std::filesystem::path& dir);

// A new, empty folder under the system temporary folder. Throws std::runtime_error.
std::filesystem::path makeFreshTempDir(const std::string& prefix);

// The DXF part drawing alone (file text), for tests and benchmarks that need many drawings.
std::string samplePartDxf(const std::string& drawingNumber, const std::string& partName);

}  // namespace kovela

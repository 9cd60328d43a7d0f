#pragma once
// A CAD drawing as a document: a DXF read directly; a DWG converted to DXF
// first, by the ODA converter when the options name one, else by the
// engine's own DWG reader. The one place that knows the kinds apart, for
// parsing and for previews alike.

#include <optional>
#include <string>

#include "common/parse_options.h"
#include "dxf/dxf_reader.h"

namespace kovela::pipeline {

struct DrawingRead {
    std::optional<dxf::Document> document;
    std::string error;       // a reason a user can act on, when there is no document
    bool converted = false;  // read from a DWG through a converter
    std::string dwgReader;   // for a DWG: kDwgReaderOda or kDwgReaderBuiltin
};

inline constexpr const char* kDwgReaderOda = "oda";
inline constexpr const char* kDwgReaderBuiltin = "builtin";

// For paths ending in .dxf or .dwg (any letter case); anything else is an error.
DrawingRead readDrawing(const std::string& path, const dxf::ReadOptions& read, const ParseOptions& conversion);

}  // namespace kovela::pipeline

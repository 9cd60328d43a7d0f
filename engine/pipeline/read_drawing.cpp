#include "pipeline/read_drawing.h"

#include <algorithm>

#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "dxf/dxf_error.h"
#include "pipeline/oda_converter.h"

namespace kovela::pipeline {

DrawingRead readDrawing(const std::string& path, const dxf::ReadOptions& options, const ParseOptions& conversion) {
    DrawingRead out;
    dxf::ReadOptions read = options;
    if (!read.cancel) read.cancel = conversion.cancel;  // a stopped task stops inside a long expansion too
    const std::string ext = lowerExtension(pathFromUtf8(path));
    try {
        if (ext == ".dxf") {
            out.document = dxf::readDocument(path, read);
        } else if (ext == ".dwg") {
            if (conversion.odaPath.empty()) {
                out.error = kNoOdaPath;
                return out;
            }
            DwgConversion dwg = convertDwg(path, conversion);
            if (!dwg.ok) {
                out.error = dwg.error;
                return out;
            }
            out.document = dxf::readDocument(pathToUtf8(dwg.dxfPath), read);
            out.converted = true;  // the temporary folder goes with `dwg`
        } else {
            out.error = "仅支持 DXF/DWG 图纸：" + path;
        }
    } catch (const dxf::DxfError& e) {
        out.document.reset();
        out.error = e.what();
    }
    return out;
}

}  // namespace kovela::pipeline

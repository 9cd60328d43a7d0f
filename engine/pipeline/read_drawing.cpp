/*
 * Chooses a way to read by the lower-cased extension and fills one DrawingRead. A DXF goes
 * straight to the DXF reader; a DWG is first turned into DXF, as a file by the ODA converter or as
 * bytes in memory by a worker, and then passes through the same reader. Failed conversions and
 * DxfError both end up as text in `error`.
 */
#include "pipeline/read_drawing.h"

#include <algorithm>
#include <chrono>

#include "common/atomic_file.h"
#include "common/drawing_files.h"
#include "dxf/dxf_error.h"
#include "pipeline/dwg_worker.h"
#include "pipeline/oda_converter.h"

namespace kovela::pipeline {

namespace {

void readThroughOda(const std::string& path, const dxf::ReadOptions& read, const ParseOptions& conversion,
                    DrawingRead& out) {
    out.dwgReader = kDwgReaderOda;
    DwgConversion dwg = convertDwg(path, conversion);
    if (!dwg.ok) {
        out.error = dwg.error;
        return;
    }
    // A DxfError thrown here is left to readDrawing, and `converted` then stays false.
    out.document = dxf::readDocument(pathToUtf8(dwg.dxfPath), read);
    out.converted = true;  // the temporary folder goes with `dwg`
}

void readThroughWorker(const std::string& path, const dxf::ReadOptions& read, const ParseOptions& conversion,
                       DrawingRead& out) {
    out.dwgReader = kDwgReaderBuiltin;
    // A time-out of 0 or less is raised to 1 second; 30 stays 30.
    const std::chrono::seconds timeout(std::max(1, conversion.dwgReaderTimeout));
    DwgWorkerRead dwg = dwgWorkers().read(path, timeout, conversion.cancel);
    if (!dwg.ok) {
        out.error = dwg.error;
        return;
    }
    try {
        out.document = dxf::readDocumentBytes(dwg.dxf.data(), dwg.dxf.size(), read);
    } catch (const dxf::DxfError& e) {
        // The reader's text is the worker's: what broke is the DWG reading.
        out.error = std::string(kDwgReadFailed) + e.what();
        return;
    }
    out.converted = true;
}

}  // namespace

DrawingRead readDrawing(const std::string& path, const dxf::ReadOptions& options, const ParseOptions& conversion) {
    DrawingRead out;
    dxf::ReadOptions read = options;
    // A cancel flag already set in the read options wins over the one from the conversion options.
    if (!read.cancel) read.cancel = conversion.cancel;  // a stopped task stops inside a long expansion too
    const std::string ext = lowerExtension(pathFromUtf8(path));
    try {
        if (ext == ".dxf") {
            out.document = dxf::readDocument(path, read);
        } else if (ext == ".dwg") {
            // The path setting alone decides: when the ODA conversion fails, its error is reported
            // and the built-in reader is not tried.
            if (!conversion.odaPath.empty()) readThroughOda(path, read, conversion, out);
            else readThroughWorker(path, read, conversion, out);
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

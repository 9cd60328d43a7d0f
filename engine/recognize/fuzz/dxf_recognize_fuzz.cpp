// libFuzzer entry point: any bytes read as a DXF drawing must either fail
// with DxfError or go all the way through recognition and the preview JSON.
#include <cstddef>
#include <cstdint>

#include "dxf/dxf_error.h"
#include "dxf/dxf_reader.h"
#include "server/preview_reply.h"
#include "recognize/sheet_recognizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        kovela::dxf::ReadOptions read;
        read.preview = true;
        const auto doc = kovela::dxf::readDocumentBytes(reinterpret_cast<const char*>(data), size, read);
        (void)kovela::server::previewReplyText(doc);
        kovela::ParseOptions options;
        options.enableBom = true;
        for (const auto& r : kovela::recognize::recognizeSheets(doc.sheets, "fuzz.dxf", options))
            (void)kovela::toJson(r).dump(-1, ' ', false, kovela::ojson::error_handler_t::replace);
    } catch (const kovela::dxf::DxfError&) {
        // Expected for malformed input.
    }
    return 0;
}

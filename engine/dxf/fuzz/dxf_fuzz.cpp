// libFuzzer entry point: any bytes must either read or fail with DxfError.
#include <cstddef>
#include <cstdint>

#include "dxf/dxf_reader.h"
#include "server/preview_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        kovela::dxf::ReadOptions options;
        options.preview = true;
        const auto doc = kovela::dxf::readDocumentBytes(reinterpret_cast<const char*>(data), size, options);
        (void)kovela::server::previewReply(doc).dump();
    } catch (const kovela::dxf::DxfError&) {
        // Expected for malformed input.
    }
    return 0;
}

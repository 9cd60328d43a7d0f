// libFuzzer entry point: any bytes as the body of the task request, the region
// of a region-texts request and an after-task option must either decode or be
// refused with RequestError; never crash, never hang.
#include <cstddef>
#include <cstdint>

#include "common/json_reader.h"
#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/task_request_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The engine's own bounded reader, as the HTTP layer parses bodies.
    auto read = kovela::readJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    const kovela::ojson& body = *read;
    try {
        kovela::TaskRequest r = kovela::server::readTaskRequest(body);
        (void)kovela::baseParseOptions(r);
    } catch (const kovela::server::RequestError&) {
    }
    try {
        if (body.is_object()) (void)kovela::server::fields::requireRegion(body, "region");
    } catch (const kovela::server::RequestError&) {
    }
    (void)kovela::server::readAfterTask(body);
    return 0;
}

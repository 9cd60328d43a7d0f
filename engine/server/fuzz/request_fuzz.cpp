// libFuzzer entry point: any bytes as the body of the task request, the region
// of a region-texts request and an after-task option must either decode or be
// refused with RequestError; never crash, never hang.
#include <cstddef>
#include <cstdint>

#include "server/request_error.h"
#include "server/request_fields.h"
#include "server/task_request_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kovela::ojson body = kovela::ojson::parse(reinterpret_cast<const char*>(data),
                                              reinterpret_cast<const char*>(data) + size, nullptr, false);
    if (body.is_discarded()) return 0;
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

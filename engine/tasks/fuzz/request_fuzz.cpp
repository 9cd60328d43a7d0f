// libFuzzer entry point: any bytes as the body of the task request, the region
// of a region-texts request and an after-task option must either decode or be
// refused with RequestError; never crash, never hang.
#include <cstddef>
#include <cstdint>

#include "tasks/after_task.h"
#include "tasks/json_fields.h"
#include "tasks/request_error.h"
#include "tasks/task_request.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kovela::ojson body = kovela::ojson::parse(reinterpret_cast<const char*>(data),
                                              reinterpret_cast<const char*>(data) + size, nullptr, false);
    if (body.is_discarded()) return 0;
    try {
        kovela::TaskRequest r = kovela::parseTaskRequest(body);
        (void)kovela::baseParseOptions(r);
        for (const auto* sel : {&r.titleBarTemplate, &r.dxfBomTemplate, &r.pdfBomTemplate, &r.ocrTemplate})
            (void)kovela::selectionNames(*sel);
    } catch (const kovela::RequestError&) {
    }
    try {
        if (body.is_object()) (void)kovela::fields::requireRegion(body, "region");
    } catch (const kovela::RequestError&) {
    }
    (void)kovela::afterTaskFromJson(body);
    return 0;
}

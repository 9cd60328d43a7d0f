// libFuzzer entry point: any text as a chat model's answer must either give
// issues or a template of the expected shape, or be refused with AiError.
#include <cstddef>
#include <cstdint>

#include "ai/ai_tasks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    try {
        kovela::ojson j = kovela::parseModelJson(answer);
        try {
            (void)kovela::issuesFromModel(j);
        } catch (const kovela::AiError&) {
        }
        (void)kovela::titleTemplateFromModel(j).dump();
    } catch (const kovela::AiError&) {
    }
    return 0;
}

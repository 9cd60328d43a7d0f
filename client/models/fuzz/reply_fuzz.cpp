// libFuzzer entry point: any bytes as an engine reply, a stored parsing record
// or a log entry, handed to every typed reader of the client. Each either
// reads the value (leniently, as documented beside it) or throws
// JsonTypeError; anything else escaping is a crash the client would show the
// user. A JSON object kept as text reads back as the same object. The same
// bytes also go to the reader of the binary preview geometry, which either
// reads them, refuses them, or throws KovelaError for too few bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "models/ai_replies.h"
#include "models/automation_replies.h"
#include "models/engine_replies.h"
#include "models/json_object.h"
#include "models/json_read.h"
#include "models/log_item.h"
#include "models/parsing_result.h"
#include "models/preview_binary_reader.h"
#include "services/errors.h"

namespace {

template <typename Read>
void tryRead(Read read) {
    try {
        read();
    } catch (const kovela::JsonTypeError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kovela;
    try {
        (void)readBinaryEntities(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const KovelaError&) {
    }
    const OJson j = OJson::parse(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size,
                                 nullptr, false);
    if (j.is_discarded()) return 0;

    tryRead([&] { (void)OpResult::fromJson(j); });
    tryRead([&] { (void)HealthInfo::fromJson(j); });
    tryRead([&] { (void)TaskProgress::fromJson(j); });
    tryRead([&] { (void)ValidationResult::fromJson(j); });
    tryRead([&] { (void)SampleFiles::fromJson(j); });
    tryRead([&] { (void)PdfPages::fromJson(j); });
    tryRead([&] { (void)RegionTexts::fromJson(j); });
    tryRead([&] { (void)PageRegionTexts::fromJson(j); });
    tryRead([&] { (void)jsonValueText(j); });
    tryRead([&] { (void)AiTestReply::fromJson(j); });
    tryRead([&] { (void)AiValidateReply::fromJson(j); });
    tryRead([&] { (void)AiTemplateReply::fromJson(j); });
    tryRead([&] { (void)snapshotListFromJson(j); });
    tryRead([&] { (void)SnapshotInfo::fromJson(j); });
    tryRead([&] { (void)LedgerImport::fromJson(j); });
    tryRead([&] { (void)BomRecord::fromJson(j); });
    tryRead([&] { (void)ParsingRecord::fromJson(j); });
    tryRead([&] { (void)DrawingResultData::fromJson(j); });
    tryRead([&] { (void)LogItem::fromJson(j).toJson(); });

    const JsonObject kept = JsonObject::fromJson(j);
    const std::optional<JsonObject> back = JsonObject::fromText(kept.compactText());
    if (!back || !(*back == kept) || (j.is_object() && back->toJson() != j)) std::abort();
    return 0;
}

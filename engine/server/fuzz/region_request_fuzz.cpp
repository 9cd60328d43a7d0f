// libFuzzer entry point: any bytes as the body of the two region-texts
// requests. A body must decode or be refused with RequestError; a decoded
// drawing request is then answered over a small title block, so the region and
// the field map the client sent go all the way through the label search.
#include <cstddef>
#include <cstdint>

#include "common/json_reader.h"
#include "recognize/region_texts.h"
#include "server/region_replies.h"
#include "server/region_request_reader.h"
#include "server/request_error.h"

namespace {

kovela::TextItem text(const char* s, double x, double y) {
    kovela::TextItem t;
    t.text = s;
    t.x = x;
    t.y = y;
    t.height = 3.5;
    t.box = kovela::Box{x, y, x + 20, y + 3.5};
    return t;
}

const kovela::Sheet& titleBlock() {
    static const kovela::Sheet sheet = [] {
        kovela::Sheet s;
        s.layout = "Model";
        s.extents = kovela::Box{0, 0, 200, 40};
        s.texts = {text("图号", 100, 30), text("KV-100-01", 130, 30), text("名称", 100, 20),
                   text("支架", 130, 20),  text("材料", 100, 10),     text("Q235", 130, 10)};
        for (double y : {5.0, 15.0, 25.0, 35.0}) s.segments.push_back(kovela::Segment{95, y, 180, y});
        for (double x : {95.0, 125.0, 180.0}) s.segments.push_back(kovela::Segment{x, 5, x, 35});
        return s;
    }();
    return sheet;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The engine's own bounded reader, as the HTTP layer parses bodies.
    auto read = kovela::readJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read) return 0;
    const kovela::ojson& body = *read;
    try {
        const kovela::server::DrawingRegionRequest req = kovela::server::readDrawingRegionRequest(body);
        (void)kovela::server::drawingRegionReply(kovela::regionTexts(titleBlock(), req.region, req.fieldMap)).dump();
    } catch (const kovela::server::RequestError&) {
    }
    try {
        (void)kovela::server::readPageRegionRequest(body);
    } catch (const kovela::server::RequestError&) {
    }
    return 0;
}

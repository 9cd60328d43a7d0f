/*
 * Turns a JSON body into a typed request, checking one key at a time and throwing at the first
 * that fails; the drawing and page readers share the region check.
 */
#include "server/region_request_reader.h"

#include "server/request_error.h"
#include "server/request_fields.h"

namespace kovela::server {

namespace {

Box regionOf(const ojson& body) {
    const std::vector<double> r = fields::requireRegion(body, "region");
    return Box{r[0], r[1], r[2], r[3]};
}

}  // namespace

DrawingRegionRequest readDrawingRegionRequest(const ojson& body) {
    fields::requireObject(body);
    DrawingRegionRequest req;
    req.filePath = fields::requireString(body, "file_path");
    req.region = regionOf(body);
    // A null field_map counts as missing and leaves the empty default object; an array or a string
    // is refused.
    if (auto it = body.find("field_map"); it != body.end() && !it->is_null()) {
        if (!it->is_object()) throw RequestError("字段 \"field_map\" 类型错误：应为对象");
        req.fieldMap = *it;
    }
    return req;
}

int readPageIndex(const ojson& body) {
    const std::int64_t page = fields::optInt(body, "page", 0);
    // The range is tested on the 64-bit value, so the cast to int loses nothing: 100000 passes,
    // 100001 is refused.
    if (page < 0 || page > 100000) throw RequestError("字段 \"page\" 超出范围：应为从 0 开始的页码");
    return static_cast<int>(page);
}

PageRegionRequest readPageRegionRequest(const ojson& body) {
    fields::requireObject(body);
    PageRegionRequest req;
    req.filePath = fields::requireString(body, "file_path");
    req.page = readPageIndex(body);
    req.region = regionOf(body);
    return req;
}

}  // namespace kovela::server

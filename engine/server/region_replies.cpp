/*
 * Builds the JSON values for region texts and page sizes from finished results, leaving the
 * sending to the caller.
 */
#include "server/region_replies.h"

namespace kovela::server {

ojson drawingRegionReply(const RegionTexts& found) {
    // Made an object up front so that a result without fields gives {} and not null.
    ojson fields = ojson::object();
    for (const auto& [k, v] : found.fields) fields[k] = v;
    ojson out;
    out["fields"] = std::move(fields);
    out["texts"] = found.texts;
    return out;
}

ojson pageSizesReply(const std::vector<pdf::ShownPageSize>& pages) {
    ojson list = ojson::array();
    // Each pair starts with a string, so the braces make an object, not nested arrays.
    for (const auto& p : pages) list.push_back(ojson{{"width", p.width}, {"height", p.height}});
    ojson out;
    out["pages"] = std::move(list);
    out["success"] = true;
    return out;
}

ojson pageRegionReply(const pipeline::PageRegionTexts& found) {
    ojson out;
    out["texts"] = found.texts;
    out["debug"] = ojson{{"vec", found.vectorWords}, {"ocr", found.ocr}, {"ocr_words", found.ocrWords}, {"logs", found.logs}};
    return out;
}

}  // namespace kovela::server

#pragma once
// The JSON of the preview routes' replies, built from what the readers and
// recognition return. Key order and number types are part of the protocol.

#include <string>
#include <vector>

#include "common/records.h"
#include "pdf/pdf_preview.h"
#include "pipeline/pdf_region_texts.h"
#include "recognize/region_texts.h"

namespace kovela::server {

// {"fields": {field: value, …}, "texts": [text, …]}
ojson drawingRegionReply(const RegionTexts& found);

// {"pages": [{"width", "height"}, …], "success": true}
ojson pageSizesReply(const std::vector<pdf::ShownPageSize>& pages);

// {"texts": [...], "debug": {"vec", "ocr", "ocr_words", "logs"}}
ojson pageRegionReply(const pipeline::PageRegionTexts& found);

}  // namespace kovela::server

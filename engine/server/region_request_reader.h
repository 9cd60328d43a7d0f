#pragma once
// The bodies of the two region-texts requests, checked key by key: the region
// picked on a drawing's model-space preview (with the field map to search it
// with) and the region picked on a PDF page.

#include <string>

#include "common/records.h"
#include "common/text_model.h"

namespace kovela::server {

struct DrawingRegionRequest {
    std::string filePath;
    Box region;                       // corners sorted
    ojson fieldMap = ojson::object(); // field -> label or labels; empty when missing or null
};

struct PageRegionRequest {
    std::string filePath;
    int page = 0;  // from 0
    Box region;    // corners sorted
};

// Both throw RequestError (status 400) naming the first key that is missing,
// has the wrong type or an impossible value.
DrawingRegionRequest readDrawingRegionRequest(const ojson& body);
PageRegionRequest readPageRegionRequest(const ojson& body);

// "page": a page number from 0; missing or null means the first page.
int readPageIndex(const ojson& body);

}  // namespace kovela::server

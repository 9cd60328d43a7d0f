#pragma once
// PDF templates ("ocr" for the title block, "bom" for the bill of materials)
// as the region templates the recognisers already read. A template belongs to
// the page of its "page_index"; its regions are in points from the page's
// top-left corner, stored for one of four anchors against the size of the page
// they were picked on. They are resolved against the page being read, except
// when the template's own page size is unknown (0): the client then stored
// percentage regions unchanged in points, and "rb_pt" regions against a size
// of 0, so they are resolved against that same 0. A template made on a page
// of another size fits only when its anchor follows the change (see
// fitsPageSize in the source); one that does not fit has its title part is still handed on without a region so that the
// record can name it, its bill-of-materials part is left out.

#include <optional>

#include "common/parse_options.h"
#include "common/text_model.h"

namespace kovela::pipeline {

// A template region resolved for this page, in points (top-left, y down).
std::optional<Box> pdfTemplateRegion(const ojson& config, const char* key, const Sheet& page);

// The options the recognisers get for one page: the page's "ocr" templates as
// "title_bar" region templates (and their BOM regions), its "bom" templates as
// "dxf_bom" templates; templates of drawings do not apply to PDF pages.
ParseOptions pageParseOptions(const ParseOptions& base, const Sheet& page);

}  // namespace kovela::pipeline

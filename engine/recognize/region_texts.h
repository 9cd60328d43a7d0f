#pragma once
// What lies inside a region of a drawing, for confirming a picked region:
// {"fields": {field: value, …}, "texts": [text, …]}. Texts are in reading
// order; fields come from label → value search inside the region using the
// given field map (field → label or list of labels) and the synonym library.

#include "common/records.h"
#include "common/text_model.h"
#include "labels/synonyms.h"

namespace kovela {

ojson regionTexts(const Sheet& sheet, Box region, const ojson& fieldMap);
ojson regionTexts(const Sheet& sheet, Box region, const ojson& fieldMap, const labels::SynonymLibrary& synonyms);

}  // namespace kovela

#pragma once
// What lies inside a region of a drawing, for confirming a picked region.
// Texts are in reading order; fields come from label → value search inside the
// region using the given field map (field → label or list of labels) and the
// synonym library. The service turns the answer into its reply.

#include "common/records.h"
#include "common/text_model.h"
#include "labels/synonyms.h"

#include <string>
#include <vector>

namespace kovela {

struct RegionTexts {
    FieldList fields;                // field → value, in the order the title block gives them
    std::vector<std::string> texts;  // trimmed, empty ones left out
};

RegionTexts regionTexts(const Sheet& sheet, Box region, const ojson& fieldMap);
RegionTexts regionTexts(const Sheet& sheet, Box region, const ojson& fieldMap, const labels::SynonymLibrary& synonyms);

}  // namespace kovela

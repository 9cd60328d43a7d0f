#pragma once
// Texts put right before recognition: block attributes nobody filled in
// (still showing their tag, their prompt, a label or a stand-in like "XXXX"
// or "-") read as empty, and a value written as two texts on one baseline,
// the second starting inside or at the end of the first ("SZ-7731" and
// "-04"), reads as one text without a blank.

#include <optional>

#include "common/text_model.h"
#include "labels/synonyms.h"

namespace kovela::recognize {

// True when an attribute's value only echoes what its definition says about
// it: its tag or prompt, a label or label word, or a stand-in of X's or dashes.
bool leftAtDefinition(const TextItem& attribute, const labels::SynonymLibrary& synonyms);

// The sheet with both fixes, or nothing when neither applies.
std::optional<Sheet> withTextsFixed(const Sheet& sheet, const labels::SynonymLibrary& synonyms);

}  // namespace kovela::recognize

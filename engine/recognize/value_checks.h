#pragma once
// Checks of a title-block value by the kind of field it fills (the kinds
// live with the label vocabulary). A value that fails its check is kept but
// its confidence drops below the low-confidence line, so the user looks at it.

#include <string>
#include <string_view>

#include "labels/label_words.h"
#include "labels/placeholders.h"
#include "labels/value_kinds.h"

namespace kovela::recognize {

using labels::isLabelWord;
using labels::isPlaceholder;
using labels::valueFitsField;

// The confidence of a value found with `base` confidence: `base` when it fits
// its field, else a share of it that counts as low.
double weighValue(const std::string& field, std::string_view value, double base);

}  // namespace kovela::recognize

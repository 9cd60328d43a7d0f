#pragma once
// Small text helpers shared by the recognisers: label normalisation, the
// diameter sign, number tests. All texts are UTF-8.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/plain_text.h"
#include "labels/label_text.h"
#include "labels/number_text.h"

namespace kovela::recognize {

// Trims ASCII white space and the ideographic space from both ends.
inline std::string trim(std::string_view s) { return trimSpaces(s); }

// Label folding lives beneath the readers and the recognisers alike.
using labels::foldWidth;
using labels::normalizeLabel;
using labels::stripFormatCodes;

// Restores the diameter sign from the codes drawings use for it (%%c, %%C,
// the empty-set and diameter symbols) so values read "Φ20".
std::string restoreDiameter(std::string_view s);

using labels::isNumber;
using labels::toNumber;

using labels::splitBlanks;

// Splits "label：value", "label: value", "label value" (a label of up to four
// words: "DRAWING NO KV-1") or a label on the first line with the value on the
// next lines into its two parts when the text starts with something isLabel
// accepts; false otherwise. Formatting codes are left out of both parts.
bool splitLabelValue(std::string_view text, const std::function<bool(const std::string&)>& isLabel,
                     std::string& label, std::string& value);


}  // namespace kovela::recognize

#pragma once
// Small text helpers shared by the recognisers: label normalisation, the
// diameter sign, number tests. All texts are UTF-8.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/plain_text.h"

namespace kovela::recognize {

// Trims ASCII white space and the ideographic space from both ends.
inline std::string trim(std::string_view s) { return trimSpaces(s); }

// The form under which labels are compared: formatting codes and full-width
// forms folded (see plainText), white space (also inside, since title blocks
// space out their labels: "图  号"), the separators . _ - : ： and a trailing
// unit in brackets ("重量(kg)") removed, ASCII upper-cased.
std::string normalizeLabel(std::string_view s);

// MTEXT inline formatting codes that reached a text unresolved ("{\H0.7x;图号}",
// "\fSimSun|b0;", "\P" as a line break) removed; the text unchanged when it
// holds none.
std::string stripFormatCodes(std::string_view s);

// Full-width ASCII forms (Ａ, ０, ：, （) folded to ASCII and the ideographic
// space to a blank, so "ＤＲＡＷＩＮＧ　ＮＯ" compares like "DRAWING NO".
std::string foldWidth(std::string_view s);

// Restores the diameter sign from the codes drawings use for it (%%c, %%C,
// the empty-set and diameter symbols) so values read "Φ20".
std::string restoreDiameter(std::string_view s);

// True for a plain decimal number, optionally signed, with "." or "," as the
// decimal mark ("2", "0.5", "1,5"). Surrounding blanks are ignored.
bool isNumber(std::string_view s);

// The value of a text isNumber accepts (either decimal mark); 0 otherwise.
double toNumber(std::string_view s);

// Splits on ASCII white space and the ideographic space.
std::vector<std::string> splitBlanks(std::string_view s);

// Splits "label：value", "label: value", "label value" (a label of up to four
// words: "DRAWING NO KV-1") or a label on the first line with the value on the
// next lines into its two parts when the text starts with something isLabel
// accepts; false otherwise. Formatting codes are left out of both parts.
bool splitLabelValue(std::string_view text, const std::function<bool(const std::string&)>& isLabel,
                     std::string& label, std::string& value);


}  // namespace kovela::recognize

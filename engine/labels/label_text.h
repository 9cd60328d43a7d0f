#pragma once
// The form under which labels are compared, shared by every reader and the
// recognisers: formatting codes, full-width forms, blanks and separators
// folded away. All texts are UTF-8.

#include <string>
#include <string_view>
#include <vector>

namespace kovela::labels {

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

// The pieces of a label printed in two languages or two forms at once, each
// in its normalised form: split at line breaks and solidi ("图号\nDWG NO.",
// "代号/图号") and, when `atScriptChange`, where Chinese or Japanese writing
// meets Latin letters ("序号 NO."). Empty pieces are dropped; a text of one
// piece gives that piece.
std::vector<std::string> labelParts(std::string_view text, bool atScriptChange);

// Splits on ASCII white space and the ideographic space.
std::vector<std::string> splitBlanks(std::string_view s);

}  // namespace kovela::labels

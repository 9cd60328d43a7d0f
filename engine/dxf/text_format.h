#pragma once
// Readable text from decoded DXF text values: control codes (%%c -> Φ,
// %%d -> °, %%p -> ±, %%%, %%nnn), caret codes (^J, ^I), unicode escapes
// (\U+XXXX, \M+nXXXX) and, for MTEXT, the inline formatting codes.

#include <string>
#include <string_view>

namespace kovela::dxf {

class TextDecoder;

// TEXT, ATTRIB, ATTDEF values (already UTF-8).
std::string resolveText(std::string_view utf8, TextDecoder& decoder);

// MTEXT contents (already UTF-8): paragraphs become '\n', stacked fractions
// "a/b", formatting codes and braces vanish.
std::string resolveMText(std::string_view utf8, TextDecoder& decoder);

// The height an MTEXT is printed at when its contents open with a height code
// ("\\H2.5;" absolute, "\\H0.7x;" relative to the entity's height), possibly
// after font codes and braces: the entity's own height is then only a default
// nobody sees. `height` when there is none.
double leadingMTextHeight(std::string_view raw, double height);

// Rough width of a single line of text: wide (CJK) characters count one
// height, others 0.7 of it.
double estimateTextWidth(std::string_view utf8, double height, double widthFactor = 1.0);

}  // namespace kovela::dxf

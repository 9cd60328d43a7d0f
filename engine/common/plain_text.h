#pragma once
// ASCII-only text folding for keys, options and file extensions. Bytes past
// ASCII pass through untouched, so UTF-8 text stays valid.

#include <string>
#include <string_view>

namespace kovela {

std::string asciiLower(std::string text);

// The text without leading and trailing spaces, tabs, CR and LF.
std::string trimBlank(std::string_view text);

// The text without leading and trailing ASCII white space and ideographic
// spaces (U+3000), the blank of Chinese and Japanese text.
std::string trimSpaces(std::string_view text);

}  // namespace kovela

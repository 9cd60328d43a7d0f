#pragma once
// Whether a page's text layer can be trusted. Outlined text leaves no text
// layer, a scan has none, and a font without a usable Unicode mapping yields
// replacement, private-use or control characters instead of words.

#include <string>
#include <string_view>
#include <vector>

namespace kovela::pdf {

struct TextQuality {
    std::size_t characters = 0;   // every character of the layer, blanks excluded
    std::size_t readable = 0;     // letters, digits, CJK and ordinary punctuation
    std::size_t garbled = 0;      // U+FFFD, private use, control characters
};

TextQuality assessText(const std::vector<std::string>& words);

// Counts one word into q (callers that hold words in other shapes need no copy).
void addText(TextQuality& q, std::string_view word);

// The layer is usable when it has readable text and garbled characters are
// no more than a fifth of it.
bool readableLayer(const TextQuality& q);

// A page whose layer holds fewer readable characters than this while its
// image shows ink (outside rules and text) is read by OCR.
inline constexpr std::size_t kFewCharacters = 8;

}  // namespace kovela::pdf

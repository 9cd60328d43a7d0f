/*
 * Counts readable and garbled characters in UTF-8 words and judges from their share whether the
 * text is usable; blanks count as neither.
 */
#include "pdf/text_quality.h"

#include <cstdint>

namespace kovela::pdf {

namespace {

// Decodes one UTF-8 sequence; a malformed byte counts as U+FFFD.
char32_t next(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) {
        auto cb = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // Only the lead byte is skipped, so the bytes after it are decoded afresh: E4 B8 41 gives
        // U+FFFD twice, then A.
        if ((cb & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (cb & 0x3F);
    }
    i += static_cast<std::size_t>(len);
    return c;
}

bool isGarbled(char32_t c) {
    return c == 0xFFFD || (c < 0x20) || (c >= 0x7F && c < 0xA0) || (c >= 0xE000 && c <= 0xF8FF) ||
           (c >= 0xF0000);
}

}  // namespace

void addText(TextQuality& q, std::string_view word) {
    std::size_t i = 0;
    while (i < word.size()) {
        char32_t c = next(word, i);
        if (c == ' ' || c == '\t' || c == 0x3000 || c == '\n' || c == '\r') continue;
        ++q.characters;
        if (isGarbled(c)) ++q.garbled;
        else ++q.readable;
    }
}

TextQuality assessText(const std::vector<std::string>& words) {
    TextQuality q;
    for (const auto& w : words) addText(q, w);
    return q;
}

bool readableLayer(const TextQuality& q) {
    // The first test rejects an empty layer, which would pass the second as 0 <= 0. Of 10
    // characters, 2 garbled ones pass (10 <= 10) and 3 fail (15 > 10).
    return q.readable > 0 && q.garbled * 5 <= q.characters;
}

}  // namespace kovela::pdf

/*
 * Decodes, checks, measures, cuts and builds UTF-8 text. The functions that read text step through
 * it with one shared validator, which gives the length of the sequence at a position or 0 when it
 * is malformed. Callers then either stop or step over a single byte, so a loop over broken input
 * still moves forward. The functions share no state.
 */
#include "utf8_text.h"

namespace kovela {

namespace {

// Length in bytes of the well-formed sequence at text[i], or 0 when malformed.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned cp;
    // The lead byte gives the length and the top bits of the value. A stray continuation byte
    // (0x80 to 0xBF) or a byte from 0xF8 up matches no pattern and is malformed.
    if ((c & 0xE0) == 0xC0) { n = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 4; cp = c & 0x07; }
    else return 0;
    // Must come before the loop, which would otherwise read past the end of a cut-off sequence.
    if (i + n > text.size()) return 0;
    // Each continuation byte adds six bits: E2 80 A6 starts with 0x2, grows to 0x80 and ends as
    // 0x2026.
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static const unsigned minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // minimum is indexed by the length: C0 80 decodes to 0, below the 0x80 a two-byte form must
    // reach, and is refused. ED A0 80 gives 0xD800, a surrogate.
    if (cp < minimum[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

CodePoint codePointAt(std::string_view text, std::size_t i) {
    if (i >= text.size()) return {0xFFFD, 1};
    const std::size_t n = sequenceLength(text, i);
    if (n == 0) return {0xFFFD, 1};
    const auto c = static_cast<unsigned char>(text[i]);
    if (n == 1) return {c, 1};
    // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    char32_t v = c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) v = (v << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return {v, n};
}

std::string toValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = sequenceLength(text, i);
        if (n == 0) {
            // One replacement per bad byte, so a cut-off E2 80 becomes two of them and the result
            // can be longer than the input.
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

bool isValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = sequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        std::size_t n = sequenceLength(text, i);
        // A malformed byte counts as one character, which matches what toValidUtf8 would put in
        // its place.
        i += n == 0 ? 1 : n;
    }
    return count;
}

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = sequenceLength(text, i);
        if (n == 0) n = 1;
        // Four-byte sequences are the code points above U+FFFF, which UTF-16 stores as a surrogate
        // pair.
        units += n == 4 ? 2 : 1;
        i += n;
    }
    return units;
}

std::string truncateUtf16(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0, i = 0;
    while (i < text.size()) {
        std::size_t n = sequenceLength(text, i);
        if (n == 0) n = 1;
        std::size_t u = n == 4 ? 2 : 1;
        // Stops before a character that would not fit whole: with one unit left, a surrogate pair
        // is dropped entirely. Malformed bytes count as one unit and are copied unchanged.
        if (units + u > maxUnits) break;
        units += u;
        i += n;
    }
    return std::string(text.substr(0, i));
}

std::string clipUtf8(std::string_view text, std::size_t maxBytes) {
    const std::string valid = toValidUtf8(text);
    if (valid.size() <= maxBytes) return valid;
    std::size_t i = 0;
    while (i < valid.size()) {
        const std::size_t n = sequenceLength(valid, i);
        // The text is valid by now, so n is at least 1 and the loop advances. With maxBytes 4, a
        // two-byte and a three-byte character keep only the first, since 2 + 3 > 4.
        if (i + n > maxBytes) break;
        i += n;
    }
    // The ellipsis comes on top of maxBytes and adds three bytes.
    return valid.substr(0, i) + "\u2026";
}

std::string printableExcerpt(std::string_view raw, std::size_t maxChars) {
    std::size_t i = 0, chars = 0;
    while (i < raw.size() && chars < maxChars) {
        const std::size_t n = sequenceLength(raw, i);
        if (n == 0) break;
        const CodePoint c = codePointAt(raw, i);
        // Besides control codes, tab and newline included, this stops at the line and paragraph
        // separators and at the bidirectional controls, which could reorder the message around the
        // quote.
        const bool control = c.value < 0x20 || (c.value >= 0x7F && c.value <= 0x9F) || c.value == 0xFFFD ||
                             (c.value >= 0x2028 && c.value <= 0x202E) || (c.value >= 0x2066 && c.value <= 0x2069);
        if (control) break;
        i += n;
        ++chars;
    }
    std::string out(raw.substr(0, i));
    // Added whether the limit or an unprintable character ended the walk: "PK" followed by byte 03
    // gives "PK…".
    if (!out.empty() && i < raw.size()) out += "\u2026";
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    // Surrogates and values past U+10FFFF are not characters.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;
    // The smallest range that holds the value picks the form, so no overlong sequence is written.
    // U+20AC takes three bytes: E2 82 AC.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += "\xEF\xBF\xBD";
    }
}

}  // namespace kovela

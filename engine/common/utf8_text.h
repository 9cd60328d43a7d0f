#pragma once
// Small UTF-8 helpers for writers whose file formats reject broken text
// (xlsx is XML; Excel counts sheet-name and cell lengths in UTF-16 units).

#include <cstddef>
#include <string>
#include <string_view>

namespace kovela {

// The text with every invalid byte sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);

// Number of characters (code points) in valid UTF-8 text.
std::size_t codePointCount(std::string_view text);

// Length of valid UTF-8 text in UTF-16 code units.
std::size_t utf16Length(std::string_view text);

// The longest prefix of valid UTF-8 text that fits in maxUnits UTF-16 units,
// never cutting a character in half.
std::string truncateUtf16(std::string_view text, std::size_t maxUnits);

// The text made valid (invalid bytes as U+FFFD) and cut to at most maxBytes
// bytes without splitting a character; "…" follows when anything was cut.
// For quoting foreign text (a service's reply) in a message.
std::string clipUtf8(std::string_view text, std::size_t maxBytes);

// A short quotable excerpt of raw bytes: the leading characters that are
// valid UTF-8 and printable (no control characters), at most maxChars of
// them, "…" after when the text goes on. Empty when the first byte already
// is not printable, so binary data is never quoted.
std::string printableExcerpt(std::string_view raw, std::size_t maxChars);

// One character of UTF-8 text: its code point and its length in bytes.
struct CodePoint {
    char32_t value = 0;
    std::size_t length = 1;
};

// The character whose sequence starts at text[i]; a malformed byte (or i at
// the end) gives U+FFFD one byte long.
CodePoint codePointAt(std::string_view text, std::size_t i);

// Appends one code point as UTF-8; a surrogate or a value past U+10FFFF
// becomes U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace kovela

/*
 * Byte-wise lower-casing and trimming that do not consult the locale, so the same bytes give the
 * same result on every machine.
 */
#include "common/plain_text.h"

namespace kovela {

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string trimBlank(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r\n";
    std::size_t first = text.find_first_not_of(kBlank);
    // Empty or all-blank text ends here; going on would pass npos to substr, which throws.
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(kBlank);
    return std::string(text.substr(first, last - first + 1));
}

std::string trimSpaces(std::string_view text) {
    constexpr std::string_view kIdeoSpace = "\xE3\x80\x80";  // U+3000
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    // Loops because the two kinds of blank can alternate: a tab, U+3000 and a space before "x"
    // take three passes. U+3000 is matched as its whole three bytes, so no other character loses a
    // part.
    for (;;) {
        if (!text.empty() && blank(text.front())) text.remove_prefix(1);
        else if (text.starts_with(kIdeoSpace)) text.remove_prefix(kIdeoSpace.size());
        else break;
    }
    for (;;) {
        if (!text.empty() && blank(text.back())) text.remove_suffix(1);
        else if (text.ends_with(kIdeoSpace)) text.remove_suffix(kIdeoSpace.size());
        else break;
    }
    return std::string(text);
}

}  // namespace kovela

#include "pdf/object_numbers.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kovela::pdf {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number starting at `at` (digits only), capped so it cannot overflow;
// `at` moves past it. Nothing when no digit stands there.
std::optional<std::uint64_t> numberAt(std::string_view s, std::size_t& at) {
    if (at >= s.size() || !isDigit(s[at])) return std::nullopt;
    std::uint64_t n = 0;
    for (; at < s.size() && isDigit(s[at]); ++at)
        if (n < (std::uint64_t{1} << 50)) n = n * 10 + static_cast<std::uint64_t>(s[at] - '0');
    return n;
}

void skipBlanks(std::string_view s, std::size_t& at) {
    while (at < s.size() && isBlank(s[at])) ++at;
}

// The number that ends just before `end` (blanks before `end` skipped);
// `start` is where its digits begin.
std::optional<std::uint64_t> numberBefore(std::string_view s, std::size_t end, std::size_t& start) {
    while (end > 0 && isBlank(s[end - 1])) --end;
    start = end;
    while (start > 0 && isDigit(s[start - 1])) --start;
    if (start == end) return std::nullopt;
    std::size_t at = start;
    return numberAt(s.substr(0, end), at);
}

}  // namespace

bool objectNumbersFitFile(std::string_view s) {
    // Small files get room for a million objects: some writers round /Size up,
    // and a table that size costs poppler about 40 MB at most.
    const std::uint64_t limit = std::max<std::uint64_t>(s.size(), kObjectsAnyFileMayName);
    // "12 0 obj": the object's number is the first of the two before the keyword.
    for (std::size_t at = s.find("obj"); at != std::string_view::npos; at = s.find("obj", at + 3)) {
        std::size_t genStart = 0, numStart = 0;
        if (at == 0 || !isBlank(s[at - 1])) continue;  // "endobj"
        if (!numberBefore(s, at, genStart)) continue;
        if (genStart == 0 || !isBlank(s[genStart - 1])) continue;
        if (auto n = numberBefore(s, genStart, numStart); n && *n > limit) return false;
    }
    for (std::size_t at = s.find("/Size"); at != std::string_view::npos; at = s.find("/Size", at + 5)) {
        std::size_t p = at + 5;
        skipBlanks(s, p);
        if (auto n = numberAt(s, p); n && *n > limit + 1) return false;
    }
    // "xref 0 40": a section of 40 entries from object 0 ("startxref 116" names an offset).
    for (std::size_t at = s.find("xref"); at != std::string_view::npos; at = s.find("xref", at + 4)) {
        std::size_t p = at + 4;
        skipBlanks(s, p);
        const auto first = numberAt(s, p);
        const std::size_t afterFirst = p;
        skipBlanks(s, p);
        if (p == afterFirst) continue;
        const auto count = numberAt(s, p);
        if (first && count && *first + *count > limit + 1) return false;
    }
    return true;
}

}  // namespace kovela::pdf

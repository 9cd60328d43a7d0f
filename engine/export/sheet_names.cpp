/*
 * Turns arbitrary text into sheet names that differ from each other ignoring ASCII case. take()
 * cleans the text, then tries numbered variants until the lower-cased form is absent from m_taken,
 * the set that reserve() also fills.
 */
#include "sheet_names.h"


#include "common/plain_text.h"
#include "common/utf8_text.h"

namespace kovela {

namespace {

constexpr std::size_t kMaxSheetName = 31;

std::string clean(const std::string& wanted) {
    std::string s = toValidUtf8(wanted);
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '[' || c == ']' || c == ':' || c == '*' || c == '?' || c == '/' || c == '\\')
            c = '_';
    }
    while (!s.empty() && (s.front() == '\'' || s.front() == ' ')) s.erase(s.begin());
    // Cut before the trailing trim below, because the cut can expose a new apostrophe or blank at
    // the end.
    s = truncateUtf16(s, kMaxSheetName);
    while (!s.empty() && (s.back() == '\'' || s.back() == ' ')) s.pop_back();
    return s.empty() ? std::string("Sheet") : s;
}


}  // namespace

void SheetNamer::reserve(const std::string& existing) { m_taken.insert(asciiLower(existing)); }

std::string SheetNamer::take(const std::string& wanted) {
    const std::string base = clean(wanted);
    std::string name = base;
    // "History" is reserved by Excel itself.
    for (int n = 2; m_taken.count(asciiLower(name)) || asciiLower(name) == "history"; ++n) {
        const std::string suffix = "(" + std::to_string(n) + ")";
        // The base is shortened to make room for the suffix: with "(2)" it keeps at most 28 units,
        // 31 in total.
        name = truncateUtf16(base, kMaxSheetName - suffix.size()) + suffix;
    }
    m_taken.insert(asciiLower(name));
    return name;
}

}  // namespace kovela

/*
 * Decides from the text alone whether a cell holds only template filler. The text is folded to
 * ASCII width and trimmed, then tested for substitution fields, keywords, date masks and brackets
 * in turn. Round brackets alone do not settle it; their content decides.
 */
#include "labels/placeholders.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "common/plain_text.h"
#include "labels/label_text.h"
#include "labels/label_words.h"

namespace kovela::labels {

namespace {

bool wrappedIn(const std::string& s, std::string_view open, std::string_view close) {
    // Strictly longer, so "<>" fails and a lone "$" cannot serve as both ends.
    return s.size() > open.size() + close.size() && s.starts_with(open) && s.ends_with(close);
}

// Date masks: only the letters D, M, Y (either case) and separators.
bool maskOfDate(const std::string& s) {
    bool letters = false;
    for (char c : s) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'D' || u == 'M' || u == 'Y') letters = true;
        else if (c != '/' && c != '-' && c != '.' && c != ' ') return false;
    }
    // "DD/MM/YY" passes with eight characters, "D/M" is too short.
    return letters && s.size() >= 6;
}

}  // namespace

bool isPlaceholder(std::string_view raw) {
    const std::string s = trimSpaces(foldWidth(raw));
    if (s.empty()) return false;
    if (wrappedIn(s, "${", "}")) return true;
    if (wrappedIn(s, "$", "$") && std::all_of(s.begin() + 1, s.end() - 1, [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '_';
        }))
        return true;
    if (maskOfDate(s)) return true;
    if (wrappedIn(s, "<", ">")) return true;
    if (wrappedIn(s, "(", ")")) {
        // A short Chinese description in brackets names what belongs in the cell.
        const std::string inner = trimSpaces(std::string_view(s).substr(1, s.size() - 2));
        const bool wide = !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        });
        // The limit is 24 bytes, eight Chinese characters of three bytes; "图样代号" takes 12. Content
        // with ASCII in it must be a known label word: "(NAME)" is, "(M8)" is not.
        return (wide && inner.size() <= 8 * 3) || isLabelWord(inner);
    }
    return false;
}

}  // namespace kovela::labels

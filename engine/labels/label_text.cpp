#include "labels/label_text.h"

#include <cctype>
#include <vector>

#include "common/mtext_codes.h"
#include "common/plain_text.h"

namespace kovela::labels {

namespace {

bool isAsciiBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string stripFormatCodes(std::string_view s) {
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    MTextCodeRules rules;
    rules.keepUnknownCodes = true;
    return walkMTextCodes(s, rules);
}

std::string foldWidth(std::string_view s) {
    if (s.find('\xEF') == std::string_view::npos && s.find('\xE3') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (i + 2 < s.size() && (b0 == 0xEF || b0 == 0xE3)) {
            const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
            const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                out += static_cast<char>(cp - 0xFEE0);
                i += 3;
                continue;
            }
            if (cp == 0x3000) {
                out += ' ';
                i += 3;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}


std::string normalizeLabel(std::string_view in) {
    std::string s = trimSpaces(foldWidth(stripFormatCodes(in)));
    // A unit in brackets at the end says nothing about which field this is.
    if (!s.empty() && s.back() == ')') {
        auto open = s.rfind('(');
        if (open != std::string::npos && open > 0) s.erase(open);
    }
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (isAsciiBlankChar(c) || c == '.' || c == '_' || c == '-' || c == ':') continue;
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

std::vector<std::string> splitBlanks(std::string_view in) {
    std::string s(in);
    for (std::size_t pos = 0; (pos = s.find("\xE3\x80\x80", pos)) != std::string::npos; ++pos) s.replace(pos, 3, " ");
    std::vector<std::string> words;
    std::string cur;
    for (char c : s) {
        if (isAsciiBlankChar(c)) {
            if (!cur.empty()) words.push_back(std::move(cur)), cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

}  // namespace kovela::labels

/*
 * Recognises texts that only say what belongs in a cell, and removes them from a list of page
 * texts. Each text is decoded from UTF-8 to code points and trimmed, so the shape tests compare
 * whole characters such as "年" or a full-width bracket; one matching shape is enough. A text that
 * fails as a whole is tried again behind its colon, which keeps a label whose value is only a
 * placeholder.
 */
#include "labels/page_placeholders.h"

#include <algorithm>
#include <string>

#include "common/utf8_text.h"

namespace kovela::labels {

namespace {

std::u32string decodeCodePoints(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length, and its low bits start the code point: "年" is E5 B9 B4,
        // three bytes, and gives 0x5E74.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // The bounds check lets a sequence cut off at the end of the text stop early instead of
        // reading past it.
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(c);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

bool placeholderBlank(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0; }

std::u32string trimmedCodePoints(std::u32string s) {
    while (!s.empty() && placeholderBlank(s.back())) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && placeholderBlank(s[i])) ++i;
    return s.substr(i);
}

bool latinLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool anyDigit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 0xFF10 && c <= 0xFF19); }

// "DD/MM/YYYY", "yyyy-mm-dd", "MM.DD.YY", "YYYY年MM月DD日", "年 月 日".
bool pageDateMask(const std::u32string& s) {
    int letters = 0, groups = 0, cjk = 0;
    bool inGroup = false;
    for (char32_t c : s) {
        char32_t u = (c >= 'a' && c <= 'z') ? c - 32 : c;
        if (u == 'D' || u == 'M' || u == 'Y') {
            ++letters;
            if (!inGroup) ++groups;
            inGroup = true;
            continue;
        }
        inGroup = false;
        if (c == U'年' || c == U'月' || c == U'日') ++cjk;
        else if (!(c == '/' || c == '-' || c == '.' || placeholderBlank(c))) return false;
    }
    // "DD/MM/YYYY" has three groups and eight letters, and "YY/MM" just passes with two and four.
    // "M-D" fails with two letters, "YYYYMMDD" with a single group, and "日" alone with one
    // character.
    return (groups >= 2 && letters >= 4) || (letters == 0 && cjk >= 2);
}

// "(签名)", "（材料标记）", "<drawing number>".
bool bracketedWords(const std::u32string& s) {
    if (s.size() < 3) return false;
    const bool paren = (s.front() == '(' || s.front() == U'（') && (s.back() == ')' || s.back() == U'）');
    const bool angle = s.front() == '<' && s.back() == '>';
    if (!paren && !angle) return false;
    bool word = false;
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char32_t c = s[i];
        // A digit points to real content, as in "(2)". With an inner bracket the outer two need
        // not belong together, as in "(A) (B)".
        if (c == '(' || c == ')' || c == U'（' || c == U'）' || c == '<' || c == '>' || anyDigit(c)) return false;
        if (latinLetter(c) || c >= 0x2E80) word = true;
    }
    return word;
}

bool unexpandedKeyword(const std::u32string& s) {
    if (s.size() >= 3 && s[0] == '$' && s[1] == '{' && s.back() == '}') return true;
    // The length check leaves at least one character between the signs; all_of alone would accept
    // the empty middle of "$$".
    if (s.size() < 3 || s.front() != '$' || s.back() != '$') return false;
    return std::all_of(s.begin() + 1, s.end() - 1, latinLetter);
}

}  // namespace

bool isTemplateText(std::string_view text) {
    const std::u32string s = trimmedCodePoints(decodeCodePoints(text));
    return !s.empty() && (unexpandedKeyword(s) || pageDateMask(s) || bracketedWords(s));
}

void dropPlaceholders(std::vector<TextItem>& texts) {
    std::vector<TextItem> kept;
    kept.reserve(texts.size());
    for (auto& t : texts) {
        if (isTemplateText(t.text)) continue;
        // "Date: DD/MM/YYYY" is a label with an empty value.
        for (std::string_view colon : {std::string_view(":"), std::string_view("：")}) {
            std::size_t at = t.text.find(colon);
            // There must be a label before the colon. In "Date: DD/MM/YYYY" the colon is at 4 and
            // the rest is a date mask, so the text is cut to 5 bytes, "Date:".
            if (at != std::string::npos && at > 0 && isTemplateText(std::string_view(t.text).substr(at + colon.size()))) {
                t.text.resize(at + colon.size());
                break;
            }
        }
        kept.push_back(std::move(t));
    }
    texts = std::move(kept);
}

}  // namespace kovela::labels

#include "labels/label_text.h"

#include <cctype>
#include <vector>

#include "common/mtext_codes.h"
#include "common/plain_text.h"

namespace kovela::labels {

namespace {

bool isAsciiBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The plain upper-case letters of an accented Latin letter (two UTF-8 bytes),
// and "N°" read as "NO"; nothing for any other character.
const char* unaccented(unsigned char lead, unsigned char b) {
    if (lead == 0xC2) return b == 0xB0 || b == 0xBA ? "O" : nullptr;
    if (b == 0x9F) return "SS";
    const unsigned char u = b >= 0xA0 ? static_cast<unsigned char>(b - 0x20) : b;  // lower case to upper
    if (u >= 0x80 && u <= 0x85) return "A";
    if (u == 0x87) return "C";
    if (u >= 0x88 && u <= 0x8B) return "E";
    if (u >= 0x8C && u <= 0x8F) return "I";
    if (u == 0x91) return "N";
    if (u >= 0x92 && u <= 0x96) return "O";
    if (u >= 0x99 && u <= 0x9C) return "U";
    if (u == 0x9D) return "Y";  // Ý ý of Czech and Slovak
    return nullptr;
}

// The plain upper-case letter of a letter from Latin Extended-A (U+0100 to
// U+017F: "Č", "Š", "Đ", "Ł" …), one per code point; blank where there is none.
constexpr const char kExtendedA[] =
    "AAAAAACCCCCCCCDDDDEEEEEEEEEEGGGGGGGGHHHHIIIIIIIIII  JJKKKLLLLLLLLLLNNNNNNNNNOOOOOO  RRRRRRSSSSSSSSTTTTTTUUUUUUUUU"
    "UUUWWYYYZZZZZZS";
static_assert(sizeof(kExtendedA) == 0x80 + 1);

// The same for Vietnamese letters (U+1EA0 to U+1EF9: "Ạ", "ố", "ợ" …).
constexpr const char kVietnamese[] =
    "AAAAAAAAAAAAAAAAAAAAAAAAEEEEEEEEEEEEEEEEIIIIOOOOOOOOOOOOOOOOOOOOOOOOUUUUUUUUUUUUUUYYYYYYYY";
static_assert(sizeof(kVietnamese) == 0x5A + 1);

// The plain letter of an accented Latin letter outside Latin-1 starting at
// s[i], and how many bytes it takes; 0 bytes for any other character.
std::size_t unaccentedWide(std::string_view s, std::size_t i, char& plain) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if ((b0 == 0xC4 || b0 == 0xC5 || b0 == 0xC6) && i + 1 < s.size()) {
        const unsigned cp = ((b0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu);
        if (cp >= 0x100 && cp < 0x180) plain = kExtendedA[cp - 0x100];
        else if (cp == 0x1A0 || cp == 0x1A1) plain = 'O';  // Ơ ơ
        else if (cp == 0x1AF || cp == 0x1B0) plain = 'U';  // Ư ư
        else return 0;
        return plain == ' ' ? 0 : 2;
    }
    if (b0 == 0xE1 && i + 2 < s.size()) {
        const unsigned cp = ((b0 & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                            (static_cast<unsigned char>(s[i + 2]) & 0x3Fu);
        if (cp < 0x1EA0 || cp > 0x1EF9) return 0;
        plain = kVietnamese[cp - 0x1EA0];
        return 3;
    }
    return 0;
}

// Han, kana and the CJK symbols block; full-width forms are folded before.
bool eastAsianLead(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    return b >= 0xE3 && b <= 0xE9;
}

bool latinLetterAt(std::string_view s, std::size_t i) { return std::isalpha(static_cast<unsigned char>(s[i])) != 0; }

// "Masse in kg", "Gewicht [kg]": the unit after the label says nothing
// about which field it is, as "(kg)" does not.
void dropTrailingUnitOfLabel(std::string& s) {
    if (!s.empty() && s.back() == ']') {
        const auto open = s.rfind('[');
        if (open != std::string::npos && open > 0) s.erase(open);
        s = trimSpaces(s);
        return;
    }
    const std::vector<std::string> words = splitBlanks(s);
    if (words.size() < 3) return;
    auto lower = [](std::string w) {
        for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return w;
    };
    const std::string unit = lower(words.back()), in = lower(words[words.size() - 2]);
    if ((unit == "kg" || unit == "g") && (in == "in" || in == "en" || in == "v" || in == "w")) {
        s.erase(s.rfind(words[words.size() - 2]));
        s = trimSpaces(s);
    }
}

}  // namespace

std::vector<std::string> labelParts(std::string_view text, bool atScriptChange) {
    const std::string s = foldWidth(stripFormatCodes(text));
    std::vector<std::string> raw;
    std::string cur;
    int script = 0;  // 1 east Asian, 2 Latin, 0 none yet in this piece
    auto cut = [&] {
        raw.push_back(cur);
        cur.clear();
        script = 0;
    };
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        if (c == '\n' || c == '\r' || c == '/' || c == '\\') {
            cut();
            ++i;
            continue;
        }
        const bool eastAsian = eastAsianLead(s, i), latin = !eastAsian && latinLetterAt(s, i);
        const int here = eastAsian ? 1 : latin ? 2 : 0;
        if (atScriptChange && here != 0 && script != 0 && here != script) cut();
        if (here != 0) script = here;
        std::size_t len = 1;
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xF0) len = 4;
        else if (b >= 0xE0) len = 3;
        else if (b >= 0xC0) len = 2;
        cur.append(s, i, len);
        i += len;
    }
    cut();
    std::vector<std::string> out;
    for (const auto& p : raw) {
        std::string n = normalizeLabel(p);
        if (!n.empty()) out.push_back(std::move(n));
    }
    return out;
}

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
    dropTrailingUnitOfLabel(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (isAsciiBlankChar(c) || c == '.' || c == '_' || c == '-' || c == ':' || c == '\'') continue;
        // European and Vietnamese labels compare without their accents:
        // "Désignation" is printed "DESIGNATION" as often, "Maßstab" as
        // "MASSSTAB", "Số lượng" as "SỐ LƯỢNG".
        if (i + 1 < s.size() && (c == '\xC3' || c == '\xC2')) {
            if (const char* plain = unaccented(static_cast<unsigned char>(c), static_cast<unsigned char>(s[i + 1]))) {
                out += plain;
                ++i;
                continue;
            }
        }
        char plain = 0;
        if (const std::size_t len = unaccentedWide(s, i, plain)) {
            out += plain;
            i += len - 1;
            continue;
        }
        if (s.compare(i, 3, "\xE2\x80\x99") == 0) {  // the typographic apostrophe of "MAT’L"
            i += 2;
            continue;
        }
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

std::vector<std::string> splitBlanks(std::string_view in) {
    // The ideographic space (U+3000) separates words as an ASCII blank does.
    constexpr std::string_view ideographicSpace = "\xE3\x80\x80";
    std::vector<std::string> words;
    std::string cur;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const bool wide = in.substr(i, 3) == ideographicSpace;
        if (wide || isAsciiBlankChar(in[i])) {
            if (!cur.empty()) words.push_back(std::move(cur)), cur.clear();
            if (wide) i += 2;
        } else {
            cur.push_back(in[i]);
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

}  // namespace kovela::labels

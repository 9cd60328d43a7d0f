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
    return nullptr;
}

// The plain letters of a Latin Extended-A letter (U+0100..U+017F, leads C4
// and C5): the Central European labels ("Številka risbe", "Količina") are
// printed with and without their háčeks.
const char* unaccentedExtended(unsigned char lead, unsigned char b) {
    const unsigned cp = ((lead & 0x1Fu) << 6) | (b & 0x3Fu);
    struct Run {
        unsigned last;
        const char* plain;
    };
    static const Run runs[] = {{0x105, "A"}, {0x10D, "C"}, {0x111, "D"}, {0x11B, "E"}, {0x123, "G"},
                               {0x127, "H"}, {0x131, "I"}, {0x133, "IJ"}, {0x135, "J"}, {0x138, "K"},
                               {0x142, "L"}, {0x14B, "N"}, {0x151, "O"}, {0x153, "OE"}, {0x159, "R"},
                               {0x161, "S"}, {0x167, "T"}, {0x173, "U"}, {0x175, "W"}, {0x178, "Y"},
                               {0x17E, "Z"}, {0x17F, "S"}};
    if (cp < 0x100) return nullptr;
    for (const Run& r : runs)
        if (cp <= r.last) return r.plain;
    return nullptr;
}

// Han, kana and the CJK symbols block; full-width forms are folded before.
bool eastAsianLead(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    return b >= 0xE3 && b <= 0xE9;
}

bool latinLetterAt(std::string_view s, std::size_t i) { return std::isalpha(static_cast<unsigned char>(s[i])) != 0; }

// The plain letter of a Vietnamese letter: ơ and ư (U+01A0..U+01B0, lead
// C6) and the tone-marked vowels of Latin Extended Additional (U+1EA0..U+1EF9,
// three bytes from E1 BA), as "Số lượng" is printed "SO LUONG" as well.
const char* unaccentedVietnamese(std::string_view s, std::size_t i, std::size_t& length) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 == 0xC6 && i + 1 < s.size()) {
        const auto b1 = static_cast<unsigned char>(s[i + 1]);
        length = 2;
        if (b1 == 0xA0 || b1 == 0xA1) return "O";
        if (b1 == 0xAF || b1 == 0xB0) return "U";
        return nullptr;
    }
    if (b0 != 0xE1 || i + 2 >= s.size()) return nullptr;
    const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
    if (b1 != 0xBA && b1 != 0xBB) return nullptr;
    const unsigned cp = 0x1E00u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
    length = 3;
    if (cp < 0x1EA0) return nullptr;
    if (cp <= 0x1EB7) return "A";
    if (cp <= 0x1EC7) return "E";
    if (cp <= 0x1ECB) return "I";
    if (cp <= 0x1EE3) return "O";
    if (cp <= 0x1EF1) return "U";
    if (cp <= 0x1EF9) return "Y";
    return nullptr;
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
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (isAsciiBlankChar(c) || c == '.' || c == '_' || c == '-' || c == ':' || c == '\'') continue;
        // European labels compare without their accents: "Désignation" is
        // printed "DESIGNATION" as often, "Maßstab" as "MASSSTAB".
        if (i + 1 < s.size() && (c == '\xC3' || c == '\xC2' || c == '\xC4' || c == '\xC5')) {
            const auto lead = static_cast<unsigned char>(c), b = static_cast<unsigned char>(s[i + 1]);
            if (const char* plain = lead >= 0xC4 ? unaccentedExtended(lead, b) : unaccented(lead, b)) {
                out += plain;
                ++i;
                continue;
            }
        }
        if (c == '\xC6' || c == '\xE1') {
            std::size_t length = 0;
            if (const char* plain = unaccentedVietnamese(s, i, length)) {
                out += plain;
                i += length - 1;
                continue;
            }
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

#include "pdf/ocr_repair.h"

#include <regex>
#include <string_view>
#include <vector>

namespace kovela::pdf {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }
bool upper(char c) { return c >= 'A' && c <= 'Z'; }
bool letter(char c) { return upper(c) || (c >= 'a' && c <= 'z'); }

// A CJK ideograph (U+4E00..U+9FFF) ends at byte `end` (exclusive).
bool ideographBefore(const std::string& s, std::size_t end) {
    if (end < 3) return false;
    const auto b0 = static_cast<unsigned char>(s[end - 3]);
    return b0 >= 0xE4 && b0 <= 0xE9 && (static_cast<unsigned char>(s[end - 2]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(s[end - 1]) & 0xC0) == 0x80;
}

// Glyphs the diameter sign comes back as. "中" is the CJK model's reading
// of the circle with its stroke; the rest are the Latin ones.
constexpr std::string_view kDiameterReads[] = {"Φ", "φ", "Ø", "ø", "∅", "⌀", "中", "0", "O", "Q", "@", "g", "b"};

// A bare size after the sign: digits, a decimal part, further "×" factors;
// answers its length or 0.
std::size_t sizeAt(const std::string& s, std::size_t i) {
    static const std::regex size(R"(^\d+(\.\d+)?((×)\d+(\.\d+)?)*)");
    std::smatch m;
    const std::string rest = s.substr(i);
    if (!std::regex_search(rest, m, size)) return 0;
    const std::size_t end = i + static_cast<std::size_t>(m.length(0));
    return end == s.size() || s[end] == ' ' ? static_cast<std::size_t>(m.length(0)) : 0;
}

std::string timesSigns(const std::string& text) {
    // "8SX7": the sign's strokes sometimes come back as two letters.
    static const std::regex times(R"((\d) *(?:S?(?:×|[xX])){1,2} *(?=\d))");
    return std::regex_replace(text, times, "$1×");
}

std::string diameterSigns(const std::string& s, bool signsSettled) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        // A word before (a letter or an ideograph, then maybe a blank).
        std::size_t before = i;
        if (before > 0 && s[before - 1] == ' ') --before;
        const bool afterWord = before > 0 && (letter(s[before - 1]) || ideographBefore(s, before));
        const bool atStart = i == 0 || s[i - 1] == ' ' || ideographBefore(s, i) || letter(s[i - 1]);
        if (afterWord && atStart) {
            for (auto sign : kDiameterReads) {
                if (s.compare(i, sign.size(), sign) != 0) continue;
                // A Latin letter glued to the word is part of it ("HM", "Washer").
                if (i > 0 && s[i - 1] != ' ' && !ideographBefore(s, i) && sign.size() == 1 && sign != "@") continue;
                // A sign that is no digit or letter may stand a blank off its size.
                const bool glyphSign = sign.size() > 1 || sign == "@";
                const std::size_t at = i + sign.size() + (glyphSign && s.compare(i + sign.size(), 1, " ") == 0 ? 1 : 0);
                const std::size_t n = sizeAt(s, at);
                if (n == 0) continue;
                // A zero or an O before one digit is more likely a number
                // ("REV 02") than a diameter.
                if ((sign == "0" || sign == "O") && n < 2) continue;
                if (!out.empty() && out.back() != ' ' && !(signsSettled && sign == "Φ")) out += ' ';
                out += "Φ";
                out += s.substr(at, n);
                i = at + n;
                goto next;
            }
        }
        out += s[i++];
    next:;
    }
    return out;
}

// Letters and digits of one code read as their look-alikes.
std::string lookAlikes(std::string s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool tokenStart = i == 0 || s[i - 1] == ' ';
        const char prev = i > 0 ? s[i - 1] : ' ', next = i + 1 < s.size() ? s[i + 1] : ' ';
        if (s[i] == '$' && (digit(next) || upper(next))) s[i] = 'S';
        // "${REV}": a template field's dollar read as an S.
        else if (tokenStart && s[i] == 'S' && next == '{' && s.find('}', i) != std::string::npos) s[i] = '$';
        else if (s[i] == 'l' && (digit(prev) || digit(next))) s[i] = '1';
        else if (s[i] == '!' && upper(prev) && (next == ' ' || upper(next))) s[i] = 'I';
        // "ZJ11": the J of a code between a capital and a digit read as its
        // small form or as a bracket ("Zj11", "Z]11") that nothing opened.
        else if ((s[i] == 'j' || (s[i] == ']' && s.rfind('[', i) == std::string::npos)) && upper(prev) && digit(next))
            s[i] = 'J';
        else if (tokenStart && s[i] == 'O' && digit(next)) {
            // "O6Cr19Ni10": a grade starts with a digit and has letters later.
            std::size_t k = i + 1;
            while (k < s.size() && digit(s[k])) ++k;
            if (k < s.size() && letter(s[k])) s[i] = '0';
        } else if (tokenStart && s[i] == '1' && upper(next)) {
            // "1SO": capitals only, no digit after the first.
            std::size_t k = i + 1;
            while (k < s.size() && upper(s[k])) ++k;
            if (k - i >= 3 && (k == s.size() || s[k] == ' ')) s[i] = 'I';
        }
    }
    return s;
}

// A metric thread's "M10" with the one read as I or L, or both ("MI10").
std::string threadSizes(const std::string& s) {
    static const std::regex thread(R"((^|[^A-Za-z])M[IL]1?(\d))");
    std::string out;
    std::smatch m;
    std::string rest = s;
    while (std::regex_search(rest, m, thread)) {
        out += m.prefix().str() + m[1].str() + "M1" + m[2].str();
        rest = m.suffix().str();
    }
    return out + rest;
}

// Nitrile rubber, a common seal material, with its rare 腈 read as the
// common ideographs of the same shape (日 or 目 for 月). Only before 橡胶:
// 丁晴 alone may be a name.
std::string nitrileRubber(const std::string& s) {
    static const std::regex misread("丁(晴|睛)橡胶");
    return std::regex_replace(s, misread, "丁腈橡胶");
}

// A cell of one digit the Chinese model took for the ideograph it resembles.
std::string lonelyDigit(const std::string& s) { return s == "了" ? "7" : s; }

// A Chinese standard's number stands a blank after its prefix ("GB/T 276");
// the T's wide bar leaves too little paper for the blank to show.
std::string standardNumbers(const std::string& s) {
    static const std::regex standard(R"(\b(GB|GB/T|GB/Z|JB|JB/T|HG|HG/T)[. ]?(?=\d))");
    return std::regex_replace(s, standard, "$1 ");
}

std::string trailingMarks(const std::string& s) {
    static const std::regex marks(R"((\d)[.:,]+$)");
    return std::regex_replace(s, marks, "$1");
}

// A speck before a number or code read as a mark (".2021-A-1648", ".20",
// ". 2021-A-1648" when the speck stands apart), also after a label's colon.
// A rule's end read as a dash before a code of capitals ("-HM650-37-D5"): no
// code starts with one, where a number may ("-0.05").
std::string leadingMarks(const std::string& s) {
    static const std::regex marks(R"(^([.,:;'`]+|[-_~]+(?=[A-Z])) *(?=[0-9A-Za-z]))");
    static const std::regex afterColon(R"((:|：) *([.,;'`]+|[-_~]+(?=[A-Z])) *(?=[0-9A-Za-z]))");
    return std::regex_replace(std::regex_replace(s, marks, ""), afterColon, "$1 ");
}

// The steel standard's "AISI 304" with its I's read as l, 1 or ! ("AlS1 304").
std::string steelStandard(const std::string& s) {
    static const std::regex aisi(R"((^|[^A-Za-z0-9])A[Il1!]S[Il1!](?= ?\d))");
    return std::regex_replace(s, aisi, "$1AISI");
}

// "预 紧 螺栓": ideographs of a letter-spaced name come back with blanks
// between them; Chinese puts none between its characters. Only blanks next
// to a lone ideograph go: "标记 处数" are two words.
std::string ideographBlanks(const std::string& s) {
    if (s.find(' ') == std::string::npos) return s;
    auto ideographAt = [&](std::size_t i) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        return i + 2 < s.size() && b0 >= 0xE4 && b0 <= 0xE9;
    };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' && ideographBefore(s, i)) {
            std::size_t j = i;
            while (j < s.size() && s[j] == ' ') ++j;
            if (j < s.size() && ideographAt(j)) {
                const bool loneBefore = i == 3 || (i > 3 && s[i - 4] == ' ');
                const bool loneAfter = j + 3 == s.size() || (j + 3 < s.size() && s[j + 3] == ' ');
                if (loneBefore || loneAfter) {
                    i = j - 1;
                    continue;
                }
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

}  // namespace

std::string repairRevision(const std::string& value) {
    // Revisions are capitals and digits; a small l is a one.
    std::string out = value;
    for (char& c : out)
        if (c == 'l') c = '1';
    return out;
}

std::string repairOcrText(const std::string& text, bool signsSettled) {
    const std::string signs = signsSettled ? text : timesSigns(text);
    return nitrileRubber(ideographBlanks(lonelyDigit(leadingMarks(trailingMarks(
        steelStandard(standardNumbers(diameterSigns(lookAlikes(threadSizes(signs)), signsSettled))))))));
}

}  // namespace kovela::pdf

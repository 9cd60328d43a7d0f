/*
 * Turns raw drawing texts into forms the recognisers can compare, and splits a text into label and
 * value. normalizeLabel chains the smaller steps: format codes go first, then full-width forms are
 * folded, then blanks are trimmed, and only after that are the unit and separators removed.
 * splitLabelValue works on the text without format codes and leaves the decision of what counts as
 * a label to its caller's isLabel.
 */
#include "recognize/text_utils.h"

#include <cctype>
#include <cstdlib>

#include "common/mtext_codes.h"

namespace kovela::recognize {

namespace {

constexpr std::string_view kIdeoSpace = "\xE3\x80\x80";   // U+3000
constexpr std::string_view kFullColon = "\xEF\xBC\x9A";   // U+FF1A

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is never itself replaced.
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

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
        // Both lead bytes start three-byte sequences. The length test keeps a sequence cut off at
        // the end from being read past; its bytes are copied as they are.
        if (i + 2 < s.size() && (b0 == 0xEF || b0 == 0xE3)) {
            const auto b1 = static_cast<unsigned char>(s[i + 1]), b2 = static_cast<unsigned char>(s[i + 2]);
            const unsigned cp = ((b0 & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            // Full-width forms lie 0xFEE0 above their ASCII characters: Ａ is EF BC A1, which
            // decodes to 0xFF21 and becomes 0x41, "A".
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
    // Folding comes before the bracket test, so a unit in full-width brackets is also seen as
    // ending in ")".
    std::string s = trim(foldWidth(stripFormatCodes(in)));
    // A unit in brackets at the end says nothing about which field this is.
    if (!s.empty() && s.back() == ')') {
        auto open = s.rfind('(');
        // A bracket at position 0 stays, since removing it would leave a label like "(kg)" empty.
        if (open != std::string::npos && open > 0) s.erase(open);
    }
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (isAsciiBlank(c) || c == '.' || c == '_' || c == '-' || c == ':') continue;
        // The cast matters: bytes of Chinese characters can be negative as char, which toupper
        // does not accept.
        out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    return out;
}

std::string restoreDiameter(std::string_view in) {
    std::string s(in);
    replaceAll(s, "%%c", "\xCE\xA6");
    replaceAll(s, "%%C", "\xCE\xA6");
    replaceAll(s, "\xE2\x88\x85", "\xCE\xA6");  // U+2205 empty set, used by fonts for the diameter
    replaceAll(s, "\xE2\x8C\x80", "\xCE\xA6");  // U+2300 diameter sign
    return s;
}

bool isNumber(std::string_view in) {
    std::string s = trim(in);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // One mark at most and at least one digit: "1,234.5", "-" and "." are refused, while "1,234"
    // passes and toNumber reads it as 1.234.
    bool digits = false, mark = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if ((c == '.' || c == ',') && !mark) mark = true;
        else return false;
    }
    return digits;
}

double toNumber(std::string_view in) {
    if (!isNumber(in)) return 0;
    std::string s = trim(in);
    for (char& c : s)
        if (c == ',') c = '.';
    return std::strtod(s.c_str(), nullptr);  // never throws; huge values give HUGE_VAL
}

std::vector<std::string> splitBlanks(std::string_view in) {
    std::string s(in);
    replaceAll(s, kIdeoSpace, " ");
    std::vector<std::string> words;
    std::string cur;
    for (char c : s) {
        if (isAsciiBlank(c)) {
            // A moved-from string has no specified content, so it is cleared before the next word.
            if (!cur.empty()) words.push_back(std::move(cur)), cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

namespace {

// Line breaks inside a value read as blanks: "齿轮\n轴座" is one name.
std::string oneLine(std::string_view s) {
    std::string out = trim(s);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return out;
}

// Longest label a text may start with, in words ("DRAWING NO" plus a unit).
constexpr std::size_t kMaxLabelWords = 4;

}  // namespace

// Tries three layouts in turn: a colon, a line break, then plain blanks. label and value are
// written only when the result is true.
bool splitLabelValue(std::string_view input, const std::function<bool(const std::string&)>& isLabel,
                     std::string& label, std::string& value) {
    const std::string plain = stripFormatCodes(input);
    const std::string_view text = plain;
    // "label：value" / "label: value": the first colon ends the label.
    std::size_t pos = std::string_view::npos, size = 0;
    for (std::string_view colon : {kFullColon, std::string_view(":")}) {
        auto p = text.find(colon);
        // Whichever colon comes first wins, and its byte length is kept because the full-width one
        // takes three bytes. A colon at position 0 has no label before it.
        if (p != std::string_view::npos && p > 0 && p < pos) pos = p, size = colon.size();
    }
    if (pos != std::string_view::npos) {
        std::string head = trim(text.substr(0, pos));
        // A line break before the colon means the colon belongs to a later line, so the line-break
        // layout gets its turn.
        if (head.find('\n') == std::string::npos && isLabel(head)) {
            label = head;
            value = oneLine(text.substr(pos + size));
            return true;
        }
    }
    // A label on the first line, the value on the lines below it.
    if (auto nl = text.find('\n'); nl != std::string_view::npos) {
        std::string head = trim(text.substr(0, nl));
        if (!head.empty() && isLabel(head)) {
            label = head;
            value = oneLine(text.substr(nl + 1));
            return true;
        }
    }
    // "label value": the longest run of leading words that is a label.
    const std::string firstLine(text.substr(0, text.find('\n')));
    auto words = splitBlanks(firstLine);
    if (words.size() < 2) return false;
    std::string head;
    std::vector<std::string> heads;
    for (std::size_t k = 0; k < std::min(kMaxLabelWords, words.size() - 1); ++k)
        heads.push_back(head += (k ? " " : "") + words[k]);
    // Longest first, and the last word is never part of a head, so a value remains: "DRAWING NO
    // KV-1" gives the heads "DRAWING" and "DRAWING NO", and the second is tried first.
    for (std::size_t k = heads.size(); k-- > 0;) {
        if (!isLabel(heads[k])) continue;
        // Skip the label's words (and the blanks between them) in the text.
        std::size_t at = 0;
        // The words are found again in the original text, each search starting behind the previous
        // word, because the joined head has lost the original blanks.
        for (std::size_t w = 0; w <= k; ++w) at = text.find(words[w], at) + words[w].size();
        label = words.size() == 1 ? words[0] : trim(text.substr(0, at));
        value = oneLine(text.substr(at));
        return true;
    }
    return false;
}

}  // namespace kovela::recognize

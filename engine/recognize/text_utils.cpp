#include "recognize/text_utils.h"

#include <cctype>
#include <cstdlib>

namespace kovela::recognize {

namespace {

constexpr std::string_view kIdeoSpace = "\xE3\x80\x80";   // U+3000
constexpr std::string_view kFullColon = "\xEF\xBC\x9A";   // U+FF1A
constexpr std::string_view kFullLParen = "\xEF\xBC\x88";  // U+FF08
constexpr std::string_view kFullRParen = "\xEF\xBC\x89";  // U+FF09

bool isAsciiBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

}  // namespace

std::string trim(std::string_view s) {
    for (;;) {
        if (!s.empty() && isAsciiBlank(s.front())) s.remove_prefix(1);
        else if (s.starts_with(kIdeoSpace)) s.remove_prefix(kIdeoSpace.size());
        else break;
    }
    for (;;) {
        if (!s.empty() && isAsciiBlank(s.back())) s.remove_suffix(1);
        else if (s.ends_with(kIdeoSpace)) s.remove_suffix(kIdeoSpace.size());
        else break;
    }
    return std::string(s);
}

std::string normalizeLabel(std::string_view in) {
    std::string s = trim(in);
    replaceAll(s, kFullLParen, "(");
    replaceAll(s, kFullRParen, ")");
    // A unit in brackets at the end says nothing about which field this is.
    if (!s.empty() && s.back() == ')') {
        auto open = s.rfind('(');
        if (open != std::string::npos && open > 0) s.erase(open);
    }
    replaceAll(s, kIdeoSpace, "");
    replaceAll(s, kFullColon, "");
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (isAsciiBlank(c) || c == '.' || c == '_' || c == '-' || c == ':') continue;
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
            if (!cur.empty()) words.push_back(std::move(cur)), cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) words.push_back(std::move(cur));
    return words;
}

bool splitLabelValue(std::string_view text, const std::function<bool(const std::string&)>& isLabel,
                     std::string& label, std::string& value) {
    // "label：value" / "label: value": the colon ends the label.
    for (std::string_view colon : {kFullColon, std::string_view(":")}) {
        auto pos = text.find(colon);
        if (pos == std::string_view::npos || pos == 0) continue;
        std::string head = trim(text.substr(0, pos));
        if (isLabel(head)) {
            label = head;
            value = trim(text.substr(pos + colon.size()));
            return true;
        }
    }
    // "label value": the first word is a label.
    auto words = splitBlanks(text);
    if (words.size() >= 2 && isLabel(words.front())) {
        label = words.front();
        auto at = text.find(words.front()) + words.front().size();
        value = trim(text.substr(at));
        return true;
    }
    return false;
}

}  // namespace kovela::recognize

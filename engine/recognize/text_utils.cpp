#include "recognize/text_utils.h"

#include "labels/synonyms.h"

#include <cctype>
#include <cstdlib>


namespace kovela::recognize {

namespace {

constexpr std::string_view kIdeoSpace = "\xE3\x80\x80";   // U+3000
constexpr std::string_view kFullColon = "\xEF\xBC\x9A";   // U+FF1A


void replaceAll(std::string& s, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is never itself replaced.
    for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

}  // namespace

std::string restoreDiameter(std::string_view in) {
    std::string s(in);
    replaceAll(s, "%%c", "\xCE\xA6");
    replaceAll(s, "%%C", "\xCE\xA6");
    replaceAll(s, "\xE2\x88\x85", "\xCE\xA6");  // U+2205 empty set, used by fonts for the diameter
    replaceAll(s, "\xE2\x8C\x80", "\xCE\xA6");  // U+2300 diameter sign
    return s;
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

bool splitLabelValue(std::string_view input, const std::function<bool(const std::string&)>& isLabel,
                     std::string& label, std::string& value) {
    const std::string plain = stripFormatCodes(input);
    const std::string_view text = plain;
    // "label：value" / "label: value": the first colon ends the label.
    std::size_t pos = std::string_view::npos, size = 0;
    for (std::string_view colon : {kFullColon, std::string_view(":")}) {
        auto p = text.find(colon);
        if (p != std::string_view::npos && p > 0 && p < pos) pos = p, size = colon.size();
    }
    if (pos != std::string_view::npos) {
        std::string head = trim(text.substr(0, pos));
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
    // A heading that ends in a colon ("material and mass:") is a label of its
    // own, not a known label followed by its value.
    const std::string last = words.back();
    if (last.back() == ':' || (last.size() >= kFullColon.size() && last.compare(last.size() - kFullColon.size(), kFullColon.size(), kFullColon) == 0))
        return false;
    std::string head;
    std::vector<std::string> heads;
    for (std::size_t k = 0; k < std::min(kMaxLabelWords, words.size() - 1); ++k)
        heads.push_back(head += (k ? " " : "") + words[k]);
    for (std::size_t k = heads.size(); k-- > 0;) {
        if (labels::needsColon(heads[k]) || !isLabel(heads[k])) continue;
        // Skip the label's words (and the blanks between them) in the text.
        std::size_t at = 0;
        for (std::size_t w = 0; w <= k; ++w) at = text.find(words[w], at) + words[w].size();
        label = words.size() == 1 ? words[0] : trim(text.substr(0, at));
        value = oneLine(text.substr(at));
        return true;
    }
    return false;
}

}  // namespace kovela::recognize

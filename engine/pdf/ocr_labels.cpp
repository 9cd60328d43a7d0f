#include "pdf/ocr_labels.h"

#include <cctype>
#include <string_view>
#include <utility>

#include "labels/bom_headers.h"

namespace kovela::pdf {

namespace {

// The marks after a label in "label：value": a colon, or the comma,
// semicolon, equals sign or dash OCR reads a small colon as, or both
// ("数量;: 6": the colon's dots read twice). Answers where the first one
// starts and how long the run of them is.
std::pair<std::size_t, std::size_t> colonAt(const std::string& text) {
    static constexpr std::string_view kMarks[] = {"：", ":", "，", "；", ",", ";", "="};
    auto markAt = [&](std::size_t at) -> std::size_t {
        for (std::string_view mark : kMarks)
            if (text.compare(at, mark.size(), mark) == 0) return mark.size();
        // "Drawing NO -HM650": a colon read as a dash, set off before and
        // joined to the value after (a hyphen within a code has neither).
        if (text[at] == '-' && at > 0 && text[at - 1] == ' ' && at + 1 < text.size() &&
            std::isalnum(static_cast<unsigned char>(text[at + 1])))
            return 1;
        return 0;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (markAt(at) == 0) continue;
        std::size_t end = at;
        while (end < text.size() && markAt(end) > 0) end += markAt(end);
        return {at, end - at};
    }
    return {std::string::npos, 0};
}

// The colon among a run of marks, else none.
std::string realColonIn(std::string_view marks) {
    for (std::string_view colon : {"：", ":"})
        if (marks.find(colon) != std::string_view::npos) return std::string(colon);
    return {};
}

// A letter-spaced label read with its value and without the colon between
// them ("QU A N T I T Y 8"): the text before the value, a number standing
// last, or nothing.
std::pair<std::string, std::string> spacedLabelAndNumber(const std::string& text) {
    const std::size_t blank = text.find_last_of(' ');
    if (blank == std::string::npos) return {};
    const std::string last = text.substr(blank + 1);
    if (last.empty() || last.find_first_not_of("0123456789") != std::string::npos) return {};
    std::string head = text.substr(0, blank);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    return {head, last};
}

// A label printed letter-spaced, read with a blank between its letters
// ("P A R T N A M E"): at least three pieces, most of them one character.
bool letterSpaced(const std::string& text) {
    int pieces = 0, single = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i >= text.size()) break;
        std::size_t chars = 0;
        for (; i < text.size() && text[i] != ' '; ++i)
            if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
        ++pieces;
        if (chars == 1) ++single;
    }
    return pieces >= 3 && 2 * single > pieces;
}

// A word of the synonym library or a BOM header word.
bool knownLabel(const std::string& s, const labels::SynonymLibrary& synonyms) {
    return synonyms.isLabel(s) || labels::isBomHeaderWord(s);
}

}  // namespace

// A comma or semicolon after anything but a label stays as read ("M10, 8.8").
std::string snapLabel(const std::string& text, double confidence, const labels::SynonymLibrary& synonyms,
                      const labels::TolerantLabels& tolerant) {
    const auto [colon, colonLen] = colonAt(text);
    if (colon == std::string::npos && letterSpaced(text)) {
        // A number after a spaced label is its value, not one of its letters.
        const auto [head, number] = spacedLabelAndNumber(text);
        if (!head.empty() && letterSpaced(head))
            if (auto near = tolerant.match(head, confidence); near && knownLabel(*near, synonyms))
                return *near + ": " + number;
    }
    const std::string head = colon == std::string::npos ? text : text.substr(0, colon);
    std::string label = head;
    // A letter-spaced label is given the library's spelling: recognition
    // reads its pieces apart and missed the label.
    if (!knownLabel(head, synonyms) || letterSpaced(head)) {
        auto near = tolerant.match(head, confidence);
        if (!near || !knownLabel(*near, synonyms)) return text;
        label = *near;
    }
    if (colon == std::string::npos) return label;
    const std::string marks = text.substr(colon, colonLen);
    std::string mark = realColonIn(marks);
    if (mark.empty() && marks.front() == '-') {
        while (!label.empty() && label.back() == ' ') label.pop_back();
        mark = ": ";
    }
    if (mark.empty()) mark = marks.front() == ',' || marks.front() == ';' || marks.front() == '=' ? ":" : "：";
    // A rule's remnant read as an underscore before the value ("NO.= _HM672").
    const std::string_view value = std::string_view(text).substr(colon + colonLen);
    const std::size_t start = value.find_first_not_of(' ');
    const std::size_t after = start == std::string_view::npos ? start : value.find_first_not_of('_', start);
    if (after != start && after != std::string_view::npos)
        return label + mark + std::string(value.substr(0, start)) + std::string(value.substr(after));
    return label + mark + std::string(value);
}

bool latinGuessedLabel(const std::string& text, double confidence, const labels::SynonymLibrary& synonyms,
                       const labels::TolerantLabels& tolerant) {
    const auto [colon, colonLen] = colonAt(text);
    if (colon == std::string::npos || colon + colonLen >= text.size()) return false;
    std::string letters;
    for (char c : text.substr(0, colon)) {
        if (c == ' ') continue;
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
        letters += c;
    }
    if (letters.empty() || letters.size() > 3) return false;
    std::string head = text.substr(0, colon);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    // Two letters ("No", "Wt") are as often a Chinese label misread as that
    // label itself: the Chinese model's reading decides (relabelled keeps
    // the text when it finds no label there).
    if (letters.size() > 2 && (knownLabel(head, synonyms) || knownLabel(letters, synonyms))) return false;
    const auto near = tolerant.match(head, confidence);
    return !(near && knownLabel(*near, synonyms));
}

std::optional<std::string> relabelled(const std::string& first, const std::string& again, double confidence,
                                      const labels::SynonymLibrary& synonyms,
                                      const labels::TolerantLabels& tolerant) {
    const auto [colonAgain, lenAgain] = colonAt(again);
    const auto [colonFirst, lenFirst] = colonAt(first);
    if (colonAgain == std::string::npos || colonFirst == std::string::npos) return std::nullopt;
    std::string head;
    for (char c : again.substr(0, colonAgain))
        if (c != ' ') head += c;  // "重 量": the Chinese model spaces wide-set glyphs
    const std::string label = snapLabel(head, confidence, synonyms, tolerant);
    if (!knownLabel(label, synonyms)) return std::nullopt;
    std::string out = label;
    const std::string mark = realColonIn(first.substr(colonFirst, lenFirst));
    out.append(mark.empty() ? std::string(":") : mark);
    out.append(first, colonFirst + lenFirst);
    return out;
}

}  // namespace kovela::pdf

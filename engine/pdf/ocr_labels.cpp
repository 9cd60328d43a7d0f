#include "pdf/ocr_labels.h"

#include <string_view>
#include <utility>

#include "recognize/bom_table.h"

namespace kovela::pdf {

namespace {

// The mark after a label in "label：value": a colon, or the comma or
// semicolon OCR reads a small colon as; answers its position and length.
std::pair<std::size_t, std::size_t> colonAt(const std::string& text) {
    for (std::string_view mark : {"：", ":", "，", "；", ",", ";"}) {
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) return {at, mark.size()};
    }
    return {std::string::npos, 0};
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

}  // namespace

// A comma or semicolon after anything but a label stays as read ("M10, 8.8").
std::string snapLabel(const std::string& text, double confidence, const recognize::SynonymLibrary& synonyms,
                      const recognize::TolerantLabels& tolerant) {
    auto isLabel = [&](const std::string& s) {
        return synonyms.isLabel(s) || recognize::BomRecognizer::isKeyword(s);
    };
    const auto [colon, colonLen] = colonAt(text);
    const std::string head = colon == std::string::npos ? text : text.substr(0, colon);
    const bool realColon = colon == std::string::npos || text[colon] == ':' || text.compare(colon, 3, "：") == 0;
    std::string label = head;
    // A letter-spaced label is given the library's spelling: recognition
    // reads its pieces apart and missed the label.
    if (!isLabel(head) || letterSpaced(head)) {
        auto near = tolerant.match(head, confidence);
        if (!near || !isLabel(*near)) return text;
        label = *near;
    }
    if (colon == std::string::npos) return label;
    const std::string mark = realColon ? text.substr(colon, colonLen) : colonLen == 1 ? ":" : "：";
    return label + mark + text.substr(colon + colonLen);
}

}  // namespace kovela::pdf

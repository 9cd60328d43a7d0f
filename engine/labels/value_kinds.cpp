/*
 * Decides whether text read from a drawing has the shape its field calls for. One path has two
 * steps: kindOf turns a field or column name into a kind through the synonym library, then
 * fitsKind holds the value against that kind's strict pattern. The other, valueFitsField, takes
 * the standard field name directly and applies looser tests after folding character width. Neither
 * path changes the value; callers only get a verdict.
 */
#include "labels/value_kinds.h"

#include <regex>

#include <algorithm>
#include <cctype>

#include "common/plain_text.h"
#include "labels/label_text.h"
#include "labels/label_words.h"
#include "labels/number_text.h"

namespace kovela::labels {

namespace {

bool hasAsciiAlnum(std::string_view s) {
    // The cast matters: isalnum is undefined for negative values, which UTF-8 bytes become where
    // char is signed.
    return std::any_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Splits a trailing unit off a number: "1.5kg" → "1.5", "2 件" → "2".
bool numberWithUnit(std::string_view value, std::initializer_list<std::string_view> units) {
    std::string v = trimSpaces(foldWidth(value));
    if (isNumber(v)) return true;
    std::string lower;
    for (char c : v) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // Something must remain before the unit, so "kg" alone is no number. For "1.5kg" the unit "g"
    // would leave "1.5k", which fails, while "kg" leaves "1.5".
    for (std::string_view u : units)
        if (lower.size() > u.size() && lower.ends_with(u) && isNumber(lower.substr(0, lower.size() - u.size())))
            return true;
    return false;
}

}  // namespace

ValueKind kindOf(const std::string& fieldOrColumn, const SynonymLibrary& synonyms) {
    // A name the library doesn't know stands for itself, so a standard field name still reaches
    // the comparisons below.
    const std::string field = synonyms.fieldOf(fieldOrColumn).value_or(trimSpaces(fieldOrColumn));
    if (field == "图号") return ValueKind::DrawingNumber;
    if (field == "数量") return ValueKind::Quantity;
    if (field == "重量") return ValueKind::Weight;
    if (field == "版本") return ValueKind::Revision;
    const std::string n = normalizeLabel(fieldOrColumn);
    if (n == "总重" || n == "TOTALWEIGHT") return ValueKind::Weight;
    return ValueKind::Free;
}

bool fitsKind(ValueKind kind, const std::string& raw) {
    const std::string value = trimSpaces(raw);
    if (kind == ValueKind::Free) return true;
    if (value.empty()) return false;
    // ECMAScript regexes over UTF-8 bytes: the non-ASCII units are matched as
    // whole byte sequences.
    static const std::regex drawingNumber(R"(^[A-Za-z0-9][A-Za-z0-9 ./_\-]*[A-Za-z0-9]$)");
    static const std::regex quantity(R"(^\d{1,6}\s*(件|个|套|只|PCS|pcs|EA|ea)?$)");
    static const std::regex weight(R"(^\d{1,6}([.,]\d{1,4})?\s*(kg|KG|Kg|g|t|公斤|千克)?$)");
    // "V1.2" reads as prefix, "1", ".2"; a bare "V" still fits, as the letter itself. Lowercase
    // "c" or "(" does not.
    static const std::regex revision(R"(^((REV|Rev|V|v)\.?\s*)?([A-Z]{1,2}|\d{1,3})([.\-]?\d{1,2})?$)");
    switch (kind) {
    case ValueKind::DrawingNumber: {
        bool digit = false;
        for (char c : value) digit = digit || (c >= '0' && c <= '9');
        // The pattern alone would accept plain words, hence the separate digit test. It also needs
        // two characters, the first and last alphanumeric.
        return digit && std::regex_match(value, drawingNumber);
    }
    case ValueKind::Quantity: return std::regex_match(value, quantity);
    case ValueKind::Weight: return std::regex_match(value, weight);
    case ValueKind::Revision: return std::regex_match(value, revision);
    case ValueKind::Free: break;
    }
    return true;
}

// `field` is compared as given, with no synonym lookup: any other spelling of a standard name
// falls through to the final return.
bool valueFitsField(const std::string& field, std::string_view raw) {
    const std::string value = trimSpaces(foldWidth(raw));
    if (value.empty() || isLabelWord(value)) return false;
    if (field == "图号") {
        // Letters or digits, no sentence: "KV-001", "GB/T 5782", "ABC.123.45".
        return hasAsciiAlnum(value) && splitBlanks(value).size() <= 3 && value.size() <= 48;
    }
    // Units are listed in lower case because numberWithUnit lowers the value first.
    if (field == "数量") return numberWithUnit(value, {"件", "个", "套", "台", "只", "pcs", "pc", "ea", "set"});
    if (field == "重量") return numberWithUnit(value, {"kg", "g", "t", "千克", "公斤", "克"});
    // A name is words or a code; a lone sign ("=", "+" printed before an
    // empty designation) names nothing.
    if (field == "零件名称")
        return std::any_of(value.begin(), value.end(), [](char c) {
            // Bytes from 0x80 up belong to non-ASCII characters, so a Chinese name passes without
            // any ASCII letter.
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || static_cast<unsigned char>(c) >= 0x80;
        });
    if (field == "版本") {
        // A short mark: "A", "B1", "02", "V1.2", "Rev C".
        return hasAsciiAlnum(value) && value.size() <= 10 && splitBlanks(value).size() <= 2;
    }
    return true;
}

}  // namespace kovela::labels

/*
 * Sorts fields and BOM columns into a few kinds of value and tests a text against the shape of its
 * kind. The kind is found through the synonym library, so differently named columns share one
 * pattern.
 */
#include "recognize/value_kinds.h"

#include <regex>

#include "recognize/text_utils.h"

namespace kovela::recognize {

ValueKind kindOf(const std::string& fieldOrColumn, const SynonymLibrary& synonyms) {
    // A name the library does not know is compared as it stands, only trimmed.
    const std::string field = synonyms.fieldOf(fieldOrColumn).value_or(trim(fieldOrColumn));
    if (field == "图号") return ValueKind::DrawingNumber;
    if (field == "数量") return ValueKind::Quantity;
    if (field == "重量") return ValueKind::Weight;
    if (field == "版本") return ValueKind::Revision;
    const std::string n = normalizeLabel(fieldOrColumn);
    // Total-weight columns count as weights even when the library does not resolve them to 重量.
    if (n == "总重" || n == "TOTALWEIGHT") return ValueKind::Weight;
    return ValueKind::Free;
}

bool fitsKind(ValueKind kind, const std::string& raw) {
    const std::string value = trim(raw);
    if (kind == ValueKind::Free) return true;
    if (value.empty()) return false;
    // ECMAScript regexes over UTF-8 bytes: the non-ASCII units are matched as
    // whole byte sequences.
    static const std::regex drawingNumber(R"(^[A-Za-z0-9][A-Za-z0-9 ./_\-]*[A-Za-z0-9]$)");
    // Whole counts only: "2件" fits, "1.5" and "Z" do not.
    static const std::regex quantity(R"(^\d{1,6}\s*(件|个|套|只|PCS|pcs|EA|ea)?$)");
    static const std::regex weight(R"(^\d{1,6}([.,]\d{1,4})?\s*(kg|KG|Kg|g|t|公斤|千克)?$)");
    // "V1.2" reads as the prefix V, the number 1 and the suffix .2; a plain "B1" needs no prefix.
    static const std::regex revision(R"(^((REV|Rev|V|v)\.?\s*)?([A-Z]{1,2}|\d{1,3})([.\-]?\d{1,2})?$)");
    switch (kind) {
    case ValueKind::DrawingNumber: {
        bool digit = false;
        for (char c : value) digit = digit || (c >= '0' && c <= '9');
        // The digit requirement keeps plain words out: "BRACKET" matches the pattern but has no
        // digit. The pattern itself needs two characters, so "7" fails.
        return digit && std::regex_match(value, drawingNumber);
    }
    case ValueKind::Quantity: return std::regex_match(value, quantity);
    case ValueKind::Weight: return std::regex_match(value, weight);
    case ValueKind::Revision: return std::regex_match(value, revision);
    case ValueKind::Free: break;
    }
    return true;
}

}  // namespace kovela::recognize

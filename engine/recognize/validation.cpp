/*
 * Computes a record's warnings from its values without changing it, then, in a separate step,
 * merges them into the record and checks the quantity columns of its BOM rows.
 */
#include "recognize/validation.h"

#include <algorithm>

#include "recognize/confidence.h"
#include "labels/synonyms.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

void addOnce(std::vector<std::string>& list, const std::string& w) {
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

}  // namespace

std::vector<std::string> validationWarnings(const Record& r) {
    std::vector<std::string> out;
    const std::string* no = r.field("图号");
    if (!no || trim(*no).empty()) out.emplace_back(kWarnMissingDrawingNo);
    const std::string* qty = r.field("数量");
    // A missing or blank quantity passes, unlike the drawing number above.
    if (qty && !trim(*qty).empty() && !isNumber(*qty)) out.emplace_back(kWarnQuantityNotNumber);
    if (r.confidence < kLowConfidence) out.emplace_back(kWarnLowConfidence);
    return out;
}

void validateRecord(Record& r) {
    if (r.status == "failed") return;
    for (const auto& w : validationWarnings(r)) addOnce(r.warnings, w);
    const labels::SynonymLibrary& builtIn = labels::builtInSynonyms();
    for (auto& row : r.bom) {
        // Columns count as quantities through the built-in synonyms, so a blank cell or another
        // column never warns.
        for (const auto& [name, value] : row.extra)
            if (!trim(value).empty() && builtIn.names(name, "数量") && !isNumber(value)) {
                addOnce(row.warnings, kWarnQuantityNotNumber);
                // The warning names no column, so a second bad quantity in the row would add
                // nothing.
                break;
            }
    }
}

}  // namespace kovela::recognize

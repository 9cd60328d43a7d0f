#include "recognize/bom_sequence.h"

#include <algorithm>
#include <optional>
#include <string>

#include "recognize/bom_table.h"
#include "recognize/confidence.h"

namespace kovela::recognize {

namespace {

std::optional<int> rowNumber(const std::string& seq) {
    if (seq.empty() || seq.size() > 4) return std::nullopt;
    if (!std::all_of(seq.begin(), seq.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return std::stoi(seq);
}

}  // namespace

void mendReadRowNumbers(std::vector<BomRow>& rows, bool readByOcr) {
    if (!readByOcr || rows.size() < 3) return;
    std::vector<std::optional<int>> read;
    for (const auto& r : rows) read.push_back(rowNumber(r.seq));
    const auto at = [&](std::ptrdiff_t i) -> std::optional<int> {
        if (i < 0 || i >= static_cast<std::ptrdiff_t>(read.size())) return std::nullopt;
        return read[static_cast<std::size_t>(i)];
    };
    // Runs count up or down by one: a step of ±1 between neighbouring rows.
    const auto step = [](std::optional<int> a, std::optional<int> b) -> std::optional<int> {
        if (a && b && std::abs(*b - *a) == 1) return *b - *a;
        return std::nullopt;
    };
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(rows.size()); ++i) {
        std::optional<int> want;
        const auto before = at(i - 1), after = at(i + 1);
        if (before && after && std::abs(*after - *before) == 2) want = (*before + *after) / 2;
        // A number read as one may be a skip in the table's numbering: only
        // both sides overrule it. An unreadable one follows either side.
        else if (read[static_cast<std::size_t>(i)]) continue;
        else if (auto s = step(at(i - 2), before)) want = *before + *s;
        else if (auto s = step(after, at(i + 2))) want = *after - *s;
        if (!want || *want < 1 || read[static_cast<std::size_t>(i)] == want) continue;
        BomRow& row = rows[static_cast<std::size_t>(i)];
        row.seq = std::to_string(*want);
        for (auto& [column, value] : row.extra)
            if (isSeqColumn(column)) {
                value = row.seq;
                break;
            }
        row.confidence = std::min(row.confidence, kProximityConfidence);
    }
}

}  // namespace kovela::recognize

/*
 * Detects both kinds of flaw on the untouched sheet and records them as indices, then applies them
 * to a single copy. Unfilled attributes are blanked where they stand, the second half of a split
 * value is appended to its first half, and only then are the absorbed halves squeezed out. That
 * order matters, because the indices stay valid only until texts are removed. Positions in the
 * returned sheet may therefore differ from those in the input.
 */
#include "recognize/sheet_text_fixes.h"

#include <algorithm>
#include <cmath>

#include "labels/label_text.h"
#include "labels/label_words.h"
#include "labels/placeholders.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// "XXXX", "xx-xxx", "-", "—", "***", "???": a stand-in, not a value.
bool standIn(const std::string& value) {
    std::size_t xs = 0, marks = 0, other = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == 'X' || c == 'x') ++xs;
        else if (c == '-' || c == '*' || c == '?' || c == '#' || c == '_' || c == '.' || c == '/') ++marks;
        else if (value.compare(i, 3, "\xE2\x80\x94") == 0 || value.compare(i, 3, "\xE2\x80\x93") == 0) ++marks, i += 2;
        else if (c != ' ') ++other;
    }
    // Two X's are needed, so a lone "X" remains a value, while without X's a single mark is
    // enough. "xx-xxx" counts 5 X's and 1 mark and passes; "X1" has another character and fails.
    // Blanks are ignored, and blanks alone fail.
    return other == 0 && (xs >= 2 || (xs == 0 && marks > 0));
}

// Labels that both normalise to nothing do not match, so an empty tag or prompt never makes a
// value look unfilled.
bool sameLabel(const std::string& a, const std::string& b) {
    const std::string na = normalizeLabel(a);
    return !na.empty() && na == normalizeLabel(b);
}

bool isAsciiText(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// b continues a on its baseline: same height and direction, starting inside
// a's extent or where it ends. Only codes of Latin letters and digits are
// joined: a blank written as a gap between two Chinese words is kept.
bool continues(const TextItem& a, const TextItem& b) {
    if (a.source != TextSource::Text || b.source != TextSource::Text) return false;
    if (std::abs(a.rotation) > 1e-6 || std::abs(b.rotation) > 1e-6) return false;
    const double h = std::max(a.height, b.height);
    if (h <= 0 || std::abs(a.height - b.height) > 0.1 * h || std::abs(a.y - b.y) > 0.1 * h) return false;
    const Box ab = boxOf(a), bb = boxOf(b);
    // With height 3 and a first box from x 0 to 20, the second text must start right of 10 and no
    // further than 20.15. A start at or before the middle counts as overlap, not continuation.
    if (bb.x1 > ab.x2 + 0.05 * h || bb.x1 <= ab.cx()) return false;
    const std::string ta = trim(a.text), tb = trim(b.text);
    return !ta.empty() && !tb.empty() && isAsciiText(ta) && isAsciiText(tb) && ta.find(' ') == std::string::npos &&
           tb.find(' ') == std::string::npos;
}

// Index pairs (a, b) of texts that join, each text in one pair at most.
std::vector<std::pair<std::size_t, std::size_t>> abuttingPairs(const Sheet& sheet) {
    std::vector<std::size_t> plain;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i)
        if (sheet.texts[i].source == TextSource::Text && sheet.texts[i].height > 0) plain.push_back(i);
    std::sort(plain.begin(), plain.end(), [&](std::size_t a, std::size_t b) {
        return std::make_pair(sheet.texts[a].y, sheet.texts[a].x) < std::make_pair(sheet.texts[b].y, sheet.texts[b].x);
    });
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::vector<char> used(sheet.texts.size(), 0);
    for (std::size_t k = 0; k < plain.size(); ++k) {
        const TextItem& a = sheet.texts[plain[k]];
        if (used[plain[k]]) continue;
        // Candidates share the baseline: they follow in the sort within a tenth of a height.
        for (std::size_t j = k + 1; j < plain.size(); ++j) {
            const TextItem& b = sheet.texts[plain[j]];
            // Since y only rises along the sort, no later text can be on this baseline either.
            if (b.y - a.y > 0.1 * a.height) break;
            if (used[plain[j]] || !continues(a, b)) continue;
            out.emplace_back(plain[k], plain[j]);
            // Marking both keeps the pairs disjoint, so they can be joined in any order; a third
            // piece is not added to the pair.
            used[plain[k]] = used[plain[j]] = 1;
            break;
        }
    }
    return out;
}

}  // namespace

bool leftAtDefinition(const TextItem& t, const labels::SynonymLibrary& synonyms) {
    // Only attributes qualify: plain text reading as a label may be the label itself, and blanking
    // it would lose it.
    if (t.source != TextSource::Attrib) return false;
    const std::string value = trim(t.text);
    if (value.empty()) return false;
    if (sameLabel(value, t.tag) || sameLabel(value, t.prompt)) return true;
    return synonyms.isLabel(value) || labels::isLabelWord(value) || standIn(value);
}

std::optional<Sheet> withTextsFixed(const Sheet& sheet, const labels::SynonymLibrary& synonyms) {
    std::vector<std::size_t> unfilled;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i)
        if (leftAtDefinition(sheet.texts[i], synonyms)) unfilled.push_back(i);
    const auto pairs = abuttingPairs(sheet);
    if (unfilled.empty() && pairs.empty()) return std::nullopt;
    Sheet out = sheet;
    // Blanked, not erased, so the indices in pairs still hold. Pairs contain plain texts only, so
    // no blanked attribute takes part in a join.
    for (auto i : unfilled) out.texts[i].text.clear();
    std::vector<char> drop(out.texts.size(), 0);
    for (const auto& [a, b] : pairs) {
        TextItem& first = out.texts[a];
        const TextItem& second = out.texts[b];
        first.text = trim(first.text) + trim(second.text);
        first.box = unite(boxOf(first), boxOf(second));
        drop[b] = 1;
    }
    // Closes the gaps in place, keeping the order of the remaining texts; the w != i test avoids
    // moving a text onto itself.
    std::size_t w = 0;
    for (std::size_t i = 0; i < out.texts.size(); ++i)
        if (!drop[i]) {
            if (w != i) out.texts[w] = std::move(out.texts[i]);
            ++w;
        }
    out.texts.resize(w);
    return out;
}

}  // namespace kovela::recognize

#include "labels/tolerant_labels.h"

#include <algorithm>

#include "common/utf8_text.h"
#include "common/plain_text.h"
#include "labels/label_text.h"
#include "labels/number_text.h"

namespace kovela::labels {

namespace {

bool isCjkChar(char32_t c) { return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF); }

// OCR's usual confusions in Latin labels, folded to one form.
char32_t folded(char32_t c) {
    switch (c) {
    case U'0': case U'6': case U'Q': return U'O';  // 6 and q: an "ố", an "ợ" read without its marks
    case U'1': case U'L': case U'|': return U'I';
    case U'5': return U'S';
    case U'8': return U'B';
    default: return c;
    }
}

std::u32string keyOf(const std::string& label) {
    std::u32string k = toCodePoints(normalizeLabel(label));
    // "VV" is how a W often comes out.
    for (std::size_t i = 0; i + 1 < k.size(); ++i)
        if (k[i] == U'V' && k[i + 1] == U'V') k.replace(i, 2, 1, U'W');
    return k;
}

bool anyCjk(const std::u32string& s) { return std::any_of(s.begin(), s.end(), isCjkChar); }

}  // namespace

std::u32string toCodePoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const CodePoint c = codePointAt(s, i);
        if (c.length > 1 || c.value != 0xFFFD) out.push_back(c.value);  // malformed bytes are skipped
        i += c.length;
    }
    return out;
}

int ocrDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
    // A digit is misread only as its look-alike letter: anywhere else it is
    // no smudge of a label's letter but a number ("DWG-50" is a value, not
    // "DWG NO" with two letters misread).
    auto cost = [](char32_t c) { return c >= U'0' && c <= U'9' ? 2 : 1; };
    prev[0] = 0;
    for (std::size_t j = 1; j <= b.size(); ++j) prev[j] = prev[j - 1] + cost(b[j - 1]);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = prev[0] + cost(a[i - 1]);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const int sub = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : std::max(cost(a[i - 1]), cost(b[j - 1]));
            cur[j] = std::min({prev[j] + cost(a[i - 1]), cur[j - 1] + cost(b[j - 1]), prev[j - 1] + sub});
        }
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

int TolerantLabels::tolerance(std::size_t characters, bool cjk, bool doubtful) {
    if (cjk) return !doubtful || characters <= 1 ? 0 : characters <= 5 ? 1 : 2;
    return characters <= 3 ? 0 : characters <= 6 ? 1 : 2;
}

TolerantLabels::TolerantLabels(const SynonymLibrary& synonyms, const std::vector<std::string>& extra) {
    std::vector<std::string> labels = synonyms.allLabels();
    labels.insert(labels.end(), extra.begin(), extra.end());
    for (const auto& l : labels) {
        Known k{keyOf(l), l, synonyms.fieldOf(l).value_or(normalizeLabel(l)), false};
        if (k.key.empty()) continue;
        k.cjk = anyCjk(k.key);
        m_known.push_back(std::move(k));
    }
}

std::optional<std::string> TolerantLabels::match(const std::string& text, double confidence) const {
    if (isNumber(text)) return std::nullopt;
    const std::u32string key = keyOf(text);
    if (key.empty()) return std::nullopt;
    const bool doubtful = confidence < kDoubtfulOcr;
    int best = 1 << 20;
    const Known* found = nullptr;
    bool tie = false;
    // A short label read with a digit is a code: "P-05" is no "POS", "N0" no "NO".
    const bool digits = std::any_of(key.begin(), key.end(), [](char32_t c) { return c >= U'0' && c <= U'9'; });
    for (const auto& k : m_known) {
        if (digits && k.key.size() <= 3) continue;
        const int allowed = tolerance(k.key.size(), k.cjk, doubtful);
        const int lengthGap = static_cast<int>(key.size()) - static_cast<int>(k.key.size());
        if (std::abs(lengthGap) > allowed) continue;
        const int d = ocrDistance(key, k.key);
        if (d > allowed) continue;
        if (d < best) {
            best = d;
            found = &k;
            tie = false;
        } else if (d == best && found && found->group != k.group) {
            tie = true;
        }
    }
    if (!found || tie) return std::nullopt;
    return found->label;
}

}  // namespace kovela::labels

#include "pdf/page_text.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "pdf/pdf_document.h"

namespace kovela::pdf {

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// Steps back over continuation bytes (10xxxxxx) to the lead byte, then decodes forward: "零" is E9
// 9B B6, which leaves 9, 1B and 36 in hex and so U+96F6. An empty string gives 0, which isCjk
// rejects.
char32_t lastChar(const std::string& s) {
    if (s.empty()) return 0;
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    auto b = static_cast<unsigned char>(s[i]);
    char32_t c = b < 0x80 ? b : (b >> 5) == 6 ? (b & 0x1F) : (b >> 4) == 14 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = i + 1; k < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return c;
}

char32_t firstChar(const std::string& s) {
    if (s.empty()) return 0;
    auto b = static_cast<unsigned char>(s[0]);
    // The lead byte gives the length; the loop below also stops at the string's end, so a cut-off
    // sequence is not read past it.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len && static_cast<std::size_t>(k) < s.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(k)]) & 0x3F);
    return c;
}

// A vertical rule between the two x values that crosses height y.
bool ruleBetween(const std::vector<Segment>& rules, double xa, double xb, double y) {
    for (const auto& s : rules) {
        if (std::abs(s.x1 - s.x2) > 0.5) continue;
        double x = (s.x1 + s.x2) / 2;
        // Both ends are exclusive: a rule exactly on xa or xb does not count, and xa >= xb finds
        // nothing.
        if (x <= xa || x >= xb) continue;
        if (y >= std::min(s.y1, s.y2) && y <= std::max(s.y1, s.y2)) return true;
    }
    return false;
}

// A text of one ideograph: a piece of a letter-spaced word ("图  号") or of
// one written top to bottom in a narrow cell ("序" over "号").
bool singleIdeograph(const std::string& s) {
    if (s.empty() || static_cast<unsigned char>(s[0]) < 0xE0) return false;
    const std::size_t len = static_cast<unsigned char>(s[0]) >= 0xF0 ? 4 : 3;
    if (s.size() != len) return false;
    const char32_t c = firstChar(s);
    return (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// A horizontal rule between heights ya < yb that passes x.
bool ruleAcross(const std::vector<Segment>& rules, double ya, double yb, double x) {
    for (const auto& s : rules) {
        if (std::abs(s.y1 - s.y2) > 0.5) continue;
        const double y = (s.y1 + s.y2) / 2;
        if (y <= ya || y >= yb) continue;
        if (x >= std::min(s.x1, s.x2) && x <= std::max(s.x1, s.x2)) return true;
    }
    return false;
}

TextItem itemOf(const Word& w, TextSource source) {
    TextItem t;
    t.text = w.text;
    t.box = w.box;
    t.source = source;
    t.rotation = w.quarterTurns * kHalfPi;
    bool upright = w.quarterTurns % 2 == 0;
    // Text turned by a quarter has its line height along x, so the box's width is the height.
    t.height = upright ? w.box.height() : w.box.width();
    // The insertion point is the start of the baseline, as a drafter placed it.
    t.x = w.box.x1;
    t.y = w.box.y2;
    return t;
}

}  // namespace

void joinStackedIdeographs(std::vector<TextItem>& items, const std::vector<Segment>& rules) {
    std::vector<std::size_t> singles;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].rotation == 0 && singleIdeograph(items[i].text)) singles.push_back(i);
    if (singles.size() < 2) return;
    auto aloneOnLine = [&](std::size_t i) {
        const Box& b = items[i].box;
        const double h = b.height();
        for (std::size_t k = 0; k < items.size(); ++k) {
            if (k == i) continue;
            const Box& o = items[k].box;
            if (std::abs(o.cy() - b.cy()) > 0.5 * h) continue;
            if (std::max(o.x1 - b.x2, b.x1 - o.x2) < 1.5 * h) return false;
        }
        return true;
    };
    // Top to bottom (page frame, y down).
    std::sort(singles.begin(), singles.end(), [&](std::size_t a, std::size_t b) { return items[a].box.y1 < items[b].box.y1; });
    std::vector<char> gone(items.size(), 0);
    for (std::size_t a = 0; a < singles.size(); ++a) {
        const std::size_t top = singles[a];
        if (gone[top] || !aloneOnLine(top)) continue;
        const double glyph = items[top].box.height();
        for (std::size_t b = a + 1; b < singles.size(); ++b) {
            const std::size_t low = singles[b];
            if (gone[low]) continue;
            TextItem& t = items[top];
            const Box& lb = items[low].box;
            const double gap = lb.y1 - t.box.y2;
            if (gap > 3 * glyph) break;  // the rest lie lower still
            const bool sameSize = lb.height() <= 1.6 * glyph && glyph <= 1.6 * lb.height();
            if (gap > 0.6 * glyph || gap < -0.3 * glyph || !sameSize || std::abs(lb.cx() - t.box.cx()) > 0.35 * glyph ||
                ruleAcross(rules, t.box.y2 - 0.2 * glyph, lb.y1 + 0.2 * glyph, lb.cx()) || !aloneOnLine(low))
                continue;
            t.text += items[low].text;
            t.box = Box{std::min(t.box.x1, lb.x1), t.box.y1, std::max(t.box.x2, lb.x2), std::max(t.box.y2, lb.y2)};
            gone[low] = 1;
        }
    }
    std::size_t w = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (gone[i]) continue;
        if (w != i) items[w] = std::move(items[i]);
        ++w;
    }
    items.resize(w);
}

bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x2FFFF);
}

std::vector<Word> textLayerWords(const poppler::page& page) {
    std::vector<Word> out;
    auto boxes = page.text_list();
    out.reserve(boxes.size());
    for (const auto& b : boxes) {
        Word w;
        w.text = utf8(b.text());
        if (w.text.empty()) continue;
        poppler::rectf r = b.bbox();
        w.box = Box{r.left(), r.top(), r.right(), r.bottom()};
        // joinWords needs ordered corners: a negative height would upset its overlap and gap
        // limits.
        if (w.box.x1 > w.box.x2) std::swap(w.box.x1, w.box.x2);
        if (w.box.y1 > w.box.y2) std::swap(w.box.y1, w.box.y2);
        w.quarterTurns = ((b.rotation() % 4) + 4) % 4;
        w.spaceAfter = b.has_space_after();
        out.push_back(std::move(w));
    }
    return out;
}

std::vector<TextItem> joinWords(std::vector<Word> words, const std::vector<Segment>& rules, TextSource source) {
    std::vector<TextItem> out;
    std::vector<Word> flat;
    flat.reserve(words.size());
    for (auto& w : words) {
        if (w.quarterTurns == 0) flat.push_back(std::move(w));
        else out.push_back(itemOf(w, source));  // turned text stays word by word
    }
    // Lines: by centre height, then left to right.
    std::sort(flat.begin(), flat.end(), [](const Word& a, const Word& b) { return a.box.cy() < b.box.cy(); });
    std::size_t start = 0;
    while (start < flat.size()) {
        std::size_t end = start + 1;
        const double tol = 0.35 * std::max(flat[start].box.height(), 1e-3);
        while (end < flat.size() && flat[end].box.cy() - flat[start].box.cy() <= tol) ++end;
        std::sort(flat.begin() + static_cast<long>(start), flat.begin() + static_cast<long>(end),
                  [](const Word& a, const Word& b) { return a.box.x1 < b.box.x1; });
        std::optional<Word> cur;
        bool curEndsSingle = false;  // the last word joined was one ideograph
        for (std::size_t i = start; i < end; ++i) {
            Word& w = flat[i];
            const bool single = singleIdeograph(w.text);
            if (cur) {
                // OCR boxes of a word's last glyph sometimes reach into the
                // row lines: compare by overlap, size gaps by the smaller height.
                const double h = std::min(cur->box.height(), w.box.height());
                const double gap = w.box.x1 - cur->box.x2;
                const double overlap = std::min(cur->box.y2, w.box.y2) - std::max(cur->box.y1, w.box.y1);
                const bool similar = overlap >= 0.6 * h && std::max(cur->box.height(), w.box.height()) <= 2.5 * h;
                // Words stay in their cell: a wall near the gap parts them even
                // where the boxes reach over it (some writers give their text
                // the font's full height and width, more than the glyphs).
                const double reach = 0.3 * h;
                const double wallFrom = std::max(cur->box.cx(), std::min(cur->box.x2, w.box.x1) - reach);
                const double wallTo = std::min(w.box.cx(), std::max(cur->box.x2, w.box.x1) + reach);
                // Letter-spaced ideographs ("图  号", "名    称") stand up to two
                // glyphs apart and still form one word.
                const double maxGap = curEndsSingle && single ? 2.2 * h : 0.6 * h;
                if (similar && gap <= maxGap && gap >= -0.5 * h &&
                    !ruleBetween(rules, wallFrom, wallTo, (cur->box.cy() + w.box.cy()) / 2)) {
                    const bool blank = (cur->spaceAfter || gap > 0.2 * h) &&
                                       !(isCjk(lastChar(cur->text)) && isCjk(firstChar(w.text)));
                    if (blank) cur->text += ' ';
                    cur->text += w.text;
                    cur->box = Box{std::min(cur->box.x1, w.box.x1), std::min(cur->box.y1, w.box.y1),
                                   std::max(cur->box.x2, w.box.x2), std::max(cur->box.y2, w.box.y2)};
                    cur->spaceAfter = w.spaceAfter;
                    curEndsSingle = single;
                    continue;
                }
                out.push_back(itemOf(*cur, source));
            }
            cur = std::move(w);
            curEndsSingle = single;
        }
        if (cur) out.push_back(itemOf(*cur, source));
        start = end;
    }
    joinStackedIdeographs(out, rules);
    return out;
}

}  // namespace kovela::pdf

/*
 * Tests a text against fixed lists of column headers in several languages. The lists are
 * normalised into sets once, on first use, and the text goes through the same normalisation, so
 * spacing, case, accents and dots make no difference. A text that is no header as a whole may
 * still pass by its pieces; whether one piece is enough or all must match depends on the question
 * asked.
 */
#include "labels/bom_headers.h"

#include <algorithm>
#include <unordered_set>

#include "labels/label_text.h"

namespace kovela::labels {

namespace {

// Chinese, English and its abbreviations, German, French, Japanese, Vietnamese.
const std::vector<const char*>& headerSpellings() {
    static const std::vector<const char*> words{
        "序号", "件号", "项号", "代号", "图号", "名称", "名称及规格", "数量", "材料", "单重", "总重",
        "备注", "规格", "型号", "规格型号", "标准", "重量", "单件", "总计", "质量", "编号",
        "物料编码", "零件号", "单位", "件数", "NO", "ITEM", "ITEM NO", "PART NO", "PART NUMBER", "PART NAME",
        "DESCRIPTION", "QTY", "QUANTITY", "MATERIAL", "MATL", "REMARK", "REMARKS", "NOTE", "NOTES", "WEIGHT",
        "WT", "MASS", "UNIT", "TOTAL", "SPEC", "CODE", "DWG NO", "STANDARD",
        "POS", "POSITION", "BENENNUNG", "BEZEICHNUNG", "MENGE", "STUCK", "WERKSTOFF", "SACHNUMMER",
        "ZEICHNUNGSNUMMER", "BEMERKUNG", "NORM", "GEWICHT",
        "REP", "REPERE", "DESIGNATION", "QTE", "NOMBRE", "MATIERE", "REFERENCE", "OBSERVATIONS", "MASSE",
        "番号", "品番", "品名", "部品名", "材質", "備考", "図番", "個数", "員数", "質量",
        "TT", "STT", "KÝ HIỆU", "TÊN GỌI", "SL", "SỐ LƯỢNG", "VẬT LIỆU", "GHI CHÚ", "KHỐI LƯỢNG"};
    return words;
}

// Each spelling here also stands in headerSpellings, so a key header passes isBomHeaderWord as
// well; a new entry belongs in both lists.
const std::vector<const char*>& keySpellings() {
    static const std::vector<const char*> words{"序号", "件号", "项号", "名称", "代号", "图号", "NO", "ITEM",
                                                "ITEM NO", "DESCRIPTION", "PART NO", "PART NUMBER", "PART NAME",
                                                "POS", "BENENNUNG", "BEZEICHNUNG", "REP", "REPERE", "DESIGNATION",
                                                "番号", "品番", "品名", "TT", "STT", "KÝ HIỆU", "TÊN GỌI"};
    return words;
}

// The spellings must take the same form as the texts compared with them: "ITEM NO" is stored as
// "ITEMNO" and "SỐ LƯỢNG" as "SOLUONG". A raw spelling with a blank would never be found.
std::unordered_set<std::string> normalisedSet(const std::vector<const char*>& words) {
    std::unordered_set<std::string> s;
    for (const char* w : words) s.insert(normalizeLabel(w));
    return s;
}

// "代号/图号" names two headers at once: either one makes a header.
std::vector<std::string> solidusParts(const std::string& text) {
    // Normalising first removes line breaks but keeps the solidus, so "数量\n20" stays one piece,
    // "数量20", and does not pass on its label alone.
    const std::string n = normalizeLabel(text);
    std::vector<std::string> parts;
    std::string cur;
    for (std::size_t i = 0; i < n.size(); ++i) {
        if (n[i] == '/' || n[i] == '\\') {
            if (!cur.empty()) parts.push_back(cur), cur.clear();
        } else if (n.compare(i, 3, "\xEF\xBC\x8F") == 0) {  // full-width solidus
            if (!cur.empty()) parts.push_back(cur), cur.clear();
            i += 2;
        } else {
            cur.push_back(n[i]);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// "序号\nNO." and "序号 NO." (the Chinese header over or before its English
// one) are one header when every piece is one; "数量\n20" (a label over its
// value) is none.
bool anyPartIn(const std::string& text, const std::unordered_set<std::string>& set) {
    for (const auto& p : solidusParts(text))
        if (set.count(p)) return true;
    const std::vector<std::string> bilingual = labelParts(text, true);
    // At least two pieces are required because all_of is true of an empty list and would accept an
    // empty text.
    return bilingual.size() >= 2 &&
           std::all_of(bilingual.begin(), bilingual.end(), [&](const std::string& p) { return set.count(p) > 0; });
}

}  // namespace

const std::vector<std::string>& bomHeaderWords() {
    // The spellings stay as written, in the order of the table; they are not the normalised keys
    // the tests below use.
    static const std::vector<std::string> words(headerSpellings().begin(), headerSpellings().end());
    return words;
}

bool isBomHeaderWord(const std::string& text) {
    static const std::unordered_set<std::string> set = normalisedSet(headerSpellings());
    return anyPartIn(text, set);
}

bool isKeyBomHeader(const std::string& text) {
    static const std::unordered_set<std::string> set = normalisedSet(keySpellings());
    return anyPartIn(text, set);
}

// Stricter than the two tests above: "序号/名称" passes isBomHeaderWord on one piece, but is refused
// here because "名称" does not number rows.
bool isSeqColumn(const std::string& name) {
    static const std::unordered_set<std::string> set =
        normalisedSet({"序号", "件号", "项号", "NO", "ITEM", "ITEM NO", "POS", "POSITION", "REP", "REPERE", "番号", "TT", "STT"});
    if (set.count(normalizeLabel(name))) return true;
    // "序号NO." as a column name of a bilingual header: every piece numbers the rows.
    const std::vector<std::string> parts = labelParts(name, true);
    return parts.size() >= 2 &&
           std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return set.count(p) > 0; });
}

}  // namespace kovela::labels

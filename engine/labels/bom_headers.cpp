#include "labels/bom_headers.h"

#include <unordered_set>

#include "labels/label_text.h"

namespace kovela::labels {

namespace {

const std::vector<const char*>& headerSpellings() {
    static const std::vector<const char*> words{
        "序号", "件号", "项号", "代号", "图号", "名称", "名称及规格", "数量", "材料", "单重", "总重",
        "备注", "规格", "型号", "规格型号", "标准", "重量", "单件", "总计", "质量", "编号",
        "物料编码", "零件号", "单位", "件数", "NO", "ITEM", "PART NO", "DESCRIPTION", "QTY",
        "MATERIAL", "REMARK", "REMARKS", "WEIGHT", "SPEC"};
    return words;
}

const std::vector<const char*>& keySpellings() {
    static const std::vector<const char*> words{"序号", "件号", "项号", "名称", "代号", "图号",
                                                "NO", "ITEM", "DESCRIPTION", "PART NO"};
    return words;
}

std::unordered_set<std::string> normalisedSet(const std::vector<const char*>& words) {
    std::unordered_set<std::string> s;
    for (const char* w : words) s.insert(normalizeLabel(w));
    return s;
}

// "代号/图号" names two headers at once.
std::vector<std::string> headerParts(const std::string& text) {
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

bool anyPartIn(const std::string& text, const std::unordered_set<std::string>& set) {
    for (const auto& p : headerParts(text))
        if (set.count(p)) return true;
    return false;
}

}  // namespace

const std::vector<std::string>& bomHeaderWords() {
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

bool isSeqColumn(const std::string& name) {
    static const std::unordered_set<std::string> set = normalisedSet({"序号", "件号", "项号", "NO", "ITEM", "ITEM NO"});
    return set.count(normalizeLabel(name)) > 0;
}

}  // namespace kovela::labels

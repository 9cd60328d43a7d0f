/*
 * Judges whether a text can be the value of a title-block field, and lowers its confidence when it
 * cannot. Values are trimmed and folded to normal width first, then refused if they are label
 * words, then tested by the rule for their field. Placeholder detection stands apart: the field
 * check does not call it, so a caller that wants template leftovers treated as empty has to ask
 * for it.
 */
#include "recognize/value_checks.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "recognize/confidence.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// A failed check leaves this share of the confidence: 0.85 → 0.43.
constexpr double kFailedCheckShare = 0.5;

const std::unordered_set<std::string>& labelWords() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s;
        for (const char* w :
             {"BY", "NAME", "SIGN", "SIGNATURE", "DATE", "NO", "NUMBER", "DESCRIPTION", "TITLE", "ITEM", "SHEET",
              "SIZE", "OF", "DRAWN BY", "CHECKED BY", "APPROVED BY", "DESIGNED BY", "CREATED BY", "REVIEWED BY",
              "DOCUMENT TYPE", "DOCUMENT STATUS", "DATE OF ISSUE", "LEGAL OWNER", "TECHNICAL REFERENCE",
              "APPROVAL PERSON", "CREATOR", "CHANGE", "ZONE", "FORMAT", "LANGUAGE", "UNIT", "UNITS", "SHEET OF",
              "签名", "签字", "日期", "年月日", "年.月.日", "标记", "处数", "分区", "更改文件号", "阶段标记", "共张第张",
              "共 张 第 张", "第张", "共张", "姓名", "名称", "比例", "重量", "数量", "材料", "图号"})
            s.insert(normalizeLabel(w));
        return s;
    }();
    return set;
}

bool hasAsciiAlnum(std::string_view s) {
    // The cast matters: bytes of UTF-8 text can be negative as char, and passing those to isalnum
    // is undefined.
    return std::any_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Splits a trailing unit off a number: "1.5kg" → "1.5", "2 件" → "2".
bool numberWithUnit(std::string_view value, std::initializer_list<std::string_view> units) {
    std::string v = trim(foldWidth(value));
    if (isNumber(v)) return true;
    std::string lower;
    for (char c : v) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    // The text must be longer than the unit, so a bare "kg" fails. For "1.5KG", lowercased to
    // "1.5kg", removing "kg" leaves the number 1.5; removing only "g" would leave "1.5k", which is
    // none.
    for (std::string_view u : units)
        if (lower.size() > u.size() && lower.ends_with(u) && isNumber(lower.substr(0, lower.size() - u.size())))
            return true;
    return false;
}

bool wrappedIn(const std::string& s, std::string_view open, std::string_view close) {
    // The strict comparison demands some content: "${}" and "$$" are not wrapped texts, and a lone
    // "$" cannot serve as both ends.
    return s.size() > open.size() + close.size() && s.starts_with(open) && s.ends_with(close);
}

// Date masks: only the letters D, M, Y (either case) and separators.
bool dateMask(const std::string& s) {
    bool letters = false;
    for (char c : s) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u == 'D' || u == 'M' || u == 'Y') letters = true;
        else if (c != '/' && c != '-' && c != '.' && c != ' ') return false;
    }
    // Six characters at least, so "DD/MM" is no mask but "YYYY-MM" is.
    return letters && s.size() >= 6;
}

}  // namespace

bool isPlaceholder(std::string_view raw) {
    const std::string s = trim(foldWidth(raw));
    if (s.empty()) return false;
    if (wrappedIn(s, "${", "}")) return true;
    // Only letters, blanks and underscores may stand between the dollar signs: "$Revision$" is a
    // placeholder, "$12$" is not.
    if (wrappedIn(s, "$", "$") && std::all_of(s.begin() + 1, s.end() - 1, [](char c) {
            return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '_';
        }))
        return true;
    if (dateMask(s)) return true;
    if (wrappedIn(s, "<", ">")) return true;
    if (wrappedIn(s, "(", ")")) {
        // A short Chinese description in brackets names what belongs in the cell.
        const std::string inner = trim(std::string_view(s).substr(1, s.size() - 2));
        const bool wide = !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
            return static_cast<unsigned char>(c) >= 0x80;
        });
        // The limit is in bytes, eight characters of three bytes each. "(图样代号)" has 12 and passes;
        // any ASCII character inside leaves only the label-word test.
        return (wide && inner.size() <= 8 * 3) || isLabelWord(inner);
    }
    return false;
}

bool isLabelWord(std::string_view text) {
    const std::string n = normalizeLabel(text);
    return !n.empty() && labelWords().count(n) > 0;
}

bool valueFitsField(const std::string& field, std::string_view raw) {
    const std::string value = trim(foldWidth(raw));
    if (value.empty() || isLabelWord(value)) return false;
    if (field == "图号") {
        // Letters or digits, no sentence: "KV-001", "GB/T 5782", "ABC.123.45".
        return hasAsciiAlnum(value) && splitBlanks(value).size() <= 3 && value.size() <= 48;
    }
    if (field == "数量") return numberWithUnit(value, {"件", "个", "套", "台", "只", "pcs", "pc", "ea", "set"});
    if (field == "重量") return numberWithUnit(value, {"kg", "g", "t", "千克", "公斤", "克"});
    if (field == "版本") {
        // A short mark: "A", "B1", "02", "V1.2", "Rev C".
        return hasAsciiAlnum(value) && value.size() <= 10 && splitBlanks(value).size() <= 2;
    }
    return true;
}

double weighValue(const std::string& field, std::string_view value, double base) {
    return valueFitsField(field, value) ? base : base * kFailedCheckShare;
}

}  // namespace kovela::recognize

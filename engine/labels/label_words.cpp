#include "labels/label_words.h"

#include <string>
#include <unordered_set>

#include "labels/label_text.h"

namespace kovela::labels {

namespace {

const std::unordered_set<std::string>& labelWords() {
    static const std::unordered_set<std::string> set = [] {
        std::unordered_set<std::string> s;
        for (const char* w :
             {"BY", "NAME", "SIGN", "SIGNATURE", "DATE", "NO", "NUMBER", "DESCRIPTION", "TITLE", "ITEM", "SHEET",
              "SIZE", "OF", "DRAWN BY", "CHECKED BY", "APPROVED BY", "DESIGNED BY", "CREATED BY", "REVIEWED BY",
              "DOCUMENT TYPE", "DOCUMENT STATUS", "DATE OF ISSUE", "LEGAL OWNER", "TECHNICAL REFERENCE",
              "APPROVAL PERSON", "CREATOR", "CHANGE", "ZONE", "FORMAT", "FINISH", "SURFACE FINISH", "TREATMENT", "LANGUAGE", "UNIT", "UNITS", "SHEET OF",
              // "Werkstoff, Halbzeug": the blank's form beside the material; the
              // heading beside "Objekt" in an electrical document block.
              "HALBZEUG", "UNTEROBJEKT",
              "签名", "签字", "日期", "年月日", "年.月.日", "标记", "处数", "分区", "更改文件号", "阶段标记", "共张第张",
              "共 张 第 张", "第张", "共张", "姓名", "名称", "比例", "重量", "数量", "材料", "图号",
              // Catalan and Spanish headings beside the field labels: a label
              // whose neighbour is one of these has its value elsewhere.
              "MIDES MAX", "MIDES MAXIMES", "TRACTAMENT", "TRACTAMENT TERMIC", "RECOBRIMENT", "TOLERANCIES",
              "RUGOSITAT", "FORMAT DE FULL", "CONTACTE", "PROJECTE", "MODUL", "CONJUNT", "ARXIUS ADJUNTS",
              "DATA DE CREACIO", "DATA D'IMPRESSIO", "HOJA", "HOJA / TOTAL", "MEDIDAS", "TRATAMIENTO",
              "TRATAMIENTO TERMICO", "ACABADO", "RECUBRIMIENTO", "TOLERANCIAS", "RUGOSIDAD", "FORMATO", "PROYECTO",
              // Vietnamese headings of the sign-off rows and the sheet count.
              "CHỨC NĂNG", "HỌ VÀ TÊN", "CHỮ KÝ", "TỜ", "SỐ TỜ"})
            s.insert(normalizeLabel(w));
        return s;
    }();
    return set;
}

}  // namespace

bool isLabelWord(std::string_view text) {
    const std::string n = normalizeLabel(text);
    return !n.empty() && labelWords().count(n) > 0;
}

}  // namespace kovela::labels

#include "labels/synonyms.h"

#include "common/plain_text.h"
#include "labels/label_text.h"
#include "labels/number_text.h"

namespace kovela::labels {

namespace {

struct BuiltIn {
    const char* field;
    std::vector<const char*> labels;
};

const std::vector<BuiltIn>& builtIns() {
    static const std::vector<BuiltIn> table{
        {"图号", {"图样代号", "代号", "图纸编号", "图纸代号", "零件图号", "零件代号", "图号代号", "DWG NO",
                  "DRAWING NO", "DRAWING NUMBER", "DWG NUMBER", "PART NO", "PART NUMBER"}},
        {"零件名称", {"名称", "图样名称", "图纸名称", "零件名", "部件名称", "品名", "PART NAME", "TITLE",
                      "DESCRIPTION"}},
        {"材料", {"材质", "材料牌号", "MATERIAL", "MAT"}},
        {"数量", {"件数", "数目", "QTY", "QUANTITY"}},
        {"版本", {"版次", "修订", "版本号", "修订号", "REV", "REVISION", "VERSION", "VER"}},
        {"重量", {"质量", "单重", "单件重量", "WEIGHT", "MASS"}},
        // Other labels a title block carries; read with their own names.
        {"比例", {"SCALE"}},
        {"设计", {"DESIGNED", "DESIGNER", "DESIGNED BY"}},
        {"制图", {"绘图", "DRAWN", "DRAWN BY"}},
        {"校对", {"CHECKED", "CHECKED BY"}},
        {"审核", {"审定", "REVIEWED", "REVIEWED BY"}},
        {"工艺", {}},
        {"标准化", {}},
        {"批准", {"APPROVED", "APPROVED BY"}},
        {"日期", {"DATE"}},
        {"阶段标记", {}},
        {"共张", {}},
        {"单位", {"单位名称", "公司"}},
    };
    return table;
}

}  // namespace

SynonymLibrary::SynonymLibrary() {
    for (const auto& b : builtIns()) {
        add(b.field, b.field);
        for (const char* l : b.labels) add(b.field, l);
    }
}

SynonymLibrary::SynonymLibrary(const ojson& user) : SynonymLibrary() {
    if (!user.is_object()) return;
    for (auto it = user.begin(); it != user.end(); ++it) {
        const std::string field = trimSpaces(it.key());
        if (field.empty()) continue;
        add(field, field);
        if (it->is_string()) {
            add(field, it->get<std::string>());
        } else if (it->is_array()) {
            for (const auto& l : *it)
                if (l.is_string()) add(field, l.get<std::string>());
        }
    }
}

void SynonymLibrary::add(const std::string& field, const std::string& label) {
    std::string key = normalizeLabel(label);
    if (key.empty()) return;
    auto& labels = m_labelsByField[field];
    auto [it, inserted] = m_fieldByLabel.insert_or_assign(key, field);
    (void)it;
    (void)inserted;
    for (const auto& l : labels)
        if (normalizeLabel(l) == key) return;
    labels.push_back(trimSpaces(label));
}

std::optional<std::string> SynonymLibrary::fieldOf(const std::string& label) const {
    auto it = m_fieldByLabel.find(normalizeLabel(label));
    if (it == m_fieldByLabel.end()) return std::nullopt;
    return it->second;
}

bool SynonymLibrary::names(const std::string& label, const std::string& field) const {
    auto f = fieldOf(label);
    return f && *f == field;
}

std::vector<std::string> SynonymLibrary::allLabels() const {
    std::vector<std::string> out;
    for (const auto& [field, labels] : m_labelsByField) out.insert(out.end(), labels.begin(), labels.end());
    return out;
}

}  // namespace kovela::labels

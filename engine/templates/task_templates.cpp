/*
 * Looks up a task's selected template names in the store, one kind at a time, and appends the
 * finds to the parse options; an unusable name costs only a warning.
 */
#include "templates/task_templates.h"

#include <algorithm>

namespace kovela {

namespace {

void addSelectedOfKind(const TemplateStore& store, const std::vector<std::string>& names, const char* type,
                       std::vector<TemplateRef>& into, std::vector<std::string>& warnings) {
    for (const auto& name : names) {
        // Also checks entries the list held before the call. Names A, B, A give A, B: the first
        // place sets the priority. A missing name listed twice warns twice, since it never enters
        // the list.
        if (std::any_of(into.begin(), into.end(), [&](const TemplateRef& t) { return t.name == name; })) continue;
        try {
            if (auto t = store.find(type, name)) into.push_back({name, *t});
            else warnings.push_back(std::string("模板不存在，已忽略：") + name);
        } catch (const TemplateError& e) {
            warnings.push_back(std::string("模板无法使用，已忽略：") + name + "（" + e.what() + "）");
        }
    }
}

}  // namespace

std::vector<std::string> resolveTaskTemplates(const TemplateStore& store, const TemplateSelection& selection,
                                              ParseOptions& options) {
    std::vector<std::string> warnings;
    addSelectedOfKind(store, selection.titleBar, "title_bar", options.titleTemplates, warnings);
    addSelectedOfKind(store, selection.dxfBom, "dxf_bom", options.dxfBomTemplates, warnings);
    addSelectedOfKind(store, selection.pdfBom, "bom", options.pdfBomTemplates, warnings);
    addSelectedOfKind(store, selection.ocr, "ocr", options.ocrTemplates, warnings);
    // Replaces synonyms already in the options, whereas the template lists above are added to.
    options.synonyms = store.synonyms();
    return warnings;
}

}  // namespace kovela

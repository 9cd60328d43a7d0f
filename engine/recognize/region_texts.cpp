/*
 * Reads one picked region twice over the same scope of texts: once as a plain list in reading
 * order, once as fields found by a label search. The caller's field map takes precedence over the
 * synonym library when a label is looked up.
 */
#include "recognize/region_texts.h"

#include <unordered_map>

#include "recognize/cell_grid.h"
#include "recognize/label_search.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"
#include "recognize/title_block.h"

namespace kovela {

using namespace recognize;

RegionTexts regionTexts(const Sheet& sheet, Box region, const ojson& fieldMap) {
    const labels::SynonymLibrary& builtIn = labels::builtInSynonyms();
    return regionTexts(sheet, region, fieldMap, builtIn);
}

RegionTexts regionTexts(const Sheet& input, Box region, const ojson& fieldMap, const labels::SynonymLibrary& synonyms) {
    const std::optional<Sheet> cleaned = cleanedForRecognition(input);
    // The indices in scope belong to this sheet, so later steps must not go back to input.
    const Sheet& sheet = cleaned ? *cleaned : input;
    // Corners may come in either order: x1 = 90, x2 = 10 becomes 10 to 90.
    if (region.x1 > region.x2) std::swap(region.x1, region.x2);
    if (region.y1 > region.y2) std::swap(region.y1, region.y2);
    auto scope = textsInside(sheet, region);
    sortReadingOrder(sheet, scope);

    RegionTexts out;
    for (auto i : scope) {
        std::string t = trim(restoreDiameter(sheet.texts[i].text));
        if (!t.empty()) out.texts.push_back(std::move(t));
    }

    // emplace keeps the first entry, so a label listed under two fields stays with the one reached
    // first.
    std::unordered_map<std::string, std::string> own;
    for (const auto& [field, labels] : fieldMapOf(ojson{{"field_map", fieldMap}})) {
        own.emplace(normalizeLabel(field), field);
        for (const auto& l : labels)
            if (!normalizeLabel(l).empty()) own.emplace(normalizeLabel(l), field);
    }
    auto fieldOf = [&](const std::string& s) -> std::optional<std::string> {
        if (auto it = own.find(normalizeLabel(s)); it != own.end()) return it->second;
        return synonyms.fieldOf(s);
    };
    // LabelSearch keeps a reference to the grid, so it needs a named local that outlives the
    // search.
    CellGrid grid = gridOf(sheet);
    LabelSearch search(sheet, grid, scope, fieldOf);
    TitleBlock tb = titleFromHits(bestPerField(sheet, search.hits()));

    out.fields = std::move(tb.fields);
    return out;
}

}  // namespace kovela

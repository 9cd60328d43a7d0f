/*
 * Reads a title block the way a configured template describes, instead of leaving the whole job to
 * general recognition. The entry method settles the mode from the JSON config, passes control to
 * one of two readers, and puts the template's name on a result that found something. Both readers
 * gather field hits at the fixed template confidence and turn them into a block through
 * titleFromHits. In both, the template's own labels go first and the synonym library adds the
 * fields they leave open. An empty result means that the template does not fit this sheet.
 */
#include <algorithm>
#include <map>
#include <unordered_map>

#include "recognize/confidence.h"
#include "recognize/region_anchor.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"
#include "recognize/title_block.h"

// The two "title_bar" template modes: "attribute_block" reads the attributes
// of a named block, "region_text" reads labels and values inside a region.

namespace kovela::recognize {

std::optional<TitleBlock> TitleBlockRecognizer::applyTemplate(const Sheet& sheet, const CellGrid& grid,
                                                              const TemplateRef& tpl) const {
    const ojson& cfg = tpl.config;
    if (!cfg.is_object()) return std::nullopt;
    std::string mode;
    // A mode that is not a string counts as absent and is inferred below. A string that names
    // neither mode runs no reader, so the template gives nothing.
    if (auto m = cfg.find("mode"); m != cfg.end() && m->is_string()) mode = m->get<std::string>();
    if (mode.empty()) {
        // Older configurations carry no mode: a region means region_text.
        auto r = cfg.find("region");
        mode = (r != cfg.end() && r->is_array()) ? "region_text" : "attribute_block";
    }
    std::optional<TitleBlock> tb;
    if (mode == "attribute_block") tb = attributeTemplate(sheet, cfg);
    else if (mode == "region_text") tb = regionTemplate(sheet, grid, cfg);
    if (!tb || !tb->found()) return std::nullopt;
    tb->usedTemplate = tpl.name;
    return tb;
}

std::optional<TitleBlock> TitleBlockRecognizer::attributeTemplate(const Sheet& sheet, const ojson& cfg) const {
    std::string blockName;
    // Both sides of the name comparison are normalised. A missing name, or one that normalises to
    // nothing, switches the filter off, and the attributes of every block are considered.
    if (auto b = cfg.find("block_name"); b != cfg.end() && b->is_string()) blockName = normalizeLabel(b->get<std::string>());
    auto fieldMap = fieldMapOf(cfg);

    // Attributes grouped by the INSERT they belong to.
    std::map<int, std::vector<std::size_t>> inserts;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const auto& t = sheet.texts[i];
        if (t.source != TextSource::Attrib || t.insertId < 0) continue;
        if (!blockName.empty() && normalizeLabel(t.blockName) != blockName) continue;
        inserts[t.insertId].push_back(i);
    }
    std::optional<TitleBlock> best;
    for (const auto& [id, attrs] : inserts) {
        std::vector<FieldHit> hits;
        // The first non-empty value of a field wins. An empty one is not recorded, so a later
        // attribute can still fill the field, and because the template pass runs before the
        // synonym pass its values cannot be displaced.
        auto take = [&](const std::string& field, std::size_t i) {
            std::string value = trim(restoreDiameter(sheet.texts[i].text));
            if (value.empty()) return;
            if (std::any_of(hits.begin(), hits.end(), [&](const FieldHit& h) { return h.field == field; })) return;
            hits.push_back(FieldHit{field, value, kTemplateConfidence, boxOf(sheet.texts[i]), i, Box{}});
        };
        for (const auto& [field, labels] : fieldMap) {
            for (auto i : attrs) {
                const auto& t = sheet.texts[i];
                auto nameMatches = [&](const std::string& l) {
                    std::string n = normalizeLabel(l);
                    // Without the empty check, a label that normalises to nothing would match
                    // every attribute that has no tag or no prompt.
                    return !n.empty() && (n == normalizeLabel(t.tag) || n == normalizeLabel(t.prompt));
                };
                if (nameMatches(field) || std::any_of(labels.begin(), labels.end(), nameMatches)) {
                    take(field, i);
                    break;
                }
            }
        }
        // The block's other attributes that the synonym library knows.
        for (auto i : attrs) {
            const auto& t = sheet.texts[i];
            auto field = m_synonyms.fieldOf(t.tag);
            if (!field) field = m_synonyms.fieldOf(t.prompt);
            if (field) take(*field, i);
        }
        if (hits.empty()) continue;
        TitleBlock tb = titleFromHits(hits);
        // The region spans all attributes kept for the insert, also those that gave no field.
        // front() is valid because a map entry only comes into being together with its first
        // index.
        Box all = boxOf(sheet.texts[attrs.front()]);
        for (auto i : attrs) all = unite(all, boxOf(sheet.texts[i]));
        tb.region = all;
        // Only a strictly larger field count replaces the best. The map runs in ascending insert
        // id, so of two inserts with six fields each the lower id is kept.
        if (!best || tb.fields.size() > best->fields.size()) best = std::move(tb);
    }
    return best;
}

std::optional<TitleBlock> TitleBlockRecognizer::regionTemplate(const Sheet& sheet, const CellGrid& grid,
                                                               const ojson& cfg) const {
    auto region = templateRegion(cfg, "region", sheet);
    if (!region) return std::nullopt;
    // A region off the sheet (picked on a drawing placed or sized otherwise) does not fit it.
    const Box& ext = sheet.extents;
    // Only a region wholly outside is refused: on extents 0 to 420, one from 500 to 600 is dropped
    // while one from 400 to 500 stays. Extents without area say nothing about the fit, so the test
    // is skipped.
    if (ext.width() > 0 && ext.height() > 0 &&
        (region->x2 < ext.x1 || region->x1 > ext.x2 || region->y2 < ext.y1 || region->y1 > ext.y2))
        return std::nullopt;
    // The template's own labels come first; the synonym library still finds
    // the other fields inside the region (a picked region names only 图号).
    std::unordered_map<std::string, std::string> own;
    for (const auto& [field, labels] : fieldMapOf(cfg)) {
        // emplace keeps the entry already there, so a label claimed by two fields stays with the
        // one that comes first in the field map.
        own.emplace(normalizeLabel(field), field);
        for (const auto& l : labels)
            if (!normalizeLabel(l).empty()) own.emplace(normalizeLabel(l), field);
    }
    auto fieldOf = [&](const std::string& s) -> std::optional<std::string> {
        if (auto it = own.find(normalizeLabel(s)); it != own.end()) return it->second;
        return m_synonyms.fieldOf(s);
    };
    LabelSearch search(sheet, grid, textsInside(sheet, *region), fieldOf);
    auto hits = bestPerField(sheet, search.hits());
    // Replaces whatever confidence the search gave, so hits from the synonym library count as much
    // here as those from the template's labels.
    for (auto& h : hits) h.confidence = kTemplateConfidence;
    TitleBlock tb = titleFromHits(hits);
    if (!tb.found()) return std::nullopt;
    tb.region = *region;
    return tb;
}

}  // namespace kovela::recognize

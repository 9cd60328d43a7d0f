// The "dxf_bom" template modes: "table" (cells formed by lines inside the
// region), "text" (text positions only), "attribute" (one block insert per
// row) and "auto" (the first of these that yields rows).

#include <algorithm>
#include <map>
#include <set>

#include "recognize/bom_table.h"
#include "recognize/confidence.h"
#include "recognize/region_anchor.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// A missing key and a value of another type both give the default, so "merge_cells" written as the
// string "false" still reads as true.
bool flag(const ojson& cfg, const char* key, bool def) {
    auto it = cfg.find(key);
    return it != cfg.end() && it->is_boolean() ? it->get<bool>() : def;
}

std::string text(const ojson& cfg, const char* key) {
    auto it = cfg.find(key);
    return it != cfg.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Counts distinct inserts, not texts: one block with five attributes gives 1, two such blocks give
// 2.
std::size_t insertsIn(const Sheet& sheet, const Box& region) {
    std::set<int> ids;
    for (auto i : textsInside(sheet, region))
        if (sheet.texts[i].source == TextSource::Attrib && sheet.texts[i].insertId >= 0) ids.insert(sheet.texts[i].insertId);
    return ids.size();
}

}  // namespace

std::optional<BomTable> BomRecognizer::applyTemplate(const Sheet& sheet, const CellGrid& grid,
                                                     const TemplateRef& tpl) const {
    const ojson& cfg = tpl.config;
    if (!cfg.is_object()) return std::nullopt;
    auto region = templateRegion(cfg, "region", sheet);
    if (!region) return std::nullopt;
    // A mode that is missing or not a string comes back empty and means "auto". An unknown word
    // matches no branch below, so the template yields nothing.
    std::string mode = text(cfg, "mode");
    if (mode.empty()) mode = "auto";

    BomOptions options;
    options.mergeCells = flag(cfg, "merge_cells", true);
    options.filterEmpty = flag(cfg, "filter_empty", true);
    options.requireKeywords = false;
    // Being 0 or more, this replaces the confidence of each row, so attribute rows also get 0.9
    // here instead of 0.95.
    options.confidence = kTemplateConfidence;
    const auto scope = textsInside(sheet, *region);

    auto table = [&]() -> std::optional<BomTable> {
        // Lines outside the region must not bound its cells, just as the scope keeps outside texts
        // away. With no lines left in one direction there are no cells, and "auto" moves on to
        // text positions.
        CellGrid inside = grid.clippedTo(*region);
        if (inside.empty()) return std::nullopt;
        return findIn(sheet, inside, scope, options);
    };
    auto plain = [&]() -> std::optional<BomTable> {
        // Works on a copy, since the other modes share the options and must keep useLines as it
        // is.
        BomOptions o = options;
        o.useLines = false;
        static const CellGrid noLines{std::vector<Segment>{}};
        return findIn(sheet, noLines, scope, o);
    };
    auto attributes = [&]() { return fromAttributes(sheet, *region, text(cfg, "block_name"), options); };

    std::optional<BomTable> result;
    if (mode == "table") result = table();
    else if (mode == "text") result = plain();
    else if (mode == "attribute") result = attributes();
    else if (mode == "auto") {
        // Several attribute blocks in the region are rows of their own; their
        // texts would otherwise pass for a table without a header.
        if (insertsIn(sheet, *region) >= 2) result = attributes();
        // Drawn cells are tried before bare text positions. The attribute try at the end serves a
        // region with a single attribute insert, which the count above passes over.
        if (!result) result = table();
        if (!result) result = plain();
        if (!result) result = attributes();
    }
    if (!result || result->rows.empty()) return std::nullopt;
    result->usedTemplate = tpl.name;
    return result;
}

// Groups the attributes by insert and makes the columns the union over all inserts, so blocks with
// different attributes still share one set of columns. Rows stay in reading order unless every seq
// is a number; then they are sorted by value, and equal numbers keep their reading order.
std::optional<BomTable> BomRecognizer::fromAttributes(const Sheet& sheet, const Box& region,
                                                      const std::string& blockName, const BomOptions& options) const {
    // Both names are normalized before they are compared. An empty wanted name lets inserts of
    // every block in.
    const std::string wanted = normalizeLabel(blockName);
    std::map<int, std::vector<std::size_t>> inserts;
    for (auto i : textsInside(sheet, region)) {
        const auto& t = sheet.texts[i];
        if (t.source != TextSource::Attrib || t.insertId < 0) continue;
        if (!wanted.empty() && normalizeLabel(t.blockName) != wanted) continue;
        inserts[t.insertId].push_back(i);
    }
    if (inserts.empty()) return std::nullopt;

    // Rows in reading order of their first attribute; columns in order of first appearance.
    std::vector<std::vector<std::size_t>> groups;
    for (auto& [id, attrs] : inserts) {
        // Must come before the fronts are taken below: front() stands for the insert's first
        // attribute only once the group is sorted. No group is empty, as an entry is made only
        // when a text is added.
        sortReadingOrder(sheet, attrs);
        groups.push_back(attrs);
    }
    {
        std::vector<std::size_t> firsts;
        for (const auto& g : groups) firsts.push_back(g.front());
        sortReadingOrder(sheet, firsts);
        // Maps the first text of each insert to its place on the sheet: if texts 7 and 3 are read
        // in the order 7, 3, then rank[7] is 0 and the group starting with 7 comes first.
        std::map<std::size_t, std::size_t> rank;
        for (std::size_t k = 0; k < firsts.size(); ++k) rank[firsts[k]] = k;
        std::sort(groups.begin(), groups.end(),
                  [&](const auto& a, const auto& b) { return rank[a.front()] < rank[b.front()]; });
    }
    auto columnOf = [](const TextItem& t) { return trim(t.prompt).empty() ? trim(t.tag) : trim(t.prompt); };
    std::vector<std::string> columns;
    for (const auto& g : groups)
        for (auto i : g) {
            std::string c = columnOf(sheet.texts[i]);
            if (!c.empty() && std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
        }

    BomTable table;
    table.usedTexts.assign(sheet.texts.size(), 0);
    table.region = region;
    for (const auto& g : groups) {
        BomRow row;
        bool empty = true;
        for (const auto& c : columns) {
            std::string value;
            // There is no break, so of two attributes with the same column the later one in
            // reading order wins.
            for (auto i : g)
                if (columnOf(sheet.texts[i]) == c) value = trim(restoreDiameter(sheet.texts[i].text));
            // The number alone does not make a row: with 序号 "5" and 名称 blank the row stays empty
            // and is dropped under filterEmpty. Once seq is filled, a value in a second numbering
            // column does count as content.
            if (isSeqColumn(c) && row.seq.empty()) row.seq = value;
            else if (!value.empty()) empty = false;
            row.extra.emplace_back(c, value);
        }
        // Skips before the texts are marked, so those of a dropped row stay unused.
        if (empty && options.filterEmpty) continue;
        for (auto i : g) table.usedTexts[i] = 1;
        row.confidence = options.confidence >= 0 ? options.confidence : kAttributeConfidence;
        checkBomRow(row, m_synonyms);
        table.rows.push_back(std::move(row));
    }
    if (table.rows.empty()) return std::nullopt;
    // Numbered rows are listed by their number.
    if (std::all_of(table.rows.begin(), table.rows.end(), [](const BomRow& r) { return isNumber(r.seq); }))
        std::stable_sort(table.rows.begin(), table.rows.end(),
                         [](const BomRow& a, const BomRow& b) { return toNumber(a.seq) < toNumber(b.seq); });
    return table;
}

}  // namespace kovela::recognize

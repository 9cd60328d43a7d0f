#include "recognize/title_block.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "recognize/confidence.h"
#include "recognize/revision_table.h"
#include "recognize/sheet_frames.h"
#include "recognize/sheet_geometry.h"
#include "recognize/standard_layouts.h"
#include "recognize/text_utils.h"
#include "recognize/value_checks.h"

namespace kovela::recognize {

namespace {

bool isStandard(const std::string& field) {
    const auto& std6 = standardFields();
    return std::find(std6.begin(), std6.end(), field) != std6.end();
}

// Extra labels (比例, 设计, …) count only near the standard fields: this many
// text heights from the nearest of them.
constexpr double kExtraLabelReach = 40.0;
// Labels that fill in fields an attribute block's tags do not name lie this
// many text heights from its attributes at most.
constexpr double kLabelBesideAttributes = 10.0;

// Gap between two boxes, 0 when they touch or overlap. Boxes 3 apart in x and 4 apart in y are 5
// apart.
double boxDistance(const Box& a, const Box& b) {
    double dx = std::max({0.0, a.x1 - b.x2, b.x1 - a.x2});
    double dy = std::max({0.0, a.y1 - b.y2, b.y1 - a.y2});
    return std::hypot(dx, dy);
}

bool hasDrawingNumber(const TitleBlock& tb) {
    return std::any_of(tb.fields.begin(), tb.fields.end(),
                       [](const auto& f) { return f.first == "图号" && !f.second.empty(); });
}

}  // namespace

// Labels keep the order in which the object is iterated. A field whose value has an unusable type
// stays in the result with no labels; only a blank field name drops the entry.
std::vector<std::pair<std::string, std::vector<std::string>>> fieldMapOf(const ojson& cfg) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    if (!cfg.is_object()) return out;
    auto it = cfg.find("field_map");
    if (it == cfg.end() || !it->is_object()) return out;
    for (auto f = it->begin(); f != it->end(); ++f) {
        std::vector<std::string> labels;
        if (f->is_string()) {
            labels.push_back(f->get<std::string>());
        } else if (f->is_array()) {
            for (const auto& l : *f)
                if (l.is_string()) labels.push_back(l.get<std::string>());
        }
        std::string field = trim(f.key());
        if (!field.empty()) out.emplace_back(field, std::move(labels));
    }
    return out;
}

// The first hit with a value wins for each field, so callers put the hits they prefer first.
// fields, hits and boxes are filled in the same loop and share one index.
TitleBlock titleFromHits(const std::vector<FieldHit>& hits) {
    TitleBlock tb;
    // Points into hits, which outlives this vector; the hits are copied into the block below.
    std::vector<const FieldHit*> ordered;
    for (const auto& name : standardFields())
        for (const auto& h : hits)
            if (h.field == name && !h.value.empty()) { ordered.push_back(&h); break; }
    for (const auto& h : hits)
        if (!isStandard(h.field) && !h.value.empty() &&
            std::none_of(ordered.begin(), ordered.end(), [&](const FieldHit* o) { return o->field == h.field; }))
            ordered.push_back(&h);
    double sum = 0;
    for (const FieldHit* h : ordered) {
        tb.fields.emplace_back(h->field, h->value);
        tb.hits.push_back(*h);
        // A value box without any extent counts as unset, and the hit's whole box stands in for
        // it.
        const bool ownBox = h->valueBox.width() > 0 || h->valueBox.height() > 0;
        tb.boxes.emplace_back(h->field, ownBox ? h->valueBox : h->box);
        sum += h->confidence;
        tb.region = tb.region ? unite(*tb.region, h->box) : h->box;
    }
    // With no usable hit the confidence stays 0 instead of dividing by zero.
    if (!ordered.empty()) tb.confidence = sum / static_cast<double>(ordered.size());
    return tb;
}

TitleBlockRecognizer::TitleBlockRecognizer(const labels::SynonymLibrary& synonyms, const std::vector<TemplateRef>& templates)
    : m_synonyms(synonyms), m_templates(templates) {}

TitleBlock TitleBlockRecognizer::recognize(const Sheet& sheet, const CellGrid& grid,
                                           const std::vector<char>& excluded) const {
    // The first template that reads a drawing number wins. One that reads
    // other fields only is kept aside: recognition without a template may
    // still do better on a drawing the template was not made for.
    std::vector<std::string> unfit;
    std::optional<TitleBlock> partial;
    for (const auto& tpl : m_templates) {
        auto tb = applyTemplate(sheet, grid, tpl);
        if (tb && hasDrawingNumber(*tb)) return *tb;
        unfit.push_back(tpl.name);
        if (tb && (!partial || tb->fields.size() > partial->fields.size())) partial = std::move(tb);
    }
    // The table of changes beside the block: its headings and entries are no
    // labels or values of the block, and its newest entry is the revision.
    std::vector<char> outside = excluded;
    const auto changes = changesTable(sheet, grid, excluded);
    if (changes) {
        if (outside.empty()) outside.assign(sheet.texts.size(), 0);
        for (auto i : changes->texts) outside[i] = 1;
    }
    std::optional<TitleBlock> automatic = fromAttributes(sheet, excluded);
    if (automatic) {
        // Frame blocks often carry their labels as plain texts and the values
        // as attributes with tags that name nothing ("A1", "NAME"): fields the
        // tags miss are read from the labels beside the block's attributes.
        const auto labels = fromLabels(sheet, grid, outside);
        if (labels && automatic->region) {
            const double reach = kLabelBesideAttributes * typicalHeight(sheet, allTexts(sheet));
            std::vector<FieldHit> hits = automatic->hits;
            for (const auto& h : labels->hits)
                if (boxDistance(h.box, *automatic->region) <= reach) hits.push_back(h);
            const Box region = *automatic->region;
            TitleBlock merged = titleFromHits(hits);
            merged.region = merged.region ? unite(*merged.region, region) : region;
            automatic = std::move(merged);
        }
    } else {
        automatic = fromLabels(sheet, grid, outside);
    }
    TitleBlock result;
    if (automatic && (hasDrawingNumber(*automatic) || !partial)) result = std::move(*automatic);
    else if (partial) result = std::move(*partial);
    if (result.usedTemplate.empty()) withStandardLayout(sheet, grid, outside, result);
    if (result.usedTemplate.empty() && changes) withLatestChange(sheet, *changes, result);
    if (!unfit.empty()) {
        std::string names;
        for (const auto& n : unfit) names += (names.empty() ? "" : "、") + n;
        result.warnings.push_back("标题栏模板不适用于本图（" + names + "）：" +
                                  (result.usedTemplate.empty() ? std::string("已改用自动识别")
                                                               : "模板「" + result.usedTemplate + "」未读到图号"));
    }
    return result;
}

void TitleBlockRecognizer::withStandardLayout(const Sheet& sheet, const CellGrid& grid,
                                              const std::vector<char>& excluded, TitleBlock& result) const {
    const std::vector<char> marks = zoneMarks(sheet);
    std::vector<std::size_t> scope;
    for (auto i : allTexts(sheet))
        if ((excluded.empty() || !excluded[i]) && !marks[i]) scope.push_back(i);
    auto block = gbTitleBlock(sheet, grid, scope, m_synonyms);
    if (!block) block = isoTitleBlock(sheet, grid, scope, m_synonyms);
    if (!block) return;
    // A labelled value from outside the block (a list's header read as a
    // label) gives way to the block's own cell; one from inside stands.
    std::vector<FieldHit> hits;
    bool used = false;
    for (const auto& h : result.hits) {
        const Box lb = boxOf(sheet.texts[h.label]);
        const bool placed = std::any_of(block->hits.begin(), block->hits.end(),
                                        [&](const FieldHit& p) { return p.field == h.field; });
        if (placed && !block->region.contains(lb.cx(), lb.cy())) continue;
        // The label printed in its own field's slot is the prompt of an
        // empty slot; the text it reached in another cell is another field's.
        const bool prompt = std::any_of(block->slots.begin(), block->slots.end(), [&](const auto& slot) {
            return slot.first == h.field && slot.second.contains(lb.cx(), lb.cy()) &&
                   !slot.second.contains(h.valueBox.cx(), h.valueBox.cy());
        });
        // Nor is a value read from another field's slot ("45#" over the
        // 阶段标记 | 重量 | 比例 row is the material, not the stage mark).
        const bool othersSlot = std::any_of(block->slots.begin(), block->slots.end(), [&](const auto& slot) {
            return slot.first != h.field && slot.second.contains(h.valueBox.cx(), h.valueBox.cy()) &&
                   !slot.second.contains(lb.cx(), lb.cy());
        });
        if (prompt || othersSlot) {
            used = true;
            continue;
        }
        hits.push_back(h);
    }
    for (const auto& p : block->hits) {
        if (std::any_of(hits.begin(), hits.end(), [&](const FieldHit& h) { return h.field == p.field; })) continue;
        hits.push_back(p);
        used = true;
    }
    if (!used) return;
    TitleBlock merged = titleFromHits(hits);
    merged.region = merged.region ? unite(*merged.region, block->region) : block->region;
    merged.warnings = result.warnings;
    merged.warnings.push_back(std::string("无标签的格按 ") + block->standard + " 标题栏的位置读取");
    result = std::move(merged);
}

std::optional<RevisionTable> TitleBlockRecognizer::changesTable(const Sheet& sheet, const CellGrid& grid,
                                                                const std::vector<char>& excluded) const {
    // Zone marks are not left out: a table of changes against the frame has
    // single letters where zone letters would be.
    std::vector<std::size_t> scope;
    for (auto i : allTexts(sheet))
        if (excluded.empty() || !excluded[i]) scope.push_back(i);
    return findRevisionTable(sheet, grid, scope, m_synonyms);
}

void TitleBlockRecognizer::withLatestChange(const Sheet& sheet, const RevisionTable& changes, TitleBlock& result) {
    // The block's own revision cell, when it has one, says it first; a
    // table of changes alone is no title block.
    if (!changes.latest || !result.found()) return;
    if (std::any_of(result.fields.begin(), result.fields.end(),
                    [](const auto& f) { return f.first == "版本" && !f.second.empty(); }))
        return;
    const TextItem& mark = sheet.texts[*changes.latest];
    const Box markBox = boxOf(mark);
    std::vector<FieldHit> hits = result.hits;
    hits.push_back(FieldHit{"版本", trim(mark.text), kTableCellConfidence,
                            unite(boxOf(sheet.texts[changes.indexHeading]), markBox), changes.indexHeading, markBox});
    TitleBlock merged = titleFromHits(hits);
    if (result.region) merged.region = unite(*merged.region, *result.region);
    merged.warnings = std::move(result.warnings);
    result = std::move(merged);
}

// Scores each inserted block by how many standard fields its attributes name and returns the best
// one, or nothing when no block names any.
std::optional<TitleBlock> TitleBlockRecognizer::fromAttributes(const Sheet& sheet,
                                                               const std::vector<char>& excluded) const {
    std::map<int, std::vector<std::size_t>> inserts;
    std::set<int> listRows;
    for (std::size_t i = 0; i < sheet.texts.size(); ++i) {
        const auto& t = sheet.texts[i];
        if (t.source != TextSource::Attrib || t.insertId < 0) continue;
        inserts[t.insertId].push_back(i);
        // One excluded attribute rules out its whole insert. The ids are gathered first because
        // later attributes of the same insert would otherwise bring it back.
        if (!excluded.empty() && excluded[i]) listRows.insert(t.insertId);
    }
    for (int id : listRows) inserts.erase(id);
    std::optional<TitleBlock> best;
    std::size_t bestStandard = 0;
    for (const auto& [id, attrs] : inserts) {
        std::vector<FieldHit> hits;
        for (auto i : attrs) {
            const auto& t = sheet.texts[i];
            auto field = m_synonyms.fieldOf(t.tag);
            // The prompt is asked only when the tag names no field.
            if (!field) field = m_synonyms.fieldOf(t.prompt);
            std::string value = trim(restoreDiameter(t.text));
            // An emptied placeholder fails the test below, so a later attribute can still supply
            // the field.
            if (isPlaceholder(value)) value.clear();
            if (!field || value.empty()) continue;
            if (std::any_of(hits.begin(), hits.end(), [&](const FieldHit& h) { return h.field == *field; })) continue;
            hits.push_back(FieldHit{*field, value, weighValue(*field, value, kAttributeConfidence), boxOf(t), i, boxOf(t)});
        }
        // Inserts are visited by ascending id and must beat the best count so far, so of two
        // blocks with three standard fields each, the lower id is kept.
        std::size_t standard = static_cast<std::size_t>(
            std::count_if(hits.begin(), hits.end(), [](const FieldHit& h) { return isStandard(h.field); }));
        // A block with only extra fields (a revision stamp with a date) is no title block.
        if (standard == 0 || standard <= bestStandard) continue;
        TitleBlock tb = titleFromHits(hits);
        // The region spans all attributes of the block, including those that gave no field, since
        // recognize measures the distance to nearby labels from it.
        Box all = boxOf(sheet.texts[attrs.front()]);
        for (auto i : attrs) all = unite(all, boxOf(sheet.texts[i]));
        tb.region = all;
        best = std::move(tb);
        bestStandard = standard;
    }
    return best;
}

// Reads label and value pairs from the texts that remain after exclusion, keeps the best hit per
// field, and admits extra fields only within reach of what is already kept.
std::optional<TitleBlock> TitleBlockRecognizer::fromLabels(const Sheet& sheet, const CellGrid& grid,
                                                           const std::vector<char>& excluded) const {
    // The zone letters and numbers of the frame are neither labels nor values.
    const std::vector<char> marks = zoneMarks(sheet);
    std::vector<std::size_t> scope;
    for (auto i : allTexts(sheet))
        if ((excluded.empty() || !excluded[i]) && !marks[i]) scope.push_back(i);
    LabelSearch search(sheet, grid, scope, [&](const std::string& s) { return m_synonyms.fieldOf(s); });
    auto best = bestPerField(sheet, search.hits());

    std::vector<FieldHit> kept;
    std::optional<Box> core;
    for (const auto& h : best)
        if (isStandard(h.field)) {
            kept.push_back(h);
            core = core ? unite(*core, h.box) : h.box;
        }
    // Extra labels alone, such as a scale or a date, do not make a title block.
    if (kept.empty()) return std::nullopt;
    double reach = kExtraLabelReach * typicalHeight(sheet, scope);
    for (const auto& h : best) {
        if (isStandard(h.field)) continue;
        double nearest = std::numeric_limits<double>::max();
        for (const auto& k : kept) nearest = std::min(nearest, boxDistance(h.box, k.box));
        if (nearest <= reach) kept.push_back(h);
    }
    return titleFromHits(kept);
}

}  // namespace kovela::recognize

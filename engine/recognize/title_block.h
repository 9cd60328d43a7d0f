#pragma once
// Title-block recognition over one sheet. Order of attempts: the task's
// "title_bar" templates in priority order (the next one when a template does
// not fit the sheet: its region lies off the sheet, or it reads no drawing
// number), then attribute blocks whose tags or prompts name a field, then
// labels with their values in table cells, else the nearest text. A template
// made on one drawing thus never blanks the fields of another it does not fit.

#include <optional>
#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"
#include "common/text_model.h"
#include "recognize/cell_grid.h"
#include "recognize/label_search.h"
#include "recognize/revision_table.h"
#include "labels/synonyms.h"

namespace kovela::recognize {

struct TitleBlock {
    FieldList fields;          // the six standard fields first (in their order), then the others as found
    std::vector<std::pair<std::string, Box>> boxes;  // where each value was read, in the order of fields
    double confidence = 0;     // mean over the fields
    std::optional<Box> region; // where it was read, in the sheet's frame
    std::string usedTemplate;  // name of the template that produced the fields, else empty
    std::vector<std::string> warnings;  // for the record: templates that did not fit
    std::vector<FieldHit> hits;  // the hit behind each field, in the order of fields
    bool found() const { return !fields.empty(); }
};

class TitleBlockRecognizer {
public:
    TitleBlockRecognizer(const labels::SynonymLibrary& synonyms, const std::vector<TemplateRef>& templates);

    // excluded: texts already taken by a bill of materials (their header
    // labels would otherwise read as title-block labels); may be empty.
    TitleBlock recognize(const Sheet& sheet, const CellGrid& grid, const std::vector<char>& excluded = {}) const;

    // One "title_bar" template on its own; nothing when it finds no usable field.
    std::optional<TitleBlock> applyTemplate(const Sheet& sheet, const CellGrid& grid, const TemplateRef& tpl) const;

    // Attribute blocks matched through the synonym library; blocks whose
    // attributes a bill of materials took (one block per list row) are none.
    std::optional<TitleBlock> fromAttributes(const Sheet& sheet, const std::vector<char>& excluded = {}) const;

    // Labels and values among free texts.
    std::optional<TitleBlock> fromLabels(const Sheet& sheet, const CellGrid& grid, const std::vector<char>& excluded) const;

private:
    // Fields a standard block (GB/T 10609.1) knows by position, filled in
    // where labels gave none.
    void withStandardLayout(const Sheet& sheet, const CellGrid& grid, const std::vector<char>& excluded,
                            TitleBlock& result) const;
    // The table of changes among the texts not excluded, if the sheet has one.
    std::optional<RevisionTable> changesTable(const Sheet& sheet, const CellGrid& grid,
                                              const std::vector<char>& excluded) const;
    // The newest change's mark as the revision, where the block gave none.
    static void withLatestChange(const Sheet& sheet, const RevisionTable& changes, TitleBlock& result);
    std::optional<TitleBlock> attributeTemplate(const Sheet& sheet, const ojson& cfg) const;
    std::optional<TitleBlock> regionTemplate(const Sheet& sheet, const CellGrid& grid, const ojson& cfg) const;

    const labels::SynonymLibrary& m_synonyms;
    const std::vector<TemplateRef>& m_templates;
};

// field_map of a template: field → labels (a single text counts as one label;
// other types are ignored).
std::vector<std::pair<std::string, std::vector<std::string>>> fieldMapOf(const ojson& cfg);

// Builds the block from hits: standard fields first, mean confidence, region
// = union of the hit boxes.
TitleBlock titleFromHits(const std::vector<FieldHit>& hits);

}  // namespace kovela::recognize

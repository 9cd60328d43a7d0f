#include "recognize/revision_table.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "labels/label_text.h"
#include "labels/label_words.h"
#include "labels/value_kinds.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_index.h"

namespace kovela::recognize {

namespace {

// Change rows followed from the headings at most; more is a list, not a table of changes.
constexpr int kMaxChangeRows = 40;
// Heading cells followed along the heading row at most.
constexpr int kMaxHeadingCells = 10;
// A change row is at most this many heading rows tall.
constexpr double kMaxRowRatio = 3.0;

bool marksIndexColumn(const std::string& text) {
    // The heading over the change marks: "R", "Rev", "Rev No", "Zust.", "Ind.", "Ltr".
    static const std::unordered_set<std::string> words{"R",   "REV",    "REVNO", "REVNR",  "ZUST", "ZUSTAND",
                                                       "IND", "INDEX", "INDICE", "LTR"};
    return words.count(labels::normalizeLabel(text)) > 0;
}

bool namesDate(const std::string& text, const labels::SynonymLibrary& synonyms) {
    const auto field = synonyms.fieldOf(text);
    return (field && *field == "日期") || labels::normalizeLabel(text) == "DAT";
}

// Headings of the column saying what changed.
bool namesChangeWord(const std::string& part) {
    static const std::unordered_set<std::string> words{"GRUND",        "ANDERUNG",    "AENDERUNG",   "REVISIONNOTE",
                                                       "BESCHREIBUNG", "DESCRIPTION", "MODIFICATION"};
    return words.count(part) > 0;
}

bool describesChange(const std::string& text) {
    const auto parts = labels::labelParts(text, false);
    return std::any_of(parts.begin(), parts.end(), namesChangeWord);
}

// A label of the block itself: a row of "REV | DATE | MASS" headings over
// their values is a band of the title block, not a table of changes.
bool namesBlockField(const std::string& text, const labels::SynonymLibrary& synonyms) {
    const auto field = synonyms.fieldOf(text);
    if (!field) return false;
    if (*field == "零件名称") return !describesChange(text);  // "Description" heads the changes
    return *field == "图号" || *field == "材料" || *field == "数量" || *field == "重量";
}

bool headsChangeColumn(const std::string& text, const labels::SynonymLibrary& synonyms) {
    // The other columns: what changed, when, by whom; "Aenderung/Grund" in one cell.
    static const std::unordered_set<std::string> words{"GEZ",       "GEPR",     "DAT",  "NAME", "SIGNATURE",
                                                       "CHECKED",   "APPROVED", "ZONE", "ECO",  "ECN"};
    const auto parts = labels::labelParts(text, false);
    if (parts.empty()) return false;
    return std::all_of(parts.begin(), parts.end(), [&](const std::string& p) {
        return namesChangeWord(p) || words.count(p) > 0 || labels::isLabelWord(p) || synonyms.fieldOf(p).has_value();
    });
}

bool sameSpan(double a1, double a2, double b1, double b2, double tol) {
    return std::abs(a1 - b1) <= tol && std::abs(a2 - b2) <= tol;
}

class TableReader {
public:
    TableReader(const Sheet& sheet, const CellGrid& grid, const std::vector<std::size_t>& scope,
                const labels::SynonymLibrary& synonyms)
        : m_sheet(sheet), m_grid(grid), m_index(sheet, scope), m_synonyms(synonyms) {}

    std::optional<RevisionTable> from(std::size_t heading) const {
        const TextItem& t = m_sheet.texts[heading];
        const double h = std::max(heightOf(t), 1e-6);
        const Box tb = boxOf(t);
        const auto cell = cellAcross(tb.cx(), tb.cy());
        if (!cell || cell->height() > 4 * h) return std::nullopt;
        const double step = std::max(0.1 * h, 1e-6), tol = 0.2 * h;

        // Along the heading row: the other columns' headings, a date's among them.
        // A column may have no heading of its own (a wide one for the note),
        // or one heading that does not read (misprinted, misread); the next
        // cell must then be a heading.
        double right = cell->x2, at = cell->x2;
        bool date = false, description = false, unread = false;
        for (int k = 0; k < kMaxHeadingCells; ++k) {
            const auto next = cellAcross(at + step, cell->cy());
            if (!next || !sameSpan(next->y1, next->y2, cell->y1, cell->y2, tol)) break;
            at = next->x2;
            const auto texts = centredIn(*next);
            if (texts.empty()) continue;
            if (!std::all_of(texts.begin(), texts.end(), [&](std::size_t i) {
                    return headsChangeColumn(m_sheet.texts[i].text, m_synonyms);
                })) {
                if (unread) break;
                unread = true;
                continue;
            }
            if (std::any_of(texts.begin(), texts.end(),
                            [&](std::size_t i) { return namesBlockField(m_sheet.texts[i].text, m_synonyms); }))
                return std::nullopt;
            for (auto i : texts) {
                date = date || namesDate(m_sheet.texts[i].text, m_synonyms);
                description = description || describesChange(m_sheet.texts[i].text);
            }
            right = next->x2;
            unread = false;
        }
        if (!date) return std::nullopt;

        // The change rows: cells of the index column stacked on one side of the headings.
        std::vector<Box> best;
        std::size_t bestFilled = 0;
        for (const bool up : {true, false}) {
            std::vector<Box> rows;
            std::size_t filled = 0;
            double y = up ? cell->y2 + step : cell->y1 - step;
            for (int k = 0; k < kMaxChangeRows; ++k) {
                const auto row = cellAcross(cell->cx(), y);
                if (!row || !sameSpan(row->x1, row->x2, cell->x1, cell->x2, tol) ||
                    row->height() > kMaxRowRatio * cell->height())
                    break;
                const auto texts = centredIn(Box{row->x1, row->y1, right, row->y2});
                // A row of labels is the block's next band.
                if (std::any_of(texts.begin(), texts.end(), [&](std::size_t i) {
                        return m_synonyms.fieldOf(m_sheet.texts[i].text) || labels::isLabelWord(m_sheet.texts[i].text);
                    }))
                    break;
                rows.push_back(*row);
                if (!texts.empty()) ++filled;
                y = up ? row->y2 + step : row->y1 - step;
            }
            if (filled > bestFilled || (filled == bestFilled && rows.size() > best.size())) {
                best = std::move(rows);
                bestFilled = filled;
            }
        }
        // Without rows in its columns, only a row that names what changed is
        // one of changes (no "Rev. | Date of issue" of a block's last row).
        if (best.empty() && !description) return std::nullopt;

        RevisionTable table;
        table.indexHeading = heading;
        table.region = Box{cell->x1, cell->y1, right, cell->y2};
        bool printedMarks = false;
        for (const Box& row : best) {
            table.region = unite(table.region, Box{row.x1, row.y1, right, row.y2});
            const auto marks = centredIn(row);
            if (marks.empty()) continue;
            // A mark with nothing beside it is printed in advance in every row.
            if (centredIn(Box{row.x2, row.y1, right, row.y2}).empty()) printedMarks = true;
            table.latest = marks.front();
        }
        if (printedMarks ||
            (table.latest && !labels::valueFitsField("版本", m_sheet.texts[*table.latest].text)))
            table.latest.reset();
        table.texts = centredIn(table.region);
        return table;
    }

private:
    // The cell at (x, y) as seen from its middle: marks a millimetre long in
    // a cell's corner (where a writer placed its text) bound no cell.
    std::optional<Box> cellAcross(double x, double y) const {
        const auto first = m_grid.cellAt(x, y);
        if (!first) return first;
        return m_grid.cellAt(first->cx(), first->cy());
    }

    std::vector<std::size_t> centredIn(const Box& box) const { return m_index.centresIn(box); }

    const Sheet& m_sheet;
    const CellGrid& m_grid;
    TextIndex m_index;
    const labels::SynonymLibrary& m_synonyms;
};

}  // namespace

std::optional<RevisionTable> findRevisionTable(const Sheet& sheet, const CellGrid& grid,
                                               const std::vector<std::size_t>& scope,
                                               const labels::SynonymLibrary& synonyms) {
    if (grid.empty()) return std::nullopt;
    std::vector<std::size_t> headings;
    for (auto i : scope)
        if (marksIndexColumn(sheet.texts[i].text)) headings.push_back(i);
    if (headings.empty()) return std::nullopt;
    const TableReader reader(sheet, grid, scope, synonyms);
    std::optional<RevisionTable> best;
    for (auto i : headings) {
        auto table = reader.from(i);
        if (table && (!best || table->texts.size() > best->texts.size())) best = std::move(table);
    }
    return best;
}

}  // namespace kovela::recognize

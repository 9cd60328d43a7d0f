#pragma once
// The table of changes a title block keeps beside it: a row of headings
// (index mark | reason | date | name, in German "Zust. | Änderung | Datum |
// Name") and one row per change stacked away from it, upward when the
// headings are at the bottom, downward when they are at the top. Its
// headings are no title-block labels ("Änderung" over "Plankopf" is no
// revision, "Revision note" no revision "note"); the drawing's revision is
// the index mark of its newest change, the one farthest from the headings.

#include <optional>
#include <vector>

#include "common/text_model.h"
#include "recognize/cell_grid.h"
#include "labels/synonyms.h"

namespace kovela::recognize {

struct RevisionTable {
    Box region;                        // headings and change rows
    std::vector<std::size_t> texts;    // every text of it
    std::size_t indexHeading = 0;      // "Zust.", "Rev", "Ind."
    std::optional<std::size_t> latest; // the newest change's index mark; none when the
                                       // changes carry no marks or the marks are printed
                                       // in every row, filled or not
};

// The table with the most change rows among the texts in scope, read from
// the sheet's ruled cells; nothing without a heading row that holds an index
// mark's heading and a date's, or without rows in its columns.
std::optional<RevisionTable> findRevisionTable(const Sheet& sheet, const CellGrid& grid,
                                               const std::vector<std::size_t>& scope,
                                               const labels::SynonymLibrary& synonyms);

}  // namespace kovela::recognize

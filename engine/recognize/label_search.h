#pragma once
// Label → value search over a set of texts: the label's own cell, the cell
// to its right, the cell below (lines present), else the nearest text to the
// right or below. Shared by the title-block recogniser, region templates and
// the service's region-texts call.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/text_model.h"
#include "recognize/cell_grid.h"
#include "recognize/text_index.h"

namespace kovela::recognize {

struct FieldHit {
    std::string field;
    std::string value;
    double confidence = 0;
    Box box;                 // label and value together (their cells when lines were used)
    std::size_t label = 0;   // index of the label text
};

class LabelSearch {
public:
    // fieldOf: the field a label names, or nothing for a text that is no label.
    using FieldOf = std::function<std::optional<std::string>(const std::string&)>;

    LabelSearch(const Sheet& sheet, const CellGrid& grid, std::vector<std::size_t> scope, FieldOf fieldOf);

    // Every labelled value in scope; a field may be found more than once.
    std::vector<FieldHit> hits() const;

private:
    std::optional<FieldHit> inCells(std::size_t label, double h) const;
    std::optional<FieldHit> byProximity(std::size_t label, double h) const;
    // Non-label texts of the scope whose centre lies in the box.
    std::vector<std::size_t> valuesIn(const Box& cell, std::size_t except) const;
    bool isLabel(std::size_t i) const;

    const Sheet& m_sheet;
    const CellGrid& m_grid;
    std::vector<std::size_t> m_scope;
    TextIndex m_index;
    FieldOf m_fieldOf;
    std::vector<char> m_isLabel;  // per scope entry
};

// One hit per field: the most confident; among equals the one nearest the
// lower-right corner of the sheet, where title blocks sit.
std::vector<FieldHit> bestPerField(const Sheet& sheet, const std::vector<FieldHit>& hits);

}  // namespace kovela::recognize

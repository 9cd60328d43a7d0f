#pragma once
// Label → value search over a set of texts: the label's own cell, the cell
// to its right, the cell below or above (lines present), else the nearest
// text to the right, below or above. Whether values sit below or above rows
// of labels is decided per label from the cells around it; the majority of
// the set decides only where both sides are equally plausible. Shared by the
// title-block recogniser, region templates and the service's region-texts call.

#include <array>
#include <functional>
#include <map>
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
    Box valueBox;            // the value's own texts
};

class LabelSearch {
public:
    // fieldOf: the field a label names, or nothing for a text that is no label.
    using FieldOf = std::function<std::optional<std::string>(const std::string&)>;

    LabelSearch(const Sheet& sheet, const CellGrid& grid, std::vector<std::size_t> scope, FieldOf fieldOf);

    // Every labelled value in scope; a field may be found more than once.
    std::vector<FieldHit> hits() const;

private:
    // The cells around a label (each nothing when open or too tall to be a table cell).
    struct Column {
        std::optional<Box> cell, right, below, above;
    };
    Column columnOf(std::size_t label, double h) const;  // remembered per label
    Column findColumn(std::size_t label, double h) const;
    // Texts of the scope whose centre lies in the cell, remembered per cell.
    const std::vector<std::size_t>& textsIn(const Box& cell) const;
    std::optional<Box> cellNear(double x, double y, double h) const;
    bool holdsValue(const std::optional<Box>& cell, std::size_t label) const;
    // The cell holds texts, all of them labels.
    bool labelsOnly(const std::optional<Box>& cell) const;
    bool claimedFromLeft(const Box& cell, double h) const;
    // One of the texts is a label that names a field.
    bool namesField(const std::vector<std::size_t>& texts) const;
    // The cell holds a value no label on its left claims.
    bool freeValue(const std::optional<Box>& cell, std::size_t label, double h) const;
    // How well the cell above (or below) a label fits as its value cell;
    // nothing when it cannot be.
    std::optional<int> slotScore(const std::optional<Box>& cell, const Box& labelCell, bool above, std::size_t label,
                                 double h) const;
    // A label alone in its cell with no value on its right: its value is above or below.
    bool inRowOfLabels(const Column& c, std::size_t label, double h) const;
    // For each such label, the cell above or below it that holds its value.
    std::map<std::size_t, Box> verticalCells(const std::vector<std::size_t>& labels, bool valuesAbove) const;
    // True when rows of labels have their values in the row above them.
    bool valuesAbove(const std::vector<std::size_t>& labels) const;
    std::optional<FieldHit> inCells(std::size_t label, double h, const std::map<std::size_t, Box>& vertical) const;
    std::optional<FieldHit> byProximity(std::size_t label, double h, bool valuesAbove) const;
    // A small label in the upper left corner of a cell with room for its value.
    bool cornerLabel(std::size_t label, const Box& cell, double h) const;
    std::optional<std::size_t> nearestRight(std::size_t label, double h) const;
    std::optional<std::size_t> nearestVertical(std::size_t label, double h, bool above) const;
    // Non-label texts of the scope whose centre lies in the box.
    std::vector<std::size_t> valuesIn(const Box& cell, std::size_t except) const;
    // "名称：齿轮" with "轴座" wrapped into the next text of the same cell.
    FieldHit oneText(std::size_t i, const std::string& field, const std::string& value) const;
    // The hit for a label and the value texts found for it.
    FieldHit valueHit(std::size_t label, const std::vector<std::size_t>& values, const Box& box, double confidence) const;
    bool isLabel(std::size_t i) const;

    const Sheet& m_sheet;
    const CellGrid& m_grid;
    std::vector<std::size_t> m_scope;
    TextIndex m_index;
    FieldOf m_fieldOf;
    // Marks both halves of a heading hyphenated over two lines as label words.
    void headingsBrokenOverLines();
    // Per text of the sheet: a label that names a field (or announces its own
    // value), a bare label word, or neither.
    static constexpr char kNamesField = 1, kLabelWord = 2;
    std::vector<char> m_isLabel;
    mutable std::map<std::size_t, Column> m_columns;
    mutable std::map<std::array<double, 4>, std::vector<std::size_t>> m_cellTexts;
};

// One hit per field: the most confident; among equals the one nearest the
// lower-right corner of the sheet, where title blocks sit.
std::vector<FieldHit> bestPerField(const Sheet& sheet, const std::vector<FieldHit>& hits);

}  // namespace kovela::recognize

#include "recognize/label_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "recognize/confidence.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"
#include "recognize/value_checks.h"

namespace kovela::recognize {

namespace {

// A cell taller than this many text heights is a frame or a drawing area, not
// a table cell.
constexpr double kMaxCellHeight = 10.0;
// Farthest gap, in text heights, from a label to a value on its right / below.
constexpr double kMaxRightGap = 12.0;
constexpr double kMaxBelowGap = 3.0;
// Half-width, in text heights, of the windows candidates are looked up in.
constexpr double kWindow = 60.0;

// "Sheet: /", "Size: A4", "Id: 1/1": a text that names its own content, even
// with a label the library does not know, is never the value of another label.
bool labelShaped(std::string_view text) {
    std::size_t at = std::min(text.find(':'), text.find("\xEF\xBC\x9A"));  // ':' or '：'
    if (at == std::string_view::npos || at == 0) return false;
    const std::string head = trim(text.substr(0, at));
    if (head.empty() || splitBlanks(head).size() > 3) return false;
    return std::none_of(head.begin(), head.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "Date:" announces its value after the colon, in its own cell or the next
// one to the right; the cell below it belongs to another field.
bool endsWithColon(std::string_view text) {
    const std::string t = trim(text);
    return (!t.empty() && t.back() == ':') || (t.size() >= 3 && t.compare(t.size() - 3, 3, "\xEF\xBC\x9A") == 0);
}

}  // namespace

LabelSearch::LabelSearch(const Sheet& sheet, const CellGrid& grid, std::vector<std::size_t> scope, FieldOf fieldOf)
    : m_sheet(sheet), m_grid(grid), m_scope(std::move(scope)), m_index(sheet, m_scope), m_fieldOf(std::move(fieldOf)) {
    m_isLabel.resize(m_sheet.texts.size(), 0);
    for (auto i : m_scope) {
        const std::string& t = m_sheet.texts[i].text;
        std::string label, value;
        // Label words ("by", "签名") are never values either.
        if (m_fieldOf(t) || isLabelWord(t) || labelShaped(t) ||
            splitLabelValue(t, [&](const std::string& s) { return m_fieldOf(s).has_value(); }, label, value))
            m_isLabel[i] = 1;
    }
}

bool LabelSearch::isLabel(std::size_t i) const { return m_isLabel[i] != 0; }

std::vector<std::size_t> LabelSearch::valuesIn(const Box& cell, std::size_t except) const {
    std::vector<std::size_t> out = m_index.centresIn(cell);
    out.erase(std::remove(out.begin(), out.end(), except), out.end());
    return out;
}

std::vector<FieldHit> LabelSearch::hits() const {
    std::vector<FieldHit> out;
    auto fieldTest = [&](const std::string& s) { return m_fieldOf(s).has_value(); };
    struct Found {
        std::size_t text;
        std::optional<std::string> field;  // a label on its own
        std::string label, value;          // or label and value in one text
    };
    std::vector<Found> found;
    std::vector<std::size_t> labels;
    for (auto i : m_scope) {
        if (!isLabel(i)) continue;
        Found f{i, m_fieldOf(m_sheet.texts[i].text), {}, {}};
        const bool split = !f.field && splitLabelValue(m_sheet.texts[i].text, fieldTest, f.label, f.value);
        // "Checked by": a label with a label word after it, its value elsewhere.
        if (split && isLabelWord(f.value)) f.field = m_fieldOf(f.label);
        if (!f.field && !split) continue;  // a label word
        if (f.field) labels.push_back(i);
        found.push_back(std::move(f));
    }
    const bool above = valuesAbove(labels);
    for (auto& [i, field, label, value] : found) {
        const TextItem& t = m_sheet.texts[i];
        if (field) {
            double h = heightOf(t);
            std::optional<FieldHit> hit = inCells(i, h, above);
            if (!hit) hit = byProximity(i, h, above);
            if (hit) {
                hit->field = *field;
                hit->label = i;
                if (isPlaceholder(hit->value)) hit->value.clear();
                if (!hit->value.empty()) hit->confidence = weighValue(hit->field, hit->value, hit->confidence);
                out.push_back(std::move(*hit));
            }
            continue;
        }
        value = restoreDiameter(value);
        if (value.empty() || isPlaceholder(value)) continue;
        out.push_back(oneText(i, *m_fieldOf(label), value));
    }
    return out;
}

FieldHit LabelSearch::oneText(std::size_t i, const std::string& field, const std::string& value) const {
    // Label and value written as one text: as sure as a table cell.
    const Box tb = boxOf(m_sheet.texts[i]);
    FieldHit hit{field, value, kTableCellConfidence, tb, i, tb};
    const double h = heightOf(m_sheet.texts[i]);
    if (!m_grid.empty()) {
        auto cell = m_grid.cellAt(tb.cx(), tb.cy());
        if (cell && cell->height() <= kMaxCellHeight * h) {
            // Texts of the cell after this one (below it, or right of it on its line).
            std::vector<std::size_t> more;
            for (auto v : valuesIn(*cell, i)) {
                if (isLabel(v)) continue;
                const Box b = boxOf(m_sheet.texts[v]);
                const bool below = downward(m_sheet, tb.cy(), b.cy()) > 0.5 * h;
                const bool right = std::abs(b.cy() - tb.cy()) <= 0.5 * h && b.cx() > tb.cx();
                if (below || right) more.push_back(v);
            }
            if (!more.empty()) {
                std::string rest = joinTexts(m_sheet, more);
                // A Chinese name wrapped in its cell reads on without a blank.
                const bool wide = static_cast<unsigned char>(hit.value.back()) >= 0x80 &&
                                  !rest.empty() && static_cast<unsigned char>(rest.front()) >= 0x80;
                if (!rest.empty()) hit.value += (wide ? "" : " ") + rest;
                for (auto v : more) hit.valueBox = unite(hit.valueBox, boxOf(m_sheet.texts[v]));
            }
            hit.box = *cell;
        }
    }
    hit.confidence = weighValue(field, hit.value, hit.confidence);
    return hit;
}

FieldHit LabelSearch::valueHit(std::size_t label, const std::vector<std::size_t>& values, const Box& box,
                               double confidence) const {
    FieldHit hit{{}, joinTexts(m_sheet, values), confidence, box, label, {}};
    bool first = true;
    for (auto v : values) {
        const Box b = boxOf(m_sheet.texts[v]);
        hit.valueBox = first ? b : unite(hit.valueBox, b);
        first = false;
    }
    return hit;
}

std::optional<Box> LabelSearch::cellNear(double x, double y, double h) const {
    auto cell = m_grid.cellAt(x, y);
    if (!cell || cell->height() > kMaxCellHeight * h) return std::nullopt;
    return cell;
}

bool LabelSearch::holdsValue(const std::optional<Box>& cell, std::size_t label) const {
    if (!cell) return false;
    for (auto v : valuesIn(*cell, label))
        if (!isLabel(v)) return true;
    return false;
}

LabelSearch::Column LabelSearch::columnOf(std::size_t label, double h) const {
    // Where a label's value can be when neither its cell nor the one on its
    // right holds it: the cells right below and right above it.
    Column c;
    if (m_grid.empty()) return c;
    const Box lb = boxOf(m_sheet.texts[label]);
    c.cell = cellNear(lb.cx(), lb.cy(), h);
    if (!c.cell) return c;
    const double step = std::max(h * 0.1, 1e-6);
    c.right = cellNear(c.cell->x2 + step, lb.cy(), h);
    c.below = cellNear(lb.cx(), m_sheet.yDown ? c.cell->y2 + step : c.cell->y1 - step, h);
    c.above = cellNear(lb.cx(), m_sheet.yDown ? c.cell->y1 - step : c.cell->y2 + step, h);
    return c;
}

bool LabelSearch::valuesAbove(const std::vector<std::size_t>& labels) const {
    // Rows of labels have their values in the row below them, or in some
    // blocks in the row above. The rows at the block's edge tell which: there
    // only one side holds values. Most blocks put them below.
    int above = 0, below = 0;
    for (auto i : labels) {
        const double h = heightOf(m_sheet.texts[i]);
        const Column c = columnOf(i, h);
        bool a = false, b = false;
        if (c.cell) {
            // Only rows of labels vote: the cell on the right holds a label.
            if (!c.right || valuesIn(*c.right, i).empty()) continue;
            if (holdsValue(c.cell, i) || holdsValue(c.right, i)) continue;
            a = holdsValue(c.above, i);
            b = holdsValue(c.below, i);
        } else {
            if (nearestRight(i, h)) continue;
            a = nearestVertical(i, h, true).has_value();
            b = nearestVertical(i, h, false).has_value();
        }
        if (a && !b) ++above;
        if (b && !a) ++below;
    }
    // One odd label (an empty cell at the block's edge) decides nothing.
    return above > below && above >= 2;
}

std::optional<FieldHit> LabelSearch::inCells(std::size_t label, double h, bool valuesAbove) const {
    const Column c = columnOf(label, h);
    if (!c.cell) return std::nullopt;
    const Box cell = *c.cell;

    auto accept = [&](const Box& valueCell, const std::vector<std::size_t>& texts) -> std::optional<FieldHit> {
        std::vector<std::size_t> values;
        for (auto v : texts)
            if (!isLabel(v)) values.push_back(v);
        if (values.empty()) return std::nullopt;
        FieldHit hit = valueHit(label, values, unite(cell, valueCell), kTableCellConfidence);
        if (hit.value.empty()) return std::nullopt;
        return hit;
    };

    // Value beside the label in its own cell ("图号" small in the corner).
    if (auto hit = accept(cell, valuesIn(cell, label))) return hit;

    bool rightHoldsLabels = false;
    if (c.right) {
        auto texts = valuesIn(*c.right, label);
        if (auto hit = accept(*c.right, texts)) return hit;
        // An empty value cell means the field is empty on this drawing.
        if (texts.empty()) return FieldHit{{}, {}, kTableCellConfidence, unite(cell, *c.right), label, *c.right};
        rightHoldsLabels = true;
    }
    // Labels in a row of their own: the value is in the cell below (or above).
    // A label ending in a colon has its value after the colon, not in that cell.
    const bool valueAfterColon = endsWithColon(m_sheet.texts[label].text);
    if (const auto& other = valuesAbove ? c.above : c.below; other && !valueAfterColon)
        if (auto hit = accept(*other, valuesIn(*other, label))) return hit;
    if (rightHoldsLabels) return FieldHit{{}, {}, kTableCellConfidence, cell, label, cell};
    return std::nullopt;
}

std::optional<std::size_t> LabelSearch::nearestRight(std::size_t label, double h) const {
    const Box lb = boxOf(m_sheet.texts[label]);
    std::optional<std::size_t> best;
    double bestGap = std::numeric_limits<double>::max();
    // Candidates are looked up by their centres in generous windows; the
    // exact tests below decide.
    for (auto i : m_index.centresIn(Box{lb.x2 - 0.25 * h, lb.cy() - 6 * h, lb.x2 + kWindow * h, lb.cy() + 6 * h})) {
        if (i == label || isLabel(i)) continue;
        Box b = boxOf(m_sheet.texts[i]);
        double hh = std::max(h, heightOf(m_sheet.texts[i]));
        if (std::abs(b.cy() - lb.cy()) > 0.6 * hh) continue;
        double gap = b.x1 - lb.x2;
        if (gap < -0.25 * h || gap > kMaxRightGap * h) continue;
        if (gap < bestGap) bestGap = gap, best = i;
    }
    return best;
}

std::optional<std::size_t> LabelSearch::nearestVertical(std::size_t label, double h, bool above) const {
    const Box lb = boxOf(m_sheet.texts[label]);
    // Down the page when looking below: larger y on a PDF page, smaller on a drawing.
    const bool towardLargerY = m_sheet.yDown != above;
    const Box window = towardLargerY ? Box{lb.x1 - kWindow * h, lb.y2 - h, lb.x2 + kWindow * h, lb.y2 + 13 * h}
                                     : Box{lb.x1 - kWindow * h, lb.y1 - 13 * h, lb.x2 + kWindow * h, lb.y1 + h};
    std::optional<std::size_t> best;
    double bestGap = std::numeric_limits<double>::max();
    for (auto i : m_index.centresIn(window)) {
        if (i == label || isLabel(i)) continue;
        Box b = boxOf(m_sheet.texts[i]);
        if (b.x1 > lb.x2 + h || b.x2 < lb.x1 - h) continue;
        // From the label's edge on that side to the candidate's edge facing it.
        const double gap = towardLargerY ? b.y1 - lb.y2 : lb.y1 - b.y2;
        if (gap < -0.25 * h || gap > kMaxBelowGap * h) continue;
        if (gap < bestGap) bestGap = gap, best = i;
    }
    return best;
}

std::optional<FieldHit> LabelSearch::byProximity(std::size_t label, double h, bool valuesAbove) const {
    const Box lb = boxOf(m_sheet.texts[label]);
    if (auto best = nearestRight(label, h))
        return valueHit(label, {*best}, unite(lb, boxOf(m_sheet.texts[*best])), kProximityConfidence);
    if (endsWithColon(m_sheet.texts[label].text)) return std::nullopt;  // its value would follow the colon
    if (auto best = nearestVertical(label, h, valuesAbove))
        return valueHit(label, {*best}, unite(lb, boxOf(m_sheet.texts[*best])), kBelowConfidence);
    return std::nullopt;
}

std::vector<FieldHit> bestPerField(const Sheet& sheet, const std::vector<FieldHit>& hits) {
    auto cornerScore = [&](const Box& b) {
        // Larger is nearer the lower-right corner.
        return b.cx() + (sheet.yDown ? b.cy() : -b.cy());
    };
    std::vector<FieldHit> out;
    for (const auto& h : hits) {
        if (h.value.empty()) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const FieldHit& o) { return o.field == h.field; });
        if (it == out.end()) {
            out.push_back(h);
        } else if (h.confidence > it->confidence ||
                   (h.confidence == it->confidence && cornerScore(h.box) > cornerScore(it->box))) {
            *it = h;
        }
    }
    return out;
}

}  // namespace kovela::recognize

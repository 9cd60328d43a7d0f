#include "recognize/label_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "recognize/confidence.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// A cell taller than this many text heights is a frame or a drawing area, not
// a table cell.
constexpr double kMaxCellHeight = 10.0;
// Farthest gap, in text heights, from a label to a value on its right / below.
constexpr double kMaxRightGap = 12.0;
constexpr double kMaxBelowGap = 3.0;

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
        if (m_fieldOf(t) || labelShaped(t) ||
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
    for (auto i : m_scope) {
        const TextItem& t = m_sheet.texts[i];
        if (auto field = m_fieldOf(t.text)) {
            double h = heightOf(t);
            std::optional<FieldHit> hit = inCells(i, h);
            if (!hit) hit = byProximity(i, h);
            if (hit) {
                hit->field = *field;
                hit->label = i;
                out.push_back(std::move(*hit));
            }
            continue;
        }
        std::string label, value;
        if (splitLabelValue(t.text, fieldTest, label, value)) {
            value = restoreDiameter(value);
            if (value.empty()) continue;
            // Label and value written as one text: as sure as a table cell.
            out.push_back(FieldHit{*m_fieldOf(label), value, kTableCellConfidence, boxOf(t), i});
        }
    }
    return out;
}

std::optional<FieldHit> LabelSearch::inCells(std::size_t label, double h) const {
    if (m_grid.empty()) return std::nullopt;
    Box lb = boxOf(m_sheet.texts[label]);
    auto cell = m_grid.cellAt(lb.cx(), lb.cy());
    if (!cell || cell->height() > kMaxCellHeight * h) return std::nullopt;

    auto accept = [&](const Box& valueCell, const std::vector<std::size_t>& texts) -> std::optional<FieldHit> {
        std::vector<std::size_t> values;
        for (auto v : texts)
            if (!isLabel(v)) values.push_back(v);
        if (values.empty()) return std::nullopt;
        std::string value = joinTexts(m_sheet, values);
        if (value.empty()) return std::nullopt;
        return FieldHit{{}, value, kTableCellConfidence, unite(*cell, valueCell), label};
    };

    // Value beside the label in its own cell ("图号" small in the corner).
    if (auto hit = accept(*cell, valuesIn(*cell, label))) return hit;

    const double step = std::max(h * 0.1, 1e-6);
    bool rightHoldsLabels = false;
    if (auto right = m_grid.cellAt(cell->x2 + step, lb.cy()); right && right->height() <= kMaxCellHeight * h) {
        auto texts = valuesIn(*right, label);
        if (auto hit = accept(*right, texts)) return hit;
        // An empty value cell means the field is empty on this drawing.
        if (texts.empty()) return FieldHit{{}, {}, kTableCellConfidence, unite(*cell, *right), label};
        rightHoldsLabels = true;
    }
    // Labels in a row above their values: look in the cell below. A label
    // ending in a colon has its value after the colon, not in that cell.
    double belowY = m_sheet.yDown ? cell->y2 + step : cell->y1 - step;
    const bool valueAfterColon = endsWithColon(m_sheet.texts[label].text);
    if (auto below = valueAfterColon ? std::optional<Box>{} : m_grid.cellAt(lb.cx(), belowY);
        below && below->height() <= kMaxCellHeight * h) {
        if (auto hit = accept(*below, valuesIn(*below, label))) return hit;
    }
    if (rightHoldsLabels) return FieldHit{{}, {}, kTableCellConfidence, *cell, label};
    return std::nullopt;
}

std::optional<FieldHit> LabelSearch::byProximity(std::size_t label, double h) const {
    Box lb = boxOf(m_sheet.texts[label]);
    std::optional<std::size_t> best;
    double bestGap = std::numeric_limits<double>::max();
    // Candidates are looked up by their centres in generous windows; the
    // exact tests below decide.
    constexpr double kWindow = 60.0;
    for (auto i : m_index.centresIn(Box{lb.x2 - 0.25 * h, lb.cy() - 6 * h, lb.x2 + kWindow * h, lb.cy() + 6 * h})) {
        if (i == label || isLabel(i)) continue;
        Box b = boxOf(m_sheet.texts[i]);
        double hh = std::max(h, heightOf(m_sheet.texts[i]));
        if (std::abs(b.cy() - lb.cy()) > 0.6 * hh) continue;
        double gap = b.x1 - lb.x2;
        if (gap < -0.25 * h || gap > kMaxRightGap * h) continue;
        if (gap < bestGap) bestGap = gap, best = i;
    }
    if (best) {
        std::string value = joinTexts(m_sheet, {*best});
        return FieldHit{{}, value, kProximityConfidence, unite(lb, boxOf(m_sheet.texts[*best])), label};
    }
    if (endsWithColon(m_sheet.texts[label].text)) return std::nullopt;  // its value would follow the colon
    const Box below = m_sheet.yDown ? Box{lb.x1 - kWindow * h, lb.y2 - h, lb.x2 + kWindow * h, lb.y2 + 13 * h}
                                    : Box{lb.x1 - kWindow * h, lb.y1 - 13 * h, lb.x2 + kWindow * h, lb.y1 + h};
    for (auto i : m_index.centresIn(below)) {
        if (i == label || isLabel(i)) continue;
        Box b = boxOf(m_sheet.texts[i]);
        if (b.x1 > lb.x2 + h || b.x2 < lb.x1 - h) continue;
        double top = m_sheet.yDown ? b.y1 : b.y2;       // the candidate's edge nearest the label
        double bottom = m_sheet.yDown ? lb.y2 : lb.y1;  // the label's lower edge
        double gap = downward(m_sheet, bottom, top);
        if (gap < -0.25 * h || gap > kMaxBelowGap * h) continue;
        if (gap < bestGap) bestGap = gap, best = i;
    }
    if (best) {
        std::string value = joinTexts(m_sheet, {*best});
        return FieldHit{{}, value, kBelowConfidence, unite(lb, boxOf(m_sheet.texts[*best])), label};
    }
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

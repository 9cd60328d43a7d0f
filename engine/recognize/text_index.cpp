/*
 * Answers box queries by sorting the chosen texts once by centre x, then searching for the box's
 * left edge and scanning to its right edge while testing y.
 */
#include "recognize/text_index.h"

#include <algorithm>

#include "recognize/sheet_geometry.h"

namespace kovela::recognize {

TextIndex::TextIndex(const Sheet& sheet, const std::vector<std::size_t>& indices) {
    m_byX.reserve(indices.size());
    for (auto i : indices) {
        Box b = boxOf(sheet.texts[i]);
        m_byX.push_back({b.cx(), b.cy(), i});
    }
    std::sort(m_byX.begin(), m_byX.end(), [](const Entry& a, const Entry& b) { return a.cx < b.cx; });
}

std::vector<std::size_t> TextIndex::centresIn(const Box& box) const {
    std::vector<std::size_t> out;
    auto it = std::lower_bound(m_byX.begin(), m_byX.end(), box.x1, [](const Entry& e, double x) { return e.cx < x; });
    for (; it != m_byX.end() && it->cx <= box.x2; ++it)
        if (it->cy >= box.y1 && it->cy <= box.y2) out.push_back(it->index);
    // The scan meets texts in x order; callers are promised ascending indices.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kovela::recognize

/*
 * Answers box queries from one of two stores chosen at construction by the number of texts: a list
 * sorted by x, or an R-tree. A null m_tree means that the list is in use. Both hold centres copied
 * from the sheet, so later changes to its texts are not seen, and both give ascending sheet
 * indices.
 */
#include "recognize/text_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "recognize/sheet_geometry.h"
#include "recognize/spatial_tree.h"

namespace kovela::recognize {

// Defined here so that the header needs no Boost include.
struct TextIndex::Tree {
    spatial::bgi::rtree<std::pair<spatial::Point, std::size_t>, spatial::Params> tree;
};

namespace {

// Below this many texts the walk over texts sorted by x is cheaper than a tree.
constexpr std::size_t kTreeFromTexts = 256;

}  // namespace

TextIndex::TextIndex(const Sheet& sheet, const std::vector<std::size_t>& indices) {
    if (indices.size() < kTreeFromTexts) {
        m_byX.reserve(indices.size());
        for (auto i : indices) {
            Box b = boxOf(sheet.texts[i]);
            m_byX.push_back({b.cx(), b.cy(), i});
        }
        std::sort(m_byX.begin(), m_byX.end(), [](const Entry& a, const Entry& b) { return a.cx < b.cx; });
        return;
    }
    std::vector<std::pair<spatial::Point, std::size_t>> entries;
    entries.reserve(indices.size());
    for (auto i : indices) {
        Box b = boxOf(sheet.texts[i]);
        // A centre that is not a number lies in no box.
        if (std::isfinite(b.cx()) && std::isfinite(b.cy())) entries.emplace_back(spatial::Point{b.cx(), b.cy()}, i);
    }
    auto tree = std::make_shared<Tree>();
    tree->tree = decltype(tree->tree)(entries.begin(), entries.end());
    m_tree = std::move(tree);
}

std::vector<std::size_t> TextIndex::centresIn(const Box& box) const {
    std::vector<std::size_t> out;
    if (!m_tree) {
        // The binary search relies on the constructor's sort by cx. A box with x1 greater than x2
        // ends the walk at once.
        auto it = std::lower_bound(m_byX.begin(), m_byX.end(), box.x1, [](const Entry& e, double x) { return e.cx < x; });
        for (; it != m_byX.end() && it->cx <= box.x2; ++it)
            if (it->cy >= box.y1 && it->cy <= box.y2) out.push_back(it->index);
        std::sort(out.begin(), out.end());
        return out;
    }
    // Written as a negated test because comparisons with NaN are false; a box of zero width or
    // height still passes.
    if (!(box.x1 <= box.x2 && box.y1 <= box.y2)) return out;  // empty, or not a number
    std::vector<std::pair<spatial::Point, std::size_t>> hits;
    // Intersects accepts points on the edges, matching the list's inclusive comparisons; within
    // would drop them.
    m_tree->tree.query(spatial::bgi::intersects(spatial::rect(box.x1, box.y1, box.x2, box.y2)), std::back_inserter(hits));
    out.reserve(hits.size());
    for (const auto& h : hits) out.push_back(h.second);
    // The tree yields hits in no useful order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace kovela::recognize

/*
 * Loads the usable boxes into an R-tree once, then answers both lookups from it. Each entry pairs
 * a rectangle with its position in the caller's vector, and lookups return those positions.
 */
#include "recognize/box_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "recognize/spatial_tree.h"

namespace kovela::recognize {

namespace {

using IndexedBox = std::pair<spatial::Rect, std::size_t>;

// Inverted boxes fail too: x1 = 5 with x2 = 3 is rejected like a NaN corner.
bool finiteBox(const Box& b) {
    return std::isfinite(b.x1) && std::isfinite(b.y1) && std::isfinite(b.x2) && std::isfinite(b.y2) && b.x1 <= b.x2 &&
           b.y1 <= b.y2;
}

}  // namespace

struct BoxIndex::Tree {
    spatial::bgi::rtree<IndexedBox, spatial::Params> tree;
};

BoxIndex::BoxIndex(const std::vector<Box>& boxes) {
    std::vector<IndexedBox> values;
    values.reserve(boxes.size());
    // Skipped boxes keep their number: if box 1 of three is left out, the entries are 0 and 2.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        if (finiteBox(boxes[i])) values.emplace_back(spatial::rect(boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2), i);
    auto tree = std::make_shared<Tree>();
    tree->tree = decltype(tree->tree)(values.begin(), values.end());
    m_tree = std::move(tree);
}

void BoxIndex::meeting(const Box& box, std::vector<std::size_t>& out) const {
    out.clear();
    if (!finiteBox(box)) return;
    spatial::forEachIn(m_tree->tree, spatial::bgi::intersects(spatial::rect(box.x1, box.y1, box.x2, box.y2)),
                       [&](const IndexedBox& v) { out.push_back(v.second); });
    // The tree yields hits in its own order, so ascending output depends on this sort.
    std::sort(out.begin(), out.end());
}

void BoxIndex::covering(const Box& box, std::vector<std::size_t>& out) const {
    out.clear();
    if (!finiteBox(box)) return;
    // The stored box must cover the query, not the reverse: 0..10 is found for 2..10, edges
    // included.
    spatial::forEachIn(m_tree->tree, spatial::bgi::covers(spatial::rect(box.x1, box.y1, box.x2, box.y2)),
                       [&](const IndexedBox& v) { out.push_back(v.second); });
    std::sort(out.begin(), out.end());
}

}  // namespace kovela::recognize

#pragma once
// Texts by the centre of their box in a two-dimensional index, for "which
// texts lie in this box" in time that grows with the texts found, not with
// the sheet: model spaces hold hundreds of drawings side by side or in rows,
// with tens of thousands of texts.

#include <memory>
#include <vector>

#include "common/text_model.h"

namespace kovela::recognize {

class TextIndex {
public:
    TextIndex(const Sheet& sheet, const std::vector<std::size_t>& indices);

    // Indices whose box centre lies inside the box (edges included), ascending.
    std::vector<std::size_t> centresIn(const Box& box) const;

private:
    struct Entry {
        double cx, cy;
        std::size_t index;
    };
    struct Tree;
    std::vector<Entry> m_byX;            // a few texts: sorted by x and walked
    std::shared_ptr<const Tree> m_tree;  // many: a tree (shared, it never changes once built)
};

}  // namespace kovela::recognize

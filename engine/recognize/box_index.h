#pragma once
// Boxes by their extent in a two-dimensional index, for "which boxes meet or
// cover this box" in time that grows with the boxes found, not with the
// sheet: a model space may hold thousands of drawing frames, and the lines of
// their tables make many more rectangles.

#include <memory>
#include <vector>

#include "common/text_model.h"

namespace kovela::recognize {

class BoxIndex {
public:
    // Boxes whose corners are not all numbers are left out (they meet nothing).
    explicit BoxIndex(const std::vector<Box>& boxes);

    // Indices of the boxes that meet the box, edges included, ascending,
    // into `out` (cleared first: one buffer serves many lookups).
    void meeting(const Box& box, std::vector<std::size_t>& out) const;
    // Indices of the boxes that hold the whole box, edges included, ascending.
    void covering(const Box& box, std::vector<std::size_t>& out) const;

private:
    struct Tree;
    std::shared_ptr<const Tree> m_tree;
};

}  // namespace kovela::recognize

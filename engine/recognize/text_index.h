#pragma once
// Texts sorted by the x of their box centre, for "which texts lie in this
// box" without a pass over the whole sheet: model spaces that hold hundreds
// of drawings side by side have tens of thousands of texts.

#include <vector>

#include "common/text_model.h"

namespace kovela::recognize {

class TextIndex {
public:
    TextIndex(const Sheet& sheet, const std::vector<std::size_t>& indices);

    // Indices whose box centre lies inside the box, ascending.
    std::vector<std::size_t> centresIn(const Box& box) const;

private:
    struct Entry {
        double cx, cy;
        std::size_t index;
    };
    std::vector<Entry> m_byX;
};

}  // namespace kovela::recognize

// Which layout names mean model space.

#include <cctype>

#include "dxf/dxf_reader.h"

namespace kovela::dxf {

bool isModelLayout(std::string_view layout) {
    if (layout.empty()) return true;
    if (layout.size() != 5) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (std::tolower(static_cast<unsigned char>(layout[i])) != "model"[i]) return false;
    return true;
}

}  // namespace kovela::dxf

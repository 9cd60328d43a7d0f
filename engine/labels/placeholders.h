#pragma once
// Texts a drawing template leaves in an unfilled cell: "(签名)", "（图样代号）",
// "<material>", "${TITLE}", "$Revision$", "DD/MM/YYYY". Such a cell is empty.

#include <string_view>

namespace kovela::labels {

bool isPlaceholder(std::string_view text);

}  // namespace kovela::labels

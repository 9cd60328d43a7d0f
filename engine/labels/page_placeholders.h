#pragma once
// Texts that drawing templates put where a value belongs: "(签名)",
// "(材料标记)", "<title>", "DD/MM/YYYY", "年 月 日", "${TITLE}", "$Revision$". They
// say what goes into the cell, so the cell counts as empty.

#include <string_view>
#include <vector>

#include "common/text_model.h"

namespace kovela::labels {

// The whole text (trimmed) is a template placeholder:
//  - a substitution field "${…}" or an unexpanded keyword "$Word$";
//  - a date mask of D, M, Y (any case) with separators, or 年月日 alone;
//  - words in parentheses (ASCII or full-width) or angle brackets, without
//    digits ("<drawing number>").
bool isTemplateText(std::string_view text);

// Drops placeholder texts; "Label: placeholder" keeps its label ("Label:").
void dropPlaceholders(std::vector<TextItem>& texts);

}  // namespace kovela::labels

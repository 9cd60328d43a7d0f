#pragma once
// Checks of a title-block value by the kind of field it fills: a drawing
// number holds letters or digits, a quantity is a count, a weight a number
// with an optional unit, a revision a short mark. A value that fails its
// check is kept but its confidence drops below the low-confidence line, so
// the user looks at it. Label words ("by", "name", "签名") never pass.

#include <string>
#include <string_view>

namespace kovela::recognize {

// True when the value can be what the field holds. Fields without a known
// kind (名称, 材料, the extra labels) accept any text that is no label word.
bool valueFitsField(const std::string& field, std::string_view value);

// The confidence of a value found with `base` confidence: `base` when it fits
// its field, else a share of it that counts as low.
double weighValue(const std::string& field, std::string_view value, double base);

// Words that name a cell of a title block or a table but never fill one:
// "by", "name", "date", "sign", "签名", "年月日", the headings of revision
// rows. Compared like labels (spacing, case, full width ignored).
bool isLabelWord(std::string_view text);

// Texts a drawing template leaves in an unfilled cell: "(签名)", "（图样代号）",
// "<material>", "${TITLE}", "$Revision$", "DD/MM/YYYY". Such a cell is empty.
bool isPlaceholder(std::string_view text);

}  // namespace kovela::recognize

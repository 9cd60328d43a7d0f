#pragma once
// Words that name a cell of a title block or a table but never fill one:
// "by", "name", "date", "sign", "签名", "年月日", the headings of revision
// rows. Compared like labels (spacing, case, full width ignored).

#include <string_view>

namespace kovela::labels {

bool isLabelWord(std::string_view text);

}  // namespace kovela::labels

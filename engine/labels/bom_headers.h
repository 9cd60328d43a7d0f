#pragma once
// The one list of bill-of-materials column headers. The recogniser finds a
// list's header row by these words; the OCR of scanned pages snaps misread
// headers to them. Both read this list, so a header the recogniser knows is
// also matched tolerantly in an OCR'd cell.

#include <string>
#include <vector>

namespace kovela::labels {

// Every header word, as written.
const std::vector<std::string>& bomHeaderWords();

// True when the text is a header word, or names several at once ("代号/图号").
bool isBomHeaderWord(const std::string& text);

// True when the text holds a header that only a list has (序号, 名称, 代号 …):
// without one, a row of header words is more likely a title-block row.
bool isKeyBomHeader(const std::string& text);

// True for the column that numbers the rows (序号, 件号, NO, ITEM …).
bool isSeqColumn(const std::string& name);

}  // namespace kovela::labels

#pragma once
// Row numbers of a scanned bill of materials that the OCR misread: "Df" or
// "于" for a lone 1, a 3 read as 2 between rows 2 and 4. A table numbers its
// rows one by one from its header; where a row's number breaks a run that its
// neighbours agree on, the run says what it is.

#include <vector>

#include "common/records.h"

namespace kovela::recognize {

// Mends the numbers of rows read by OCR, in table order (from the header
// outward): a number between two that differ by two, and a number that is not
// one beside two rows that differ by one. The mended row's confidence says the number
// was inferred. Numbers the drawing states (not read by OCR) are left
// as they are: a table may skip or repeat numbers on purpose.
void mendReadRowNumbers(std::vector<BomRow>& rows, bool readByOcr);

}  // namespace kovela::recognize

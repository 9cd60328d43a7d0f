#pragma once
// Checks on a result record that give its warnings. A plain function, so the
// service's validate call and the parse pipeline check records the same way.

#include <string>
#include <vector>

#include "common/records.h"

namespace kovela::recognize {

inline constexpr const char* kWarnMissingDrawingNo = "缺少图号";
inline constexpr const char* kWarnQuantityNotNumber = "数量不是数字";
inline constexpr const char* kWarnLowConfidence = "置信度低";

// The warnings the record's values call for, in a fixed order.
std::vector<std::string> validationWarnings(const Record& record);

// Adds those warnings to the record and to its BOM rows (a quantity that is no
// number), keeping warnings already there and never adding one twice.
// Failed records are left alone: their fail_reason says what went wrong.
void validateRecord(Record& record);

}  // namespace kovela::recognize

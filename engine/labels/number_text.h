#pragma once
// Plain numbers as drawings write them.

#include <string_view>

namespace kovela::labels {

// True for a plain decimal number, optionally signed, with "." or "," as the
// decimal mark ("2", "0.5", "1,5"). Surrounding blanks are ignored.
bool isNumber(std::string_view s);

// The value of a text isNumber accepts (either decimal mark); 0 otherwise.
double toNumber(std::string_view s);

}  // namespace kovela::labels

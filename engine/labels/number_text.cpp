/*
 * Recognises plain decimal numbers with either decimal mark and converts them.
 */
#include "labels/number_text.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "common/plain_text.h"

namespace kovela::labels {

bool isNumber(std::string_view in) {
    std::string s = trimSpaces(in);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false, mark = false;
    // A second mark is refused, so "1,234.5" is no number.
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if ((c == '.' || c == ',') && !mark) mark = true;
        else return false;
    }
    // A lone sign or mark has no digit and fails.
    return digits;
}

double toNumber(std::string_view in) {
    if (!isNumber(in)) return 0;
    std::string s = trimSpaces(in);
    // "1,5" becomes "1.5" for strtod.
    for (char& c : s)
        if (c == ',') c = '.';
    return std::strtod(s.c_str(), nullptr);  // never throws; huge values give HUGE_VAL
}

}  // namespace kovela::labels

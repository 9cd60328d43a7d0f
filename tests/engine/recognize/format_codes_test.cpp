// Formatting codes that reached a text unresolved: stripped where they are
// codes, kept where a backslash is only text.

#include <gtest/gtest.h>

#include "recognize/text_utils.h"

namespace kovela::recognize {
namespace {

TEST(FormatCodes, StrippedWhereCodesKeptWhereText) {
    const std::string longParameter = "\\H" + std::string(70, '1') + ";x";
    const std::pair<std::string, std::string> cases[] = {
        {"{\\H0.7x;图号}", "图号"},
        {"{\\fSimSun|b0;重量}：1.5", "重量：1.5"},
        {"第一行\\P第二行", "第一行\n第二行"},
        {"\\Lunder\\l A\\~B", "under A B"},
        {"\\S1/2;", "1/2"},
        {"\\\\ \\{x\\}", "\\ {x}"},
        {"{no codes}", "{no codes}"},                 // without a backslash braces are text
        {"C:\\fig\\a.dxf", "C:\\fig\\a.dxf"},         // no ';' follows: a path, not codes
        {"x\\zy", "x\\zy"},                           // no such code
        {longParameter, longParameter},               // a ';' too far away ends no code
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(stripFormatCodes(in), out) << in;
}

}  // namespace
}  // namespace kovela::recognize

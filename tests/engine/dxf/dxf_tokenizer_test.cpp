// Tokenizer: ASCII and binary groups, line endings, where errors point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "binary_dxf.h"
#include "dxf/dxf_reader.h"
#include "dxf/tokenizer.h"

using namespace kovela::dxf;
using kovela::testsupport::BinaryDxf;

namespace {

// Feeds byte strings to a Tokenizer and compares the groups it yields, or the text of the DxfError
// it throws, with literal expectations. tokens() drains the input until next() returns false, and
// tokenError() runs that same loop for its exception. Tests of typed values and binary groups call
// next() by hand, so their checks must follow the order in which the groups were written.
std::vector<std::pair<int, std::string>> tokens(const std::string& bytes) {
    Tokenizer tok(bytes.data(), bytes.size());
    std::vector<std::pair<int, std::string>> out;
    Token t;
    while (tok.next(t)) {
        // A non-text value would come out with six decimals, as "1.500000", so the expected "1.5"
        // also proves that ASCII numbers stay text until converted.
        out.emplace_back(t.code, t.kind == ValueKind::Text ? std::string(t.value) : std::to_string(t.asDouble()));
    }
    return out;
}

// Input that tokenizes cleanly gives "", which matches no expected message.
std::string tokenError(const std::string& bytes) {
    try {
        tokens(bytes);
    } catch (const DxfError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(DxfTokenizer, AsciiGroupsWithPaddingAndLineEndings) {
    const std::string lf = "  0\nSECTION\n  2\nENTITIES\n 10\n1.5\n  1\n  leading spaces kept\n";
    const std::string crlf = "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n 10\r\n1.5\r\n  1\r\n  leading spaces kept\r\n";
    const std::string noFinalNewline = "0\nSECTION\n2\nENTITIES\n10\n1.5\n1\n  leading spaces kept";
    const std::vector<std::pair<int, std::string>> expected = {
        {0, "SECTION"}, {2, "ENTITIES"}, {10, "1.5"}, {1, "  leading spaces kept"}};
    EXPECT_EQ(tokens(lf), expected);
    EXPECT_EQ(tokens(crlf), expected);
    EXPECT_EQ(tokens(noFinalNewline), expected);
    EXPECT_EQ(tokens("\xEF\xBB\xBF" + lf), expected);  // byte order mark
}

TEST(DxfTokenizer, NumbersAndTheirErrors) {
    const std::string bytes = "10\n 2.5e1 \n70\n  -3\n40\n1,5\n";
    Tokenizer tok(bytes.data(), bytes.size());
    Token t;
    ASSERT_TRUE(tok.next(t));
    EXPECT_DOUBLE_EQ(t.asDouble(), 25);
    ASSERT_TRUE(tok.next(t));
    EXPECT_EQ(t.asInt(), -3);
    ASSERT_TRUE(tok.next(t));
    try {
        t.asDouble();
        FAIL() << "a comma decimal is not a DXF number";
    } catch (const DxfError& e) {
        EXPECT_STREQ(e.what(), "DXF 文件已截断或损坏：第 5 行组码 40 的值不是数字：“1,5”");
    }
}

TEST(DxfTokenizer, MalformedGroupsNameTheLine) {
    // Twenty nines overflow 64 bits and are reported as no code at all, while 5000 parses but is
    // refused as a code.
    const std::pair<std::string, std::string> cases[] = {
        {"0\nSECTION\nabc\nx\n", "DXF 文件已截断或损坏：第 3 行应为组码，实际为“abc”"},
        {"0\nSECTION\n5000\nx\n", "DXF 文件已截断或损坏：第 3 行的组码 5000 无效"},
        {"0\nSECTION\n2\n", "DXF 文件已截断或损坏：第 3 行的组码 2 缺少值"},
        {"0\nSECTION\n2", "DXF 文件已截断或损坏：第 3 行的组码 2 缺少值"},
        {"0\nSECTION\n\n2\nX\n", "DXF 文件已截断或损坏：第 3 行应为组码，实际为空行"},
        {"0\nSECTION\n99999999999999999999\nX\n", "DXF 文件已截断或损坏：第 3 行应为组码，实际为“99999999999999999999”"},
    };
    for (const auto& [bytes, message] : cases) EXPECT_EQ(tokenError(bytes), message);
}

TEST(DxfTokenizer, BinaryGroupsBothCodeWidths) {
    for (const bool wide : {true, false}) {
        BinaryDxf b(wide);
        // 1001 does not fit in one byte, so the narrow layout needs a longer form for it.
        b.str(0, "SECTION").str(2, "ENTITIES").real(10, 1.25).int16(70, -2).str(1, "abc").str(1001, "APP");
        Tokenizer tok(b.bytes().data(), b.bytes().size());
        EXPECT_TRUE(tok.binary());
        Token t;
        ASSERT_TRUE(tok.next(t));
        EXPECT_TRUE(t.is(0, "SECTION"));
        ASSERT_TRUE(tok.next(t));
        EXPECT_TRUE(t.is(2, "ENTITIES"));
        ASSERT_TRUE(tok.next(t));
        EXPECT_EQ(t.code, 10);
        EXPECT_DOUBLE_EQ(t.asDouble(), 1.25);
        ASSERT_TRUE(tok.next(t));
        EXPECT_EQ(t.asInt(), -2);
        ASSERT_TRUE(tok.next(t));
        EXPECT_TRUE(t.is(1, "abc"));
        ASSERT_TRUE(tok.next(t));
        EXPECT_TRUE(t.is(1001, "APP")) << "wide=" << wide;
        // Input that stops between two groups ends normally, even without an EOF group.
        EXPECT_FALSE(tok.next(t));
    }
}

TEST(DxfTokenizer, TruncatedBinaryGroupIsAnError) {
    BinaryDxf b;
    b.str(0, "SECTION").real(10, 1.0);
    // The last group is an eight-byte real, so the cut leaves five bytes of it.
    const std::string cut = b.bytes().substr(0, b.bytes().size() - 3);
    EXPECT_NE(tokenError(cut).find("被截断"), std::string::npos);
    // 22 bytes come before the first group, then two of code and three of text.
    const std::string unterminated = b.bytes().substr(0, 22 + 2 + 3);  // "SEC" without its NUL
    EXPECT_NE(tokenError(unterminated).find("没有结束"), std::string::npos);
}

TEST(DxfTokenizer, CountTokensOfAFile) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("kovela_dxf_count_test_" + std::to_string(::getpid()) + ".dxf");
    {
        // The inner scope closes the stream, so everything is on disk before the count.
        std::ofstream f(path, std::ios::binary);
        f << "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
    }
    // Eight lines make four groups; the closing EOF counts too.
    EXPECT_EQ(countTokens(path.string()), 4u);
    std::filesystem::remove(path);
}

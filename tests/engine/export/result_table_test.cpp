// Texts of single cells and names the writers make up (sheets, split files).

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "export/result_table.h"
#include "export/sheet_names.h"
#include "export/split_writer.h"
#include "common/utf8_text.h"

namespace kovela {
namespace {

TEST(ResultTable, ElapsedTextRoundsHalfAwayAndPicksUnits) {
    // Seconds are rounded before the unit is picked: 59.6 becomes 60 and so "1 分 0 秒", while
    // 3599.4 stays at 3599, or 59 × 60 + 59. From an hour on the seconds are dropped: 7384 is 2 h
    // 3 min 4 s. Zero and negatives give no text, but 0.4 does.
    const std::pair<double, const char*> cases[] = {
        {0, ""}, {-3, ""}, {0.4, "0 秒"}, {0.5, "1 秒"}, {59.4, "59 秒"}, {59.6, "1 分 0 秒"},
        {75, "1 分 15 秒"}, {3599.4, "59 分 59 秒"}, {3600, "1 小时 0 分"}, {7384, "2 小时 3 分"},
    };
    for (const auto& [sec, text] : cases) EXPECT_EQ(elapsedText(sec), text) << sec;
}

TEST(ResultTable, ParsedAtTextIsLocalTimeWithTwoDigitParts) {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned. TZ belongs to the whole
    // process, so the old value, or its absence, is put back at the end.
    std::string saved = old ? old : "";
    setenv("TZ", "CST-8", 1);  // POSIX form: needs no time-zone database
    tzset();
    EXPECT_EQ(parsedAtText(0), "");
    // POSIX offsets count westwards, so CST-8 is eight hours ahead of UTC: 01:05:02 UTC reads
    // 09:05:02.
    EXPECT_EQ(parsedAtText(1709773502.4), "2024-03-07 09:05:02");
    EXPECT_EQ(parsedAtText(1709773502.9996), "2024-03-07 09:05:03");  // rounded to the millisecond first
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

TEST(ResultTable, StatusLabelsAndConfidence) {
    EXPECT_EQ(statusLabel("success"), "解析成功");
    EXPECT_EQ(statusLabel("failed"), "解析失败");
    EXPECT_EQ(statusLabel("converted"), "转换成功");
    EXPECT_EQ(statusLabel("cached"), "缓存命中");
    // A status without a label comes back unchanged.
    EXPECT_EQ(statusLabel("queued"), "queued");
    EXPECT_EQ(confidenceText(0.594), "0.59");
    EXPECT_EQ(confidenceText(1), "1.00");
}

TEST(ResultTable, ExtraColumnsFollowFirstAppearanceAcrossRecords) {
    Record a, b;
    a.fields = {{"图号", "1"}, {"客户", "x"}};
    b.fields = {{"日期", "d"}, {"图号", "2"}, {"客户", "y"}, {"重量", "1"}};
    Table t = resultTable({a, b});
    // 重量 keeps its fixed place before 客户 although only the second record has it, and 材料 is there
    // although neither does. The extras follow: 客户 from the first record, then 日期 from the second.
    std::vector<std::string> expected{"源文件名", "页面/布局名称", "图号", "零件名称", "材料", "数量", "版本",
                                      "重量", "客户", "日期", "置信度", "解析状态", "使用模板", "失败原因",
                                      "解析日期", "解析时间", "源文件路径"};
    EXPECT_EQ(t.headers, expected);
    EXPECT_EQ(t.widthsPx.size(), t.headers.size());
    // Column 12 is 使用模板; the record names no template, so the default's label appears.
    EXPECT_EQ(t.rows[0][12].text, "系统默认");
}

TEST(ResultTable, NumbersAreWrittenInTheirShortestExactForm) {
    // 0.1 + 0.2 needs all 17 digits to differ from 0.3, while 0.1 needs just one.
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"}, {0.594, "0.594"}, {1, "1"}, {-2.5, "-2.5"}, {50 / 7.0, "7.142857142857143"},
        {0.1 + 0.2, "0.30000000000000004"}, {1e21, "1e+21"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(numberText(value), text);
        EXPECT_EQ(std::stod(numberText(value)), value) << text;
    }
}

TEST(ResultTable, BomSequenceIsOneColumn) {
    Record r;
    // One row has both seq and a 序号 cell, the other only the cell. Both must land in column 3,
    // with no second 序号 column, and 名称 in column 4 whatever the order of the cells.
    BomRow printed, cellOnly;
    printed.seq = "1";
    printed.extra = {{"序号", "1"}, {"名称", "轴"}};
    cellOnly.extra = {{"名称", "套"}, {"序号", "2"}};
    r.bom = {printed, cellOnly};
    const Table t = bomTable({&r});
    EXPECT_EQ(t.headers, (std::vector<std::string>{"源文件名", "页面/布局名称", "图号", "序号", "名称"}));
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.rows[0][3].text, "1");
    EXPECT_EQ(t.rows[1][3].text, "2");
    EXPECT_EQ(t.rows[1][4].text, "套");
}

TEST(SheetNames, CleanedTruncatedAndUnique) {
    // One namer remembers every name it gave, so the order of calls matters: "SHEET" collides with
    // the "Sheet" made for the empty name.
    SheetNamer names;
    EXPECT_EQ(names.take("解析结果"), "解析结果");
    EXPECT_EQ(names.take("a[1]:b*c?d/e\\f"), "a_1__b_c_d_e_f");
    EXPECT_EQ(names.take("'quoted'"), "quoted");
    EXPECT_EQ(names.take(""), "Sheet");
    EXPECT_EQ(names.take("SHEET"), "SHEET(2)");  // Excel compares names ignoring case
    // Suffixed without an earlier use, since Excel reserves the name History.
    EXPECT_EQ(names.take("history"), "history(2)");

    const std::string longName(40, 'x');
    EXPECT_EQ(names.take(longName), std::string(31, 'x'));
    // The suffix counts towards the limit of 31, so the base is cut to 28 to leave room for its
    // three characters.
    EXPECT_EQ(names.take(longName), std::string(28, 'x') + "(2)");

    std::string chinese;
    for (int i = 0; i < 40; ++i) chinese += "图";
    // The limit is in UTF-16 units, not bytes: these 31 characters take 93 bytes in UTF-8.
    EXPECT_EQ(utf16Length(names.take(chinese)), 31u);
}

TEST(Utf8Text, RepairsAndTruncatesWithoutSplittingCharacters) {
    EXPECT_EQ(toValidUtf8("ok Φ"), "ok Φ");
    EXPECT_EQ(toValidUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // Each bad byte gets its own U+FFFD, so two bytes give two marks.
    EXPECT_EQ(toValidUtf8("\xE5\x9B"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // cut-off character
    EXPECT_EQ(toValidUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong "/"
    EXPECT_EQ(truncateUtf16("图号AB", 3), "图号A");
    EXPECT_EQ(truncateUtf16("a\xF0\x9F\x98\x80", 2), "a");  // an emoji takes two units
    EXPECT_EQ(utf16Length("a\xF0\x9F\x98\x80"), 3u);
}

TEST(Utf8Text, CodePointsAreReadWithTheirLengths) {
    struct Case {
        const char* text;
        std::size_t at;
        char32_t value;
        std::size_t length;
    } cases[] = {
        {"a图", 0, U'a', 1},    {"a图", 1, U'图', 3},        {"\xF0\x9F\x98\x80", 0, 0x1F600, 4},
        {"Φ", 0, U'Φ', 2},      {"\xE5\x9B", 0, 0xFFFD, 1},  // cut off
        {"\xC0\xAF", 0, 0xFFFD, 1},                          // overlong "/"
        {"图", 1, 0xFFFD, 1},   {"a", 1, 0xFFFD, 1},           // inside a character, past the end
    };
    // Unreadable positions report length 1, so a caller stepping by the length still moves on.
    for (const Case& c : cases) {
        const CodePoint cp = codePointAt(c.text, c.at);
        EXPECT_EQ(cp.value, c.value) << c.text << " at " << c.at;
        EXPECT_EQ(cp.length, c.length) << c.text << " at " << c.at;
    }
}

TEST(SplitNames, FileNamePartIsSafe) {
    EXPECT_EQ(fileNamePart("Q235"), "Q235");
    EXPECT_EQ(fileNamePart("  45# "), "45#");
    EXPECT_EQ(fileNamePart(""), "未填写");
    EXPECT_EQ(fileNamePart(".."), "未填写");
    // With the slashes replaced this is one name, so its leading dots may stay; ".." alone gets
    // the placeholder.
    EXPECT_EQ(fileNamePart("../a/b"), ".._a_b");
    // Each forbidden character becomes its own underscore, so neighbours such as ?" give two.
    EXPECT_EQ(fileNamePart("a:b*c?\"d\"<e>|f\\g"), "a_b_c__d__e__f_g");
}

}  // namespace
}  // namespace kovela

// Text decoding: code pages, escapes, control codes and MTEXT formatting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dxf/text_decoder.h"
#include "dxf/text_format.h"

using namespace kovela::dxf;

namespace {

// Decodes one raw string through a fresh TextDecoder, so no case inherits the page settled for an
// earlier one. The null pointer and zero length give configure no file content to look at, which
// leaves the declared page and the utf8File flag as its inputs. Tests where the content decides
// the page build their own decoder and pass the file's bytes. In both ways configure comes first
// and decode after it.
std::string decodeWith(const std::string& page, bool utf8File, const std::string& raw) {
    TextDecoder d;
    d.configure(page, utf8File, nullptr, 0);
    return d.decode(raw);
}

}  // namespace

TEST(DxfCodePage, DecodesDeclaredAnsiPages) {
    struct Case {
        const char* page;
        std::string raw;
        const char* utf8;
    };
    // The same byte means different things per page, so a mixed-up table shows at once: F3 is ó in
    // ANSI_1250 but у in ANSI_1251. In the ANSI_936 row the pairs CD BC and BA C5 make two
    // characters, each three bytes long in UTF-8.
    const Case cases[] = {
        {"ANSI_936", "\xCD\xBC\xBA\xC5", "图号"},
        {"ANSI_932", "\x93\xFA\x96\x7B", "日本"},
        {"ANSI_949", "\xC7\xD1\xB1\xB9", "한국"},
        {"ANSI_950", "\xA4\xA4\xA4\xE5", "中文"},
        {"ANSI_1250", "\xAF\xF3\xB3\x77", "Żółw"},
        {"ANSI_1251", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"ANSI_1252", "caf\xE9", "café"},
        {"ansi_936", "\xD6\xD0", "中"},       // names are not case-sensitive
        {"", "caf\xE9", "café"},              // no header: the ANSI_1252 default
    };
    for (const auto& c : cases) EXPECT_EQ(decodeWith(c.page, false, c.raw), c.utf8) << c.page;
}

TEST(DxfCodePage, IconvNames) {
    EXPECT_EQ(TextDecoder::iconvName("ANSI_936"), "GBK");
    EXPECT_EQ(TextDecoder::iconvName("ANSI_1258"), "CP1258");
    EXPECT_EQ(TextDecoder::iconvName("DOS850"), "CP850");
    EXPECT_EQ(TextDecoder::iconvName("ISO8859-2"), "ISO-8859-2");
    // UTF8 is a known name with an empty result, unlike the unknown name on the next line, which
    // falls back to CP1252.
    EXPECT_EQ(TextDecoder::iconvName("UTF8"), "");
    EXPECT_EQ(TextDecoder::iconvName("NOT_A_PAGE"), "CP1252");
}

TEST(DxfCodePage, Utf8FromR2007AndBadBytesNeverLeakOut) {
    EXPECT_EQ(decodeWith("ANSI_936", true, "图号"), "图号");
    // A newer file that still carries code-page bytes: the declared page rescues it.
    EXPECT_EQ(decodeWith("ANSI_936", true, "\xCD\xBC\xBA\xC5"), "图号");
    // Bytes no page can read become U+FFFD, so the output is always valid UTF-8.
    const std::string bad = decodeWith("ANSI_936", false, "A\xFF\xFF");
    // FF cannot occur in UTF-8 and does not start a GBK character, so neither reading accepts it.
    // The checks leave the number of replacement characters open: the A before the bad bytes must
    // survive and at least one U+FFFD must follow.
    EXPECT_TRUE(isValidUtf8(bad));
    EXPECT_EQ(bad.substr(0, 1), "A");
    EXPECT_NE(bad.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST(DxfCodePage, WronglyDeclaredPageIsReadAsUtf8) {
    // The whole file is valid UTF-8 with non-ASCII text although it says ANSI_936.
    const std::string file = "0\nTEXT\n1\n图号 零件\n";
    TextDecoder d;
    // The file's bytes go in here, so valid UTF-8 with non-ASCII text can overrule the declared
    // page; the decoder reports that choice through readsUtf8.
    d.configure("ANSI_936", false, file.data(), file.size());
    EXPECT_EQ(d.decode("图号 零件"), "图号 零件");
    EXPECT_TRUE(d.readsUtf8());

    // A real GBK file is not valid UTF-8, so the declaration stands.
    const std::string gbk = "0\nTEXT\n1\n\xCD\xBC\xBA\xC5\n";
    TextDecoder g;
    // CD BC alone would pass as a two-byte UTF-8 sequence, but BA cannot start one, and that makes
    // the whole content invalid as UTF-8.
    g.configure("ANSI_936", false, gbk.data(), gbk.size());
    EXPECT_EQ(g.decode("\xCD\xBC\xBA\xC5"), "图号");
    EXPECT_FALSE(g.readsUtf8());
}

TEST(DxfCodePage, PageJudgedFromTheTextsWhenMissingOrContradicted) {
    // A legacy file's texts, as a writer put them; the header names no page,
    // or ANSI_1252 (the default many writers emit whatever they write).
    struct Case {
        const char* what;
        const char* declared;
        std::vector<std::string> raw;
        std::vector<std::string> utf8;
    };
    // Some literals are split, as in "\xBD\xC7" "C1", because a hex escape takes every hex digit
    // after it. Written in one piece, \xC7C1 would be a single escape too large for a char. \xA6W
    // further down needs no split, since W is not a hex digit.
    const std::vector<std::string> gbk = {"\xCD\xBC\xBA\xC5", "\xC1\xE3\xBC\xFE\xC3\xFB\xB3\xC6", "\xB2\xC4\xC1\xCF",
                                          "\xCA\xFD\xC1\xBF", "\xB1\xC8\xC0\xFD 1:2",
                                          "\xBC\xBC\xCA\xF5\xD2\xAA\xC7\xF3\xA3\xBA\xCE\xB4\xD7\xA2\xB5\xB9\xBD\xC7" "C1"};
    const std::vector<std::string> gbkText = {"图号", "零件名称", "材料", "数量", "比例 1:2", "技术要求：未注倒角C1"};
    const std::vector<std::string> cp1252 = {"Ma\xDFstab", "Pi\xE8" "ce n\xB0", "D\xE9signation", "\xD8" "20 \xB1" "0.1",
                                             "Mati\xE8re"};
    const std::vector<std::string> cp1252Text = {"Maßstab", "Pièce n°", "Désignation", "Ø20 ±0.1", "Matière"};
    // Big5 and Shift-JIS allow an ASCII byte as the second half of a character: A6 followed by W
    // is 名, and 90 followed by } is 図. Judging a page by bytes above 7F alone would therefore lose
    // half of such characters.
    const Case cases[] = {
        {"GBK, no page", "", gbk, gbkText},
        {"GBK declared as ANSI_1252", "ANSI_1252", gbk, gbkText},
        {"GBK declared as GBK", "ANSI_936", gbk, gbkText},
        {"one short GBK label", "", {"\xCD\xBC\xBA\xC5", "KV-001"}, {"图号", "KV-001"}},
        {"Big5, no page", "",
         {"\xB9\xCF\xB8\xB9", "\xA6W\xBA\xD9", "\xA7\xF7\xAE\xC6", "\xBC\xC6\xB6q", "\xB3]\xADp", "\xBC" "f\xAE\xD6"},
         {"圖號", "名稱", "材料", "數量", "設計", "審核"}},
        {"Shift-JIS, no page", "",
         {"\x90}\x94\xD4", "\x95i\x96\xBC", "\x8D\xDE\x8E\xBF", "\x90\x94\x97\xCA", "\x90\xDD\x8Cv", "\x8F\xB3\x94" "F"},
         {"図番", "品名", "材質", "数量", "設計", "承認"}},
        {"cp949, no page", "",
         {"\xB5\xB5\xB8\xE9\xB9\xF8\xC8\xA3", "\xC7\xB0\xB8\xED", "\xC0\xE7\xC1\xFA", "\xBC\xF6\xB7\xAE",
          "\xBC\xB3\xB0\xE8", "\xBD\xC2\xC0\xCE"},
         {"도면번호", "품명", "재질", "수량", "설계", "승인"}},
        {"cp1251, no page", "",
         {"\xCE\xE1\xEE\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5", "\xCC\xE0\xF1\xF8\xF2\xE0\xE1", "\xCB\xE8\xF1\xF2",
          "\xD0\xE0\xE7\xF0\xE0\xE1."},
         {"Обозначение", "Масштаб", "Лист", "Разраб."}},
        {"cp1251 declared as ANSI_1252", "ANSI_1252",
         {"\xCE\xE1\xEE\xE7\xED\xE0\xF7\xE5\xED\xE8\xE5", "\xCC\xE0\xF1\xF8\xF2\xE0\xE1"}, {"Обозначение", "Масштаб"}},
        // Real cp1252 stays cp1252, with or without the header.
        {"cp1252, no page", "", cp1252, cp1252Text},
        {"cp1252 declared", "ANSI_1252", cp1252, cp1252Text},
        {"one diameter sign", "", {"\xD8" "20"}, {"Ø20"}},
    };
    for (const auto& c : cases) {
        std::string file = "0\nSECTION\n2\nENTITIES\n";
        // Each raw text becomes the value of a group 1, so configure sees all texts of a case
        // together. The carriage return belongs to the line ending; decode below gets the text
        // without it.
        for (const auto& r : c.raw) file += "0\nTEXT\n1\n" + r + "\r\n";
        TextDecoder d;
        d.configure(c.declared, false, file.data(), file.size());
        // raw and utf8 are parallel lists matched by index, so a new case needs one expected text
        // for each raw one.
        for (std::size_t i = 0; i < c.raw.size(); ++i) EXPECT_EQ(d.decode(c.raw[i]), c.utf8[i]) << c.what;
        // Even the shortest case gives no ground for UTF-8: D8 would have to be followed by a
        // continuation byte, and here the digit 2 follows.
        EXPECT_FALSE(d.readsUtf8()) << c.what;
    }
}

TEST(DxfTextCodes, ControlAndUnicodeCodes) {
    TextDecoder d;
    d.configure("ANSI_936", true, nullptr, 0);
    // The surrogate pair joins as 10000 + (3D << 10) + 200 = 1F600 in hex, which is the four bytes
    // expected. In \M+ the first digit picks the page, 5 for GBK and 1 for Shift-JIS, whatever
    // page the decoder was given: 93FA reads as 日 although ANSI_936 is declared.
    const std::pair<const char*, const char*> cases[] = {
        {"%%c20", "Φ20"},
        {"%%C20%%P0.1", "Φ20±0.1"},
        {"45%%d", "45°"},
        {"100%%%", "100%"},
        {"%%176", "°"},
        {"%%uUnder%%u", "Under"},
        {"\\U+4E2D\\U+6587", "中文"},
        {"\\U+d83d\\U+de00", "\xF0\x9F\x98\x80"},  // surrogate pair
        {"\\M+5D6D0", "中"},                       // GBK double byte via \M+
        {"\\M+193FA", "日"},
        {"a\\U+ZZZZ", "a\\U+ZZZZ"},               // not an escape: kept as written
        {"line^Jnext", "line\nnext"},
        {"50%", "50%"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(resolveText(in, d), out) << in;
}

TEST(DxfTextCodes, MTextFormatting) {
    TextDecoder d;
    d.configure("ANSI_936", true, nullptr, 0);
    // Codes with a parameter, such as \H or \f, run up to the semicolon, while switches such as \L
    // and \l end after their letter. In \S the marks /, # and ^ all come out as a slash, but an
    // empty lower part drops it, so 2^ gives 2. The %% codes work here as well, and braces vanish
    // unless they are escaped.
    const std::pair<const char*, const char*> cases[] = {
        {"第一行\\P第二行", "第一行\n第二行"},
        {"{\\fSimSun|b0|i0|c134|p2;名称}", "名称"},
        {"{\\H2.5x;\\W0.8;\\Q15;\\T1.1;\\A1;\\C1;\\c255;数量}", "数量"},
        {"\\Lunder\\l \\Oover\\o \\Kstrike\\k", "under over strike"},
        {"A\\~B", "A B"},
        {"\\S1/2;", "1/2"},
        {"\\S3#4;", "3/4"},
        {"\\S+0.02^-0.01;", "+0.02/-0.01"},
        {"\\S2^;", "2"},
        {"\\S1\\/2/3;", "1/2/3"},   // escaped delimiter stays part of the upper text
        {"%%c50\\P%%p0.5", "Φ50\n±0.5"},
        {"\\\\ \\{x\\}", "\\ {x}"},
        {"\\U+4E2D{\\fArial;\\U+6587}", "中文"},
        {"\\pxqc;centred", "centred"},
        {"\\Hunterminated", ""},    // a parameter code without ';' swallows the rest
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(resolveMText(in, d), out) << in;
}

TEST(DxfTextCodes, WidthEstimateCountsWideCharacters) {
    // A wide character counts as one full text height, 2 x 10 = 20, and a Latin letter as 0.7 of
    // it, 2 x 0.7 x 10 = 14. The optional third argument scales the result, so 0.5 gives 7.
    EXPECT_DOUBLE_EQ(estimateTextWidth("图号", 10), 20);
    EXPECT_DOUBLE_EQ(estimateTextWidth("AB", 10), 14);
    EXPECT_DOUBLE_EQ(estimateTextWidth("AB", 10, 0.5), 7);
}

// Words into phrases and the judgement of a page's text layer.

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf/page_text.h"
#include "pdf/text_quality.h"

namespace kovela::pdf {
namespace {

TEST(TextQuality, GarbledLayersAreToldFromReadableOnes) {
    struct Case {
        std::vector<std::string> words;
        bool readable;
    } cases[] = {
        {{"零件名称", "KV-100-01", "Q235"}, true},
        {{}, false},                                                // no text layer
        {{"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD"}, false},  // U+FFFD only
        {{"\xEE\x80\x80\xEE\x80\x81\xEE\x80\x82", "ab"}, false},   // private use dominates
        {{"\x01\x02\x03\x04", "x"}, false},                          // control characters
        {{"图号 KV-1", "\xEF\xBF\xBD"}, true},                      // one stray glyph among words
        {{"\xC3"}, false},                                           // a cut UTF-8 sequence
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& w : c.words) shown += "[" + w + "]";
        EXPECT_EQ(readableLayer(assessText(c.words)), c.readable) << shown;
    }
}

Word word(const std::string& text, double x1, double x2, double y1 = 100, double y2 = 111, bool spaceAfter = false) {
    Word w;
    w.text = text;
    w.box = Box{x1, y1, x2, y2};
    w.spaceAfter = spaceAfter;
    return w;
}

TEST(JoinWords, PhrasesStayInsideTheirCellsAndCjkTakesNoBlank) {
    std::vector<Word> words{
        word("GB/T", 10, 34, 100, 111, true), word("5783-M10", 37, 80),  // one cell, blank kept
        word("零", 200, 211), word("件", 211.5, 222.5), word("名称", 223, 245),  // OCR-style single characters
        word("螺栓", 252, 274),                                           // beyond the rule at x = 248
        word("Q235", 400, 430),                                           // far away: its own phrase
        word("下一行", 10, 43, 130, 141),                                 // another line
    };
    std::vector<Segment> rules{{248, 90, 248, 120}};
    auto items = joinWords(words, rules, TextSource::Ocr);
    std::vector<std::string> texts;
    for (const auto& t : items) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"GB/T 5783-M10", "零件名称", "螺栓", "Q235", "下一行"}));
    EXPECT_DOUBLE_EQ(items[0].box.x1, 10);
    EXPECT_DOUBLE_EQ(items[0].box.x2, 80);
    EXPECT_EQ(items[1].source, TextSource::Ocr);
    EXPECT_DOUBLE_EQ(items[1].height, 11);
}

TEST(JoinWords, AWallPartsWordsWhoseBoxesReachOverIt) {
    // Plotted title blocks put texts 1.5 pt from the wall, and a CJK font's
    // boxes run past the glyphs: "A4" ends at 80.5, past the wall at 80.
    std::vector<Word> words{word("Size:", 50, 70, 100, 111, true), word("A4", 72, 80.5, 100, 111, true),
                            word("Date:", 81, 101, 100, 111, true), word("2024-05-06", 103, 150)};
    std::vector<std::string> texts;
    for (const auto& t : joinWords(words, {{80, 95, 80, 115}}, TextSource::PdfVector)) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Size: A4", "Date: 2024-05-06"}));
    texts.clear();
    for (const auto& t : joinWords(words, {}, TextSource::PdfVector)) texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Size: A4 Date: 2024-05-06"}));
}

TEST(JoinWords, LetterSpacedAndStackedIdeographsAreOneWord) {
    std::vector<Word> words{
        word("图", 10, 21), word("号", 36, 47),         // "图  号": letter-spaced, 15 apart at height 11
        word("KV-1", 60, 84),                           // a value after it stays apart
        word("轴", 200, 211), word("45", 260, 272),     // a name and a material in unruled columns
        word("序", 400, 411, 100, 111), word("号", 400, 411, 112, 123),  // written top to bottom
        word("名", 450, 461, 100, 111), word("称", 480, 491, 100, 111),  // its neighbour, letter-spaced
        word("数", 300, 311, 140, 151), word("量", 300, 311, 152, 163),
        word("材", 300, 311, 175, 186),                 // under a rule: another cell
    };
    std::vector<Segment> rules{{290, 170, 330, 170}};
    std::vector<std::string> texts;
    for (const auto& t : joinWords(words, rules, TextSource::Ocr)) texts.push_back(t.text);
    std::sort(texts.begin(), texts.end());
    std::vector<std::string> want{"图号", "KV-1", "轴", "45", "序号", "名称", "数量", "材"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(texts, want);
}

TEST(JoinWords, TurnedWordsStayApart) {
    Word a = word("竖排", 10, 21, 100, 130);
    a.quarterTurns = 1;
    Word b = word("文字", 10, 21, 131, 160);
    b.quarterTurns = 1;
    auto items = joinWords({a, b}, {}, TextSource::PdfVector);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_DOUBLE_EQ(items[0].height, 11);  // across the reading direction
}

}  // namespace
}  // namespace kovela::pdf

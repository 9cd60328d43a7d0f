// OCR'd cell texts with the characters tesseract gets wrong on drawings.

#include <gtest/gtest.h>

#include "pdf/decimal_points.h"
#include "pdf/ocr_repair.h"

namespace kovela::test {
namespace {

TEST(OcrRepair, SignsAndLookAlikesRepairedOnlyWhereTheContextSaysSo) {
    struct Case {
        const char* read;
        const char* repaired;
    } cases[] = {
        // multiplication sign read as a letter, blanks around it dropped
        {"Parallel Key 8X7 X40", "Parallel Key 8×7×40"},
        {"HEX BOLT M10 x 30", "HEX BOLT M10×30"},
        {"内六角螺钉 M6XX20", "内六角螺钉 M6×20"},
        {"平键8SX7×40", "平键8×7×40"},
        {"HEX BOLT", "HEX BOLT"},
        {"BOX 2", "BOX 2"},
        // diameter sign before a bare size that follows a word
        {"密封圈O35", "密封圈 Φ35"},
        {"Washer 010", "Washer Φ10"},
        {"SEAL中35", "SEAL Φ35"},
        {"O-RING 050×3.1", "O-RING Φ50×3.1"},
        {"圆柱销 @6×30", "圆柱销 Φ6×30"},
        {"Washer Ø10", "Washer Φ10"},
        {"圆柱销中 6×30", "圆柱销 Φ6×30"},
        {"中 国", "中国"},  // no diameter: a letter-spaced word, its blank dropped
        // letter-spaced ideographs close up; two words stay two
        {"预 紧 螺栓", "预紧螺栓"},
        {"标记 处数", "标记 处数"},
        {"螺栓 M10", "螺栓 M10"},
        // ... and nowhere else
        {"02", "02"},
        {"O形圈", "O形圈"},
        {"DIN 912", "DIN 912"},
        {"HM567-05", "HM567-05"},
        {"REV 02", "REV 02"},
        {"GB/T 0.5", "GB/T 0.5"},
        // look-alikes inside codes
        {"$235JR", "S235JR"},
        {"06Crl9Nil0", "06Cr19Ni10"},
        {"O6Cr19Ni10", "06Cr19Ni10"},
        {"1SO 4017", "ISO 4017"},
        {"Zj11.261.025-01", "ZJ11.261.025-01"},
        {"Z]11.261.025-04", "ZJ11.261.025-04"},
        {"[A]1", "[A]1"},
        {"丁晴橡胶", "丁腈橡胶"},
        {"丁睛橡胶 NBR", "丁腈橡胶 NBR"},
        {"丁晴", "丁晴"},
        {"AIS! 304", "AISI 304"},
        {"油杯 MI10×1", "油杯 M10×1"},
        {"油杯ML0×1", "油杯M10×1"},
        {"HEX BOLT ML10×30", "HEX BOLT M10×30"},
        {"SMILE", "SMILE"},
        {"S{REV}", "${REV}"},
        {"S{", "S{"},
        {"SKF 6205", "SKF 6205"},
        {"label", "label"},
        {"OK", "OK"},
        // a standard's number after its prefix
        {"GB/T276", "GB/T 276"},
        {"GB/T.93", "GB/T 93"},
        {"GB/T 5783-2016", "GB/T 5783-2016"},
        {"GBX", "GBX"},
        // stray marks after a number
        {"0.05.", "0.05"},
        {"2:", "2"},
        {"1:1", "1:1"},
        {"2024.03.15", "2024.03.15"},
        {".2021-A-1648", "2021-A-1648"},
        {".20", "20"},
        {". 2021-A-1648", "2021-A-1648"},
        {". ", ". "},
        {"DRAWING NO: . 2021-A-1648", "DRAWING NO: 2021-A-1648"},
        {"-HM650-37-D5", "HM650-37-D5"},
        {"DRAWING NO.: -HM650-37-D5", "DRAWING NO.: HM650-37-D5"},
        {"-0.05", "-0.05"},
        {"公差: -0.05", "公差: -0.05"},
        {"AlS1 304", "AISI 304"},
        {"AIS1 316L", "AISI 316L"},
        {"MATERIAL: AlSI 304", "MATERIAL: AISI 304"},
        {"AISLE 3", "AISLE 3"},
        {"图号：.KV-8916", "图号： KV-8916"},
        {"比例 1:1", "比例 1:1"},
        {"(质量)", "(质量)"},
        // a lone digit the Chinese model read as an ideograph
        {"了", "7"},
        {"了解", "了解"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf::repairOcrText(c.read), c.repaired) << c.read;
}

// A number read without its point, or with a colon for it, gets it back where
// the line's image has a lone dot on the baseline between two digits, and only
// there.
TEST(OcrRepair, DecimalPointDroppedOrReadAsAColonIsPutBack) {
    struct Ink {
        int x1, y1, x2, y2;
    };
    const Ink d1{2, 4, 9, 17}, d2{14, 4, 21, 17}, d3{26, 4, 33, 17};  // digits 14 px tall, baseline at 17
    const Ink pointOneTwo{11, 15, 12, 17}, pointTwoThree{23, 15, 24, 17};
    struct Case {
        const char* name;
        const char* read;
        std::vector<Ink> ink;
        const char* expected;
    } cases[] = {
        {"point between the digits", "24", {d1, pointOneTwo, d2}, "2.4"},
        {"point before the last of three", "240", {d1, d2, pointTwoThree, d3}, "24.0"},
        {"no dot", "24", {d1, d2}, "24"},
        {"dot halfway up", "24", {d1, Ink{11, 9, 12, 11}, d2}, "24"},
        {"piece against a digit's foot", "12", {d1, Ink{10, 15, 11, 17}, d2}, "12"},
        {"sliver", "24", {d1, Ink{11, 17, 12, 17}, d2}, "24"},
        {"a glyph more than digits read", "24", {d1, pointOneTwo, d2, d3}, "24"},
        {"two dots", "240", {d1, pointOneTwo, d2, pointTwoThree, d3}, "240"},
        {"point already read", "2.4", {d1, pointOneTwo, d2}, "2.4"},
        {"not a number", "M4", {d1, pointOneTwo, d2}, "M4"},
        // a point read as a colon, and a colon that is one
        {"point read as a colon", "2:4", {d1, pointOneTwo, d2}, "2.4"},
        {"colon", "2:4", {d1, Ink{11, 8, 12, 10}, pointOneTwo, d2}, "2:4"},
        {"point and a speck above it", "2:4", {d1, Ink{11, 9, 11, 9}, pointOneTwo, d2}, "2.4"},
        {"colon, no dot drawn", "2:4", {d1, d2}, "2:4"},
        {"colon between words", "M2:4", {d1, pointOneTwo, d2}, "M2:4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::GrayImage img;
        img.width = 36;
        img.height = 22;
        img.px.assign(static_cast<std::size_t>(img.width * img.height), 255);
        for (const Ink& k : c.ink)
            for (int y = k.y1; y <= k.y2; ++y)
                for (int x = k.x1; x <= k.x2; ++x) img.px[static_cast<std::size_t>(y * img.width + x)] = 0;
        EXPECT_EQ(pdf::restoreDecimalPoint(c.read, img), c.expected);
    }
}

}  // namespace
}  // namespace kovela::test

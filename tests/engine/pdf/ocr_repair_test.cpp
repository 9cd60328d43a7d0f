// OCR'd cell texts with the characters tesseract gets wrong on drawings.

#include <gtest/gtest.h>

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
        {"中 国", "中 国"},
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
        {"图号：.KV-8916", "图号： KV-8916"},
        {"比例 1:1", "比例 1:1"},
        {"(质量)", "(质量)"},
        // a lone digit the Chinese model read as an ideograph
        {"了", "7"},
        {"了解", "了解"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf::repairOcrText(c.read), c.repaired) << c.read;
}

}  // namespace
}  // namespace kovela::test

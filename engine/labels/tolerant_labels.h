#pragma once
// Labels as OCR reads them: a stroke lost or added turns "数量" into "效量"
// and "DRAWING NO" into "DRAVVING N0". A label within a small edit distance
// of exactly one known label is taken as that label; values (numbers, part
// codes, names) are far enough from every label to be left alone.

#include <optional>
#include <string>
#include <vector>

#include "labels/synonyms.h"

namespace kovela::labels {

class TolerantLabels {
public:
    // Known labels: the synonym library's and any further words (BOM headers).
    TolerantLabels(const SynonymLibrary& synonyms, const std::vector<std::string>& extra);

    // The known label text stands for, as written in the library, or nothing
    // when none is close enough or two different labels are equally close.
    // Chinese labels are one character away from ordinary words ("设计" and
    // "设备", "标准化" and "标准件"), so they are only corrected in a text OCR
    // itself doubted (`confidence` below kDoubtfulOcr); long Latin labels
    // ("DRAWING NO") are far enough from values to be corrected always.
    std::optional<std::string> match(const std::string& text, double confidence = 0) const;

    // Distance allowed for a label of n characters (normalised form).
    static int tolerance(std::size_t characters, bool cjk, bool doubtful);

    static constexpr double kDoubtfulOcr = 0.6;

private:
    struct Known {
        std::u32string key;
        std::string label;
        std::string group;  // the field it names; equally close labels of one field are no tie
        bool cjk = false;
    };
    std::vector<Known> m_known;
};

// Edit distance between two normalised labels; a substitution between
// characters OCR confuses (0/O, 1/I, 5/S, 8/B, VV/W) costs nothing; any
// other edit of a digit costs two.
int ocrDistance(const std::u32string& a, const std::u32string& b);

// UTF-8 to code points (bad bytes dropped).
std::u32string toCodePoints(const std::string& s);

}  // namespace kovela::labels

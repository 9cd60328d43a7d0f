// Row numbers of a scanned bill of materials mended from the run of their
// neighbours, and left alone wherever the run does not say.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognize/bom_sequence.h"

using namespace kovela;

namespace {

// Each number is stored twice, as seq and as the first extra pair. The test reads the copy back
// through extra.front(), so 序号 has to stay first in the list. The 0.85 is the starting confidence
// that the test later measures against.
std::vector<BomRow> rowsNumbered(const std::vector<std::string>& seqs) {
    std::vector<BomRow> rows;
    for (const auto& s : seqs) rows.push_back(BomRow{s, {{"序号", s}, {"名称", "螺栓"}}, 0.85, {}});
    return rows;
}

// read and expected are matched index by index, so both need the same length. byOcr is passed on
// as the flag that permits mending: the same 1, 2, 2, 4 becomes 1, 2, 3, 4 with it and stays as it
// is without it.
struct SequenceCase {
    const char* what;
    std::vector<std::string> read;
    bool byOcr;
    std::vector<std::string> expected;
};

}  // namespace

TEST(BomRowNumbers, MendedFromTheRunOnlyWhereItIsClear) {
    const SequenceCase cases[] = {
        {"a lone 1 read as letters", {"Df", "2", "3"}, true, {"1", "2", "3"}},
        {"a 3 read as 2 between 2 and 4", {"1", "2", "2", "4"}, true, {"1", "2", "3", "4"}},
        {"the last row's number lost", {"1", "2", "3", "于"}, true, {"1", "2", "3", "4"}},
        {"an empty number counting down", {"5", "4", "", "2"}, true, {"5", "4", "3", "2"}},
        {"numbers the drawing states", {"1", "2", "2", "4"}, false, {"1", "2", "2", "4"}},
        {"a table that skips numbers", {"1", "2", "5", "6"}, true, {"1", "2", "5", "6"}},
        {"letters, not numbers", {"A", "B", "C"}, true, {"A", "B", "C"}},
        {"too few rows to show a run", {"Df", "2"}, true, {"Df", "2"}},
        {"no run below one", {"x", "1", "2"}, true, {"x", "1", "2"}},
    };
    for (const auto& c : cases) {
        auto rows = rowsNumbered(c.read);
        recognize::mendReadRowNumbers(rows, c.byOcr);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].seq, c.expected[i]) << c.what << ", row " << i;
            EXPECT_EQ(rows[i].extra.front().second, c.expected[i]) << c.what << ", row " << i;
            // Confidence must fall exactly where the number was changed. For 1, 2, 2, 4 read by
            // OCR only the third row drops below 0.85, and an unmended table keeps its confidence
            // in every row.
            EXPECT_EQ(rows[i].confidence < 0.85, c.read[i] != c.expected[i]) << c.what << ", row " << i;
        }
    }
}

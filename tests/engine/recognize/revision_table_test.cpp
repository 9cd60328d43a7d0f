// The table of changes beside a title block: its newest change's mark is the
// revision, its headings are no labels of the block, and a band of the block
// that looks like one ("REV | DATE | MASS" over values) stays the block's.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

Record readSheet(const Sheet& sheet) {
    ParseOptions options;
    return recognize::SheetRecognizer(options).recognize(sheet);
}

std::string fieldOr(const Record& r, const char* field) {
    const std::string* v = r.field(field);
    return v ? *v : std::string();
}

struct ChangesCase {
    const char* name;
    bool headingsOnTop;                       // the rows stack downward from the headings
    std::vector<const char*> headings;        // index | change | date | name
    std::vector<std::vector<const char*>> rows;  // nearest the headings first
    bool cornerMarks;                         // the writer's 1 mm marks in each cell's corner
    const char* revision;
};

const ChangesCase kChanges[] = {
    {"German change rows over their headings", false, {"Zust.", "Änderung", "Datum", "Name"},
     {{"A", "Erstausgabe", "01.02.16", "FS"}, {"B", "Plankopf", "02.05.16", "FS"}, {"", "", "", ""}}, true, "B"},
    {"a heading misprinted by the writer", false, {"Zust.", "\\U+00c4nderung", "Datum", "Name"},
     {{"B", "Plankopf", "02.05.16", "FS"}}, false, "B"},
    {"marks printed in every row", false, {"Ind.", "Aenderung/Grund", "Dat.", "Gez."},
     {{"A", "Erstellung", "19.2", "dl"}, {"B", "", "", ""}, {"C", "", "", ""}}, false, ""},
    {"a change without its mark", false, {"Zust.", "Änderung", "Datum", "Name"},
     {{"", "Plankopf", "02.05.16", "FS"}, {"", "", "", ""}}, false, ""},
    {"English headings at the top", true, {"Rev No", "Revision note", "Date", "Signature"},
     {{"1", "First issue", "2024-01-02", "AJ"}, {"2", "Holes moved", "2024-03-09", "AJ"}}, false, "2"},
    {"headings without rows", true, {"RevNo", "Revision note", "", "Date"}, {}, false, ""},
};

}  // namespace

TEST(RevisionTable, NewestChangeIsTheRevisionAndHeadingsAreNoLabels) {
    for (const auto& c : kChanges) {
        SCOPED_TRACE(c.name);
        SheetBuilder b;
        b.extents(0, 0, 210, 297);
        // The block: drawing number and name, no revision cell of its own.
        const Table block{{100, 140, 200}, {5, 15, 25}};
        block.draw(b);
        b.textIn(block.cell(0, 1), "Benennung", 2).textIn(block.cell(1, 1), "Lagerdeckel", 3);
        b.textIn(block.cell(0, 0), "Zeichnungsnummer", 2).textIn(block.cell(1, 0), "KV-100-01", 3);
        // The changes on its left, 4.2 mm rows.
        std::vector<double> ys;
        const std::size_t nrows = c.rows.size() + 1;
        const double top = c.headingsOnTop ? 25 : 5 + 4.2 * static_cast<double>(nrows);
        for (std::size_t k = 0; k <= nrows; ++k) ys.push_back(top - 4.2 * static_cast<double>(nrows - k));
        const Table changes{{20, 27, 50, 60, 70}, ys};
        changes.draw(b);
        auto rowOf = [&](std::size_t k) { return c.headingsOnTop ? nrows - 1 - k : k; };  // k = 0: the headings
        auto put = [&](std::size_t col, std::size_t k, const char* text) {
            if (!*text) return;
            const Box cell = changes.cell(col, rowOf(k));
            b.text(cell.x1 + 1, cell.y1 + 1.3, text, 1.6);
            if (c.cornerMarks)
                b.line(cell.x1, cell.y1 + 1, cell.x1 + 1, cell.y1 + 1).line(cell.x1 + 1, cell.y1, cell.x1 + 1, cell.y1 + 1);
        };
        for (std::size_t col = 0; col < 4; ++col) put(col, 0, c.headings[col]);
        for (std::size_t k = 0; k < c.rows.size(); ++k)
            for (std::size_t col = 0; col < 4; ++col) put(col, k + 1, c.rows[k][col]);
        const Record r = readSheet(b.build());
        EXPECT_EQ(fieldOr(r, "版本"), c.revision);
        EXPECT_EQ(fieldOr(r, "图号"), "KV-100-01");
        EXPECT_EQ(fieldOr(r, "零件名称"), "Lagerdeckel");
    }
}

// "REV | DATE | MASS (kg)" over "V2 | 12/03/2024 | 1.2", then "MATERIAL |
// CHECKED | SHEET" over theirs: two bands of the block, no table of changes.
TEST(RevisionTable, BandOfBlockLabelsOverValuesStaysTheBlocks) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table t{{250, 290, 330, 370}, {10, 16, 22, 28, 34}};
    t.draw(b);
    const char* cells[4][3] = {{"REV", "DATE", "MASS (kg)"},
                               {"V2", "12/03/2024", "1.2"},
                               {"MATERIAL", "CHECKED", "SHEET"},
                               {"C45E", "M. Jones", "1/2"}};
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 3; ++c) b.textIn(t.cell(c, 3 - r), cells[r][c], 2);
    b.text(250, 5, "DWG NO. KV-6114-060", 2.5);
    const Record r = readSheet(b.build());
    EXPECT_EQ(fieldOr(r, "版本"), "V2");
    EXPECT_EQ(fieldOr(r, "材料"), "C45E");
    EXPECT_EQ(fieldOr(r, "重量"), "1.2");
}

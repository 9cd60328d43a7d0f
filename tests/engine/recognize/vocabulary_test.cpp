// Labels from other hands: English abbreviations, German, French and Japanese
// title blocks and list headers, and labels printed in two languages at once
// (Chinese over English in one text), all read as one vocabulary.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "sheet_builder.h"

using namespace kovela;
using kovela::testsupport::SheetBuilder;
using kovela::testsupport::Table;

namespace {

Record readVocabularySheet(const Sheet& sheet) {
    ParseOptions options;
    options.enableBom = true;
    return recognize::SheetRecognizer(options).recognize(sheet);
}

// Label | value pairs in a ruled block of three rows at the lower right.
struct Block {
    const char* language;
    const char* labels[6];  // 图号 零件名称 材料 数量 版本 重量
};

const Block kBlocks[] = {
    {"abbreviated", {"DWG NO:", "PART:", "MATL:", "QTY:", "REV:", "WT:"}},
    {"German", {"Zeichnungsnummer", "Benennung", "Werkstoff", "Stückzahl", "Änderung", "Gewicht"}},
    {"German second spelling", {"Sachnummer", "Titel", "Werkstoff", "Menge", "Ausgabe", "Masse"}},
    {"French", {"N° de plan", "Désignation", "Matière", "Quantité", "Indice", "Masse"}},
    {"French capitals", {"NUMÉRO DE PLAN", "DÉSIGNATION", "MATIÈRE", "QTÉ", "INDICE", "POIDS"}},
    {"Japanese", {"図番", "品名", "材質", "数量", "改訂", "質量"}},
    {"bilingual, one text", {"图号\nDWG NO.", "名称\nNAME", "材料\nMATERIAL", "数量\nQTY", "版本\nREV.", "重量\nWEIGHT"}},
};

TEST(Vocabulary, TitleBlockLabelsOfEveryLanguageNameTheirFields) {
    const char* values[6] = {"KV-2041-07", "Lagerbock", "S235JR", "4", "B", "1.25"};
    const char* fields[6] = {"图号", "零件名称", "材料", "数量", "版本", "重量"};
    for (const auto& block : kBlocks) {
        SCOPED_TRACE(block.language);
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        const Table t{{240, 270, 315, 345, 380, 400, 420}, {0, 10, 20, 30}};
        t.draw(b);
        for (std::size_t k = 0; k < 6; ++k) {
            const std::size_t col = (k % 3) * 2, row = 2 - k / 3;
            b.textIn(t.cell(col, row), block.labels[k], 2.5);
            b.textIn(t.cell(col + 1, row), values[k], 2.5);
        }
        const Record r = readVocabularySheet(b.build());
        for (std::size_t k = 0; k < 6; ++k) {
            const std::string* v = r.field(fields[k]);
            EXPECT_EQ(v ? *v : std::string("<none>"), values[k]) << fields[k];
        }
    }
}

// A list whose header cells print the Chinese header over the English one
// in one text, or a German, French or Japanese header.
TEST(Vocabulary, ListHeadersOfEveryLanguageAndInTwoLanguagesAtOnce) {
    const std::vector<std::vector<const char*>> headers{
        {"序号\nNO.", "代号\nCODE", "名称\nNAME", "数量\nQTY", "材料\nMATERIAL", "备注\nREMARK"},
        {"Pos.", "Sachnummer", "Benennung", "Menge", "Werkstoff", "Bemerkung"},
        {"Rep.", "Référence", "Désignation", "Qté", "Matière", "Observations"},
        {"番号", "図番", "品名", "数量", "材質", "備考"},
    };
    for (const auto& header : headers) {
        SCOPED_TRACE(header[2]);
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        // Title block below, the list over it with its header at the bottom.
        const Table title{{240, 270, 330, 360, 420}, {0, 10, 20}};
        title.draw(b);
        b.textIn(title.cell(0, 1), "图号", 2.5).textIn(title.cell(1, 1), "KV-9", 2.5);
        b.textIn(title.cell(2, 1), "材料", 2.5).textIn(title.cell(3, 1), "45", 2.5);
        const Table list{{240, 250, 280, 320, 335, 370, 420}, {20, 30, 37, 44, 51}};
        list.draw(b);
        for (std::size_t c = 0; c < 6; ++c) b.textIn(list.cell(c, 0), header[c], 2.5);
        const char* rows[3][6] = {{"1", "KV-9-01", "Welle", "1", "C45", ""},
                                  {"2", "KV-9-02", "Deckel", "2", "S235", ""},
                                  {"3", "ISO 4017", "Schraube M8", "6", "8.8", "verzinkt"}};
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 6; ++c)
                if (*rows[r][c]) b.textIn(list.cell(c, r + 1), rows[r][c], 2.5);
        const Record r = readVocabularySheet(b.build());
        ASSERT_EQ(r.bom.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(r.bom[k].seq, std::to_string(k + 1));
            ASSERT_EQ(r.bom[k].extra.size(), 6u);
            EXPECT_EQ(r.bom[k].extra[2].second, rows[k][2]);
        }
        const std::string* no = r.field("图号");
        EXPECT_EQ(no ? *no : std::string(), "KV-9");
    }
}

}  // namespace

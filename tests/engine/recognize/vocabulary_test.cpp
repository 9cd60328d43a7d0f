// Labels from other hands: English abbreviations, German, French, Catalan,
// Spanish, Italian, Czech, Slovenian, Polish, Japanese and Vietnamese
// title blocks and list headers, and labels printed in two languages at once
// (Chinese over English in one text), all read as one vocabulary.

#include <gtest/gtest.h>

#include "common/parse_options.h"
#include "recognize/sheet_recognizer.h"
#include "record_reading.h"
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
    {"lower case with colons", {"drawing id:", "title:", "material:", "qty:", "revision:", "mass:"}},
    {"German", {"Zeichnungsnummer", "Benennung", "Werkstoff", "Stückzahl", "Änderung", "Gewicht"}},
    {"German second spelling", {"Sachnummer", "Titel", "Werkstoff", "Menge", "Ausgabe", "Masse"}},
    {"German, document block", {"Zeichnungscode", "Benennung", "Werkstoff", "Anzahl", "Änderung", "Gewicht"}},
    {"French", {"N° de plan", "Désignation", "Matière", "Quantité", "Indice", "Masse"}},
    {"French capitals", {"NUMÉRO DE PLAN", "DÉSIGNATION", "MATIÈRE", "QTÉ", "INDICE", "POIDS"}},
    {"Catalan", {"Referència", "Peça:", "Material", "Quant.", "Versió plànol", "Pes"}},
    {"Spanish", {"N° de plano", "Pieza", "Material", "Cantidad", "Revisión", "Peso"}},
    {"Spanish, drawing template", {"N.º DE DIBUJO", "TÍTULO:", "MATERIAL:", "CANTIDAD", "REVISIÓN", "PESO:"}},
    {"German, weight with its unit", {"Zeichnungsnummer", "Benennung", "Werkstoff", "Stückzahl", "Ausgabe", "Masse in kg"}},
    {"Italian", {"Disegno n.", "Denominazione", "Materiale", "Quantità", "Revisione", "Peso"}},
    {"Spanish, ISO block", {"Plano nº", "Denominación", "Material", "Cantidad", "Revisión", "Peso [kg]"}},
    {"Czech", {"Číslo výkresu", "Název", "Materiál", "Počet kusů", "Změna", "Hmotnost"}},
    {"Slovenian", {"Št. risbe", "Naziv", "Material", "Količina", "Izdaja", "Masa"}},
    {"Polish", {"Nr rysunku", "Nazwa", "Materiał", "Ilość", "Rewizja", "Masa"}},
    {"Japanese", {"図番", "品名", "材質", "数量", "改訂", "質量"}},
    {"Vietnamese", {"Số bản vẽ", "Tên chi tiết", "Vật liệu", "Số lượng", "Phiên bản", "Khối lượng"}},
    {"Vietnamese capitals", {"SỐ BẢN VẼ", "TÊN CHI TIẾT", "VẬT LIỆU", "SỐ LƯỢNG", "PHIÊN BẢN", "KHỐI LƯỢNG"}},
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
            EXPECT_EQ(test::field(r, fields[k]), values[k]) << fields[k];
        }
    }
}

// A maker's Catalan block: a row of headings with the values printed above
// them (Quant. | Material | Mides màx. | Tractament tèrmic), the reference and
// the sheet's version below their labels. "Mides màx." beside "Material" is a
// heading of its own, not the material.
TEST(Vocabulary, CatalanBlockWithValuesAboveTheirHeadings) {
    SheetBuilder b;
    b.extents(0, 0, 210, 297);
    const Table row{{60, 80, 110, 140, 170, 205}, {60, 66, 72}};
    row.draw(b);
    const char* headings[5] = {"Quant.", "Material", "Mides màx.", "Tractament tèrmic", "Recobriment"};
    const char* values[5] = {"2", "Al-5010", "25 x 23 x 30", "-", "SW301G Bleu"};
    for (std::size_t c = 0; c < 5; ++c) {
        b.textIn(row.cell(c, 0), headings[c], 2.0);
        b.textIn(row.cell(c, 1), values[c], 2.0);
    }
    const Table block{{60, 80, 110, 140, 205}, {10, 20, 30, 40, 50, 60}};
    block.draw(b, {Box{80, 30, 110, 50}});  // the reference's cell is two rows tall
    b.text(81, 45, "Referència", 2.0).text(81, 35, "BCN-M02C01.0P06C", 2.0);
    b.textIn(block.cell(0, 2), "Escala", 2.0).textIn(block.cell(0, 1), "2:1", 2.0);
    b.textIn(block.cell(1, 2), "Dissenyat", 2.0).textIn(block.cell(1, 1), "E. Pallarès", 2.0);
    b.textIn(block.cell(3, 2), "Peça:  Y Axis Idler", 2.0);
    b.textIn(block.cell(3, 1), "Versió plànol", 2.0).textIn(block.cell(3, 0), "V1.0", 2.0);
    const Record r = readVocabularySheet(b.build());
    const std::pair<const char*, const char*> expected[] = {
        {"图号", "BCN-M02C01.0P06C"}, {"零件名称", "Y Axis Idler"}, {"材料", "Al-5010"}, {"数量", "2"}, {"版本", "V1.0"}};
    for (const auto& [field, value] : expected) {
        EXPECT_EQ(test::field(r, field), value) << field;
    }
}

// An ASME block leaves MATERIAL and FINISH blank on an assembly: the empty
// material cell has the FINISH heading beside it, which is no material.
TEST(Vocabulary, FinishHeadingBesideAnEmptyMaterialIsNoValue) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table t{{240, 270, 300, 330, 420}, {0, 10, 20}};
    t.draw(b);
    b.textIn(t.cell(0, 1), "MATERIAL", 2.5).textIn(t.cell(1, 1), "FINISH", 2.5);
    b.textIn(t.cell(2, 1), "DWG NO", 2.5).textIn(t.cell(3, 1), "PM-100-A", 2.5);
    b.textIn(t.cell(0, 0), "TITLE", 2.5).textIn(t.cell(1, 0), "Pneumatic motor", 2.5);
    const Record r = readVocabularySheet(b.build());
    const std::string* material = r.field("材料");
    EXPECT_TRUE(!material || material->empty()) << *material;
    EXPECT_EQ(test::field(r, "图号"), "PM-100-A");
}

// A list whose header cells print the Chinese header over the English one
// in one text, or a German, French, Japanese or Vietnamese header.
TEST(Vocabulary, ListHeadersOfEveryLanguageAndInTwoLanguagesAtOnce) {
    const std::vector<std::vector<const char*>> headers{
        {"序号\nNO.", "代号\nCODE", "名称\nNAME", "数量\nQTY", "材料\nMATERIAL", "备注\nREMARK"},
        {"Pos.", "Sachnummer", "Benennung", "Menge", "Werkstoff", "Bemerkung"},
        {"Rep.", "Référence", "Désignation", "Qté", "Matière", "Observations"},
        {"番号", "図番", "品名", "数量", "材質", "備考"},
        {"TT", "Ký hiệu", "Tên gọi", "SL", "Vật liệu", "Ghi chú"},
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
        EXPECT_EQ(test::field(r, "图号"), "KV-9");
    }
}

// A school block (Slovenian): small labels in the corner of cells sized for
// the values printed large in them, the drawing number's label spelled with
// or without its háček.
TEST(Vocabulary, SlovenianBlockWithSmallLabelsOverLargeValues) {
    for (const char* numberLabel : {"Številka risbe", "Stevilka risbe"}) {
        SCOPED_TRACE(numberLabel);
        SheetBuilder b;
        b.extents(0, 0, 210, 297);
        const Table t{{20, 35, 145, 200}, {10, 25, 35, 50}};
        t.draw(b, {Box{20, 10, 35, 35}, Box{35, 10, 145, 35}});  // the scale and name cells are two rows tall
        b.text(36, 32, "Objekt", 2).text(50, 18, "Sprednja stranica", 7);
        b.text(146, 32, "Gradivo", 2).text(150, 28, "Vezana plošča 4mm", 3);
        b.text(146, 22, numberLabel, 2).text(152, 14, "ID00000001", 5);
        b.text(21, 32, "Merilo", 1.8).text(22, 18, "1:1", 5);
        b.text(146, 47, "Šola", 2).text(146, 40, "OŠ Martina Krpana", 3);
        const Record r = readVocabularySheet(b.build());
        const std::pair<const char*, const char*> expected[] = {
            {"图号", "ID00000001"}, {"零件名称", "Sprednja stranica"}, {"材料", "Vezana plošča 4mm"}, {"比例", "1:1"}};
        for (const auto& [field, value] : expected) {
            EXPECT_EQ(test::field(r, field), value) << field;
        }
    }
}

// An electrical document block: "Objekt" and "Unterobjekt" carry only the
// designation signs "=" and "+" in front of nothing; the name is the Benennung's.
TEST(Vocabulary, LoneDesignationSignIsNoName) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table t{{200, 290, 340, 370, 400}, {5, 15, 25}};
    t.draw(b);
    b.textIn(t.cell(0, 1), "Vorlage Zeichenblatt", 3).textIn(t.cell(0, 0), "Benennung", 1.5);
    b.textIn(t.cell(1, 1), "R-0001-1", 2).textIn(t.cell(1, 0), "Zeichnungscode", 1.5);
    b.textIn(t.cell(2, 1), "=", 2).textIn(t.cell(2, 0), "Objekt", 1.5);
    b.textIn(t.cell(3, 1), "+", 2).textIn(t.cell(3, 0), "Unterobjekt", 1.5);
    const Record r = readVocabularySheet(b.build());
    EXPECT_EQ(test::field(r, "零件名称"), "Vorlage Zeichenblatt");
    EXPECT_EQ(test::field(r, "图号"), "R-0001-1");
}

// A home-made block with lower-case labels at the top of their cells: "drawing
// id:" names the drawing number, and "material and mass:" is one label for
// two fields, its cell left empty (no material "and mass:").
TEST(Vocabulary, CellLabelsNamingTwoFieldsOrAnId) {
    SheetBuilder b;
    b.extents(0, 0, 420, 297);
    const Table t{{240, 300, 360, 420}, {10, 22, 34}};
    t.draw(b);
    b.text(242, 30, "name:", 2).text(242, 25, "S. Aqel", 2);
    b.text(302, 30, "product:", 2).text(302, 25, "industrial fan", 2);
    b.text(362, 30, "scale:", 2).text(362, 25, "1:1", 2);
    b.text(242, 18, "controller:", 2).text(242, 13, "E. Baka", 2);
    b.text(302, 18, "material and mass:", 2);
    b.text(362, 18, "drawing id:", 2).text(362, 13, "FAN-01", 2);
    const Record r = readVocabularySheet(b.build());
    EXPECT_EQ(test::field(r, "图号"), "FAN-01");
    const std::string* material = r.field("材料");
    EXPECT_TRUE(!material || material->empty()) << *material;
}

// A Vietnamese block (TCVN style), its labels with their tone marks or
// printed without them.
TEST(Vocabulary, VietnameseLabelsWithAndWithoutTheirMarks) {
    const std::vector<std::vector<const char*>> spellings{{"Số lượng", "Khối lượng", "Tỉ lệ"},
                                                          {"SO LUONG", "KHOI LUONG", "TI LE"}};
    for (const auto& labels : spellings) {
        SCOPED_TRACE(labels[0]);
        SheetBuilder b;
        b.extents(0, 0, 420, 297);
        const Table t{{240, 280, 320, 360, 420}, {10, 20, 30}};
        t.draw(b);
        b.textIn(t.cell(0, 1), labels[0], 2.5).textIn(t.cell(1, 1), "4", 2.5);
        b.textIn(t.cell(2, 1), labels[1], 2.5).textIn(t.cell(3, 1), "2.5", 2.5);
        b.textIn(t.cell(0, 0), labels[2], 2.5).textIn(t.cell(1, 0), "1:2", 2.5);
        b.textIn(t.cell(2, 0), "Ký hiệu", 2.5).textIn(t.cell(3, 0), "RB-01", 2.5);
        const Record r = readVocabularySheet(b.build());
        const std::pair<const char*, const char*> expected[] = {{"数量", "4"}, {"重量", "2.5"}, {"比例", "1:2"}};
        for (const auto& [field, value] : expected) {
            EXPECT_EQ(test::field(r, field), value) << field;
        }
    }
}

}  // namespace

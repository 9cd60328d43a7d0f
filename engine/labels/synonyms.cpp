/*
 * Maps the many printed spellings of a title-block label to one field name. A library starts from
 * the built-in table and may then take a user's own labels, which win where both claim the same
 * spelling. Lookups compare normalised forms, first of the whole label and then of its pieces, so
 * a label in two languages still finds its field. Callers without additions share one built-in
 * library, while a library with additions is kept per thread for as long as the same additions are
 * asked for.
 */
#include "labels/synonyms.h"

#include <algorithm>

#include "labels/label_words.h"

#include "common/plain_text.h"
#include "labels/label_text.h"
#include "labels/number_text.h"

namespace kovela::labels {

namespace {

struct BuiltIn {
    // The name lookups return; the constructor registers it as a label too.
    const char* field;
    // May be empty, as for "工艺": then the field name is the only label.
    std::vector<const char*> labels;
};

const std::vector<BuiltIn>& builtIns() {
    // Chinese, English and its abbreviations, German (with the plan heads of
    // building drawings), French, Catalan, Spanish, Italian, Czech, Slovenian,
    // Polish, Japanese and Vietnamese;
    // accents, case, blanks and dots do not matter (normalizeLabel).
    static const std::vector<BuiltIn> table{
        {"图号", {"图样代号", "代号", "图纸编号", "图纸代号", "零件图号", "零件代号", "图号代号", "圖號", "DWG NO",
                  "DRAWING NO", "DRAWING NUMBER", "DWG NUMBER", "DRG NO", "DWG", "DOC NO", "DOCUMENT NO",
                  "DOCUMENT NUMBER", "DRAWING ID", "DWG ID", "IDENTIFICATION NUMBER", "IDENTIFICATION NO", "IDENT NO", "PART NO", "PART NUMBER", "P/N", "ZEICHNUNGSNUMMER", "ZEICHNUNGS NR",
                  "ZEICHN NR", "ZEICHNUNG NR", "ZEICHNUNGSCODE", "SACHNUMMER", "SACH NR", "TEILENUMMER", "TEILE NR",
                  "IDENTNUMMER", "PLAN NR", "PLANNUMMER", "PLAN NUMMER", "ŠTEVILKA RISBE", "NUMERO DE PLAN", "N° DE PLAN", "N° PLAN", "NUMERO DE DESSIN", "N° DE DESSIN",
                  "N° DESSIN", "REFERENCE", "REFERENCIA", "NUMERO DE PLANO", "N° DE PLANO", "N° PLANO", "NUMERO DE DIBUJO", "N° DE DIBUJO",
                  "図番", "図面番号", "品番", "部品番号", "SỐ BẢN VẼ", "SỐ HIỆU BẢN VẼ", "KÝ HIỆU BẢN VẼ",
                  "ČÍSLO VÝKRESU", "ŠT. RISBE", "NR RYSUNKU", "PLANO Nº", "DISEGNO N.", "NUMERO DISEGNO"}},
        {"零件名称", {"名称", "图样名称", "图纸名称", "零件名", "部件名称", "品名", "PART NAME", "PART", "TITLE",
                      "DESCRIPTION", "TITLE, SUPPLEMENTARY TITLE", "BENENNUNG", "BEZEICHNUNG", "TITEL", "DESIGNATION", "TITRE", "TITULO", "TITOL",
                      "NOM DE LA PIECE", "OBJEKT", "PECA", "PIEZA", "DENOMINACIO", "DENOMINACION", "部品名", "図名", "TÊN CHI TIẾT", "TÊN GỌI",
                      "TÊN BẢN VẼ", "NÁZEV", "NAZIV", "NAZWA", "DENOMINAZIONE"}},
        {"材料", {"材质", "材料牌号", "材料标记", "MATERIAL", "MAT", "MATL", "WERKSTOFF", "MATIERE", "MATERIAU", "GRADIVO", "材質", "VẬT LIỆU", "MATERIALE"}},
        {"数量", {"件数", "数目", "QTY", "QUANTITY", "MENGE", "ANZAHL", "STUCKZAHL", "QUANTITE", "QTE", "NOMBRE",
                  "QUANT", "QUANTITAT", "CANTIDAD", "CANT",
                  "員数", "個数", "SỐ LƯỢNG", "POČET KUSŮ", "KOLIČINA", "ILOŚĆ", "QUANTITÀ"}},
        {"版本", {"版次", "修订", "版本号", "修订号", "REV", "REVISION", "VERSION", "VER", "ISSUE", "ANDERUNG",
                  "AUSGABE", "INDEX", "PLAN INDEX", "ANDERUNGSINDEX", "INDICE", "IND", "VERSIO", "VERSIO PLANOL",
                  "VERSION PLANO", "REVISIO", "改訂", "改定", "版数", "PHIÊN BẢN", "ZMĚNA", "IZDAJA", "REWIZJA", "REVISIONE"}},
        {"重量", {"质量", "单重", "单件重量", "WEIGHT", "WT", "MASS", "GEWICHT", "MASSE", "POIDS", "PES", "PESO", "質量", "重さ", "KHỐI LƯỢNG", "HMOTNOST", "MASA"}},
        // Other labels a title block carries; read with their own names.
        {"比例", {"SCALE", "MASSSTAB", "ECHELLE", "ESCALA", "尺度", "縮尺", "TỈ LỆ", "TỶ LỆ", "MĚŘÍTKO", "MERILO", "SKALA", "SCALA"}},
        {"设计", {"DESIGNED", "DESIGNER", "DESIGNED BY", "DISSENYAT", "DISENADO", "設計"}},
        {"制图", {"绘图", "DRAWN", "DRAWN BY", "GEZEICHNET", "GEZ", "BEARBEITET", "BEARB", "DESSINE", "DIBUIXAT", "DIBUJADO", "製図", "KRESLIL", "RISAL", "RYSOWAŁ", "DISEGNATO", "NGƯỜI VẼ"}},
        {"校对", {"CHECKED", "CHECKED BY", "GEPRUFT", "GEPR", "VERIFIE", "COMPROVAT", "COMPROBADO", "REVISADO", "検図", "KIỂM TRA", "PREGLEDAL", "SPRAWDZIŁ", "CONTROLLATO"}},
        {"审核", {"审定", "REVIEWED", "REVIEWED BY"}},
        {"工艺", {}},
        {"标准化", {"NORMGEPRUFT"}},
        {"批准", {"APPROVED", "APPROVED BY", "GENEHMIGT", "FREIGABE", "APPROUVE", "APROVAT", "APROBADO", "承認", "DUYỆT", "SCHVÁLIL", "ODOBRIL", "ZATWIERDZIŁ", "APPROVATO"}},
        {"日期", {"DATE", "DATE OF ISSUE", "ISSUE DATE", "DATUM", "FECHA", "日付", "DATA", "NGÀY"}},
        {"阶段标记", {}},
        {"共张", {}},
        {"单位", {"单位名称", "公司"}},
    };
    return table;
}

}  // namespace

SynonymLibrary::SynonymLibrary() {
    for (const auto& b : builtIns()) {
        add(b.field, b.field);
        for (const char* l : b.labels) add(b.field, l);
    }
}

// Delegating first puts the built-in labels in place, so that the user's entries are added later
// and override them. Anything but a JSON object leaves the built-in labels alone.
SynonymLibrary::SynonymLibrary(const ojson& user) : SynonymLibrary() {
    if (!user.is_object()) return;
    for (auto it = user.begin(); it != user.end(); ++it) {
        const std::string field = trimSpaces(it.key());
        if (field.empty()) continue;
        add(field, field);
        // A value may be one label or an array of labels. Other values and non-string array
        // elements are skipped, but the field name itself has already been added as a label.
        if (it->is_string()) {
            add(field, it->get<std::string>());
        } else if (it->is_array()) {
            for (const auto& l : *it)
                if (l.is_string()) add(field, l.get<std::string>());
        }
    }
}

void SynonymLibrary::add(const std::string& field, const std::string& label) {
    std::string key = normalizeLabel(label);
    // A label of nothing but blanks and separators, such as "-", normalises to nothing. Stored, it
    // would match every other text that does.
    if (key.empty()) return;
    auto& labels = m_labelsByField[field];
    // The last add wins: when a user lists "DWG NO" under a field "Drawing", the key "DWGNO" moves
    // from "图号" to "Drawing". Only this map changes hands; the label list of "图号" is left as it
    // was.
    auto [it, inserted] = m_fieldByLabel.insert_or_assign(key, field);
    (void)it;
    (void)inserted;
    // One spelling per normalised form: after "DWG NO", adding "Dwg No." to the same field gives
    // the same key "DWGNO" and the first spelling stays.
    for (const auto& l : labels)
        if (normalizeLabel(l) == key) return;
    labels.push_back(trimSpaces(label));
}

bool needsColon(const std::string& label) {
    // Ordinary words that are labels only when a colon follows: "Part
    // drawing" is a document type, "PART: BRACKET" a part name.
    static const std::vector<std::string> words{"PART", "DWG", "REFERENCE", "INDEX", "ISSUE", "NOMBRE", "IND"};
    // The words are compared with a normalised text, so an entry must itself be in that form:
    // "PART NO" with its blank would never equal "PARTNO".
    const std::string n = normalizeLabel(label);
    return std::find(words.begin(), words.end(), n) != words.end();
}

std::optional<std::string> SynonymLibrary::fieldOf(const std::string& label) const {
    // The whole label comes first because some labels contain a solidus: "P/N" is a key of its own
    // and would otherwise fall apart into "P" and "N".
    auto it = m_fieldByLabel.find(normalizeLabel(label));
    if (it != m_fieldByLabel.end()) return it->second;
    // A label in two languages ("图号\nDWG NO.", "数量 QTY") is one label
    // when its pieces name one field; a piece that is a bare label word
    // ("名称\nNAME") goes with it. A value after a label ("图号\nKV-01")
    // is no such piece.
    const std::vector<std::string> parts = labelParts(label, true);
    if (parts.size() < 2) return std::nullopt;
    std::optional<std::string> field;
    for (const auto& p : parts) {
        // labelParts returns normalised pieces, so they serve as keys directly.
        auto f = m_fieldByLabel.find(p);
        if (f == m_fieldByLabel.end()) {
            // For "名称\nNAME", "名称" gives "零件名称" and "NAME", which is no synonym, is passed over as
            // a label word. For "图号\nKV-01", the piece "KV01" is neither, so the text is not taken
            // for a label.
            if (!isLabelWord(p)) return std::nullopt;
            continue;
        }
        // Pieces that name different fields, as in "材料/数量", give no answer rather than the first
        // one.
        if (field && *field != f->second) return std::nullopt;
        field = f->second;
    }
    // Still empty when the pieces were all bare label words, as in "SIGN\nNAME".
    return field;
}

// The label is normalised but the field is compared exactly, so it must be spelled as it was
// registered. An unknown label names no field and gives false.
bool SynonymLibrary::names(const std::string& label, const std::string& field) const {
    auto f = fieldOf(label);
    return f && *f == field;
}

// Returns the trimmed spellings as written, grouped by field, not the normalised keys; compare
// them through normalizeLabel.
std::vector<std::string> SynonymLibrary::allLabels() const {
    std::vector<std::string> out;
    for (const auto& [field, labels] : m_labelsByField) out.insert(out.end(), labels.begin(), labels.end());
    return out;
}

const SynonymLibrary& builtInSynonyms() {
    static const SynonymLibrary library;
    return library;
}

std::shared_ptr<const SynonymLibrary> synonymsWith(const ojson& user) {
    // The pointer is built on an empty owner, so it refers to the static library without ever
    // deleting it. No library is built for a user without additions.
    if (!user.is_object() || user.empty())
        return std::shared_ptr<const SynonymLibrary>(std::shared_ptr<void>(), &builtInSynonyms());
    // Per thread: the workers of a task share its synonyms without sharing a lock.
    thread_local ojson lastUser;
    // Holds one library per thread, the last one built. A library replaced here lives on as long
    // as a caller still holds its pointer.
    thread_local std::shared_ptr<const SynonymLibrary> lastLibrary;
    if (!lastLibrary || lastUser != user) {
        // The library is built before its input is remembered: if building throws, the old pair
        // stays together and the next call tries again.
        lastLibrary = std::make_shared<const SynonymLibrary>(user);
        lastUser = user;
    }
    return lastLibrary;
}

}  // namespace kovela::labels

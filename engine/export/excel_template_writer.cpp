/*
 * Fills a copy of a user's xlsx template by editing the XML parts of its package in memory. The
 * workbook's relationships lead to the first worksheet and the shared strings; the worksheet is
 * numbered, searched for a header row and filled from the result table, then stored back as a
 * part. An optional BOM sheet is registered in the workbook, relationship and content-type parts.
 * The workbook and relationship documents stay open across these steps and are stored last, just
 * before the package is written out.
 */
#include "excel_template_writer.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <sstream>

#include "common/atomic_file.h"
#include "common/plain_text.h"
#include "common/utf8_text.h"
#include "result_table.h"
#include "sheet_names.h"
#include "xlsx_package.h"

namespace kovela {

namespace {

constexpr const char* kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kWorksheetRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
constexpr const char* kWorksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr int kHeaderSearchRows = 50;
constexpr int kRowNumberColumn = -1;  // "序号": the record's running number

// The extra flag keeps whitespace that is the sole content of an element, so a text run holding a
// single space is not lost when the part is read and saved again.
pugi::xml_document parseXml(const XlsxPackage& pkg, const std::string& part) {
    pugi::xml_document doc;
    const std::string& bytes = pkg.get(part);
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw ExportError("Excel 模板已损坏（" + part + " 无法解析）");
    return doc;
}

// Raw format adds no indentation or line breaks between elements, so the saved part gains no
// whitespace of its own.
std::string xmlText(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

// "xl/worksheets/sheet1.xml" from a relationship target seen from "xl/".
std::string partFromTarget(const std::string& target) {
    if (!target.empty() && target.front() == '/') return target.substr(1);
    return "xl/" + target;
}

// Column number (1-based) and row number of a reference such as "AB12".
std::pair<int, int> parseRef(const std::string& ref) {
    // Letters are read as base-26 digits from A=1 to Z=26. For "AB12", A gives 1, B gives 1*26+2 =
    // 28, and the digits give row 12. An empty reference gives {0, 0}.
    int col = 0, row = 0;
    std::size_t i = 0;
    for (; i < ref.size() && std::isalpha(static_cast<unsigned char>(ref[i])); ++i)
        col = col * 26 + (std::toupper(static_cast<unsigned char>(ref[i])) - 'A' + 1);
    for (; i < ref.size() && std::isdigit(static_cast<unsigned char>(ref[i])); ++i) row = row * 10 + (ref[i] - '0');
    return {col, row};
}

// Inverse of parseRef's column part. There is no zero digit, hence the col - 1: 28 gives 27 % 26 =
// 1, "B", then 27 / 26 = 1 gives "A", so "AB". Zero or less gives an empty name.
std::string columnName(int col) {
    std::string name;
    for (; col > 0; col = (col - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (col - 1) % 26));
    return name;
}

// The text of a rich or plain string item: its <t> runs, phonetic hints left out.
std::string runsText(pugi::xml_node item) {
    std::string text;
    for (pugi::xml_node n : item.children()) {
        if (std::string(n.name()) == "t") text += n.text().get();
        else if (std::string(n.name()) == "r") text += n.child("t").text().get();
    }
    return text;
}

// Cells refer to these strings by position, so empty items are kept in the list too. A template
// without a shared-string part gives an empty list rather than an error.
std::vector<std::string> sharedStrings(const XlsxPackage& pkg, const std::string& part) {
    std::vector<std::string> out;
    if (part.empty() || !pkg.has(part)) return out;
    pugi::xml_document doc = parseXml(pkg, part);
    for (pugi::xml_node si : doc.document_element().children("si")) out.push_back(runsText(si));
    return out;
}

std::string cellText(pugi::xml_node c, const std::vector<std::string>& shared) {
    const std::string type = c.attribute("t").value();
    if (type == "s") {
        // A missing or empty <v> yields the largest value, which fails the range check and reads
        // as empty text instead of as string 0.
        const auto index = static_cast<std::size_t>(c.child("v").text().as_ullong(~0ull));
        return index < shared.size() ? shared[index] : std::string();
    }
    if (type == "inlineStr") return runsText(c.child("is"));
    if (type == "str") return c.child("v").text().get();
    // Numbers, booleans and errors read as empty, so only text cells can match a header.
    return {};
}

// Rows and cells written by other programs may lack their "r" reference; give
// every one its position so that lookups by number work.
void numberRowsAndCells(pugi::xml_node sheetData) {
    int rowNumber = 0;
    for (pugi::xml_node row : sheetData.children("row")) {
        // An unnumbered row follows its predecessor: after r="5" it becomes 6, and at the start of
        // the sheet it becomes 1. Cells below are handled the same way within their row.
        rowNumber = row.attribute("r") ? row.attribute("r").as_int() : rowNumber + 1;
        if (!row.attribute("r")) row.append_attribute("r") = rowNumber;
        int col = 0;
        for (pugi::xml_node c : row.children("c")) {
            col = c.attribute("r") ? parseRef(c.attribute("r").value()).first : col + 1;
            if (!c.attribute("r")) c.append_attribute("r") = (columnName(col) + std::to_string(rowNumber)).c_str();
        }
    }
}

// Finds or creates a row. It relies on rows being numbered in ascending order, so
// numberRowsAndCells must have run first. A new row goes before the first one with a higher
// number: asking for 7 among 5, 6, 9 inserts it before 9. This keeps the ascending order that the
// sheet format expects.
pugi::xml_node rowAt(pugi::xml_node sheetData, int number) {
    for (pugi::xml_node row : sheetData.children("row")) {
        const int r = row.attribute("r").as_int();
        if (r == number) return row;
        if (r > number) {
            pugi::xml_node fresh = sheetData.insert_child_before("row", row);
            fresh.append_attribute("r") = number;
            return fresh;
        }
    }
    pugi::xml_node fresh = sheetData.append_child("row");
    fresh.append_attribute("r") = number;
    return fresh;
}

// Same scheme as rowAt, by column within one row. The new reference is built from the row's own
// "r", so the row must already carry its number.
pugi::xml_node cellAt(pugi::xml_node row, int col) {
    const std::string ref = columnName(col) + row.attribute("r").value();
    for (pugi::xml_node c : row.children("c")) {
        const int at = parseRef(c.attribute("r").value()).first;
        if (at == col) return c;
        if (at > col) {
            pugi::xml_node fresh = row.insert_child_before("c", c);
            fresh.append_attribute("r") = ref.c_str();
            return fresh;
        }
    }
    pugi::xml_node fresh = row.append_child("c");
    fresh.append_attribute("r") = ref.c_str();
    return fresh;
}

// XML 1.0 cannot carry most control characters; Excel's own escape "_xHHHH_" can.
std::string excelText(const std::string& value) {
    // Excel allows at most 32767 characters in a cell, counted in UTF-16 units. The cut comes
    // before the escaping below, so it cannot split an escape sequence.
    const std::string text = truncateUtf16(toValidUtf8(value), 32767);
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            // Seven characters plus the terminator fill the buffer exactly; byte 0x01 becomes
            // "_x0001_".
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Replaces a cell's content, keeping its style. Values go in as inline strings,
// so the template's shared-string table is left untouched.
void putCell(pugi::xml_node c, const TableCell& cell, const char* style) {
    while (c.first_child()) c.remove_child(c.first_child());
    // A leftover type would change how the new content is read: with t="s", a number in <v> would
    // be taken as a shared-string index.
    c.remove_attribute("t");
    // The cell's own style wins; the passed one only serves cells without any.
    if (!c.attribute("s") && style && *style) c.append_attribute("s") = style;
    // The number takes precedence over the text. With neither, the cell stays present and styled
    // but empty.
    if (cell.number) {
        c.append_child("v").text().set(numberText(*cell.number).c_str());
    } else if (!cell.text.empty()) {
        c.append_attribute("t") = "inlineStr";
        pugi::xml_node t = c.append_child("is").append_child("t");
        // Without this attribute, leading and trailing spaces in the value could be dropped on
        // loading.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(excelText(cell.text).c_str());
    }
}

// Result of the header search. Columns are keyed by sheet position, so a header that appears twice
// in the template, say in C and F, gets both columns filled from the same source.
struct HeaderRow {
    int row = 0;
    std::map<int, int> columns;  // sheet column -> result table column (or kRowNumberColumn)
};

HeaderRow findHeaderRow(pugi::xml_node sheetData, const std::vector<std::string>& shared, const Table& table) {
    std::map<std::string, int> known;
    // emplace keeps the first entry for a name. With repeated table headers the leftmost column
    // wins, and because "序号" is added last, a record field of that name takes priority over the
    // running number.
    for (std::size_t i = 0; i < table.headers.size(); ++i) known.emplace(table.headers[i], static_cast<int>(i));
    known.emplace("序号", kRowNumberColumn);
    for (pugi::xml_node row : sheetData.children("row")) {
        const int r = row.attribute("r").as_int();
        // This compares the row's number, not how many rows were visited, so blank rows missing
        // from the XML still count towards the limit. Stopping here relies on ascending rows.
        if (r > kHeaderSearchRows) break;
        HeaderRow header{r, {}};
        for (pugi::xml_node c : row.children("c")) {
            auto it = known.find(trimBlank(cellText(c, shared)));
            if (it != known.end()) header.columns.emplace(parseRef(c.attribute("r").value()).first, it->second);
        }
        // One matching cell is enough, so a title row above the real header is chosen if one of
        // its cells equals a known name.
        if (!header.columns.empty()) return header;
    }
    throw ExportError("Excel 模板第一个工作表中没有找到表头（如 图号、零件名称、材料）");
}

void fillResults(pugi::xml_node sheetData, const HeaderRow& header, const Table& table) {
    // Styles of the first row under the header carry over to rows the template did not have.
    std::map<int, std::string> styles;
    // Read before any record is written. Only cells with a style of their own are remembered, so
    // other columns get no fallback style.
    if (pugi::xml_node first = sheetData.find_child_by_attribute("row", "r", std::to_string(header.row + 1).c_str()))
        for (pugi::xml_node c : first.children("c"))
            if (c.attribute("s")) styles[parseRef(c.attribute("r").value()).first] = c.attribute("s").value();

    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        // With the header in row 5, record 0 goes to row 6 and record 1 to row 7. Template rows
        // below the last record are not touched.
        pugi::xml_node row = rowAt(sheetData, header.row + 1 + static_cast<int>(i));
        row.remove_attribute("spans");  // a hint only, and possibly wrong now
        for (const auto& [col, source] : header.columns) {
            // The running number starts at 1 and carries a numeric value, so putCell stores it as
            // a number, not as text.
            const TableCell cell = source == kRowNumberColumn ? TableCell{std::to_string(i + 1), double(i + 1)}
                                                              : table.rows[i][static_cast<std::size_t>(source)];
            auto style = styles.find(col);
            putCell(cellAt(row, col), cell, style == styles.end() ? nullptr : style->second.c_str());
        }
    }
}

// Builds the sheet without cell styles or shared strings, so it depends on no other part of the
// template. The order sheetViews, cols, sheetData is fixed by the worksheet schema and has to be
// kept when elements are added.
std::string bomSheetXml(const Table& table) {
    pugi::xml_document doc;
    pugi::xml_node ws = doc.append_child("worksheet");
    ws.append_attribute("xmlns") = kMainNs;
    pugi::xml_node pane = ws.append_child("sheetViews").append_child("sheetView");
    pane.append_attribute("workbookViewId") = 0;
    pane = pane.append_child("pane");
    // Freezes the header: one row is split off and the scrolling pane starts at A2.
    pane.append_attribute("ySplit") = 1;
    pane.append_attribute("topLeftCell") = "A2";
    pane.append_attribute("activePane") = "bottomLeft";
    pane.append_attribute("state") = "frozen";
    pugi::xml_node cols = ws.append_child("cols");
    for (std::size_t i = 0; i < table.headers.size(); ++i) {
        pugi::xml_node col = cols.append_child("col");
        col.append_attribute("min") = i + 1;
        col.append_attribute("max") = i + 1;
        // Sheet widths are measured in characters, with 7 pixels taken per character here: 130 px
        // becomes about 18.57.
        col.append_attribute("width") = numberText(table.widthsPx[i] / 7.0).c_str();
        col.append_attribute("customWidth") = 1;
    }
    pugi::xml_node data = ws.append_child("sheetData");
    auto writeRow = [&](int number, const std::vector<TableCell>& cells) {
        pugi::xml_node row = data.append_child("row");
        row.append_attribute("r") = number;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            pugi::xml_node cell = row.append_child("c");
            cell.append_attribute("r") = (columnName(static_cast<int>(c) + 1) + std::to_string(number)).c_str();
            putCell(cell, cells[c], nullptr);
        }
    };
    std::vector<TableCell> header;
    for (const auto& h : table.headers) header.push_back({h, {}});
    writeRow(1, header);
    // Row 1 holds the headers, so table row 0 lands in sheet row 2.
    for (std::size_t r = 0; r < table.rows.size(); ++r) writeRow(static_cast<int>(r) + 2, table.rows[r]);
    return xmlText(doc);
}

// Registers a new worksheet part in the workbook, its relationships and the
// content types.
void addSheet(XlsxPackage& pkg, pugi::xml_document& workbook, pugi::xml_document& rels, const std::string& name,
              std::string xml) {
    // Takes the first free file name: with sheet1 to sheet3 present, the part becomes sheet4.xml.
    // Only the new part and the content types are stored in the package here; the changes to
    // workbook and rels stay in the caller's documents, which the caller must save afterwards.
    int n = 1;
    while (pkg.has("xl/worksheets/sheet" + std::to_string(n) + ".xml")) ++n;
    const std::string part = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
    pkg.set(part, std::move(xml));

    int idNumber = 1;
    // Relationship ids have to be unique within the rels part and are shared with styles, themes
    // and the like, so the number is searched for separately from the sheet's file number.
    auto idTaken = [&](const std::string& id) {
        return static_cast<bool>(rels.document_element().find_child_by_attribute("Relationship", "Id", id.c_str()));
    };
    while (idTaken("rId" + std::to_string(idNumber))) ++idNumber;
    const std::string id = "rId" + std::to_string(idNumber);
    pugi::xml_node rel = rels.document_element().append_child("Relationship");
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = kWorksheetRel;
    // Targets are relative to "xl/", so the first three characters are cut off:
    // "worksheets/sheet4.xml".
    rel.append_attribute("Target") = part.substr(3).c_str();

    pugi::xml_node sheets = workbook.document_element().child("sheets");
    // sheetId must be unique but need not be contiguous; with ids 1 and 7 the new sheet gets 8.
    unsigned maxId = 0;
    for (pugi::xml_node s : sheets.children("sheet")) maxId = std::max(maxId, s.attribute("sheetId").as_uint());
    pugi::xml_node sheet = sheets.append_child("sheet");
    sheet.append_attribute("name") = name.c_str();
    sheet.append_attribute("sheetId") = maxId + 1;
    // Writers declare the relationships prefix on the root or on each sheet;
    // declaring it here is valid either way.
    sheet.append_attribute("xmlns:r") = kRelsNs;
    sheet.append_attribute("r:id") = id.c_str();

    pugi::xml_document types = parseXml(pkg, "[Content_Types].xml");
    pugi::xml_node over = types.document_element().append_child("Override");
    // Part names in the content types start with a slash, unlike the keys used for the package.
    over.append_attribute("PartName") = ("/" + part).c_str();
    over.append_attribute("ContentType") = kWorksheetType;
    pkg.set("[Content_Types].xml", xmlText(types));
}

// Cells the export replaced may have held formulas; Excel rebuilds a missing
// calculation chain but reports a stale one as damage.
void dropCalcChain(XlsxPackage& pkg, pugi::xml_document& rels) {
    if (!pkg.has("xl/calcChain.xml")) return;
    pkg.remove("xl/calcChain.xml");
    // Searching for the file name inside the target matches both relative and absolute spellings.
    for (pugi::xml_node rel : rels.document_element().children("Relationship"))
        if (std::string(rel.attribute("Target").value()).find("calcChain.xml") != std::string::npos) {
            // Removing the node ends its use as an iteration position, so the loop must stop right
            // after.
            rels.document_element().remove_child(rel);
            break;
        }
    // Parsed afresh from the package, because addSheet may have stored a newer version with its
    // own entry.
    pugi::xml_document types = parseXml(pkg, "[Content_Types].xml");
    if (pugi::xml_node o = types.document_element().find_child_by_attribute("Override", "PartName", "/xl/calcChain.xml"))
        types.document_element().remove_child(o);
    pkg.set("[Content_Types].xml", xmlText(types));
}

}  // namespace

// Runs the whole export in memory and writes `file` only in the last step, so a template without a
// usable sheet or header throws before any output is made.
void writeExcelTemplateWorkbook(const std::filesystem::path& file, const std::vector<Record>& records,
                                const ExportOptions& options) {
    if (options.templatePath.empty()) throw ExportError("请选择 Excel 模板文件");
    const std::filesystem::path templatePath = pathFromUtf8(options.templatePath);
    std::error_code ec;
    // With the error_code overload a failed lookup, such as a denied path, does not throw a
    // filesystem error but counts as a missing file.
    if (!std::filesystem::is_regular_file(templatePath, ec))
        throw ExportError("Excel 模板文件不存在：" + options.templatePath);

    XlsxPackage pkg = XlsxPackage::read(templatePath);
    pugi::xml_document workbook = parseXml(pkg, "xl/workbook.xml");
    pugi::xml_document rels = parseXml(pkg, "xl/_rels/workbook.xml.rels");

    // The first worksheet and the shared strings, through the workbook's relationships.
    pugi::xml_node first = workbook.document_element().child("sheets").child("sheet");
    std::string firstId;
    // The relationships prefix is chosen by the program that wrote the file, so the attribute is
    // recognised by its ":id" ending. "sheetId" does not match, as it has no colon.
    for (pugi::xml_attribute a : first.attributes()) {
        const std::string attr = a.name();
        if (attr.size() > 3 && attr.compare(attr.size() - 3, 3, ":id") == 0) firstId = a.value();
    }
    std::string sheetPart, sharedPart;
    for (pugi::xml_node rel : rels.document_element().children("Relationship")) {
        const std::string type = rel.attribute("Type").value();
        // The first <sheet> entry decides, not the part's file name: the first tab may well be
        // sheet3.xml.
        if (firstId == rel.attribute("Id").value()) sheetPart = partFromTarget(rel.attribute("Target").value());
        // Only the last 13 characters, the length of "sharedStrings", are compared, because the
        // start of the type URI differs between the transitional and strict variants of the
        // format.
        if (type.size() >= 13 && type.compare(type.size() - 13, 13, "sharedStrings") == 0)
            sharedPart = partFromTarget(rel.attribute("Target").value());
    }
    if (sheetPart.empty() || !pkg.has(sheetPart)) throw ExportError("Excel 模板中没有工作表");

    pugi::xml_document sheet = parseXml(pkg, sheetPart);
    pugi::xml_node sheetData = sheet.document_element().child("sheetData");
    if (!sheetData) throw ExportError("Excel 模板的第一个工作表无法识别");
    // Has to come before the header search and the filling, as both look up rows and cells by
    // their "r" values.
    numberRowsAndCells(sheetData);

    const Table results = resultTable(records);
    const HeaderRow header = findHeaderRow(sheetData, sharedStrings(pkg, sharedPart), results);
    fillResults(sheetData, header, results);
    sheet.document_element().remove_child("dimension");  // optional, and stale now
    pkg.set(sheetPart, xmlText(sheet));

    if (options.withBomSheet) {
        // The existing names are reserved before a new one is requested, since sheet names must be
        // unique within a workbook.
        SheetNamer names;
        for (pugi::xml_node s : workbook.document_element().child("sheets").children("sheet"))
            names.reserve(s.attribute("name").value());
        std::vector<const Record*> all;
        for (const auto& r : records) all.push_back(&r);
        addSheet(pkg, workbook, rels, names.take("BOM明细"), bomSheetXml(bomTable(all)));
    }
    dropCalcChain(pkg, rels);
    // Stored only now because addSheet and dropCalcChain may still have changed these documents;
    // saving them earlier would lose the new sheet's entries.
    pkg.set("xl/workbook.xml", xmlText(workbook));
    pkg.set("xl/_rels/workbook.xml.rels", xmlText(rels));
    pkg.write(file);
}

}  // namespace kovela

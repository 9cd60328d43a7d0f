/*
 * Reads a ledger file into plain tables of text cells, one table per worksheet, or a single one
 * for CSV. The file extension picks the reader: xlsx is unpacked and its XML parts are parsed, xls
 * goes through FreeXL, and CSV is decoded to UTF-8 and split by hand. The workbook readers keep
 * blank cells in place, since later code finds its columns by index and expects a header row above
 * its data. Problems that make a file unusable are reported as LedgerError, while a single
 * unreadable xls cell just stays blank.
 */
#include "ledger/ledger_table.h"

#include <freexl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <sstream>

#include "common/atomic_file.h"
#include "common/charset_converter.h"
#include "common/drawing_files.h"
#include "common/utf8_text.h"
#include "export/export_options.h"
#include "export/xlsx_package.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// An encrypted OOXML workbook is not a zip but a compound file, like .xls.
constexpr char kCompoundFileMagic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw LedgerError("台账文件无法读取：" + pathToUtf8(file));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool startsWithCompoundMagic(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    // A file shorter than eight bytes fails the count test and is simply not a compound file.
    return in.gcount() == 8 && std::equal(head, head + 8, kCompoundFileMagic);
}

// ---- xlsx ------------------------------------------------------------------

pugi::xml_document parsePart(const XlsxPackage& pkg, const std::string& part) {
    pugi::xml_document doc;
    // pugixml parses its own copy of the buffer here, so the returned document does not depend on
    // the package's bytes.
    if (!doc.load_buffer(pkg.get(part).data(), pkg.get(part).size()))
        throw LedgerError("台账文件已损坏（" + part + " 无法解析）");
    return doc;
}

// A string is either one plain text or a series of formatted runs; runs "AB" and "-1" are joined
// to "AB-1". Shared and inline strings both come through here.
std::string runsText(pugi::xml_node si) {
    if (auto t = si.child("t")) return t.text().get();
    std::string s;
    for (auto r : si.children("r")) s += r.child("t").text().get();
    return s;
}

// "BC12" -> 54 (zero-based column), -1 when the reference has no letters.
int columnOf(const char* ref) {
    int col = 0;
    bool any = false;
    for (; *ref && std::isalpha(static_cast<unsigned char>(*ref)); ++ref) {
        // Letters are digits 1 to 26 in base 26: for "BC", B gives 2, then 2 * 26 + 3 = 55, and
        // the return below subtracts 1 to reach 54.
        col = col * 26 + (std::toupper(static_cast<unsigned char>(*ref)) - 'A' + 1);
        any = true;
        // 16384 is the column limit of an xlsx sheet. Stopping here also keeps a long run of
        // letters from overflowing col.
        if (col > 16384) return -1;
    }
    return any ? col - 1 : -1;
}

// Worksheet parts in workbook order, from the workbook's relationships.
std::vector<std::string> sheetParts(const XlsxPackage& pkg) {
    std::map<std::string, std::string> targets;
    if (pkg.has("xl/_rels/workbook.xml.rels")) {
        pugi::xml_document rels = parsePart(pkg, "xl/_rels/workbook.xml.rels");
        for (auto r : rels.child("Relationships").children("Relationship")) {
            std::string target = r.attribute("Target").value();
            // A target with a leading slash counts from the package root, others from the
            // workbook's folder: "worksheets/sheet2.xml" becomes "xl/worksheets/sheet2.xml".
            if (!target.empty() && target[0] == '/') target = target.substr(1);
            else target = "xl/" + target;
            targets[r.attribute("Id").value()] = target;
        }
    }
    std::vector<std::string> parts;
    pugi::xml_document wb = parsePart(pkg, "xl/workbook.xml");
    for (auto s : wb.child("workbook").child("sheets").children("sheet")) {
        auto it = targets.find(s.attribute("r:id").value());
        if (it != targets.end() && pkg.has(it->second)) parts.push_back(it->second);
    }
    // When no listed sheet leads to an existing part, the usual name of the first sheet is tried.
    if (parts.empty() && pkg.has("xl/worksheets/sheet1.xml")) parts.push_back("xl/worksheets/sheet1.xml");
    return parts;
}

std::vector<LedgerSheet> readXlsx(const fs::path& file) {
    // Must come before the package is opened, because an encrypted workbook is not a zip and would
    // be reported as damaged.
    if (startsWithCompoundMagic(file)) throw LedgerError("台账文件已加密，请先取消密码保护后再导入");
    XlsxPackage pkg;
    try {
        pkg = XlsxPackage::read(file);
    } catch (const ExportError&) {
        throw LedgerError("台账文件已损坏或不是 Excel 工作簿：" + pathToUtf8(file));
    }
    try {
        std::vector<std::string> shared;
        if (pkg.has("xl/sharedStrings.xml")) {
            pugi::xml_document sst = parsePart(pkg, "xl/sharedStrings.xml");
            for (auto si : sst.child("sst").children("si")) shared.push_back(runsText(si));
        }
        std::vector<LedgerSheet> sheets;
        for (const std::string& part : sheetParts(pkg)) {
            pugi::xml_document doc = parsePart(pkg, part);
            LedgerSheet sheet;
            for (auto row : doc.child("worksheet").child("sheetData").children("row")) {
                LedgerRow cells;
                int next = 0;
                for (auto c : row.children("c")) {
                    // The cell reference is optional in the format; without a usable one the cell
                    // follows its left neighbour.
                    int col = c.attribute("r") ? columnOf(c.attribute("r").value()) : next;
                    if (col < 0) col = next;
                    std::string type = c.attribute("t").value();
                    std::string value;
                    if (type == "s") {
                        // A cell without an index gets the table size as default, which fails the
                        // range test just like an index that is too large, and the value stays
                        // empty.
                        std::size_t i = c.child("v").text().as_ullong(shared.size());
                        if (i < shared.size()) value = shared[i];
                    } else if (type == "inlineStr") {
                        value = runsText(c.child("is"));
                    } else {
                        value = c.child("v").text().get();  // numbers, booleans, formula results as written
                    }
                    // Blank cells are often left out of the file. If a row stores only A and C,
                    // the row grows to three cells and index 1 stays empty.
                    if (static_cast<std::size_t>(col) >= cells.size()) cells.resize(col + 1);
                    cells[col] = std::move(value);
                    next = col + 1;
                }
                // Rows keep their position so that a header row stays above its data.
                int r = row.attribute("r").as_int(static_cast<int>(sheet.size()) + 1) - 1;
                // Skipped rows are filled with empty ones: with one row read and the next numbered
                // 4, r is 3, the sheet grows to three rows and the new one lands at index 3. A row
                // number that goes backwards or jumps by a million or more is ignored and the row
                // is appended, so a stray number cannot claim huge memory.
                if (r >= static_cast<int>(sheet.size()) && r < static_cast<int>(sheet.size()) + 1000000)
                    sheet.resize(r);
                sheet.push_back(std::move(cells));
            }
            sheets.push_back(std::move(sheet));
        }
        return sheets;
    } catch (const ExportError&) {
        throw LedgerError("台账文件已损坏：" + pathToUtf8(file));
    }
}

// ---- xls -------------------------------------------------------------------

std::string numberText(double v) {
    // Whole numbers print without a fraction, so a drawing number stored as 1201.0 reads "1201".
    // The bound keeps the cast well inside the range of long long.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::vector<LedgerSheet> readXls(const fs::path& file) {
    const void* handle = nullptr;
    int rc = freexl_open(pathToUtf8(file).c_str(), &handle);
    if (rc != FREEXL_OK) {
        // The guard below does not exist yet, so a handle left by a failed open is closed by hand.
        if (handle) freexl_close(handle);
        throw LedgerError("台账文件已损坏或不是 Excel 97-2003 工作簿：" + pathToUtf8(file));
    }
    // Closes the workbook on every way out from here on, including the throws.
    struct Closer {
        const void* h;
        ~Closer() { freexl_close(h); }
    } closer{handle};
    unsigned int info = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw LedgerError("台账文件已加密，请先取消密码保护后再导入");
    unsigned int count = 0;
    if (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) count = 0;
    std::vector<LedgerSheet> sheets;
    for (unsigned int s = 0; s < count; ++s) {
        if (freexl_select_active_worksheet(handle, static_cast<unsigned short>(s)) != FREEXL_OK) continue;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK) continue;
        LedgerSheet sheet;
        sheet.reserve(rows);
        for (unsigned int r = 0; r < rows; ++r) {
            // Starts with all cells empty, so one that cannot be read or has no usable type keeps
            // its place and later columns do not shift.
            LedgerRow cells(cols);
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(handle, r, c, &v) != FREEXL_OK) continue;
                switch (v.type) {
                case FREEXL_CELL_INT: cells[c] = std::to_string(v.value.int_value); break;
                case FREEXL_CELL_DOUBLE: cells[c] = numberText(v.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                // FreeXL hands dates and times over as formatted text, so they share the text
                // branch.
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    if (v.value.text_value) cells[c] = v.value.text_value;
                    break;
                default: break;
                }
            }
            sheet.push_back(std::move(cells));
        }
        sheets.push_back(std::move(sheet));
    }
    if (sheets.empty()) throw LedgerError("台账文件中没有可读取的工作表：" + pathToUtf8(file));
    return sheets;
}

// ---- csv -------------------------------------------------------------------

std::string gbkToUtf8(const std::string& bytes) {
    // GB18030 includes GBK, so one converter serves both. If it is unavailable the bytes are
    // returned unchanged.
    CharsetConverter gb18030("GB18030");
    if (!gb18030.ok()) return bytes;
    std::string out;
    gb18030.append(bytes, out, false);
    return out;
}

// Counts the candidates in the first line only, ignoring those inside quotes. "a;b;c,d" has two
// semicolons and one comma, so the semicolon is chosen. On a tie the earlier entry of seps wins,
// which makes the comma the default for a line with no separator.
char guessSeparator(const std::string& text) {
    std::size_t end = text.find('\n');
    std::string first = text.substr(0, end);
    int counts[3] = {0, 0, 0};
    const char seps[3] = {',', ';', '\t'};
    bool quoted = false;
    for (char c : first) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        for (int i = 0; i < 3; ++i)
            if (c == seps[i]) ++counts[i];
    }
    int best = 0;
    for (int i = 1; i < 3; ++i)
        if (counts[i] > counts[best]) best = i;
    return seps[best];
}

}  // namespace

// A single pass with two states, inside and outside quotes. Inside, separators and line breaks are
// ordinary text, so a cell may span lines. Outside, LF, CR and CR LF each end a row, and a blank
// line becomes a row with one empty cell, which keeps later rows in position.
LedgerSheet parseCsv(const std::string& bytes) {
    std::string text = bytes;
    // A byte order mark settles the encoding as UTF-8 and is removed, or it would stick to the
    // first header. Without one, text that is not valid UTF-8 is taken as GBK.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    else if (!isValidUtf8(text)) text = gbkToUtf8(text);
    const char sep = guessSeparator(text);
    LedgerSheet rows;
    LedgerRow row;
    std::string cell;
    bool quoted = false;
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            // A doubled quote stands for one quote character; the extra step skips its second half
            // so that it does not end the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens quoting only while the cell is still empty; in 5"x3 it is kept as text.
        if (c == '"' && cell.empty()) {
            quoted = true;
            any = true;
        } else if (c == sep) {
            row.push_back(std::move(cell));
            cell.clear();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
            any = false;
        } else {
            cell += c;
            any = true;
        }
    }
    // Emits a last row that has no line break. After a final line break any is false and the cell
    // is empty, so no extra row appears; "a," still ends with an empty second cell because the
    // separator set any.
    if (any || !cell.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<LedgerSheet> readLedgerSheets(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw LedgerError("台账文件不存在：" + pathToUtf8(file));
    std::string ext = lowerExtension(file);
    if (ext == ".xlsx" || ext == ".xlsm") return readXlsx(file);
    if (ext == ".xls") return readXls(file);
    // Text files share the CSV reader, which also recognises tab-separated columns.
    if (ext == ".csv" || ext == ".txt") return {parseCsv(readAll(file))};
    throw LedgerError("不支持的台账格式：" + (ext.empty() ? pathToUtf8(file.filename()) : ext) +
                      "（支持 .xlsx、.xls、.csv）");
}

}  // namespace kovela

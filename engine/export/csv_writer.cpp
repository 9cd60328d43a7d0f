#include "csv_writer.h"

#include <stdexcept>

#include "common/atomic_file.h"
#include "export_options.h"
#include "result_table.h"
#include "common/utf8_text.h"

namespace kovela {

namespace {

void appendField(std::string& out, const std::string& value) {
    const std::string text = toValidUtf8(value);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void appendLine(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        appendField(out, fields[i]);
    }
    out += "\r\n";
}

std::string tableCsv(const Table& table) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(table.rows.size());
    for (const auto& cells : table.rows) {
        std::vector<std::string> texts;
        texts.reserve(cells.size());
        for (const auto& c : cells) texts.push_back(c.text);
        rows.push_back(std::move(texts));
    }
    return csvText(table.headers, rows);
}

void write(const std::filesystem::path& path, const std::string& text) {
    try {
        writeFileAtomic(path, text);
    } catch (const std::runtime_error& e) {
        throw ExportError(e.what());
    }
}

}  // namespace

std::string csvText(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
    std::string out = "\xEF\xBB\xBF";
    appendLine(out, headers);
    for (const auto& row : rows) appendLine(out, row);
    return out;
}

std::vector<std::string> writeCsvExport(const std::filesystem::path& path, const std::vector<Record>& records) {
    std::vector<const Record*> withBom;
    for (const auto& r : records)
        if (!r.bom.empty()) withBom.push_back(&r);

    // Both texts are built before anything is written, so a failure while
    // building leaves no half of the pair behind.
    const std::string main = tableCsv(resultTable(records));
    const std::string bom = withBom.empty() ? std::string() : tableCsv(bomTable(withBom));

    std::vector<std::string> written;
    write(path, main);
    written.push_back(pathToUtf8(path));
    if (!withBom.empty()) {
        std::filesystem::path bomPath = path.parent_path() / pathFromUtf8(pathToUtf8(path.stem()) + "_bom.csv");
        write(bomPath, bom);
        written.push_back(pathToUtf8(bomPath));
    }
    return written;
}

}  // namespace kovela

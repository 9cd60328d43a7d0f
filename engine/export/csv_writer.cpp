/*
 * Encodes a RowSource as CSV text and publishes it through a temporary file, first with one row
 * per record and then, if some record has BOM rows, as a second file for those. Rows are made on
 * demand, and their encoded lines gather in a buffer that goes to disk in chunks. The two files
 * are committed separately, so a failure in the second leaves the first in place.
 */
#include "csv_writer.h"

#include <fstream>
#include <stdexcept>

#include "common/atomic_file.h"
#include "export_commit.h"
#include "export_options.h"
#include "common/utf8_text.h"
#include "result_table.h"

namespace kovela {

namespace {

void appendField(std::string& out, const std::string& value) {
    const std::string text = toValidUtf8(value);
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        out += text;
        return;
    }
    // Inner quotes are doubled, so a"b becomes "a""b" with the outer pair added.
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

// Streams the table into `target` through a temporary file, row by row.
void writeCsvFile(const std::filesystem::path& target, const RowSource& table) {
    AtomicFile file(target);
    {
        std::ofstream out(file.tempPath(), std::ios::binary | std::ios::trunc);
        if (!out) throw ExportError("无法写入导出文件：" + pathToUtf8(target));
        // The mark and the header line share the buffer with the first rows, so a table without
        // rows still gives a file with both.
        std::string line = "\xEF\xBB\xBF";
        appendLine(line, table.headers());
        std::vector<std::string> texts;
        for (std::size_t r = 0; r < table.rowCount(); ++r) {
            texts.clear();
            for (auto& cell : table.row(r)) texts.push_back(std::move(cell.text));
            appendLine(line, texts);
            if (line.size() > (1u << 20)) {
                out.write(line.data(), static_cast<std::streamsize>(line.size()));
                line.clear();
            }
        }
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        // Flushing before the check brings buffered write errors to light, and the throw then
        // skips the commit.
        out.flush();
        if (!out) throw ExportError("无法写入导出文件：" + pathToUtf8(target) + "（磁盘已满？）");
    }
    commitExport(file);
}

}  // namespace

std::vector<std::string> writeCsvExport(const std::filesystem::path& path, const std::vector<Record>& records) {
    std::vector<const Record*> withBom;
    for (const auto& r : records)
        if (!r.bom.empty()) withBom.push_back(&r);

    std::vector<std::string> written;
    writeCsvFile(path, ResultRows(records));
    written.push_back(pathToUtf8(path));
    if (!withBom.empty()) {
        // The given extension is not used: "parts.txt" leads to "parts_bom.csv".
        std::filesystem::path bomPath = path.parent_path() / pathFromUtf8(pathToUtf8(path.stem()) + "_bom.csv");
        writeCsvFile(bomPath, BomRows(withBom));
        written.push_back(pathToUtf8(bomPath));
    }
    return written;
}

}  // namespace kovela

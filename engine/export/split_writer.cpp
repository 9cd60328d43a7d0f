/*
 * Groups records by the trimmed value of one field and writes a workbook for each group. The map
 * holds copies of the records, while a separate vector keeps the order of first appearance, which
 * decides the writing order and which of two clashing names stays unnumbered. Each file is
 * committed before the next is begun, so an error midway leaves the earlier ones on disk.
 */
#include "split_writer.h"

#include <map>
#include <set>

#include "common/atomic_file.h"
#include "export_commit.h"
#include "common/plain_text.h"
#include "common/utf8_text.h"
#include "xlsx_writer.h"

namespace kovela {

namespace {

void writeOne(const std::filesystem::path& target, const std::vector<Record>& records, const ExportOptions& options) {
    AtomicFile file(target);
    writeExcelWorkbook(file.tempPath(), records, options);
    commitExport(file);
}

}  // namespace

std::string fileNamePart(const std::string& value) {
    std::string s = toValidUtf8(trimBlank(value));
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos) c = '_';
    }
    // The cut comes before the stripping below because it can itself leave a dot or blank at the
    // end.
    s = truncateUtf16(s, 80);
    // Windows drops trailing dots and blanks; "." and ".." are not names.
    while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.pop_back();
    return s.empty() ? std::string("未填写") : s;
}

std::vector<std::string> writeSplitExcel(const std::filesystem::path& path, const std::vector<Record>& records,
                                         const ExportOptions& options) {
    const std::string field = trimBlank(options.splitField);
    if (field.empty()) throw ExportError("拆分导出需要填写拆分字段名");

    // One group per trimmed value, in order of first appearance.
    std::vector<std::string> order;
    std::map<std::string, std::vector<Record>> groups;
    for (const auto& r : records) {
        const std::string* v = r.field(field);
        // Records without the field share the empty group with those whose value is blank.
        const std::string value = trimBlank(v ? *v : std::string());
        auto [it, fresh] = groups.try_emplace(value);
        if (fresh) order.push_back(value);
        it->second.push_back(r);
    }

    std::vector<std::string> written;
    // Without records there is no value to name a file after, so one workbook goes to the chosen
    // path itself.
    if (order.empty()) {
        writeOne(path, records, options);
        written.push_back(pathToUtf8(path));
        return written;
    }
    const std::string stem = pathToUtf8(path.stem());
    const std::string ext = path.has_extension() ? pathToUtf8(path.extension()) : std::string(".xlsx");
    // Distinct values can clean to the same name ("a/b", "a_b"), and case-insensitive
    // file systems merge "A" and "a": such names get "_2", "_3", ...
    std::set<std::string> used;
    for (const auto& value : order) {
        const std::string part = fileNamePart(value);
        std::string name = stem + "_" + part;
        // With stem "out", "a/b" takes "out_a_b" and a later "a_b" gets "out_a_b_2". Numbered
        // names enter the set too, so a value "a_b_2" after these becomes "out_a_b_2_2".
        for (int n = 2; used.count(asciiLower(name)); ++n) name = stem + "_" + part + "_" + std::to_string(n);
        used.insert(asciiLower(name));
        const std::filesystem::path target = path.parent_path() / pathFromUtf8(name + ext);
        writeOne(target, groups[value], options);
        written.push_back(pathToUtf8(target));
    }
    return written;
}

}  // namespace kovela

#include "write_export.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/atomic_file.h"
#include "export_commit.h"
#include "csv_writer.h"
#include "excel_template_writer.h"
#include "json_writer.h"
#include "split_writer.h"
#include "sqlite_writer.h"
#include "xlsx_writer.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// Checks the target before any writer runs, so the user reads why the file
// cannot be written instead of a library's generic error.
void checkTarget(const fs::path& target, const std::string& shown) {
    std::error_code ec;
    if (fs::is_directory(target, ec)) throw ExportError("导出路径是一个文件夹：" + shown);
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    if (!fs::is_directory(folder, ec)) throw ExportError("导出目录不存在：" + pathToUtf8(folder));

    AtomicFile probe(target);  // removed again when it goes out of scope
    std::ofstream out(probe.tempPath(), std::ios::binary);
    if (!out) throw ExportError("无法写入导出文件：" + shown + "（" + std::strerror(errno) + "）");
}

// Writers that need a path of their own write a temporary file that is renamed
// over the target only once it is complete.
template <typename Writer>
void viaTemporary(const fs::path& target, Writer write) {
    AtomicFile file(target);
    write(file.tempPath());
    commitExport(file);
}

}  // namespace

std::vector<std::string> writeExport(const std::string& format, const std::string& path,
                                     const std::vector<Record>& records, const ExportOptions& options) {
    static const char* const kFormats[] = {"excel", "csv", "json", "sqlite", "split_excel", "excel_template"};
    bool known = false;
    for (const char* f : kFormats) known = known || format == f;
    if (!known) throw ExportError("不支持的导出格式：" + format);
    if (path.empty()) throw ExportError("导出路径为空");

    const fs::path target = pathFromUtf8(path);
    checkTarget(target, path);

    if (format == "csv") return writeCsvExport(target, records);
    if (format == "split_excel") return writeSplitExcel(target, records, options);
    if (format == "json") {
        writeJsonExport(target, records);
    } else if (format == "excel_template") {
        viaTemporary(target, [&](const fs::path& tmp) { writeExcelTemplateWorkbook(tmp, records, options); });
    } else if (format == "sqlite") {
        viaTemporary(target, [&](const fs::path& tmp) { writeSqliteDatabase(tmp, records); });
    } else {
        viaTemporary(target, [&](const fs::path& tmp) { writeExcelWorkbook(tmp, records, options); });
    }
    return {path};
}

}  // namespace kovela

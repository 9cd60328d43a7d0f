#include "xlsx_writer.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <map>
#include <memory>

#include "common/atomic_file.h"
#include "result_table.h"
#include "sheet_names.h"
#include "common/utf8_text.h"

namespace kovela {

namespace {

constexpr std::size_t kMaxCellText = 32767;   // Excel's limit per cell, in UTF-16 units
constexpr std::size_t kMaxRows = 1048576;     // rows per sheet, header included

struct Formats {
    lxw_format* header = nullptr;
    lxw_format* confidence = nullptr;
};

void checkExcelWrite(lxw_error err, const char* what) {
    if (err != LXW_NO_ERROR) throw ExportError(std::string("Excel 写入失败（") + what + "）：" + lxw_strerror(err));
}

void writeTable(lxw_workbook* wb, const std::string& sheetName, const RowSource& table, const Formats& fmt) {
    if (table.rowCount() + 1 > kMaxRows)
        throw ExportError("结果超过 Excel 单个工作表 1048576 行的上限，请改用 CSV 或 SQLite 导出");
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.c_str());
    if (!ws) throw ExportError("Excel 写入失败：无法创建工作表 " + sheetName);

    const auto& headers = table.headers();
    for (std::size_t c = 0; c < headers.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        checkExcelWrite(worksheet_write_string(ws, 0, col, toValidUtf8(headers[c]).c_str(), fmt.header), "表头");
        worksheet_set_column_pixels(ws, col, col, static_cast<uint32_t>(table.widthsPx()[c]), nullptr);
    }
    // Rows are made and written one at a time; the workbook streams them to disk.
    for (std::size_t r = 0; r < table.rowCount(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        const std::vector<TableCell> cells = table.row(r);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const TableCell& cell = cells[c];
            if (cell.number) {
                checkExcelWrite(worksheet_write_number(ws, row, col, *cell.number, cell.twoDecimals ? fmt.confidence : nullptr), "数值");
            } else if (!cell.text.empty()) {
                // Cells are always written as text: a value such as "=A1" stays a value.
                std::string text = truncateUtf16(toValidUtf8(cell.text), kMaxCellText);
                checkExcelWrite(worksheet_write_string(ws, row, col, text.c_str(), nullptr), "单元格");
            }
        }
    }
    worksheet_freeze_panes(ws, 1, 0);
    if (table.rowCount() > 0 && !headers.empty())
        worksheet_autofilter(ws, 0, 0, static_cast<lxw_row_t>(table.rowCount()),
                             static_cast<lxw_col_t>(headers.size() - 1));
}

// Records grouped by source file, in order of first appearance, keeping only
// files that have BOM rows.
std::vector<std::vector<const Record*>> bomGroupsByFile(const std::vector<Record>& records) {
    std::vector<std::vector<const Record*>> groups;
    std::map<std::string, std::size_t> index;
    for (const auto& r : records) {
        if (r.bom.empty()) continue;
        auto [it, fresh] = index.try_emplace(r.file, groups.size());
        if (fresh) groups.emplace_back();
        groups[it->second].push_back(&r);
    }
    return groups;
}

// A write that failed for want of space: the system said so, or the folder
// has next to nothing left.
bool diskFull(const std::filesystem::path& file, int error) {
    if (error == ENOSPC || error == EDQUOT) return true;
    std::error_code ec;
    const auto room = std::filesystem::space(file.parent_path(), ec);
    return !ec && room.available < 1024 * 1024;
}

struct WorkbookCloser {
    void operator()(lxw_workbook* wb) const {
        // Only reached on an error path: closing writes the file, which the
        // caller's temporary-file guard then removes.
        if (wb) workbook_close(wb);
    }
};

}  // namespace

void writeExcelWorkbook(const std::filesystem::path& file, const std::vector<Record>& records,
                        const ExportOptions& options) {
    const std::string name = pathToUtf8(file);
    // Constant-memory mode writes each finished row to a temporary file instead
    // of keeping the whole sheet; the tables are written strictly row by row.
    lxw_workbook_options wbOptions{};
    wbOptions.constant_memory = LXW_TRUE;
    std::unique_ptr<lxw_workbook, WorkbookCloser> wb(workbook_new_opt(name.c_str(), &wbOptions));
    if (!wb) throw ExportError("Excel 写入失败：无法创建工作簿");

    Formats fmt;
    fmt.header = workbook_add_format(wb.get());
    format_set_bold(fmt.header);
    format_set_bg_color(fmt.header, 0xEEEEEE);
    fmt.confidence = workbook_add_format(wb.get());
    format_set_num_format(fmt.confidence, "0.00");

    SheetNamer names;
    writeTable(wb.get(), names.take("解析结果"), ResultRows(records), fmt);
    if (options.bomPerFileSheet) {
        for (const auto& group : bomGroupsByFile(records))
            writeTable(wb.get(), names.take(group.front()->fileName), BomRows(group), fmt);
    } else {
        std::vector<const Record*> all;
        all.reserve(records.size());
        for (const auto& r : records) all.push_back(&r);
        writeTable(wb.get(), names.take("BOM明细"), BomRows(all), fmt);
    }

    errno = 0;
    lxw_error err = workbook_close(wb.release());
    if (err != LXW_NO_ERROR) {
        // The library's own text for a full disk is a zip error code.
        // `file` is the temporary file beside the target: name its folder.
        if (diskFull(file, errno))
            throw ExportError("无法写入导出文件：" + pathToUtf8(file.parent_path()) + " 空间不足（磁盘已满？）");
        throw ExportError(std::string("Excel 写入失败：") + lxw_strerror(err));
    }
}

}  // namespace kovela

#pragma once
// Export into a user's own workbook ("excel_template").
//
// The template's first worksheet must hold a header row: the first row (among
// the first 50) with a cell whose text is a column of the result table
// ("图号", "零件名称", "材料", an extra field name, "解析状态", ...) or "序号"
// (running number). One row per record is written below that row, into the
// columns whose header matched; every other cell, style, sheet and part of the
// template is kept. Rows already present below the header (pre-formatted
// rows) are filled in place, new cells take the style of the first row under
// the header. With "with_bom_sheet" a sheet "BOM明细" with the BOM rows is
// added. The template file itself is never changed.

#include <filesystem>
#include <vector>

#include "common/records.h"
#include "export_options.h"

namespace kovela {

// Writes the filled copy to `file` directly (callers hand in a temporary
// path). Throws ExportError: no template chosen, unreadable template, no
// recognisable header row.
void writeExcelTemplateWorkbook(const std::filesystem::path& file, const std::vector<Record>& records,
                                const ExportOptions& options);

}  // namespace kovela

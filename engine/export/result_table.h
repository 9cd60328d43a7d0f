#pragma once
// The result table as the client shows it, flattened into headers and cells, so
// that the workbook and the CSV file carry the same columns, labels and texts as
// the screen. BOM rows get a table of their own keyed by source file and page.

#include <optional>
#include <string>
#include <vector>

#include "common/records.h"

namespace kovela {

struct TableCell {
    std::string text;               // what the table shows
    std::optional<double> number;   // the exact value, where the cell is numeric
};

struct Table {
    std::vector<std::string> headers;
    std::vector<int> widthsPx;      // column width in pixels, one per header
    std::vector<std::vector<TableCell>> rows;
};

// Labels and texts of single cells.
std::string statusLabel(const std::string& status);   // "success" -> "解析成功", ...
std::string elapsedText(double elapsedSec);           // "", "12 秒", "1 分 15 秒", "2 小时 3 分"
std::string parsedAtText(double parsedAt);            // local "2024-03-07 09:05:02", "" for 0
std::string confidenceText(double confidence);        // two decimals

// Field names beyond the six standard ones, in order of first appearance.
std::vector<std::string> extraFieldNames(const std::vector<Record>& records);
// BOM column names of the given records' rows, in order of first appearance.
std::vector<std::string> bomColumnNames(const std::vector<const Record*>& records);

// One row per record: 源文件名 … 重量, extra fields, 置信度 … 源文件路径.
Table resultTable(const std::vector<Record>& records);
// One row per BOM row of the given records: 源文件名, 页面/布局名称, 图号, 序号, BOM columns.
Table bomTable(const std::vector<const Record*>& records);

}  // namespace kovela

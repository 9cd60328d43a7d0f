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
    bool twoDecimals = false;       // a number shown with two decimals (confidences)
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
std::string confidenceText(double confidence);
// A confidence as exported: rounded to four decimals, so that a sum such as
// 0.35 + 0.5 is written 0.85 and not 0.8499999999999999.
double exportedConfidence(double confidence);
// The number a cell's text is, when the whole text is a plain decimal number
// ("12", "-3.5", " 7 "); none for "12件", "1/2", "", "nan".
std::optional<double> plainNumber(const std::string& text);        // two decimals
// A number as stored in a file: the shortest text that reads back as the same
// double ("0.1", not "0.10000000000000001").
std::string numberText(double value);
// The BOM row's number as printed: `seq`, or its own "序号" cell when `seq` is empty.
std::string bomSeqText(const BomRow& row);

// Field names beyond the six standard ones, in order of first appearance.
std::vector<std::string> extraFieldNames(const std::vector<Record>& records);
// BOM column names of the given records' rows, in order of first appearance,
// without "序号": the sequence leads every BOM table as its own column.
std::vector<std::string> bomColumnNames(const std::vector<const Record*>& records);

// A table whose rows are made one at a time, so that writers can stream large
// result lists without holding every cell twice.
class RowSource {
public:
    virtual ~RowSource() = default;
    const std::vector<std::string>& headers() const { return m_headers; }
    const std::vector<int>& widthsPx() const { return m_widths; }
    virtual std::size_t rowCount() const = 0;
    virtual std::vector<TableCell> row(std::size_t index) const = 0;

protected:
    void addColumn(const std::string& header, int widthPx);

private:
    std::vector<std::string> m_headers;
    std::vector<int> m_widths;  // column width in pixels, one per header
};

// One row per record: 源文件名 … 重量, extra fields, 置信度 … 源文件路径.
class ResultRows : public RowSource {
public:
    explicit ResultRows(const std::vector<Record>& records);  // keeps a reference
    std::size_t rowCount() const override { return m_records.size(); }
    std::vector<TableCell> row(std::size_t index) const override;

private:
    const std::vector<Record>& m_records;
    std::vector<std::string> m_extras;
};

// One row per BOM row of the given records: 源文件名, 页面/布局名称, 图号, 序号, BOM columns.
class BomRows : public RowSource {
public:
    explicit BomRows(const std::vector<const Record*>& records);
    std::size_t rowCount() const override { return m_rows.size(); }
    std::vector<TableCell> row(std::size_t index) const override;

private:
    std::vector<std::pair<const Record*, const BomRow*>> m_rows;
    std::vector<std::string> m_columns;
};

// Every row at once, for small tables.
Table toTable(const RowSource& source);
Table resultTable(const std::vector<Record>& records);
Table bomTable(const std::vector<const Record*>& records);

}  // namespace kovela

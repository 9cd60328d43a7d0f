/*
 * Turns records and their BOM rows into headers, column widths and cells for the export writers.
 * ResultRows and BomRows fix their columns in the constructor, after scanning the records for
 * extra names, and then build a row on request in that same order, so the addColumn calls and the
 * pushes in row() must change together. Both refer to the caller's records instead of copying
 * them, so these must outlive the source and stay unmodified. The free functions format single
 * cells, and toTable collects a source's rows.
 */
#include "result_table.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <unordered_set>

#include "export/record_fields.h"

namespace kovela {

namespace {
const char* const kBomSeqHeader = "序号";
}  // namespace

std::string statusLabel(const std::string& status) {
    if (status == "success") return "解析成功";
    if (status == "failed") return "解析失败";
    if (status == "converted") return "转换成功";
    if (status == "cached") return "缓存命中";
    return status;
}

std::string elapsedText(double elapsedSec) {
    // The negated comparison also catches NaN, which gives an empty text like zero and negative
    // values.
    if (!(elapsedSec > 0)) return {};
    // Rounding comes before the choice of unit, so 59.6 becomes 60 and reads "1 分 0 秒". From an
    // hour on the seconds are dropped: 7385 reads "2 小时 3 分".
    long long s = std::llround(elapsedSec);  // halves away from zero
    if (s < 60) return std::to_string(s) + " 秒";
    long long m = s / 60;
    if (m < 60) return std::to_string(m) + " 分 " + std::to_string(s % 60) + " 秒";
    return std::to_string(s / 3600) + " 小时 " + std::to_string(m % 60) + " 分";
}

std::string parsedAtText(double parsedAt) {
    if (!(parsedAt > 0) || !std::isfinite(parsedAt)) return {};
    // Rounds to milliseconds, then cuts to whole seconds: 12.9996 ends in second 13, 12.9994 in
    // second 12.
    long long ms = std::llround(parsedAt * 1000.0);
    std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return {};
#else
    if (!localtime_r(&t, &local)) return {};
#endif
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

std::string confidenceText(double confidence) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", confidence);
    return buf;
}

double exportedConfidence(double confidence) {
    // NaN and infinities pass through unchanged.
    if (!std::isfinite(confidence)) return confidence;
    return std::round(confidence * 10000.0) / 10000.0;
}

std::optional<double> plainNumber(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b == e) return std::nullopt;
    // Digits, one point, an optional leading minus: nothing a reader could take for text.
    bool digits = false, point = false;
    // This scan bars forms that from_chars would accept, such as "1e5", "inf" and "nan". A minus
    // is allowed only in first place, and a second point ends the attempt.
    for (std::size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') digits = true;
        else if (c == '.' && !point) point = true;
        else if (!(c == '-' && i == b)) return std::nullopt;
    }
    // "-", "." and "-." pass the scan but hold no digit.
    if (!digits) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, value);
    // The parse must use up the whole trimmed text. A number too large for a double reports an
    // error here, and the cell then stays text only.
    if (ec != std::errc() || end != text.data() + e || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string numberText(double value) {
    char buf[64];
    // The shortest form of a double fits easily in 64 bytes, so the "0" is only a fallback.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

std::string bomSeqText(const BomRow& row) {
    if (!row.seq.empty()) return row.seq;
    for (const auto& [k, v] : row.extra)
        if (k == kBomSeqHeader) return v;
    return {};
}

std::vector<std::string> extraFieldNames(const std::vector<Record>& records) {
    // Starting the set with the standard names lets one insert test reject both these and the
    // extras already listed, while the vector keeps the order.
    std::unordered_set<std::string> seen(standardFields().begin(), standardFields().end());
    std::vector<std::string> out;
    for (const auto& r : records)
        for (const auto& [name, value] : r.fields)
            if (seen.insert(name).second) out.push_back(name);
    return out;
}

std::vector<std::string> bomColumnNames(const std::vector<const Record*>& records) {
    // The sequence header counts as seen from the start, so a row's own cell of that name adds no
    // second column.
    std::unordered_set<std::string> seen{kBomSeqHeader};
    std::vector<std::string> out;
    for (const Record* r : records)
        for (const auto& row : r->bom)
            for (const auto& [name, value] : row.extra)
                if (seen.insert(name).second) out.push_back(name);
    return out;
}

namespace {

// The first match wins. A name the row lacks gives an empty text, which keeps its cells aligned
// with the headers.
std::string extraOf(const BomRow& row, const std::string& name) {
    for (const auto& [k, v] : row.extra)
        if (k == name) return v;
    return {};
}

int bomWidth(const std::string& header) {
    return header.find("编号") != std::string::npos || header.find("名称") != std::string::npos ? 130 : 90;
}

}  // namespace

void RowSource::addColumn(const std::string& header, int widthPx) {
    m_headers.push_back(header);
    m_widths.push_back(widthPx);
}

ResultRows::ResultRows(const std::vector<Record>& records) : m_records(records), m_extras(extraFieldNames(records)) {
    addColumn("源文件名", 130);
    addColumn("页面/布局名称", 110);
    // Paired by index with standardFields(), which must not grow beyond these six entries without
    // a width being added here.
    const int standardWidths[] = {130, 130, 70, 70, 70, 70};
    for (size_t i = 0; i < standardFields().size(); ++i) addColumn(standardFields()[i], standardWidths[i]);
    for (const auto& name : m_extras) addColumn(name, 70);
    addColumn("置信度", 60);
    addColumn("解析状态", 80);
    addColumn("使用模板", 120);
    addColumn("失败原因", 180);
    addColumn("解析日期", 145);
    addColumn("解析时间", 90);
    addColumn("源文件路径", 220);
}

std::vector<TableCell> ResultRows::row(std::size_t index) const {
    const Record& r = m_records[index];
    std::vector<TableCell> row;
    row.reserve(headers().size());
    row.push_back({r.fileName, {}});
    row.push_back({r.layout, {}});
    for (const auto& name : standardFields()) {
        // Quantities and weights that are plain numbers are written as numbers,
        // so a spreadsheet can add them up.
        std::string value = fieldText(r, name);
        std::optional<double> number;
        // The number is taken from the text before the next line moves it away. A value such as
        // "12件" yields none and stays text only.
        if (name == "数量" || name == "重量") number = plainNumber(value);
        row.push_back({std::move(value), number});
    }
    for (const auto& name : m_extras) row.push_back({fieldText(r, name), {}});
    // Text and number differ in precision: 0.87654 gives the text "0.88" and the number 0.8765.
    row.push_back({confidenceText(r.confidence), exportedConfidence(r.confidence), true});
    row.push_back({statusLabel(r.status), {}});
    row.push_back({r.usedTemplate.empty() ? std::string("系统默认") : r.usedTemplate, {}});
    row.push_back({r.status == "failed" ? r.failReason : std::string(), {}});
    row.push_back({parsedAtText(r.parsedAt), {}});
    row.push_back({elapsedText(r.elapsedSec), {}});
    row.push_back({r.file, {}});
    return row;
}

BomRows::BomRows(const std::vector<const Record*>& records) : m_columns(bomColumnNames(records)) {
    addColumn("源文件名", 130);
    addColumn("页面/布局名称", 110);
    addColumn("图号", 130);
    addColumn(kBomSeqHeader, 50);
    for (const auto& name : m_columns) addColumn(name, bomWidth(name));
    // Flattens the nested lists so that an index finds its row directly. Records with 2, 0 and 3
    // BOM rows give 5 entries, and index 2 is the third record's first row. The pointers lead into
    // each record's bom list, so changing that list can invalidate them.
    for (const Record* r : records)
        for (const auto& b : r->bom) m_rows.emplace_back(r, &b);
}

std::vector<TableCell> BomRows::row(std::size_t index) const {
    const auto& [r, b] = m_rows[index];
    std::vector<TableCell> row;
    row.reserve(headers().size());
    row.push_back({r->fileName, {}});
    row.push_back({r->layout, {}});
    row.push_back({fieldText(*r, "图号"), {}});
    row.push_back({bomSeqText(*b), {}});
    for (const auto& name : m_columns) row.push_back({extraOf(*b, name), {}});
    return row;
}

Table toTable(const RowSource& source) {
    Table t{source.headers(), source.widthsPx(), {}};
    t.rows.reserve(source.rowCount());
    for (std::size_t i = 0; i < source.rowCount(); ++i) t.rows.push_back(source.row(i));
    return t;
}

// The temporary source lives until toTable returns, and the Table owns its texts, so it does not
// depend on the records afterwards.
Table resultTable(const std::vector<Record>& records) { return toTable(ResultRows(records)); }

Table bomTable(const std::vector<const Record*>& records) { return toTable(BomRows(records)); }

}  // namespace kovela

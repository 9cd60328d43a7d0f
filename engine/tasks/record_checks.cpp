/*
 * Adds warnings to a task's records and counts them. checkRecords makes two passes after the
 * optional per-record hook: the first maps each normalized drawing number to the files carrying
 * it, the second compares every record that has not failed with that map, with its own file name
 * and with its BOM rows. The map has to be complete before the second pass, or the first of two
 * duplicates would go unnoticed. Failed records get no new warnings from these passes, but those
 * they already carry are counted.
 */
#include "tasks/record_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "common/plain_text.h"

namespace kovela {

namespace {

// The bound itself passes: a BOM row at 0.59 is warned about, one at 0.6 is not.
constexpr double kLowConfidence = 0.6;

void addWarning(std::vector<std::string>& list, const std::string& w) {
    // Warnings are compared by their full text, so a message has to be built identically on each
    // run to be recognised.
    if (std::find(list.begin(), list.end(), w) == list.end()) list.push_back(w);
}

// Drawing numbers are compared without blanks, separators and letter case:
// "KV-001 A" in a title block and "kv_001a.dxf" name the same drawing.
std::string normalized(const std::string& s) {
    std::string out;
    // The unsigned type matters: std::tolower is undefined for negative values, which bytes of
    // UTF-8 text would be as a signed char.
    for (unsigned char c : s) {
        if (c == ' ' || c == '-' || c == '_' || c == '.' || c == '/' || c == '\t') continue;
        out.push_back(static_cast<char>(std::tolower(c)));
    }
    return out;
}

// Only the last extension goes: "kv-001.v2.dxf" gives "kv-001.v2".
std::string stemOf(const std::string& fileName) {
    auto dot = fileName.rfind('.');
    return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

std::optional<double> number(const std::string& text) {
    std::string t = trimBlank(text);
    if (t.empty()) return std::nullopt;
    // Weights are often written with a unit ("3.5kg"); read the leading number.
    try {
        std::size_t used = 0;
        // std::stod throws when the text does not start with a number or the value is out of
        // range, and the catch turns that into "no number". It also accepts "inf" and "nan", hence
        // the isfinite test.
        double v = std::stod(t, &used);
        if (used == 0 || !std::isfinite(v)) return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const std::string* cell(const BomRow& row, std::initializer_list<const char*> names) {
    // The outer loop runs over the names, so the order of the names decides, not the order of the
    // cells. The pointer refers into row.extra and holds only while that is unchanged.
    for (const char* n : names)
        for (const auto& [k, v] : row.extra)
            if (k == n) return &v;
    return nullptr;
}

std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3g", v);
    return buf;
}

void checkBomRow(BomRow& row) {
    const std::string* qty = cell(row, {"数量", "件数"});
    const std::string* unit = cell(row, {"单重", "单件重量", "单重(kg)"});
    const std::string* total = cell(row, {"总重", "总重量", "总重(kg)"});
    if (qty && unit && total) {
        auto q = number(*qty), u = number(*unit), t = number(*total);
        if (q && u && t) {
            double expected = *q * *u;
            // Tables round weights to one or two decimals; allow that much.
            double tolerance = std::max(0.011, std::fabs(*t) * 0.02);
            // 3 × 1.25 = 3.75 against a total of 3.8 differs by 0.05, within the tolerance of
            // 0.076; against 4.0 it differs by 0.25, beyond 0.08, and is warned about. Below a
            // total of 0.55 the fixed 0.011 applies.
            if (std::fabs(expected - *t) > tolerance)
                addWarning(row.warnings, "数量×单重与总重不符：" + fmt(*q) + "×" + fmt(*u) + "=" + fmt(expected) +
                                             "，总重为 " + fmt(*t));
        }
    }
    // A confidence of 0 draws no warning.
    if (row.confidence > 0 && row.confidence < kLowConfidence)
        addWarning(row.warnings, "BOM 行置信度偏低");
}

}  // namespace

CheckedRecords checkRecords(std::vector<Record> records, const std::function<void(Record&)>& perRecord) {
    // The hook may change records, so it runs before the drawing numbers are collected.
    if (perRecord)
        for (auto& r : records) perRecord(r);

    // Drawing number -> the files that carry it.
    std::map<std::string, std::set<std::string>> filesByNumber;
    for (const auto& r : records) {
        if (r.status == "failed") continue;
        const std::string* dn = r.field("图号");
        if (dn && !trimBlank(*dn).empty()) filesByNumber[normalized(*dn)].insert(r.file);
    }

    CheckedRecords out;
    for (auto& r : records) {
        if (r.status != "failed") {
            const std::string* partName = r.field("零件名称");
            if (!partName || trimBlank(*partName).empty()) addWarning(r.warnings, "缺少零件名称");
            const std::string* dn = r.field("图号");
            if (dn && !trimBlank(*dn).empty()) {
                std::string key = normalized(*dn);
                // The set holds distinct files, so several records from one file with the same
                // number are not duplicates. Its sorted order also keeps the warning text the same
                // from run to run.
                const auto& files = filesByNumber[key];
                if (files.size() > 1) {
                    std::string others;
                    for (const auto& f : files) {
                        if (f == r.file) continue;
                        auto slash = f.find_last_of("/\\");
                        if (!others.empty()) others += "、";
                        others += slash == std::string::npos ? f : f.substr(slash + 1);
                    }
                    addWarning(r.warnings, "图号重复：" + trimBlank(*dn) + "（另见 " + others + "）");
                }
                // Containment is enough: "KV-001 A" becomes "kv001a", which is found in
                // "kv001arev2" from "kv_001a_rev2.dxf".
                if (!key.empty() && normalized(stemOf(r.fileName)).find(key) == std::string::npos)
                    addWarning(r.warnings, "图号与文件名不一致：图号 " + trimBlank(*dn) + "，文件名 " + r.fileName);
            }
            for (auto& row : r.bom) checkBomRow(row);
        }
        out.warnings += static_cast<int>(r.warnings.size());
        for (const auto& row : r.bom) out.warnings += static_cast<int>(row.warnings.size());
    }
    out.records = std::move(records);
    return out;
}

}  // namespace kovela

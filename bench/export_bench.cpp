// Writes N synthetic result records (title-block fields, extra fields, BOM
// rows) in one export format and prints the time the writer took.
//   bench_export <format> <output> [records=20000] [bom_rows_per_record=10]

#include <chrono>
#include <cstdio>
#include <string>

#include "export/write_export.h"

using namespace kovela;

// Each value comes from the record's index, with no random source or clock, so two runs with the
// same counts hand the writer identical data and their times can be compared. With bomRows at 0
// the records simply have no BOM rows.
static std::vector<Record> makeRecords(int count, int bomRows) {
    std::vector<Record> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Record r;
        r.file = "/data/drawings/project-" + std::to_string(i / 500) + "/零件-" + std::to_string(i) + ".dxf";
        r.fileName = "零件-" + std::to_string(i) + ".dxf";
        r.layout = i % 3 ? "Model" : "布局1";
        // The part name holds a comma and double quotes, and the customer a line break, so a
        // delimited text format has to quote or escape them in every record.
        r.fields = {{"图号", "KV-" + std::to_string(100000 + i)}, {"零件名称", "轴承座, \"型号 " + std::to_string(i % 17) + "\""},
                    {"材料", i % 2 ? "HT200" : "Q235-A"}, {"数量", std::to_string(1 + i % 9)}, {"版本", "A"},
                    {"重量", std::to_string(i % 50) + ".5kg"}, {"客户", "甲方\n二部"}, {"日期", "2024-03-07"}};
        // Runs from 0.50 to 0.99 in steps of 0.01 and starts again every 50 records.
        r.confidence = 0.5 + (i % 50) / 100.0;
        // Records 0, 25, 50 and so on fail, which makes 800 of the default 20,000; only these
        // carry a reason.
        r.status = i % 25 ? "success" : "failed";
        if (r.status == "failed") r.failReason = "文件不存在或无法读取";
        r.elapsedSec = 0.2 + (i % 7);
        r.parsedAt = 1709773502.0 + i;
        r.highlight = std::vector<double>{1, 2, 3, 4};
        for (int b = 0; b < bomRows; ++b) {
            BomRow row;
            row.seq = std::to_string(b + 1);
            row.extra = {{"代号", "KV-" + std::to_string(i) + "-" + std::to_string(b)}, {"名称", "螺栓 M8×30"},
                         {"数量", std::to_string(b + 2)}, {"材料", "Φ20 45#"}, {"备注", ""}};
            row.confidence = 0.9;
            r.bom.push_back(std::move(row));
        }
        out.push_back(std::move(r));
    }
    return out;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_export <format> <output> [records] [bom_rows_per_record]\n");
        return 2;
    }
    const int count = argc > 3 ? std::stoi(argv[3]) : 20000;
    const int bomRows = argc > 4 ? std::stoi(argv[4]) : 10;
    // Built before the clock starts, so making the records is not part of the reported time.
    const auto records = makeRecords(count, bomRows);
    ExportOptions options;
    const auto start = std::chrono::steady_clock::now();
    try {
        writeExport(argv[1], argv[2], records, options);
    } catch (const ExportError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Standard output gets the bare number of milliseconds and nothing else; messages go to
    // standard error.
    std::printf("%.1f\n", ms);
    return 0;
}

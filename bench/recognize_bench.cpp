// Recognition benchmark: reads a DXF once, then times title-block and BOM
// recognition over its sheets on their own (the reader has its own bench).
//   bench_recognize FILE.dxf [runs]
// Prints: sheets, texts, segments, records, BOM rows, and per-run seconds.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dxf/dxf_reader.h"
#include "recognize/sheet_recognizer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.dxf [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    kovela::dxf::Document doc = kovela::dxf::readDocument(argv[1]);
    std::size_t texts = 0, segments = 0;
    for (const auto& s : doc.sheets) texts += s.texts.size(), segments += s.segments.size();

    kovela::ParseOptions options;
    options.enableBom = true;
    std::vector<double> times;
    std::size_t records = 0, rows = 0;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto out = kovela::recognize::recognizeSheets(doc.sheets, argv[1], options);
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        records = out.size();
        rows = 0;
        for (const auto& r : out) rows += r.bom.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("sheets %zu texts %zu segments %zu records %zu bom_rows %zu\n", doc.sheets.size(), texts, segments,
                records, rows);
    std::printf("recognition median %.4f s (min %.4f, max %.4f, %d runs)\n", times[times.size() / 2], times.front(),
                times.back(), runs);
    return 0;
}

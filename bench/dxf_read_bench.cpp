// bench_dxf_read FILE [--preview]: reads a DXF into sheets (and preview
// geometry when asked) and prints what it found and how long it took.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "dxf/dxf_reader.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_dxf_read FILE [--preview]\n");
        return 2;
    }
    kovela::dxf::ReadOptions options;
    options.preview = argc > 2 && std::strcmp(argv[2], "--preview") == 0;
    const auto start = std::chrono::steady_clock::now();
    try {
        const auto doc = kovela::dxf::readDocument(argv[1], options);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::size_t texts = 0, segments = 0;
        for (const auto& s : doc.sheets) {
            texts += s.texts.size();
            segments += s.segments.size();
        }
        std::printf("sheets=%zu texts=%zu segments=%zu preview=%zu ms=%.1f\n", doc.sheets.size(), texts, segments,
                    doc.previewEntities.size(), ms);
    } catch (const kovela::dxf::DxfError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

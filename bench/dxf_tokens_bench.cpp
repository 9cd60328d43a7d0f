// bench_dxf_tokens FILE: the tokenizer alone — counts the groups of a DXF.
#include <chrono>
#include <cstdio>

#include "dxf/dxf_reader.h"

// The clock starts before countTokens is given the path, so opening and reading the file count
// towards the time. A missing argument exits with 2 and a DxfError with 1; the result line is
// printed only on success.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_dxf_tokens FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
        const auto n = kovela::dxf::countTokens(argv[1]);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::printf("groups=%llu ms=%.1f\n", static_cast<unsigned long long>(n), ms);
    } catch (const kovela::dxf::DxfError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

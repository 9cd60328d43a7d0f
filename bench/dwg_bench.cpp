// DWG reading without a converter (not a test; CI never runs this).
//
//   bench_dwg compare RUNS A.dwg A.dxf [B.dwg B.dxf ...]
//     For each drawing saved both as DWG and as DXF: the texts the preview gets
//     (model space and every paper layout) from the DWG through the DWG worker
//     against those of the DXF, as a share of the DXF's texts (the same text at
//     the same place, to 1e-6 of the drawing's size); the records of both and
//     how many of them are alike field for field (bill of materials read); and
//     the per-file time of both paths (median of RUNS), the worker's start paid
//     once before the timing.
//   bench_dwg fuzz ITERATIONS SEED A.dwg [B.dwg ...]
//     Mutated copies of the drawings (bytes flipped, runs overwritten, cut
//     short, sections repeated) read through the worker path as the engine
//     reads them; counts each outcome. A crash of the engine ends this program
//     (its exit status tells); the worker's crashes and time-outs are counted.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/records.h"
#include "pipeline/dwg_worker.h"
#include "pipeline/parse_file.h"
#include "pipeline/read_drawing.h"

using namespace kovela;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct PlacedText {
    std::string text;
    double x = 0, y = 0;
};

std::vector<std::string> layoutNames(const std::string& path) {
    pipeline::DrawingRead d = pipeline::readDrawing(path, dxf::ReadOptions{}, ParseOptions{});
    std::vector<std::string> names;
    if (d.document)
        for (const auto& s : d.document->sheets) names.push_back(s.layout);
    return names;
}

std::vector<PlacedText> previewTexts(const std::string& path, const std::string& layout, double* size) {
    dxf::ReadOptions read;
    read.sheets = false;
    read.preview = true;
    read.previewLayout = layout;
    pipeline::DrawingRead d = pipeline::readDrawing(path, read, ParseOptions{});
    std::vector<PlacedText> out;
    if (!d.document) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), d.error.c_str());
        return out;
    }
    const Box& b = d.document->previewExtents;
    if (size) *size = std::max({std::fabs(b.x2 - b.x1), std::fabs(b.y2 - b.y1), 1.0});
    for (const auto& e : d.document->previewEntities)
        if (e.type == "text" && e.coords.size() >= 2) out.push_back({e.text, e.coords[0], e.coords[1]});
    return out;
}

// How many of `want` have a text of `got` with the same content, one to one;
// `placed` counts those at the same place too. Texts at their place are
// paired first, so that a moved twin does not take another's partner.
void matchTexts(const std::vector<PlacedText>& want, const std::vector<PlacedText>& got, double tolerance, int& same,
                int& placed) {
    const bool verbose = std::getenv("VERBOSE") != nullptr;
    std::vector<bool> wantTaken(want.size()), gotTaken(got.size());
    auto pass = [&](bool atPlace) {
        for (std::size_t w = 0; w < want.size(); ++w) {
            if (wantTaken[w]) continue;
            for (std::size_t g = 0; g < got.size(); ++g) {
                if (gotTaken[g] || got[g].text != want[w].text) continue;
                const bool here = std::hypot(got[g].x - want[w].x, got[g].y - want[w].y) <= tolerance;
                if (atPlace && !here) continue;
                wantTaken[w] = gotTaken[g] = true;
                ++same;
                if (here) ++placed;
                else if (verbose)
                    std::printf("  moved: \"%s\" %g, %g -> %g, %g\n", want[w].text.c_str(), want[w].x, want[w].y, got[g].x,
                                got[g].y);
                break;
            }
        }
    };
    pass(true);
    pass(false);
    if (!verbose) return;
    for (std::size_t w = 0; w < want.size(); ++w)
        if (!wantTaken[w]) std::printf("  only in the DXF: \"%s\" at %g, %g\n", want[w].text.c_str(), want[w].x, want[w].y);
    for (std::size_t g = 0; g < got.size(); ++g)
        if (!gotTaken[g]) std::printf("  only in the DWG: \"%s\" at %g, %g\n", got[g].text.c_str(), got[g].x, got[g].y);
}

// A record as JSON without what names the file, the reader or the time.
std::string comparableRecord(const Record& r) {
    ojson j = toJson(r);
    for (const char* key : {"file", "file_name", "status", "elapsed_sec", "parsed_at", "dwg_reader"}) j.erase(key);
    return j.dump();
}

// How many records of the DWG are those of the DXF, field for field (title
// block and bill of materials), in order.
std::size_t sameRecords(const std::vector<Record>& dwg, const std::vector<Record>& dxf) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < std::min(dwg.size(), dxf.size()); ++i)
        if (comparableRecord(dwg[i]) == comparableRecord(dxf[i])) ++n;
        else if (std::getenv("VERBOSE"))
            std::printf("  record %zu differs:\n    dwg %s\n    dxf %s\n", i, comparableRecord(dwg[i]).c_str(),
                        comparableRecord(dxf[i]).c_str());
    return n;
}

int compare(int runs, const std::vector<std::string>& files) {
    // Pays the worker's start before anything is timed.
    Clock::time_point start = Clock::now();
    (void)pipeline::readDrawing(files[0], dxf::ReadOptions{}, ParseOptions{});
    std::printf("worker start and first file: %.3f s\n", secondsSince(start));
    std::printf("%-22s %7s %7s %7s %7s  %9s %9s  %s\n", "drawing", "texts", "same", "placed", "share", "dwg s", "dxf s",
                "records (dwg / dxf, the same)");
    int allTexts = 0, allSame = 0, allPlaced = 0;
    for (std::size_t i = 0; i + 1 < files.size(); i += 2) {
        const std::string& dwg = files[i];
        const std::string& dxf = files[i + 1];
        int texts = 0, same = 0, placed = 0;
        for (const std::string& layout : layoutNames(dxf)) {
            double size = 1;
            const auto want = previewTexts(dxf, layout, &size);
            const auto got = previewTexts(dwg, layout, nullptr);
            texts += static_cast<int>(want.size());
            matchTexts(want, got, 1e-6 * size, same, placed);
        }
        std::vector<double> dwgTimes, dxfTimes;
        std::size_t dwgRecords = 0, dxfRecords = 0, dwgFailed = 0, recordsAlike = 0;
        ParseOptions withBom;
        withBom.enableBom = true;
        for (int r = 0; r < runs; ++r) {
            Clock::time_point t = Clock::now();
            const auto a = parseFile(dwg, withBom);
            dwgTimes.push_back(secondsSince(t));
            t = Clock::now();
            const auto b = parseFile(dxf, withBom);
            dxfTimes.push_back(secondsSince(t));
            dwgRecords = a.size();
            dxfRecords = b.size();
            if (r == 0) recordsAlike = sameRecords(a, b);
            dwgFailed = static_cast<std::size_t>(std::count_if(
                a.begin(), a.end(), [](const Record& x) { return x.failReason.rfind("DWG 读取失败", 0) == 0; }));
        }
        allTexts += texts;
        allSame += same;
        allPlaced += placed;
        std::printf("%-22s %7d %7d %7d %6.1f%%  %9.4f %9.4f  %zu / %zu, %zu%s\n", fs::path(dwg).filename().c_str(), texts,
                    same, placed, texts ? 100.0 * placed / texts : 100.0, median(dwgTimes), median(dxfTimes), dwgRecords,
                    dxfRecords, recordsAlike, dwgFailed ? " (DWG read failed)" : "");
    }
    std::printf("all: %d texts, %d the same (%.1f%%), %d the same at the same place (%.1f%%)\n", allTexts, allSame,
                allTexts ? 100.0 * allSame / allTexts : 100.0, allPlaced, allTexts ? 100.0 * allPlaced / allTexts : 100.0);
    return 0;
}

std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string mutate(const std::string& seed, std::mt19937_64& rng) {
    std::string s = seed;
    if (s.empty()) return s;
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % std::max<std::size_t>(1, n)); };
    switch (rng() % 5) {
        case 0:  // a few bytes flipped, past the version
            for (int i = 0, n = 1 + static_cast<int>(pick(16)); i < n; ++i) s[6 + pick(s.size() - 6)] ^= static_cast<char>(1 + pick(255));
            break;
        case 1: {  // a run overwritten with one value
            const std::size_t at = 6 + pick(s.size() - 6), len = std::min(s.size() - at, 1 + pick(4096));
            std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(at), len, static_cast<char>(pick(2) ? 0xFF : 0));
            break;
        }
        case 2:  // cut short
            s.resize(6 + pick(s.size() - 6));
            break;
        case 3: {  // a stretch repeated
            const std::size_t at = pick(s.size()), len = std::min(s.size() - at, 1 + pick(8192));
            s.insert(pick(s.size()), s.substr(at, len));
            break;
        }
        default:  // lengths and counts: 32-bit words set to extremes
            for (int i = 0, n = 1 + static_cast<int>(pick(8)); i < n; ++i) {
                const std::size_t at = 6 + pick(s.size() - 10);
                const char v = pick(2) ? '\xFF' : '\x7F';
                for (int k = 0; k < 4; ++k) s[at + static_cast<std::size_t>(k)] = v;
            }
            break;
    }
    return s;
}

int fuzz(int iterations, unsigned seed, const std::vector<std::string>& files) {
    std::vector<std::string> seeds;
    for (const auto& f : files) seeds.push_back(slurp(f));
    std::mt19937_64 rng(seed);
    const fs::path dir = fs::temp_directory_path() / ("kovela_dwg_fuzz_" + std::to_string(seed));
    fs::create_directories(dir);
    std::map<std::string, int> outcomes;
    ParseOptions options;
    options.dwgReaderTimeout = 20;
    const int startsBefore = pipeline::dwgWorkers().starts();
    Clock::time_point start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        const std::string input = mutate(seeds[rng() % seeds.size()], rng);
        const fs::path p = dir / ("case_" + std::to_string(i) + ".dwg");
        std::ofstream(p, std::ios::binary) << input;
        const auto records = parseFile(p.string(), options);
        std::string outcome = "read";
        if (records.size() == 1 && records[0].status == "failed") {
            const std::string& why = records[0].failReason;
            if (why.find("读取程序意外退出") != std::string::npos) outcome = "worker crashed";
            else if (why.find("读取超时") != std::string::npos) outcome = "timed out";
            else if (why.rfind("DWG 读取失败：", 0) == 0) outcome = "refused";
            else outcome = "read, nothing found";
        }
        ++outcomes[outcome];
        if (outcome == "worker crashed" || outcome == "timed out") {
            // Kept for a fixture or a closer look.
            std::fprintf(stderr, "%s: %s\n", p.c_str(), records[0].failReason.c_str());
        } else {
            fs::remove(p);
        }
    }
    std::printf("%d mutated files in %.1f s; worker processes started: %d\n", iterations, secondsSince(start),
                pipeline::dwgWorkers().starts() - startsBefore);
    for (const auto& [what, n] : outcomes) std::printf("  %-20s %d\n", what.c_str(), n);
    std::printf("engine crashes: 0 (this program is still running)\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "compare" && argc >= 5 && (argc - 3) % 2 == 0)
        return compare(std::max(1, std::atoi(argv[2])), std::vector<std::string>(argv + 3, argv + argc));
    if (mode == "fuzz" && argc >= 5)
        return fuzz(std::max(1, std::atoi(argv[2])), static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)),
                    std::vector<std::string>(argv + 4, argv + argc));
    std::fprintf(stderr,
                 "usage: bench_dwg compare RUNS A.dwg A.dxf [B.dwg B.dxf ...]\n"
                 "       bench_dwg fuzz ITERATIONS SEED A.dwg [B.dwg ...]\n");
    return 2;
}

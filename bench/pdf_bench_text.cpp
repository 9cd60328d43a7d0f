// The engine's PDF text path on its own, driven by pdf_bench.sh:
//   bench_pdf_text text FILE    words and phrases of every page (as pdftotext -bbox-layout)
//   bench_pdf_text split FILE   the same, with the CPU time of each stage
// Built from the text path's code only (document, text layer, phrases), as a
// text-only reader of the engine would be: OCR and the recognisers are not in
// this process, so their libraries are not loaded at start.

#include <cstdio>
#include <ctime>
#include <string>

#include "pdf/page_text.h"
#include "pdf/pdf_document.h"

using namespace kovela;

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

struct Split {
    double open = 0, pages = 0, words = 0, phrases = 0;
    std::size_t wordCount = 0, phraseCount = 0;
    int pageCount = 0;
};

// Phrases without rules: the whole pipeline, rules included, is measured by
// pdf_pipeline_bench.sh.
Split readText(const std::string& file) {
    Split s;
    double t = cpuMs();
    auto doc = pdf::openPdf(file);
    s.pageCount = doc->pages();
    s.open = cpuMs() - t;
    for (int i = 0; i < s.pageCount; ++i) {
        t = cpuMs();
        auto page = pdf::openPage(*doc, i);
        double u = cpuMs();
        s.pages += u - t;
        std::vector<pdf::Word> words = pdf::textLayerWords(*page);
        s.wordCount += words.size();
        t = cpuMs();
        s.words += t - u;
        s.phraseCount += pdf::joinWords(std::move(words), {}, TextSource::PdfVector).size();
        s.phrases += cpuMs() - t;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const double beforeMain = cpuMs();  // the loader's and static initialisers' share
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_pdf_text text|split FILE\n");
        return 2;
    }
    const std::string mode = argv[1], file = argv[2];
    try {
        if (mode == "text" || mode == "split") {
            const Split s = readText(file);
            if (mode == "text") {
                std::printf("%zu words, %zu phrases\n", s.wordCount, s.phraseCount);
            } else {
                std::printf("cpu ms: before main %.1f, open %.1f, pages %.1f, words %.1f, phrases %.1f; "
                            "%.3f ms per page (%d pages, %zu words)\n",
                            beforeMain, s.open, s.pages, s.words, s.phrases,
                            (s.pages + s.words + s.phrases) / s.pageCount, s.pageCount, s.wordCount);
            }
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pdf_text: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "bench_pdf_text: unknown mode %s\n", mode.c_str());
    return 2;
}

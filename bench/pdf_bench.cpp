// PDF pipeline benchmark program, driven by pdf_bench.sh:
//   bench_pdf make FILE PAGES        vector A3 drawings, one per page
//   bench_pdf make-scan FILE PAGES   A3 pages whose title block is only an image
//   bench_pdf make-a3-scan FILE PAGES [DPI [SKEW]]   whole A3 drawings scanned at DPI (default 200), turned by SKEW degrees
//   bench_pdf render FILE DIR        every page at scale 2 to PNG (as pdftoppm -r 144 -png)
//   bench_pdf scan-texts FILE        the cell texts a scanned page gives, with boxes and confidences
//   bench_pdf scan-cells FILE DIR X Y   the paper of the first page's cells around point (X, Y) as PGM files
//   bench_pdf ocr FILE [--dump]      the whole parse; prints seconds per page (and the records)
//   bench_pdf page-texts FILE        the phrases (and with BENCH_RULES=1 the rules) each page gives recognition
// The text boxes are measured by bench_pdf_text, which holds the text path only.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/page_content.h"
#include "pdf/page_paths.h"
#include "pdf/pdf_document.h"
#include "pipeline/pdf_records.h"
#include "pdf/page_image.h"
#include "pdf/png_store.h"
#include "pdf/raster_grid.h"
#include "pdf/cell_paper.h"
#include "pdf/ocr_worker.h"
#include "pdf/scan_page.h"
#include "platform/ocr_threads.h"
#include "pdf_fixtures.h"

using namespace kovela;

int main(int argc, char** argv) {
    // OCR as the engine runs it: one thread per recognition call (without
    // this the timings measured OpenMP's spinning, three times the work).
    platform::restartWithOneOcrThreadPerCall(argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_pdf make|make-scan|render|ocr FILE [PAGES|DIR]\n");
        return 2;
    }
    const std::string mode = argv[1], file = argv[2];
    try {
        if (mode == "make-a3-scan") {
            int pages = argc > 3 ? std::atoi(argv[3]) : 1;
            double dpi = argc > 4 ? std::atof(argv[4]) : 200;
            double skew = argc > 5 ? std::atof(argv[5]) : 0;
            std::vector<test::FixturePage> list;
            for (int i = 0; i < pages; ++i) {
                test::FixturePage p{test::PageKind::Scanned, test::sampleTitle("KV-" + std::to_string(1000 + i)),
                                    test::sampleBom()};
                p.scanDpi = dpi;
                p.skewDeg = skew;
                list.push_back(p);
            }
            test::writeFixturePdf(file, list);
            return 0;
        }
        if (mode == "make" || mode == "make-scan") {
            int pages = argc > 3 ? std::atoi(argv[3]) : 20;
            std::vector<test::FixturePage> list;
            for (int i = 0; i < pages; ++i) {
                auto kind = mode == "make" ? test::PageKind::Vector : test::PageKind::ImageText;
                list.push_back({kind, test::sampleTitle("KV-" + std::to_string(1000 + i)), test::sampleBom()});
            }
            test::writeFixturePdf(file, list);
            return 0;
        }
        if (mode == "render" && argc > 3) {
            auto doc = pdf::openPdf(file);
            for (int i = 0; i < doc->pages(); ++i) pdf::renderPagePng(file, i, 2.0, argv[3]);
            return 0;
        }
        if (mode == "scan-cells" && argc > 5) {
            // The cells as the OCR sees them before its own clean-up: rendered
            // at 300 dpi, the grid found at half that, each cell's paper cut.
            auto doc = pdf::openPdf(file);
            auto page = pdf::openPage(*doc, 0);
            const double x = std::atof(argv[4]), y = std::atof(argv[5]);
            const pdf::GrayImage picture = pdf::renderGray(*page, 300.0 / 72.0, true);
            pdf::GrayImage half;
            half.width = picture.width / 2, half.height = picture.height / 2, half.scale = picture.scale / 2;
            half.px.resize(static_cast<std::size_t>(half.width) * static_cast<std::size_t>(half.height));
            for (int yy = 0; yy < half.height; ++yy)
                for (int xx = 0; xx < half.width; ++xx)
                    half.px[static_cast<std::size_t>(yy * half.width + xx)] = static_cast<std::uint8_t>(
                        (picture.at(2 * xx, 2 * yy) + picture.at(2 * xx + 1, 2 * yy) + picture.at(2 * xx, 2 * yy + 1) +
                         picture.at(2 * xx + 1, 2 * yy + 1)) / 4);
            const pdf::RasterGrid grid = pdf::findRasterGrid(half);
            int n = 0;
            for (const auto& cell : grid.cells) {
                const Box& b = cell.box;
                if (b.x2 < x - 40 || b.x1 > x + 40 || b.y2 < y - 12 || b.y1 > y + 12) continue;
                const pdf::CellPaper p = pdf::cellPaper(picture, grid, cell);
                if (p.px.empty()) continue;
                pdf::GrayImage out;
                out.width = p.w, out.height = p.h, out.px = p.px;
                char name[64];
                std::snprintf(name, sizeof name, "cell_%03.0f_%03.0f.pgm", b.x1, b.y1);
                pdf::writePgm(out, std::filesystem::path(argv[3]) / name);
                std::printf("%s  %7.1f %7.1f %7.1f %7.1f\n", name, b.x1, b.y1, b.x2, b.y2);
                ++n;
            }
            if (n == 0) std::printf("no cell near %.1f %.1f\n", x, y);
            return 0;
        }
        if (mode == "scan-texts") {
            auto doc = pdf::openPdf(file);
            for (int i = 0; i < doc->pages(); ++i) {
                auto page = pdf::openPage(*doc, i);
                pdf::PageReadOptions read;
                if (const char* sc = std::getenv("BENCH_OCR_SCALE")) read.ocrScale = std::atof(sc);
                auto pc = pdf::readScannedPage(*page, i, read, ojson::object());
                if (!pc) {
                    std::printf("page %d: not read cell by cell\n", i + 1);
                    continue;
                }
                for (const auto& l : pc->logs) std::printf("%s\n", l.c_str());
                if (std::getenv("BENCH_TABLES")) {
                    auto g = pdf::findRasterGrid(pdf::renderGray(*page, 2.0, false));
                    for (const auto& t : g.tables) std::printf("table %7.1f %7.1f %7.1f %7.1f\n", t.x1, t.y1, t.x2, t.y2);
                }
                if (std::getenv("BENCH_RULES"))
                    for (const auto& s : pc->sheet.segments)
                        std::printf("rule %7.1f %7.1f %7.1f %7.1f\n", s.x1, s.y1, s.x2, s.y2);
                for (const auto& t : pc->sheet.texts)
                    std::printf("%7.1f %7.1f %7.1f %7.1f  %.2f  %s\n", t.box.x1, t.box.y1, t.box.x2, t.box.y2,
                                t.confidence, t.text.c_str());
            }
            return 0;
        }
        if (mode == "page-texts") {
            // What recognition sees of each page: phrases, and with BENCH_RULES the rules.
            auto doc = pdf::openPdf(file);
            const pdf::PagePaths paths(file);
            pdf::PageReadOptions read;
            read.paths = &paths;
            for (int i = 0; i < doc->pages(); ++i) {
                auto page = pdf::openPage(*doc, i);
                auto pc = pdf::readPage(*page, i, read);
                std::printf("page %d: turns %d, ocr %d\n", i + 1, pc.turn.turns(), pc.ocr ? 1 : 0);
                for (const auto& l : pc.logs) std::printf("%s\n", l.c_str());
                if (std::getenv("BENCH_RULES"))
                    for (const auto& s : pc.sheet.segments)
                        std::printf("rule %7.1f %7.1f %7.1f %7.1f\n", s.x1, s.y1, s.x2, s.y2);
                for (const auto& t : pc.sheet.texts)
                    std::printf("%7.1f %7.1f %7.1f %7.1f  r%.2f  %s\n", t.box.x1, t.box.y1, t.box.x2, t.box.y2,
                                t.rotation, t.text.c_str());
            }
            return 0;
        }
        if (mode == "ocr") {
            ParseOptions o;
            o.enableBom = true;
            auto t0 = std::chrono::steady_clock::now();
            auto recs = pipeline::parsePdf(file, o);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            auto doc = pdf::openPdf(file);
            const std::string why = pdf::OcrWorkers::shared().unavailable();
            const std::string reader = pdf::OcrWorkers::shared().starts() > 0 ? "the OCR worker"
                                       : why.empty()                           ? "no OCR"
                                                                               : "tesseract (" + why + ")";
            std::printf("%.2f s per page (%d pages, %zu records, source %s, read by %s)\n", s / doc->pages(),
                        doc->pages(), recs.size(), recs.empty() ? "-" : recs[0].source.c_str(), reader.c_str());
            if (argc > 3 && std::string(argv[3]) == "--dump")
                for (const auto& r : recs) std::printf("%s\n", toJson(r).dump(1).c_str());
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_pdf: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "bench_pdf: unknown mode %s\n", mode.c_str());
    return 2;
}

// The OCR worker against the real nodejs process and its models: requests
// and replies, a worker killed while it reads, a line cut at the rules it
// crosses, a scanned drawing read through it, and tesseract when no worker
// can start.

#include <cairo.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine_fixture.h"
#include "gray_surface.h"
#include "pdf/cell_lines.h"
#include "pdf/ocr_repair.h"
#include "pdf/ocr_worker.h"
#include "pdf/raster_grid.h"
#include "pdf/table_ocr.h"
#include "pdf/worker_line_text.h"
#include "pdf_fixtures.h"
#include "pipeline/parse_file.h"
#include "record_reading.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What a cairo drawing on white paper looks like to the worker: w × h grey
// pixels at `scale` pixels per point. `draw` gets the context in pixels.
template <typename Draw>
pdf::GrayImage paperImage(int w, int h, double scale, Draw draw) {
    cairo_t* cr = whitePaper(w, h);
    draw(cr);
    pdf::GrayImage img = grayOfSurface(cairo_get_target(cr), scale);
    cairo_destroy(cr);
    return img;
}

// Two lines of text as a title block writes them, at 300 dpi.
pdf::GrayImage twoLines() {
    return paperImage(900, 260, 300.0 / 72, [](cairo_t* cr) {
        drawText(cr, 40, 90, 48, "图号KV-300-09");
        drawText(cr, 40, 200, 48, "材料Q345");
    });
}

// The pids of this process's children, from every thread's list.
std::vector<int> childPids() {
    std::vector<int> out;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        int pid = 0;
        while (in >> pid) out.push_back(pid);
    }
    return out;
}

// CPU time the process has used, in clock ticks.
long cpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return utime + stime;
}

TEST(OcrWorker, DetectsAndRecognisesLinesWithTheirCharactersConfidences) {
    pdf::OcrWorkers workers(1);
    const pdf::GrayImage img = twoLines();
    const std::vector<Box> lines = workers.detect(img, 1600);
    ASSERT_EQ(lines.size(), 2u) << "the two lines, nothing else";
    EXPECT_LT(lines[0].y2, lines[1].y1) << "top to bottom";
    for (const Box& b : lines) {
        EXPECT_GT(b.height(), 30);
        EXPECT_LT(b.height(), 110);
        EXPECT_LT(b.x1, 60);
    }
    const auto read = workers.recognize(img, lines);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].text, "图号KV-300-09");
    EXPECT_EQ(read[1].text, "材料Q345");
    for (const auto& line : read) {
        double lastX = -1;
        for (const auto& c : line.chars) {
            EXPECT_GT(c.confidence, 0);
            EXPECT_LE(c.confidence, 1);
            EXPECT_GE(c.x1, lastX) << "characters in reading order";
            EXPECT_GE(c.x1, line.px.x1 - 1);
            EXPECT_LE(c.x2, line.px.x2 + 1);
            lastX = c.x1;
        }
        EXPECT_GT(line.confidence(), 0.8) << line.text;
    }
    EXPECT_EQ(workers.starts(), 1) << "the models load once";
}

// The same image as PNG, and requests the worker must refuse without dying.
TEST(OcrWorker, ReadsPngAndRefusesBadRequestsStayingUp) {
    TempDir dir;
    const fs::path png = dir.path() / "lines.png";
    {
        cairo_t* cr = whitePaper(900, 260);
        drawText(cr, 40, 90, 48, "图号KV-300-09");
        ASSERT_EQ(cairo_surface_write_to_png(cairo_get_target(cr), png.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
    }
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    workers::WorkerProcess worker(pdf::ocrWorkerSetup());
    using nlohmann::json;
    const auto reply = worker.call({json{{"op", "read"}, {"format", "png"}}, bytes});
    ASSERT_EQ(reply.header.at("lines").size(), 1u) << reply.header.dump();
    EXPECT_EQ(reply.header["lines"][0]["text"], "图号KV-300-09");

    const workers::WorkerMessage bad[] = {
        {json{{"op", "read"}, {"format", "gray"}, {"width", 10}, {"height", 10}}, std::string(99, '\xff')},
        {json{{"op", "read"}, {"format", "png"}}, "not a png"},
        {json{{"op", "recognize"}, {"format", "gray"}, {"width", 2}, {"height", 2}, {"boxes", "all"}}, std::string(4, 0)},
        {json{{"op", "paint"}, {"format", "gray"}, {"width", 1}, {"height", 1}}, std::string(1, 0)},
    };
    for (const auto& request : bad) {
        SCOPED_TRACE(request.header.dump());
        try {
            worker.call(request);
            ADD_FAILURE() << "accepted";
        } catch (const workers::WorkerError& e) {
            EXPECT_EQ(e.fault(), workers::WorkerFault::Refused) << e.what();
        }
    }
    EXPECT_EQ(worker.starts(), 1);
}

// The worker is killed while it computes a request: the pool starts another
// and hands it the same request, and the caller gets its answer.
TEST(OcrWorker, AWorkerKilledMidRequestIsRestartedAndTheRequestAnswered) {
    pdf::OcrWorkers workers(1);
    const pdf::GrayImage img = twoLines();
    ASSERT_EQ(workers.detect(img, 1600).size(), 2u);
    const std::vector<int> children = childPids();
    ASSERT_EQ(children.size(), 1u);
    const int pid = children.front();
    // A large page keeps the worker busy for a good while.
    pdf::GrayImage big = paperImage(3000, 2400, 300.0 / 72, [](cairo_t* cr) {
        for (int row = 0; row < 20; ++row) drawText(cr, 60, 100 + 110 * row, 48, "图号 KV-300-09 材料 Q345");
    });
    std::thread killer([&] {
        const long idle = cpuTicks(pid);
        // Busy only with our request: an idle worker uses no CPU.
        while (cpuTicks(pid) >= 0 && cpuTicks(pid) < idle + 5) std::this_thread::sleep_for(1ms);
        ::kill(pid, SIGKILL);
    });
    const std::vector<Box> lines = workers.detect(big, 3000);
    killer.join();
    EXPECT_EQ(lines.size(), 20u);
    EXPECT_EQ(workers.starts(), 2);
    EXPECT_TRUE(workers.unavailable().empty());
}

// A stop while the worker computes: the caller stops waiting at once (the
// page would take the worker many seconds), and the next request is served
// by a fresh worker. A caller waiting for a busy pool's only worker stops too.
TEST(OcrWorker, AStopEndsTheWaitForARequestInFlight) {
    pdf::OcrWorkers workers(1);
    ASSERT_EQ(workers.detect(twoLines(), 1600).size(), 2u);
    const std::vector<int> children = childPids();
    ASSERT_EQ(children.size(), 1u);
    const int pid = children.front();
    // Detection at full size over a large page: seconds of work on any machine.
    const pdf::GrayImage big = paperImage(4000, 3000, 300.0 / 72, [](cairo_t* cr) {
        for (int row = 0; row < 24; ++row) drawText(cr, 60, 100 + 120 * row, 48, "图号 KV-300-09 材料 Q345");
    });
    std::atomic<bool> stop{false};
    std::atomic<bool> otherStop{false};
    std::atomic<bool> otherCancelled{false};
    std::thread stopper([&] {
        const long idle = cpuTicks(pid);
        while (cpuTicks(pid) >= 0 && cpuTicks(pid) < idle + 5) std::this_thread::sleep_for(1ms);
        // The pool's one worker is busy: a second caller waits for it until its own stop.
        std::thread other([&] {
            try {
                workers.detect(twoLines(), 1600, &otherStop);
            } catch (const pdf::OcrCancelled&) {
                otherCancelled = true;
            }
        });
        std::this_thread::sleep_for(100ms);
        otherStop = true;
        other.join();
        stop = true;
    });
    bool cancelled = false;
    try {
        workers.detect(big, 4000, &stop);
    } catch (const pdf::OcrCancelled&) {
        cancelled = true;
    }
    stopper.join();
    EXPECT_TRUE(otherCancelled) << "the waiting caller left while the worker was still busy";
    EXPECT_TRUE(cancelled) << "the request in flight ended by the stop, not by its reply";
    EXPECT_TRUE(workers.unavailable().empty());
    ASSERT_EQ(workers.detect(twoLines(), 1600).size(), 2u) << "the pool serves the next request";
    EXPECT_EQ(workers.starts(), 2) << "the worker left computing was ended, a fresh one started";
}

// The whole-page path asks the worker once per page: detection and
// recognition in one request read as the two requests do.
TEST(OcrWorker, OneReadRequestGivesWhatDetectThenRecognizeGive) {
    pdf::OcrWorkers workers(1);
    const pdf::GrayImage img = twoLines();
    const auto boxes = workers.detect(img, 1600);
    const auto apart = workers.recognize(img, boxes);
    const auto once = workers.read(img, 1600);
    ASSERT_EQ(once.size(), apart.size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(once[i].text, apart[i].text);
        EXPECT_DOUBLE_EQ(once[i].px.x1, apart[i].px.x1);
        EXPECT_DOUBLE_EQ(once[i].px.y2, apart[i].px.y2);
        EXPECT_EQ(once[i].chars.size(), apart[i].chars.size());
    }
}

// "2" and "1:5" stand in two cells a thin rule apart: the detector sees one
// line over both, and each cell gets its own part of it.
TEST(OcrWorker, ALineAcrossACellRuleIsReadAsOneTextPerCell) {
    const double scale = 300.0 / 72;
    pdf::GrayImage img = paperImage(1200, 420, scale, [](cairo_t* cr) {
        cairo_set_line_width(cr, 2);
        for (double y : {40.5, 160.5, 280.5}) cairo_move_to(cr, 40, y), cairo_line_to(cr, 1160, y);
        for (double x : {40.5, 400.5, 480.5, 1160.5}) cairo_move_to(cr, x, 40), cairo_line_to(cr, x, 280);
        cairo_stroke(cr);
        drawText(cr, 420, 130, 60, "2");
        drawText(cr, 488, 130, 60, "1:5");
        drawText(cr, 60, 250, 60, "数量");
        drawText(cr, 500, 250, 60, "比例");
    });
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    ASSERT_FALSE(grid.tables.empty());
    pdf::OcrWorkers workers(1);
    const auto lines = pdf::readTableByWorker(img, grid, 0, workers);
    std::vector<std::string> texts;
    for (const auto& l : lines) texts.push_back(l.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "2"), texts.end()) << ::testing::PrintToString(texts);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1:5"), texts.end()) << ::testing::PrintToString(texts);
    for (const auto& l : lines)
        EXPECT_TRUE(l.box.x2 <= 481 / scale + 1 || l.box.x1 >= 480 / scale - 1)
            << l.text << " reaches over the rule";
}

// A large value sits on the rule under it: the J's stem is as long as a
// short rule and its foot touches one, yet it is a glyph, not a wall.
TEST(OcrWorker, AGlyphStemStandingOnARuleStaysInItsCell) {
    const double scale = 300.0 / 72;
    auto draw = [](cairo_t* cr) {
        cairo_set_line_width(cr, 3);
        for (double y : {40.5, 200.5, 380.5}) cairo_move_to(cr, 40, y), cairo_line_to(cr, 1260, y);
        for (double x : {40.5, 300.5, 1260.5}) cairo_move_to(cr, x, 40), cairo_line_to(cr, x, 380);
        cairo_stroke(cr);
        drawText(cr, 60, 150, 60, "图号");
        drawText(cr, 60, 320, 60, "材料");
        // The J goes down below the others' baseline, as in many fonts,
        // its ink's lowest row on the rule's top edge; the rest stands clear.
        cairo_set_font_size(cr, 120);
        cairo_text_extents_t z, j;
        cairo_text_extents(cr, "Z", &z);
        cairo_text_extents(cr, "J", &j);
        const double baseline = 190;
        drawText(cr, 330, baseline, 120, "Z");
        drawText(cr, 330 + z.x_advance, 199 - (j.y_bearing + j.height), 120, "J");
        drawText(cr, 330 + z.x_advance + j.x_advance, baseline, 120, "69.289");
        drawText(cr, 330, 320, 60, "Q345");
    };
    const pdf::GrayImage img = paperImage(1300, 420, scale, draw);
    // The grid is found at half the reading scale, as the page reader does.
    const pdf::RasterGrid grid = pdf::findRasterGrid(paperImage(650, 210, scale / 2, [&](cairo_t* cr) {
        cairo_scale(cr, 0.5, 0.5);
        draw(cr);
    }));
    ASSERT_EQ(grid.tables.size(), 1u);
    pdf::OcrWorkers workers(1);
    std::vector<std::string> texts;
    for (const auto& l : pdf::readTableByWorker(img, grid, 0, workers)) texts.push_back(l.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "ZJ69.289"), texts.end()) << ::testing::PrintToString(texts);
}

// The rules of a table from (40, 40): `rows` rows `rowH` pixels high, a
// number column 260 pixels wide and a text column of 1060.
void drawTwoColumnRules(cairo_t* cr, std::size_t rows, int rowH) {
    const double bottom = 40.5 + rowH * rows;
    cairo_set_line_width(cr, 3);
    for (std::size_t r = 0; r <= rows; ++r) cairo_move_to(cr, 40, 40.5 + rowH * r), cairo_line_to(cr, 1360, 40.5 + rowH * r);
    for (double x : {40.5, 300.5, 1360.5}) cairo_move_to(cr, x, 40), cairo_line_to(cr, x, bottom);
    cairo_stroke(cr);
}

// Cell texts whose blanks and look-alike glyphs the recogniser gets wrong
// on its own: the blank after an ideograph, between English words, none
// inside a code; the letter O read as a zero, the diameter sign.
TEST(OcrWorker, CellTextsComeBackWithTheirBlanksAndLetters) {
    const std::vector<std::string> texts{"垫圈 10", "HEX BOLT M10×30", "HEX BOLT M8x25", "O形圈 Φ50×3.1", "ZJ15.1-14", "GB/T 276",
                                         "Clamp Plate", "ISO 7089"};
    const double scale = 300.0 / 72;
    const int rowH = 110;
    pdf::GrayImage img = paperImage(1400, 60 + rowH * static_cast<int>(texts.size()), scale, [&](cairo_t* cr) {
        drawTwoColumnRules(cr, texts.size(), rowH);
        for (std::size_t r = 0; r < texts.size(); ++r) {
            drawText(cr, 60, 40 + rowH * r + 75, 44, std::to_string(r + 1));
            drawText(cr, 330, 40 + rowH * r + 75, 44, texts[r]);
        }
    });
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    ASSERT_EQ(grid.tables.size(), 1u);
    pdf::OcrWorkers workers(1);
    std::vector<std::string> read;
    for (const auto& l : pdf::readTableByWorker(img, grid, 0, workers))
        if (l.box.x1 > 300 / scale) read.push_back(pdf::repairOcrText(l.text, l.signsSettled));  // as the page reader does
    EXPECT_EQ(read, texts);
}

// Texts in the second column of a two-column table, one per row, drawn
// glyph by glyph with `tracking` (of the font's size) added after each, as
// the page reader gets them back from the worker.
std::vector<std::string> readSecondColumn(const std::vector<std::string>& texts, double tracking) {
    const double scale = 300.0 / 72, size = 44;
    const int rowH = 110;
    auto glyphs = [](const std::string& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            out.push_back(s.substr(i, n));
            i += n;
        }
        return out;
    };
    pdf::GrayImage img = paperImage(1400, 60 + rowH * static_cast<int>(texts.size()), scale, [&](cairo_t* cr) {
        drawTwoColumnRules(cr, texts.size(), rowH);
        cairo_set_font_size(cr, size);
        for (std::size_t r = 0; r < texts.size(); ++r) {
            drawText(cr, 60, 40 + rowH * r + 75, size, std::to_string(r + 1));
            double x = 330;
            for (const std::string& g : glyphs(texts[r])) {
                const double baseline = 40 + rowH * r + 75;
                drawText(cr, x, baseline, size, g);
                cairo_text_extents_t e;
                cairo_text_extents(cr, g.c_str(), &e);
                x += e.x_advance + tracking * size;
            }
        }
    });
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    EXPECT_EQ(grid.tables.size(), 1u);
    if (grid.tables.size() != 1) return {};
    pdf::OcrWorkers workers(1);
    std::vector<std::string> read;
    for (const auto& l : pdf::readTableByWorker(img, grid, 0, workers))
        if (l.box.x1 > 300 / scale) read.push_back(pdf::repairOcrText(l.text, l.signsSettled));
    return read;
}

// A font set wide, as some drawing programs print their lists: the paper
// after an ideograph and beside a narrow digit is as wide as a blank of an
// ordinary font, yet the texts have none.
TEST(OcrWorker, AWideSetFontGetsNoBlanksItDoesNotShow) {
    const std::vector<std::string> texts{"螺母M16", "键18×11×125", "螺栓M10×34"};
    EXPECT_EQ(readSecondColumn(texts, 0.08), texts);
}

// The lower-case diameter sign of CJK fonts (a ring open at the top around
// a stroke down through its middle), which the recogniser reads as a p after
// an ideograph: the sign; a p, whose stroke runs down its left edge, stays.
TEST(WorkerLineText, TheSmallDiameterSignReadAsPIsTheSign) {
    const double size = 44;
    struct Drawn {
        pdf::GrayImage crop;
        pdf::WorkerLine line;
    };
    // "圈", then the sign or a p, then "24", each glyph's columns as the recogniser gives them.
    auto draw = [&](bool sign) {
        Drawn d;
        std::vector<std::pair<std::string, std::pair<double, double>>> placed;
        d.crop = paperImage(200, 70, 300.0 / 72, [&](cairo_t* cr) {
            const double baseline = 50;
            double x = 4;
            auto glyph = [&](const std::string& g) {
                cairo_set_font_size(cr, size);
                cairo_text_extents_t e;
                cairo_text_extents(cr, g.c_str(), &e);
                drawText(cr, x, baseline, size, g);
                placed.push_back({g, {x + e.x_bearing, x + e.x_bearing + e.width}});
                x += e.x_advance;
            };
            glyph("圈");
            if (sign) {
                const double r = 0.27 * size, cx = x + r + 2, cy = baseline - 0.27 * size;
                cairo_set_line_width(cr, 0.07 * size);
                cairo_new_sub_path(cr);
                cairo_arc(cr, cx, cy, r, -M_PI / 2 + 0.9, 3 * M_PI / 2 - 0.9);
                cairo_move_to(cr, cx, baseline - 0.56 * size);
                cairo_line_to(cr, cx, baseline + 0.22 * size);
                cairo_stroke(cr);
                placed.push_back({"p", {cx - r, cx + r}});
                x += 2 * r + 4;
            } else {
                glyph("p");
            }
            glyph("2");
            glyph("4");
        });
        d.line.px = Box{0, 0, 200, 70};
        for (const auto& [g, span] : placed) {
            const double mid = (span.first + span.second) / 2;
            d.line.chars.push_back({g, g == "p" ? 0.4 : 0.99, mid - 2, mid + 2});
            d.line.text += g;
        }
        return d;
    };
    const Drawn sign = draw(true), letter = draw(false);
    EXPECT_EQ(pdf::workerLineText(sign.line, sign.crop), "圈Φ24");
    EXPECT_EQ(pdf::workerLineText(letter.line, letter.crop), "圈p24");
}


// The recogniser's own characters put right where their kind tells (no
// pixels to go by: a blank image).
TEST(WorkerLineText, LookAlikesAndStrayPointsArePutRight) {
    pdf::GrayImage blank;
    blank.width = 400;
    blank.height = 40;
    blank.scale = 4;
    blank.px.assign(400 * 40, 255);
    auto lineOf = [](const std::string& text) {
        pdf::WorkerLine line;
        line.px = Box{0, 0, 400, 40};
        double x = 2;
        for (std::size_t i = 0; i < text.size();) {
            const std::size_t n = (static_cast<unsigned char>(text[i]) >= 0xE0) ? 3 : (static_cast<unsigned char>(text[i]) >= 0xC0) ? 2 : 1;
            line.chars.push_back({text.substr(i, n), 0.8, x, x + 4});
            x += 10;
            i += n;
        }
        line.text = text;
        return line;
    };
    const std::pair<std::string, std::string> cases[] = {
        {"HEX B0LT", "HEX BOLT"},         {"0形圈", "O形圈"},
        {"iSO 7089", "ISO 7089"},         {"深沟球轴承.6205", "深沟球轴承6205"},
        {"HEX BO.LT", "HEX BOLT"},        {"GB/T.93", "GB/T93"},
        {"HT200.", "HT200"},              {"50×.3.1", "50×3.1"},
        {"0.45", "0.45"},                 {"ZJ19.04.309", "ZJ19.04.309"},
        {"R. WHITE", "R. WHITE"},         {"PART NO.", "PART NO."},
        {"名 称", "名称"},                 {"M10 × 30", "M10×30"},
        {"Z0", "Z0"},
    };
    for (const auto& [read, want] : cases) EXPECT_EQ(pdf::workerLineText(lineOf(read), blank), want) << read;
}

TEST(CellLines, LinesAreCutAtTheCellsTheyCross) {
    const std::vector<Box> cells{{0, 0, 100, 50}, {102, 0, 200, 50}, {202, 0, 300, 50}, {0, 52, 300, 100}};
    struct Case {
        const char* what;
        Box line;
        std::vector<std::pair<std::size_t, Box>> parts;
    } cases[] = {
        {"inside one cell", {10, 10, 90, 40}, {{0, {10, 10, 90, 40}}}},
        {"across three cells", {50, 10, 250, 40}, {{0, {50, 10, 100, 40}}, {1, {102, 10, 200, 40}}, {2, {202, 10, 250, 40}}}},
        {"a sliver over the rule is the detector's margin", {10, 10, 108, 40}, {{0, {10, 10, 100, 40}}}},
        {"mostly in the row below", {10, 40, 90, 80}, {{3, {10, 52, 90, 80}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parts = pdf::cutLinesAtCells({c.line}, cells);
        ASSERT_EQ(parts.size(), c.parts.size());
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].cell, c.parts[i].first);
            EXPECT_DOUBLE_EQ(parts[i].px.x1, c.parts[i].second.x1);
            EXPECT_DOUBLE_EQ(parts[i].px.x2, c.parts[i].second.x2);
            EXPECT_DOUBLE_EQ(parts[i].px.y1, c.parts[i].second.y1);
            EXPECT_DOUBLE_EQ(parts[i].px.y2, c.parts[i].second.y2);
        }
    }
}

TEST(CellLines, ARecognisedLineSplitsAtTheRulesCrossingIt) {
    pdf::WorkerLine line;
    line.px = Box{0, 0, 100, 20};
    for (auto [t, x] : std::vector<std::pair<std::string, double>>{{"2", 5}, {" ", 15}, {"1", 30}, {":", 40}, {"5", 50}})
        line.chars.push_back({t, 0.9, x, x + 6});
    line.text = "2 1:5";
    const auto parts = pdf::splitAtRules(line, {24, 150});
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].text, "2");
    EXPECT_EQ(parts[1].text, "1:5");
    EXPECT_DOUBLE_EQ(parts[1].px.x1, 30);
    EXPECT_EQ(pdf::splitAtRules(line, {150}).front().text, "2 1:5");
}

// A scanned drawing read through the worker, exact, and the record says
// nothing of tesseract.
TEST(OcrWorker, AScannedDrawingReadsExactThroughTheWorker) {
    TempDir dir;
    const fs::path file = dir.path() / "scan.pdf";
    writeFixturePdf(file, {{PageKind::Scanned, sampleTitle("KV-300-09"), sampleBom()}});
    ParseOptions o;
    o.enableBom = true;
    auto recs = parseFile(file.string(), o);
    ASSERT_EQ(recs.size(), 1u);
    const Record& r = recs[0];
    EXPECT_TRUE(pdf::OcrWorkers::shared().unavailable().empty()) << pdf::OcrWorkers::shared().unavailable();
    EXPECT_GE(pdf::OcrWorkers::shared().starts(), 1);
    EXPECT_TRUE(r.warnings.empty()) << toJson(r).dump();
    const TitleValues t = sampleTitle("KV-300-09");
    EXPECT_EQ(field(r, "图号"), t.drawingNumber);
    EXPECT_EQ(field(r, "零件名称"), t.partName);
    EXPECT_EQ(field(r, "材料"), t.material);
    EXPECT_EQ(field(r, "数量"), t.quantity);
    ASSERT_EQ(r.bom.size(), sampleBom().size()) << toJson(r).dump();
    for (std::size_t i = 0; i < r.bom.size(); ++i) {
        EXPECT_EQ(cell(r.bom[i], "代号"), sampleBom()[i].code);
        EXPECT_EQ(cell(r.bom[i], "名称"), sampleBom()[i].name);
    }
}

// No runtime on this machine: the engine reads with tesseract and says why.
TEST(OcrWorker, WithoutARuntimeTesseractReadsAndTheRecordSaysWhy) {
    TempDir dir;
    const fs::path file = dir.path() / "scan.pdf";
    writeFixturePdf(file, {{PageKind::Scanned, sampleTitle("KV-300-09"), {}}});
    const fs::path out = dir.path() / "out.json";
    ::setenv("KOVELA_NODE", "/nonexistent/nodejs", 1);
    const int rc = runProgram({KOVELA_CORE_EXE, "parse", file.string(), "-o", out.string(), "--template-dir",
                               dir.path().string()});
    ::unsetenv("KOVELA_NODE");
    ASSERT_EQ(rc, 0);
    std::ifstream in(out);
    const auto json = nlohmann::json::parse(in);
    const std::string text = json.dump();
    EXPECT_NE(text.find(pdf::workerFallbackWarning("未找到 nodejs")), std::string::npos) << text;
    EXPECT_NE(text.find("KV-300-09"), std::string::npos) << "tesseract read the drawing number";
}

}  // namespace
}  // namespace kovela::test

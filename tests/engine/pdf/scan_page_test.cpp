// Scanned pages: the table grid found in the pixels, each cell read alone.

#include <cairo-pdf.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "record_reading.h"
#include "engine_fixture.h"
#include "pdf/cell_paper.h"
#include "pdf/ocr_engine.h"
#include "pdf/ocr_repair.h"
#include "pdf/raster_grid.h"
#include "recognize/cell_grid.h"
#include "pdf_fixtures.h"
#include "recognize/confidence.h"
#include "pipeline/parse_file.h"

namespace kovela::test {
namespace {

namespace fs = std::filesystem;

// A white page image of width × height pixels at `scale` pixels per point.
pdf::GrayImage blankPage(int width, int height, double scale) {
    pdf::GrayImage img;
    img.width = width;
    img.height = height;
    img.scale = scale;
    img.px.assign(static_cast<std::size_t>(width * height), 255);
    return img;
}

// Paints the pixels x1..x2 × y1..y2 (both ends included) black.
void inkBox(pdf::GrayImage& img, int x1, int y1, int x2, int y2) {
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) img.px[static_cast<std::size_t>(y * img.width + x)] = 0;
}

// The grid's cell holding the point (x, y) in points.
const pdf::RasterCell& cellContaining(const pdf::RasterGrid& grid, double x, double y) {
    for (const auto& c : grid.cells)
        if (c.box.x1 <= x && x <= c.box.x2 && c.box.y1 <= y && y <= c.box.y2) return c;
    throw std::runtime_error("no cell there");
}

// Whether the cell's paper has ink at page pixel (x, y); outside it has none.
bool inkAt(const pdf::CellPaper& p, int x, int y) {
    if (x < p.x1 || y < p.y1 || x >= p.x1 + p.w || y >= p.y1 + p.h) return false;
    return p.px[static_cast<std::size_t>((y - p.y1) * p.w + (x - p.x1))] < 128;
}

// Every row of a recognised list against what the page was drawn with.
void expectBomRows(const Record& r, const std::vector<BomLine>& bom) {
    ASSERT_EQ(r.bom.size(), bom.size()) << toJson(r).dump();
    for (std::size_t i = 0; i < bom.size(); ++i) {
        SCOPED_TRACE(bom[i].name);
        EXPECT_EQ(r.bom[i].seq, bom[i].seq);
        EXPECT_EQ(cell(r.bom[i], "代号"), bom[i].code);
        EXPECT_EQ(cell(r.bom[i], "名称"), bom[i].name);
        EXPECT_EQ(cell(r.bom[i], "数量"), bom[i].qty);
        EXPECT_EQ(cell(r.bom[i], "材料"), bom[i].material);
    }
}

// A whole A3 drawing scanned at 200 dpi, clean and slightly turned: read over
// the whole table at once the rules swallowed labels ("数量" came back as "效量",
// "代号" as "KS"); cell by cell every value comes back exact. A scan shown
// sideways by its /Rotate (either way) reads the same and is highlighted on
// the page as shown.
TEST(ScannedPage, TitleBlockAndBomComeBackExact) {
    TempDir dir;
    struct Case {
        double dpi, skew;
        int rotate;  // /Rotate added to the page, degrees clockwise
    } cases[] = {{200, 0, 0}, {200, 0.8, 0}, {200, 0, 90}, {200, 0, 270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, skew " + std::to_string(c.skew) + ", /Rotate " +
                     std::to_string(c.rotate));
        const fs::path file = dir.path() / "scan.pdf";
        FixturePage page{PageKind::Scanned, sampleTitle("KV-300-09"), sampleBom()};
        page.scanDpi = c.dpi;
        page.skewDeg = c.skew;
        writeFixturePdf(file, {page});
        if (c.rotate != 0) {
            const fs::path upright = dir.path() / "upright.pdf";
            fs::rename(file, upright);
            ASSERT_EQ(runProgram({"qpdf", "--rotate=+" + std::to_string(c.rotate), upright.string(), file.string()}), 0);
        }
        ParseOptions o;
        o.enableBom = true;
        auto recs = parseFile(file.string(), o);
        ASSERT_EQ(recs.size(), 1u);
        const Record& r = recs[0];
        EXPECT_EQ(r.source, "pdf_ocr");
        const TitleValues t = sampleTitle("KV-300-09");
        EXPECT_EQ(field(r, "图号"), t.drawingNumber) << toJson(r).dump();
        EXPECT_EQ(field(r, "零件名称"), t.partName);
        EXPECT_EQ(field(r, "材料"), t.material);
        EXPECT_EQ(field(r, "数量"), t.quantity);
        EXPECT_EQ(field(r, "重量"), t.weight);
        EXPECT_EQ(field(r, "版本"), t.version);
        EXPECT_GE(r.confidence, recognize::kLowConfidence);
        ASSERT_TRUE(r.highlight.has_value());
        // The block's left edge, where the page as shown puts it.
        if (c.rotate == 0) {
            EXPECT_NEAR((*r.highlight)[0], kTitleX, 6);
        } else if (c.rotate == 90) {
            EXPECT_NEAR((*r.highlight)[1], kTitleX, 6);
        } else if (c.rotate == 270) {
            EXPECT_NEAR((*r.highlight)[3], kA3W - kTitleX, 6);
        }

        const auto bom = sampleBom();
        expectBomRows(r, bom);
    }
}

// An A1 sheet laid sideways on a portrait page, every text outlined (no
// text layer): too large for one picture, its grid is found turned and each
// table rendered and turned on its own.
TEST(ScannedPage, ALargeSheetLaidSidewaysIsReadTurned) {
    TempDir dir;
    const fs::path file = dir.path() / "a1-sideways.pdf";
    const double pageW = 1684, pageH = 2384;  // portrait as shown; the sheet is 2384 × 1684
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), pageW, pageH);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // The sheet's frame: its text runs top-down on the page.
    cairo_translate(cr, pageW, 0);
    cairo_rotate(cr, M_PI / 2);
    cairo_set_line_width(cr, 1.2);
    cairo_rectangle(cr, 20, 20, pageH - 40, pageW - 40);
    cairo_stroke(cr);
    const double x0 = 1984, y0 = 1524, w = 90, h = 35;  // 4 × 4 cells at the lower right
    for (int r = 0; r <= 4; ++r) {
        cairo_move_to(cr, x0, y0 + r * h);
        cairo_line_to(cr, x0 + 4 * w, y0 + r * h);
    }
    for (int c = 0; c <= 4; ++c) {
        cairo_move_to(cr, x0 + c * w, y0);
        cairo_line_to(cr, x0 + c * w, y0 + 4 * h);
    }
    cairo_stroke(cr);
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 16);
    const char* cells[4][4] = {{"图号", "KV-A1-07", "比例", "1:5"},
                               {"名称", "支座", "数量", "2"},
                               {"材料", "HT200", "重量", "12.5"},
                               {"设计", "李工", "日期", "2024-05-06"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            cairo_text_extents_t e;
            cairo_text_extents(cr, cells[r][c], &e);
            cairo_move_to(cr, x0 + c * w + (w - e.width) / 2 - e.x_bearing, y0 + r * h + 24);
            cairo_text_path(cr, cells[r][c]);  // outlines, no text layer
        }
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);

    ParseOptions o;
    auto recs = parseFile(file.string(), o);
    ASSERT_EQ(recs.size(), 1u);
    const Record& r = recs[0];
    EXPECT_EQ(field(r, "图号"), "KV-A1-07") << toJson(r).dump();
    EXPECT_EQ(field(r, "零件名称"), "支座");
    EXPECT_EQ(field(r, "材料"), "HT200");
    EXPECT_EQ(field(r, "数量"), "2");
}

// Cell texts tesseract gets wrong on a scan unless each one-line cell is read
// tight, its blanks taken from the pixels and its signs repaired: blanks
// inside codes, the multiplication and diameter signs, a lone "7", a grade
// with look-alike letters.
TEST(ScannedPage, BomCellsWithSignsBlanksAndLoneDigitsComeBackExact) {
    TempDir dir;
    const fs::path file = dir.path() / "scan.pdf";
    const std::vector<BomLine> bom{{"7", "GB/T 276", "密封圈 Φ35", "12", "06Cr19Ni10", ""},
                                   {"8", "DIN 912", "BOLT M8×20", "2", "S235JR", "外购"},
                                   {"9", "KV-100-01-3", "垫圈 10", "4", "Q345", ""},
                                   {"10", "GB/T 276", "平键 8×7×40", "1", "45", ""}};
    FixturePage page{PageKind::Scanned, sampleTitle("KV-300-09"), bom};
    page.scanDpi = 200;
    writeFixturePdf(file, {page});
    ParseOptions o;
    o.enableBom = true;
    auto recs = parseFile(file.string(), o);
    ASSERT_EQ(recs.size(), 1u);
    const Record& r = recs[0];
    expectBomRows(r, bom);
}

// One line of text as a cell image read off a 200 dpi scan: drawn at 200
// dpi, then brought to the 300 dpi cells are read at.
pdf::GrayImage scannedLine(const std::string& text, double fontPt) {
    const double scan = 200.0 / 72, cells = 300.0 / 72;
    const int w = static_cast<int>(std::ceil((fontPt * 0.6 * static_cast<double>(text.size()) + 8) * scan));
    const int h = static_cast<int>(std::ceil((fontPt * 1.6) * scan));
    cairo_t* cr = whitePaper(w, h);
    cairo_surface_t* surface = cairo_surface_reference(cairo_get_target(cr));
    cairo_scale(cr, scan, scan);
    cairo_set_font_size(cr, fontPt);
    cairo_move_to(cr, 4, fontPt * 1.15);
    cairo_show_text(cr, text.c_str());
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    pdf::GrayImage img;
    img.scale = cells;
    img.width = static_cast<int>(w * cells / scan);
    img.height = static_cast<int>(h * cells / scan);
    img.px.resize(static_cast<std::size_t>(img.width * img.height));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // bilinear, as a renderer scales the scan up
            const double sx = std::min((x + 0.5) * scan / cells - 0.5, w - 1.001), sy = std::min((y + 0.5) * scan / cells - 0.5, h - 1.001);
            const int x0 = std::max(0, static_cast<int>(sx)), y0 = std::max(0, static_cast<int>(sy));
            const double fx = std::max(0.0, sx - x0), fy = std::max(0.0, sy - y0);
            auto at = [&](int xx, int yy) { return static_cast<double>(data[yy * stride + 4 * xx + 1]); };
            const double v = (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
            img.px[static_cast<std::size_t>(y * img.width + x)] = static_cast<std::uint8_t>(v);
        }
    cairo_surface_destroy(surface);
    return img;
}

// A diameter sign the recogniser swallows whole in its line ("6X30", sure of
// it) is read from its word alone; words read whole stay as they were. An
// empty-set sign it reads as a letter ("C6×30") is known by its shape.
TEST(OcrCell, DiameterSignSwallowedInItsLineIsReadFromItsWord) {
    const struct {
        const char* text;
        double fontPt;
    } cases[] = {{"圆柱销 Φ6×30", 7.5},   {"Dowel Pin Φ6×30", 7.0}, {"O-RING Φ50×3.1", 6.0},
                 {"O-RING Φ50×3.1", 8.0}, {"销 Φ8×40", 6.0}, {"圆柱销 ∅6×30", 8.0},
                 {"Dowel Pin ∅6×30", 7.0}, {"圆柱销 Ø6×30", 7.5},
                 // an ideograph with two holes before a number stays as it is
                 {"日 8", 8.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.fontPt) + " pt");
        std::string read;
        for (const auto& line : pdf::ocrCell(scannedLine(c.text, c.fontPt), pdf::OcrOptions{}, false)) read += line.text;
        std::string expected = c.text;
        for (std::string_view sign : {"∅", "Ø"})
            if (const auto at = expected.find(sign); at != std::string::npos) expected.replace(at, sign.size(), "Φ");
        EXPECT_EQ(pdf::repairOcrText(read), expected);
    }
}

// What is left of a cell's wall glued to a word's end or start comes out
// as a bar ("GB/T5783-2016|"); it is no part of the value.
TEST(OcrCell, BarOfTheCellWallAtAWordsEndIsDropped) {
    for (const char* text : {"GB/T 5783-2016|", "|H62", "Q235-A|"}) {
        SCOPED_TRACE(text);
        std::string read;
        for (const auto& line : pdf::ocrCell(scannedLine(text, 7.5), pdf::OcrOptions{}, false)) read += line.text;
        std::string expected = text;
        expected.erase(std::remove(expected.begin(), expected.end(), '|'), expected.end());
        EXPECT_EQ(read, expected);
    }
}

// A cell image kept as the scan gave it (8-bit binary PGM).
pdf::GrayImage pgmFixture(const std::string& name) {
    std::ifstream in(fs::path(KOVELA_TEST_FIXTURES) / "scan" / name, std::ios::binary);
    std::string magic;
    pdf::GrayImage img;
    int maxValue = 0;
    in >> magic >> img.width >> img.height >> maxValue;
    in.get();
    if (!in || magic != "P5" || maxValue != 255) throw std::runtime_error("bad fixture " + name);
    img.px.resize(static_cast<std::size_t>(img.width * img.height));
    in.read(reinterpret_cast<char*>(img.px.data()), static_cast<std::streamsize>(img.px.size()));
    img.scale = 300.0 / 72;
    return img;
}

// A lone "1" of a list's number column, cut tight to its ink off 300 dpi
// scans: it fills the line's whole height, and with nothing beside it to
// size it by the recogniser doubted every reading and settled on "工" or
// lower-case letters ("HE", "ak"); a lone "7" it took for "了", sure of it.
// "O形圈 Ø50×3.1" off a clean 200 dpi scan: the mixed reading took the
// ideographs for "OFZ]", sure of it; a bracket with no partner sends the
// cell to the other reads.
TEST(OcrCell, AStrayBracketSendsTheCellToTheChineseModel) {
    std::string read;
    for (const auto& line : pdf::ocrCell(pgmFixture("o_ring_read_as_latin.pgm"), pdf::OcrOptions{}, false))
        read += line.text;
    EXPECT_EQ(pdf::repairOcrText(read), "O形圈 Φ50×3.1");
}

TEST(OcrCell, LoneDigitCutTightIsReadAsADigit) {
    for (const char* name : {"lone_one_blurred.pgm", "lone_one_thin.pgm", "lone_one_speck.pgm"}) {
        SCOPED_TRACE(name);
        std::string read;
        for (const auto& line : pdf::ocrCell(pgmFixture(name), pdf::OcrOptions{}, false)) read += line.text;
        EXPECT_EQ(read, "1");
    }
    // A "7" drawn clean is read as "了", surely.
    for (double pt : {8.0, 9.0, 10.0}) {
        SCOPED_TRACE(pt);
        pdf::GrayImage seven = scannedLine("7", pt);
        int x1 = seven.width, y1 = seven.height, x2 = -1, y2 = -1;
        for (int y = 0; y < seven.height; ++y)
            for (int x = 0; x < seven.width; ++x)
                if (seven.at(x, y) < 128) x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
        pdf::GrayImage tight;
        tight.scale = seven.scale;
        for (int y = std::max(0, y1 - 6); y <= std::min(seven.height - 1, y2 + 6); ++y, ++tight.height)
            for (int x = std::max(0, x1 - 6); x <= std::min(seven.width - 1, x2 + 6); ++x) tight.px.push_back(seven.at(x, y));
        tight.width = static_cast<int>(tight.px.size()) / tight.height;
        std::string read;
        for (const auto& line : pdf::ocrCell(tight, pdf::OcrOptions{}, false)) read += line.text;
        EXPECT_EQ(read, "7");
    }
}

// Cells the mixed Chinese and Latin reading gets wrong on a scan: a Chinese
// name it takes for Latin letters, the blank after Chinese before a size
// (tesseract's boxes of the ideographs lag behind their ink), and letters of
// one code set apart.
TEST(ScannedPage, ChineseNamesAndBlanksAfterThemComeBackExact) {
    TempDir dir;
    const std::vector<BomLine> bom{{"1", "DIN 912", "螺钉 M6×20", "4", "45", ""},
                                   {"2", "ZJ19.0-17", "挡圈", "2", "Q235-A", ""},
                                   {"3", "DIN 913", "HEX NUT M8", "8", "45", ""},
                                   {"4", "GB/T 93", "油杯 M10×1", "1", "Q235-A", ""}};
    for (double dpi : {200.0, 300.0}) {
        SCOPED_TRACE(dpi);
        const fs::path file = dir.path() / "scan.pdf";
        FixturePage page{PageKind::Scanned, sampleTitle("KV-300-09"), bom};
        page.scanDpi = dpi;
        page.skewDeg = 0.6;
        page.noise = 10;
        writeFixturePdf(file, {page});
        ParseOptions o;
        o.enableBom = true;
        auto recs = parseFile(file.string(), o);
        ASSERT_EQ(recs.size(), 1u);
        const Record& r = recs[0];
        ASSERT_EQ(r.bom.size(), bom.size()) << toJson(r).dump();
        for (std::size_t i = 0; i < bom.size(); ++i) {
            EXPECT_EQ(cell(r.bom[i], "代号"), bom[i].code);
            EXPECT_EQ(cell(r.bom[i], "名称"), bom[i].name);
        }
    }
}

// A grey image with a ruled table (one merged cell), a lone rectangle, a
// glyph-like stroke and a circle; the table is turned by `skewDeg`.
pdf::GrayImage ruledImage(double skewDeg) {
    pdf::GrayImage img;
    img.width = 800;
    img.height = 500;
    img.scale = 2;  // 144 dpi
    img.px.assign(static_cast<std::size_t>(img.width * img.height), 255);
    const double a = skewDeg * 3.141592653589793 / 180;
    auto ink = [&](double x, double y) {
        // turn about (400, 250)
        const double dx = x - 400, dy = y - 250;
        const int px = static_cast<int>(std::lround(400 + dx * std::cos(a) - dy * std::sin(a)));
        const int py = static_cast<int>(std::lround(250 + dx * std::sin(a) + dy * std::cos(a)));
        if (px >= 0 && py >= 0 && px < img.width && py < img.height)
            img.px[static_cast<std::size_t>(py * img.width + px)] = 0;
    };
    auto hline = [&](double x1, double x2, double y) {
        for (double x = x1; x <= x2; x += 0.5) ink(x, y), ink(x, y + 1);
    };
    auto vline = [&](double x, double y1, double y2) {
        for (double y = y1; y <= y2; y += 0.5) ink(x, y), ink(x + 1, y);
    };
    // Table: 3 rows of 50 px, columns at 100, 250, 400, 550; the middle row's
    // last two cells merged.
    for (double y : {200.0, 250.0, 300.0, 350.0}) hline(100, 551, y);
    for (double x : {100.0, 250.0, 400.0, 550.0}) {
        if (x == 400) {
            vline(x, 200, 250);
            vline(x, 300, 351);
        } else {
            vline(x, 200, 351);
        }
    }
    // Text-sized strokes inside a cell: a "一" 20 px wide, a "丨" 20 px high.
    hline(120, 140, 225);
    vline(300, 215, 235);
    // A lone rectangle (part geometry) and a circle.
    hline(620, 700, 60), hline(620, 700, 120), vline(620, 60, 120), vline(700, 60, 121);
    for (int k = 0; k < 2000; ++k) ink(200 + 60 * std::cos(k * 0.00314), 90 + 60 * std::sin(k * 0.00314));
    return img;
}

TEST(RasterGrid, CellsOfRuledTablesOnlyWithMergedCellsWhole) {
    for (double skew : {0.0, 1.2}) {
        SCOPED_TRACE(skew);
        const pdf::RasterGrid grid = pdf::findRasterGrid(ruledImage(skew));
        ASSERT_EQ(grid.tables.size(), 1u);
        ASSERT_EQ(grid.cells.size(), 8u);  // 9 cells, two of them merged
        bool merged = false;
        for (const auto& c : grid.cells) {
            // cells lie inside the table, in points (image scale 2)
            EXPECT_GE(c.box.x1, 45);
            EXPECT_LE(c.box.x2, 280);
            if (c.box.width() > 130) merged = true;
        }
        EXPECT_TRUE(merged);
        // The glyph strokes split no cell, and the rectangle is no table.
        for (const auto& c : grid.cells) EXPECT_LT(c.box.x1, 300);
    }
}

// A part outline laid over a list: its corner lies in the middle of a cell,
// its top edge runs through one row's text and its side down through three
// rows. Neither is a rule of the list: no cell is cut in two, and the
// outline's ink stays out of the cells' paper.
TEST(RasterGrid, OutlineCornerInsideACellCutsNoCell) {
    for (double skew : {0.0, 0.8}) {
        SCOPED_TRACE(skew);
        pdf::GrayImage img;
        img.width = 800;
        img.height = 500;
        img.scale = 2;
        img.px.assign(static_cast<std::size_t>(img.width * img.height), 255);
        const double a = skew * 3.141592653589793 / 180;
        auto ink = [&](double x, double y) {
            const double dx = x - 400, dy = y - 250;
            const int px = static_cast<int>(std::lround(400 + dx * std::cos(a) - dy * std::sin(a)));
            const int py = static_cast<int>(std::lround(250 + dx * std::sin(a) + dy * std::cos(a)));
            if (px >= 0 && py >= 0 && px < img.width && py < img.height) img.px[static_cast<std::size_t>(py * img.width + px)] = 0;
        };
        auto hline = [&](double x1, double x2, double y) {
            for (double x = x1; x <= x2; x += 0.5) ink(x, y), ink(x, y + 1);
        };
        auto vline = [&](double x, double y1, double y2) {
            for (double y = y1; y <= y2; y += 0.5) ink(x, y), ink(x + 1, y);
        };
        for (double y : {200.0, 250.0, 300.0, 350.0}) hline(100, 551, y);
        for (double x : {100.0, 250.0, 400.0, 550.0}) vline(x, 200, 351);
        // The outline: corner at (320, 225), in the middle cell of the top row.
        hline(20, 321, 225), hline(20, 321, 420), vline(20, 225, 421), vline(320, 225, 421);
        const pdf::RasterGrid grid = pdf::findRasterGrid(img);
        ASSERT_EQ(grid.tables.size(), 1u);
        EXPECT_EQ(grid.cells.size(), 9u);
        for (const auto& c : grid.cells) {
            EXPECT_GT(c.box.height(), 20) << c.box.x1 << "," << c.box.y1;
            EXPECT_GT(c.box.width(), 60) << c.box.x1 << "," << c.box.y1;
        }
        // The outline's side through the middle column is no cell's paper.
        const auto middle = std::find_if(grid.cells.begin(), grid.cells.end(), [](const pdf::RasterCell& c) {
            return c.box.contains(160, 137);
        });
        ASSERT_NE(middle, grid.cells.end());
        int onSide = 0;
        for (int y = 260; y < 290; ++y) onSide += pdf::insideCell(*middle, 320, y) || pdf::insideCell(*middle, 321, y);
        EXPECT_EQ(onSide, 0);
    }
}

// A sheet whose frame has no trimmed edge drawn around it (the scanner's
// paper runs to the image's edge): the title block's bottom row lies on the
// frame's bottom line and its corner cell on the frame's right line. The
// corner cell borders the outside with its right edge only: it stays a cell
// of the title block.
TEST(RasterGrid, TitleBlockCellInTheFramesCornerIsNoFrameZone) {
    pdf::GrayImage img = blankPage(800, 500, 2);
    auto rule = [&](int x1, int y1, int x2, int y2) { inkBox(img, x1, y1, x2 + 1, y2 + 1); };
    rule(10, 10, 790, 10), rule(10, 490, 790, 490), rule(10, 10, 10, 490), rule(790, 10, 790, 490);  // frame
    for (int y : {430, 455, 475}) rule(500, y, 790, y);
    rule(500, 430, 500, 490);
    rule(640, 430, 640, 475);  // the bottom row is one cell
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    ASSERT_EQ(grid.tables.size(), 1u);
    EXPECT_EQ(grid.cells.size(), 5u);
    const bool corner = std::any_of(grid.cells.begin(), grid.cells.end(), [](const pdf::RasterCell& c) {
        return std::abs(c.box.x1 - 321) < 3 && std::abs(c.box.y1 - 228.5) < 3;
    });
    EXPECT_TRUE(corner);
}

// A zone strip closed by the trimmed edge over the left half of the sheet
// only; on the right a bill's header row lies along the frame's top line and
// so borders the outside too. The zones go, the header row stays.
TEST(RasterGrid, HeaderRowAlongAHalfOpenZoneStripIsNoFrameZone) {
    pdf::GrayImage img = blankPage(800, 700, 2);
    auto rule = [&](int x1, int y1, int x2, int y2) { inkBox(img, x1, y1, x2 + 1, y2 + 1); };
    rule(4, 32, 790, 32), rule(4, 690, 790, 690), rule(4, 32, 4, 690), rule(790, 32, 790, 690);  // frame
    rule(4, 2, 420, 2);                                                          // trimmed edge, left part
    for (int x : {4, 140, 280, 420}) rule(x, 2, x, 32);                          // zone marks
    for (int y : {46, 70, 94}) rule(450, y, 790, y);                             // the bill
    for (int x : {450, 560, 680}) rule(x, 32, x, 94);
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    auto cellAt = [&](double x1, double y1) {
        return std::any_of(grid.cells.begin(), grid.cells.end(), [&](const pdf::RasterCell& c) {
            return std::abs(c.box.x1 - x1) < 3 && std::abs(c.box.y1 - y1) < 3;
        });
    };
    EXPECT_TRUE(cellAt(226, 17));  // header row
    EXPECT_TRUE(cellAt(226, 24));  // first row of the bill
    EXPECT_FALSE(cellAt(3, 2));    // a zone
}

// Rules as centre lines: a table's rows end on its border's centre line, not
// at the border's far edge, so no sliver of a cell opens between the border
// and a line beyond it (the sheet's trimmed edge), where every label of the
// last column found an empty value cell.
TEST(RasterGrid, RulesEndOnTheCentreLineOfTheRuleTheyMeet) {
    pdf::GrayImage img = blankPage(800, 500, 2);
    auto rule = [&](int x1, int y1, int x2, int y2) { inkBox(img, x1, y1, x2 + 3, y2 + 3); };  // 4 px (2 pt) thick
    for (int y : {100, 150, 200}) rule(100, y, 600, y);
    for (int x : {100, 300, 600}) rule(x, 100, x, 200);
    rule(640, 40, 640, 460);  // the line beyond the border
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    int flat = 0;
    for (const auto& s : grid.rules) {
        if (std::abs(s.y1 - s.y2) > 1 || s.x2 > 310) continue;
        ++flat;
        EXPECT_NEAR(s.x1, 51, 0.3);
        EXPECT_NEAR(s.x2, 301, 0.3);
    }
    EXPECT_EQ(flat, 3);
    const recognize::CellGrid cells(grid.rules, 0.05);
    EXPECT_TRUE(cells.cellAt(250, 62).has_value());
    EXPECT_FALSE(cells.cellAt(310, 62).has_value());
}

// A line drawn through a cell's text, taken for a rule, leaves the glyphs'
// tops in a cell of their own over it. The cell with most of the glyphs
// takes the tops back and has its strokes drawn on through the line; the
// cell over the line keeps nothing. One stroke meeting a stroke across a
// rule (right column) is no text cut by a line: nothing is taken across.
TEST(CellPaper, GlyphsCutByALineAreTakenWholeIntoTheCellHoldingMostOfThem) {
    pdf::GrayImage img = blankPage(400, 220, 4);
    auto ink = [&](int x1, int y1, int x2, int y2) { inkBox(img, x1, y1, x2, y2); };
    for (int y : {40, 120, 170}) ink(40, y, 363, y + 3);
    for (int x : {40, 200, 360}) ink(x, 40, x + 3, 173);
    ink(40, 70, 203, 73);  // the line through the text
    for (int x : {80, 100, 120}) ink(x, 62, x + 3, 100);  // strokes crossing it
    ink(250, 100, 253, 119);  // a stroke standing on the rule under it
    ink(250, 124, 253, 140);  // and one hanging from it on the other side
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    auto cellAt = [&](double x, double y) -> const pdf::RasterCell& { return cellContaining(grid, x, y); };
    const pdf::CellPaper below = pdf::cellPaper(img, grid, cellAt(30, 25));  // px (120, 100)
    for (int x : {81, 101, 121}) {
        EXPECT_TRUE(inkAt(below, x, 64)) << x;  // the tops over the line
        EXPECT_TRUE(inkAt(below, x, 71)) << x;  // the strokes through it
    }
    EXPECT_FALSE(inkAt(below, 90, 71));  // the line between them stays out
    const pdf::CellPaper over = pdf::cellPaper(img, grid, cellAt(30, 13));  // px (120, 52)
    EXPECT_TRUE(std::all_of(over.px.begin(), over.px.end(), [](std::uint8_t v) { return v >= 128; }));
    const pdf::CellPaper touched = pdf::cellPaper(img, grid, cellAt(70, 25));
    EXPECT_TRUE(inkAt(touched, 251, 110));
    EXPECT_FALSE(inkAt(touched, 251, 130));
}

// A part outline whose corner lies inside a cell runs through one cell's
// text and down another's, along the stem of its "N". Its ink is no text:
// the strokes it cuts are drawn on through it, the stem beside the glyph's
// other strokes stays, and the rest of the line goes.
TEST(CellPaper, LinesOfTheDrawingLeaveTheTextTheyCrossWhole) {
    pdf::GrayImage img = blankPage(400, 240, 4);
    auto ink = [&](int x1, int y1, int x2, int y2) { inkBox(img, x1, y1, x2, y2); };
    for (int y : {40, 120, 200}) ink(40, y, 363, y + 3);
    for (int x : {40, 200, 360}) ink(x, 40, x + 3, 203);
    // The outline, its corner at (150, 80).
    ink(5, 80, 153, 83), ink(5, 220, 153, 223), ink(5, 80, 8, 223), ink(150, 80, 153, 223);
    for (int x : {70, 90}) ink(x, 62, x + 3, 100);  // strokes across the outline's top edge
    for (int k = 0; k <= 30; ++k) ink(150 + k / 2, 140 + k, 153 + k / 2, 140 + k);  // the "N": its diagonal
    ink(165, 140, 168, 170);                                                     // and right stem
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    auto cellAt = [&](double x, double y) -> const pdf::RasterCell& { return cellContaining(grid, x, y); };
    ASSERT_EQ(grid.cells.size(), 4u);
    const pdf::CellPaper top = pdf::cellPaper(img, grid, cellAt(30, 15));  // px (120, 60)
    for (int x : {71, 91}) {
        EXPECT_TRUE(inkAt(top, x, 64)) << x;
        EXPECT_TRUE(inkAt(top, x, 81)) << x;
        EXPECT_TRUE(inkAt(top, x, 98)) << x;
    }
    EXPECT_FALSE(inkAt(top, 110, 81));
    EXPECT_FALSE(inkAt(top, 151, 100));
    const pdf::CellPaper bottom = pdf::cellPaper(img, grid, cellAt(30, 40));  // px (120, 160)
    EXPECT_TRUE(inkAt(bottom, 151, 145));
    EXPECT_TRUE(inkAt(bottom, 151, 165));
    EXPECT_FALSE(inkAt(bottom, 151, 128));
    EXPECT_FALSE(inkAt(bottom, 151, 192));
}

// A circle of the drawing crossing a table (a bore drawn over the list)
// leaves each cell it passes an arc from rule to rule; read with the text it
// turned "3" into "~2". The arc is no text; the stroke of a glyph it cuts
// stays whole, and a bracket that only reaches a rule is text.
TEST(CellPaper, ArcsOfACircleThroughTheTableAreNoTextButTheGlyphsTheyCrossAre) {
    pdf::GrayImage img = blankPage(400, 240, 4);
    for (int y : {40, 120, 200}) inkBox(img, 40, y, 363, y + 3);
    for (int x : {40, 200, 360}) inkBox(img, x, 40, x + 3, 203);
    auto ring = [&](double cx, double cy, double r, double from, double to) {
        for (double t = from; t <= to; t += 0.002) {
            const int x = static_cast<int>(std::lround(cx + r * std::cos(t))), y = static_cast<int>(std::lround(cy + r * std::sin(t)));
            inkBox(img, x - 1, y - 1, x + 1, y + 1);
        }
    };
    constexpr double kPi = 3.141592653589793;
    ring(120, 122, 60, 0, 2 * kPi);    // crosses the middle rule at x 60 and 180
    inkBox(img, 118, 50, 121, 100);    // a "1" the circle's top cuts at y 62
    ring(330, 162, 60, 0.8 * kPi, 1.2 * kPi);  // "(": its ends reach the rules, no further
    const pdf::RasterGrid grid = pdf::findRasterGrid(img);
    ASSERT_EQ(grid.cells.size(), 4u);
    const pdf::CellPaper top = pdf::cellPaper(img, grid, cellContaining(grid, 30, 15));
    EXPECT_TRUE(inkAt(top, 119, 80));
    EXPECT_TRUE(inkAt(top, 119, 62));  // the glyph's stroke through the arc
    for (const auto& [x, y] : {std::pair{78, 80}, std::pair{162, 80}, std::pair{65, 98}, std::pair{100, 65}})
        EXPECT_FALSE(inkAt(top, x, y)) << x << "," << y;
    const pdf::CellPaper bottom = pdf::cellPaper(img, grid, cellContaining(grid, 30, 40));
    EXPECT_FALSE(inkAt(bottom, 120, 182));
    EXPECT_FALSE(inkAt(bottom, 78, 164));
    const pdf::CellPaper bracket = pdf::cellPaper(img, grid, cellContaining(grid, 70, 40));
    EXPECT_TRUE(inkAt(bracket, 270, 162));
    EXPECT_TRUE(inkAt(bracket, 279, 131));
}

}  // namespace
}  // namespace kovela::test

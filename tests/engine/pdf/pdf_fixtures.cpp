/*
 * Draws the test PDFs with cairo and leaves turning and encrypting to qpdf, run as a child
 * process. The page writer picks a drawing routine by page kind; scanned pages run the ordinary
 * vector drawing into an image first, so both kinds share one layout. Tables are built from one
 * row helper that takes colour, line width and font from the context, so a routine must set these
 * before it draws a table. Cairo records errors instead of throwing, and the page writer checks
 * the surface's status once, after finishing it.
 */
#include "pdf_fixtures.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

namespace kovela::test {

namespace fs = std::filesystem;

cairo_t* whitePaper(int w, int h) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_surface_destroy(surface);  // the context holds it now
    // A new RGB24 image starts out black, so it is painted white first. Black is then left as the
    // source for the caller's drawing.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    selectFixtureFont(cr);
    return cr;
}

void drawText(cairo_t* cr, double x, double baseline, double size, const std::string& s) {
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, s.c_str());
}

namespace {

// Which cells of a row are drawn as glyph outlines (no text layer).
enum class Outline { None, Labels, All };

// A row of cells with their texts; y is the row's top. With Outline::Labels
// the even cells (the labels of a label | value row) are outlines.
void row(cairo_t* cr, double x, double y, double h, const std::vector<double>& widths,
         const std::vector<std::string>& cells, double size, Outline outline = Outline::None) {
    // The widths decide how many boxes are drawn. A missing or empty cell still gets its box, and
    // cells beyond the last width are ignored.
    for (std::size_t i = 0; i < widths.size(); ++i) {
        cairo_rectangle(cr, x, y, widths[i], h);
        cairo_stroke(cr);
        if (i < cells.size() && !cells[i].empty()) {
            const bool asOutline = outline == Outline::All || (outline == Outline::Labels && i % 2 == 0);
            if (asOutline) {
                cairo_set_font_size(cr, size);
                // The baseline lies 0.4 of the font size below the row's middle, which roughly
                // centres the text: with a 25 pt row and size 12 it is 12.5 + 4.8 = 17.3 below the
                // top. The text branch uses the same position, so outlines and text line up.
                cairo_move_to(cr, x + 5, y + h / 2 + size * 0.4);
                // Adds the glyph shapes to the path, and the fill paints them as plain areas, so
                // the PDF holds no characters for these cells.
                cairo_text_path(cr, cells[i].c_str());
                cairo_fill(cr);
            } else {
                drawText(cr, x + 5, y + h / 2 + size * 0.4, size, cells[i]);
            }
        }
        x += widths[i];
    }
}

void titleBlock(cairo_t* cr, const TitleValues& t, double size, Outline labels = Outline::None) {
    // The widths add up to kTitleW, 400. Labels sit in the even columns, which is what
    // Outline::Labels relies on.
    const std::vector<double> w{70, 130, 70, 130};
    row(cr, kTitleX, kTitleY, kTitleRowH, w, {"零件名称", t.partName, "图号", t.drawingNumber}, size, labels);
    row(cr, kTitleX, kTitleY + kTitleRowH, kTitleRowH, w, {"材料", t.material, "数量", t.quantity}, size, labels);
    row(cr, kTitleX, kTitleY + 2 * kTitleRowH, kTitleRowH, w, {"重量", t.weight, "版本", t.version}, size, labels);
    row(cr, kTitleX, kTitleY + 3 * kTitleRowH, kTitleRowH, w, {"设计", "张工", "日期", "2024-05-06"}, size, labels);
}

// Header directly above the title block, rows upward from it.
void bomTable(cairo_t* cr, const std::vector<BomLine>& lines, Outline header = Outline::None) {
    // These widths also add up to 400, so the table is flush with the title block below it.
    const std::vector<double> w{40, 110, 80, 40, 60, 70};
    const double h = 20;
    double y = kTitleY - h;
    // Every header cell is a label, so any outline setting becomes All; Labels would turn only
    // every second column into outlines.
    row(cr, kTitleX, y, h, w, {"序号", "代号", "名称", "数量", "材料", "备注"}, 10,
        header == Outline::None ? Outline::None : Outline::All);
    for (const auto& l : lines) {
        // Rows grow upward: the header's top is at 670, the first line's at 650, the next at 630.
        y -= h;
        row(cr, kTitleX, y, h, w, {l.seq, l.code, l.name, l.qty, l.material, l.remark}, 10);
    }
}

// Works in the displayed A3 frame; callers that turn or scale the page set the transformation
// first. Colour, width and font are set here, so nothing depends on what an earlier page left in
// the context.
void drawing(cairo_t* cr, const FixturePage& p) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.0);
    selectFixtureFont(cr);
    cairo_rectangle(cr, 20, 20, kA3W - 40, kA3H - 40);
    cairo_stroke(cr);
    if (p.kind == PageKind::Blank) return;
    // Some part geometry and a note.
    cairo_new_sub_path(cr);
    cairo_arc(cr, 300, 350, 160, 0, 6.283185307179586);
    cairo_stroke(cr);
    cairo_rectangle(cr, 520, 200, 120, 300);
    cairo_stroke(cr);
    drawText(cr, 100, 640, 12, "技术要求：");
    drawText(cr, 100, 658, 12, "1. 未注倒角 C1；2. 去毛刺 Deburr all edges.");
    const Outline labels = p.kind == PageKind::OutlinedLabels ? Outline::Labels : Outline::None;
    titleBlock(cr, p.title, 12, labels);
    if (!p.bom.empty()) bomTable(cr, p.bom, labels);
}

// The title block drawn into an image at 3 × 72 dpi and placed on the page.
void imageTitleBlock(cairo_t* cr, const FixturePage& p) {
    const double k = 3;
    const double w = kTitleW + 20, h = 4 * kTitleRowH + 20;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w * k), static_cast<int>(h * k));
    cairo_t* ic = cairo_create(img);
    cairo_set_source_rgb(ic, 1, 1, 1);
    cairo_paint(ic);
    cairo_scale(ic, k, k);
    // Keeps the page's own coordinates usable: the block's corner at (750, 690) lands at (10, 10)
    // in the image, leaving a 10 pt margin. It follows the scaling, so the offsets are in points,
    // not pixels.
    cairo_translate(ic, 10 - kTitleX, 10 - kTitleY);
    cairo_set_source_rgb(ic, 0, 0, 0);
    cairo_set_line_width(ic, 1.0);
    selectFixtureFont(ic);
    titleBlock(ic, p.title, 14);
    cairo_destroy(ic);
    cairo_surface_flush(img);

    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.0);
    cairo_rectangle(cr, 20, 20, kA3W - 40, kA3H - 40);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, kTitleX - 10, kTitleY - 10);
    // Undoes the factor of 3, so the 1260 × 360 pixel image covers 420 × 120 pt and the block lies
    // where the vector pages have it.
    cairo_scale(cr, 1 / k, 1 / k);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

// The whole drawing rasterised in grey, as a scanner delivers it, and placed
// as the page's only content.
void scannedPage(cairo_t* cr, const FixturePage& p) {
    // Pixels per point. At 200 dpi this is about 2.78, and the A3 sheet becomes 3308 × 2338 pixels
    // with the fractions cut off.
    const double k = p.scanDpi / 72.0;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kA3W * k),
                                                      static_cast<int>(kA3H * k));
    cairo_t* ic = cairo_create(img);
    cairo_set_source_rgb(ic, 1, 1, 1);
    cairo_paint(ic);
    cairo_scale(ic, k, k);
    if (p.skewDeg != 0) {
        // Cairo applies the last call to the coordinates first: the sheet's centre moves to the
        // origin, the sheet turns there, and the centre moves back. Turning about the corner would
        // shift the whole drawing.
        cairo_translate(ic, kA3W / 2, kA3H / 2);
        cairo_rotate(ic, p.skewDeg * 3.141592653589793 / 180);
        cairo_translate(ic, -kA3W / 2, -kA3H / 2);
    }
    FixturePage vector = p;
    vector.kind = PageKind::Vector;
    drawing(ic, vector);
    cairo_destroy(ic);
    cairo_surface_flush(img);
    if (p.noise > 0) {
        // An office scanner's paper: grey noise and one speck in 2500 pixels.
        std::mt19937 gen(7);
        std::normal_distribution<double> grain(0, p.noise);
        std::uniform_real_distribution<double> speck(0, 1);
        unsigned char* data = cairo_image_surface_get_data(img);
        const int stride = cairo_image_surface_get_stride(img);
        for (int y = 0; y < cairo_image_surface_get_height(img); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(img); ++x) {
                unsigned char* px = data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x;
                // Noise on white paper can only darken it, since values above 255 are clamped; the
                // clamp also keeps the cast to a byte in range. The order of the random draws is
                // part of the fixture: changing it gives other pixels from the same seed.
                const double v = speck(gen) < 0.0004 ? 0 : std::clamp(px[0] + grain(gen), 0.0, 255.0);
                px[0] = px[1] = px[2] = static_cast<unsigned char>(v);
            }
        // Tells cairo that the pixels were changed directly, which it requires before the surface
        // is used again.
        cairo_surface_mark_dirty(img);
    }

    cairo_save(cr);
    cairo_scale(cr, 1 / k, 1 / k);
    cairo_set_source_surface(cr, img, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(img);
}

}  // namespace

// The first element names the program, looked up on PATH, so the list must not be empty. A failed
// fork or a child ended by a signal gives -1, and a program that cannot be started gives 127.
int runProgram(const std::vector<std::string>& argv) {
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Leaves without the exit handlers and stream flushing of exit, which would repeat the
        // parent's buffered output.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void selectFixtureFont(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
}

TitleValues sampleTitle(const std::string& drawingNumber) {
    // Filled by position in the order of TitleValues: name, number, material, quantity, weight,
    // version.
    return {"支架", drawingNumber, "Q345", "2", "4.5", "C"};
}

std::vector<BomLine> sampleBom() {
    // The last line has no remark on purpose or not, it yields an empty box in the table.
    return {{"1", "KV-100-01-1", "底板", "1", "Q235", "焊接"},
            {"2", "GB/T 5783-M10", "螺栓", "4", "8.8级", "标准件"},
            {"3", "KV-100-01-3", "Bracket", "2", "Q345", ""}};
}

void writeFixturePdf(const fs::path& file, const std::vector<FixturePage>& pages) {
    // Rotated pages are drawn on portrait paper turned back by a quarter, so
    // that /Rotate 90 shows them upright.
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), kA3W, kA3H);
    cairo_t* cr = cairo_create(surface);
    std::vector<int> rotated;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const auto& p = pages[i];
        if (p.kind == PageKind::Rotated) {
            // The size has to be set before anything is drawn on the page, and it holds for later
            // pages too, which is why both branches set it.
            cairo_pdf_surface_set_size(surface, kA3H, kA3W);
            cairo_save(cr);
            cairo_matrix_t m;
            // displayed (X, Y) -> paper (x, y) = (Y, W - X)
            cairo_matrix_init(&m, 0, -1, 1, 0, 0, kA3W);
            // For example, the title block's corner at (750, 690) goes to (690, 1191 - 750) =
            // (690, 441) on the portrait paper, and the quarter turn by qpdf brings it back.
            cairo_transform(cr, &m);
            drawing(cr, p);
            cairo_restore(cr);
            // qpdf counts pages from 1.
            rotated.push_back(static_cast<int>(i) + 1);
        } else {
            cairo_pdf_surface_set_size(surface, kA3W, kA3H);
            if (p.kind == PageKind::ImageText) imageTitleBlock(cr, p);
            else if (p.kind == PageKind::Scanned) scannedPage(cr, p);
            else drawing(cr, p);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the file, so a failure there shows in the status read next,
    // which must happen before the surface is destroyed.
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo could not write the PDF");
    if (rotated.empty()) return;
    std::string setup;
    for (int n : rotated) setup += (setup.empty() ? "" : ",") + std::to_string(n);
    // qpdf writes to a second file beside the target, and the rename then replaces the original
    // within the same folder.
    fs::path tmp = file;
    tmp += ".rot.pdf";
    if (runProgram({"qpdf", "--rotate=+90:" + setup, file.string(), tmp.string()}) != 0)
        throw std::runtime_error("qpdf could not rotate pages");
    fs::rename(tmp, file);
}

void writeBrokenPdf(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    // The catalog is never closed, it points to an object 2 that does not exist, and there is no
    // cross-reference table or trailer.
    out << "%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R\nthis is not a pdf any more\x01\x02\x03";
}

void writeEncryptedPdf(const fs::path& plain, const fs::path& file) {
    if (runProgram({"qpdf", "--encrypt", "userpw", "ownerpw", "256", "--", plain.string(), file.string()}) != 0)
        throw std::runtime_error("qpdf could not encrypt");
}

}  // namespace kovela::test

/*
 * Makes two sample drawings: a bearing seat as DXF through DxfWriter, and an end cap as PDF drawn
 * with cairo. Along with the PDF goes a template whose title region is computed from the same
 * constants that place the title block, so moving the block moves the region too. The final
 * function writes both files into a given directory and returns their paths with the template. A
 * separate helper creates a new temporary directory.
 */
#include "samples/sample_drawings.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "common/atomic_file.h"
#include "samples/dxf_writer.h"

namespace kovela {

namespace fs = std::filesystem;

namespace {

// A row of label/value cells: { label, value } pairs laid out left to right.
struct Cell {
    double width;
    std::string text;
};

// x is a local cursor that moves right by each cell's width. Text goes on the layer "文字" whatever
// layer the borders use, so the caller must have added both.
void dxfRow(DxfWriter& w, const std::string& layer, double x, double y, double height,
            const std::vector<Cell>& cells, double textHeight) {
    for (const auto& c : cells) {
        w.rect(layer, x, y, x + c.width, y + height);
        // Centred by height: a 3.5 text in a row of 14 starts 5.25 above the lower edge. An empty
        // cell keeps its border but gets no TEXT entity.
        if (!c.text.empty()) w.text("文字", x + 1.5, y + (height - textHeight) / 2, textHeight, c.text);
        x += c.width;
    }
}

}  // namespace

std::string samplePartDxf(const std::string& drawingNumber, const std::string& partName) {
    DxfWriter w;
    w.addLayer("轮廓", 7);
    w.addLayer("中心线", 1);
    w.addLayer("标题栏", 7);
    w.addLayer("明细表", 7);
    w.addLayer("文字", 3);

    // A3 sheet with its frame.
    w.rect("标题栏", 0, 0, 420, 297);
    w.rect("标题栏", 10, 10, 410, 287);

    // The part: a bearing seat in front view, with its bore and two bolt holes.
    w.rect("轮廓", 40, 120, 200, 140);
    w.line("轮廓", 70, 140, 80, 200);
    w.line("轮廓", 170, 140, 160, 200);
    // The half circle runs from (160, 200) over the top to (80, 200), exactly where the two
    // slanted sides end.
    w.arc("轮廓", 120, 200, 40, 0, 180);
    w.circle("轮廓", 120, 200, 26);
    w.circle("轮廓", 55, 130, 4.5);
    w.circle("轮廓", 185, 130, 4.5);
    w.line("中心线", 120, 150, 120, 250);
    w.line("中心线", 85, 200, 155, 200);
    // %%c is the DXF code for the diameter sign, and 52 is twice the bore radius of 26 drawn
    // above.
    w.text("文字", 150, 232, 3.5, "%%c52H7");
    w.text("文字", 40, 100, 3.5, "技术要求：未注圆角 R2，铸件不得有砂眼。");

    // Bill of materials above the title block, header at the bottom, rows upward.
    const double x0 = 230;
    const double rowH = 8;
    // The widths add up to 180, so the table runs from x = 230 to the inner frame at 410.
    std::vector<double> widths{12, 38, 30, 14, 24, 18, 18, 26};
    auto bomRow = [&](double y, std::vector<std::string> texts) {
        std::vector<Cell> cells;
        // Indexes texts by column without a check, so every row must pass eight entries, empty
        // ones included.
        for (std::size_t i = 0; i < widths.size(); ++i) cells.push_back({widths[i], texts[i]});
        dxfRow(w, "明细表", x0, y, rowH, cells, 3);
    };
    // y = 66 is the top edge of the title block, whose upper row starts at 52 and is 14 high.
    bomRow(66, {"序号", "代号", "名称", "数量", "材料", "单重", "总重", "备注"});
    // The figures agree and should be changed together: quantity times unit weight gives the total
    // (4 × 0.015 = 0.06), and the totals 3.2, 0.24 and 0.06 add up to the 3.5 in the title block.
    bomRow(74, {"1", drawingNumber + "-1", "座体", "1", "HT200", "3.2", "3.2", ""});
    bomRow(82, {"2", "GB/T 276-6205", "深沟球轴承", "2", "GCr15", "0.12", "0.24", "外购"});
    bomRow(90, {"3", "GB/T 5783-M8×25", "螺栓", "4", "Q235", "0.015", "0.06", "标准件"});

    // Title block: label and value cells.
    const double titleH = 14;
    dxfRow(w, "标题栏", x0, 52, titleH, {{25, "零件名称"}, {65, partName}, {25, "图号"}, {65, drawingNumber}}, 3.5);
    dxfRow(w, "标题栏", x0, 38, titleH, {{25, "材料"}, {65, "HT200"}, {25, "数量"}, {65, "2"}}, 3.5);
    dxfRow(w, "标题栏", x0, 24, titleH, {{25, "重量"}, {65, "3.5"}, {25, "版本"}, {65, "A"}}, 3.5);
    dxfRow(w, "标题栏", x0, 10, titleH, {{25, "设计"}, {65, "李工"}, {25, "日期"}, {65, "2024-03-05"}}, 3.5);
    return w.str();
}

namespace {

// Page and title block of the PDF sample, in points from the top-left corner.
constexpr double kPageW = 842, kPageH = 595;
// The block ends on the page frame: 492 + 340 = 832 and 505 + 4 × 20 = 585, each 10 points from
// the page edge.
constexpr double kTitleX = 492, kTitleY = 505, kTitleW = 340, kRowH = 20;

void pdfText(cairo_t* cr, double x, double baseline, double size, const std::string& text) {
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, baseline);
    cairo_show_text(cr, text.c_str());
}

void writeEndCapPdf(const fs::path& path) {
    // cairo takes UTF-8 file names on every platform.
    const std::string name = pathToUtf8(path);
    cairo_surface_t* surface = cairo_pdf_surface_create(name.c_str(), kPageW, kPageH);
    // cairo reports failure through the status of the surface it returns, not a null pointer, and
    // even a failed surface has to be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw std::runtime_error("无法创建 PDF 文件：" + pathToUtf8(path));
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1.0);
    cairo_select_font_face(cr, "Noto Sans CJK SC", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    // Frame.
    cairo_rectangle(cr, 10, 10, kPageW - 20, kPageH - 20);
    cairo_stroke(cr);

    // End cap, front view: outer rim, spigot, bore and six bolt holes.
    const double cx = 250, cy = 260;
    for (double r : {150.0, 110.0, 45.0}) {
        // Without a new sub-path, cairo_arc would draw a line from the end of the previous circle
        // to the start of this one.
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx, cy, r, 0, 2 * 3.141592653589793);
    }
    cairo_stroke(cr);
    for (int i = 0; i < 6; ++i) {
        // Steps of 60 degrees on a circle of radius 130, midway between the outlines at 110 and
        // 150; the first hole is centred at (380, 260).
        double a = i * 3.141592653589793 / 3;
        cairo_new_sub_path(cr);
        cairo_arc(cr, cx + 130 * std::cos(a), cy + 130 * std::sin(a), 8, 0, 2 * 3.141592653589793);
    }
    cairo_stroke(cr);
    // Section view beside it.
    cairo_rectangle(cr, 460, 110, 40, 300);
    cairo_rectangle(cr, 500, 150, 25, 220);
    cairo_stroke(cr);
    pdfText(cr, 120, 450, 12, "技术要求：");
    pdfText(cr, 120, 468, 12, "1. 未注倒角 C1；2. 表面发黑处理。");

    // Title block: four rows of label / value cells.
    const char* rows[4][4] = {
        {"零件名称", "端盖", "图号", "KV-2024-002"},
        {"材料", "Q235", "数量", "1"},
        {"重量", "1.2", "版本", "B"},
        {"设计", "李工", "日期", "2024-03-05"},
    };
    // The widths must add up to kTitleW (340), or the template's region no longer covers the
    // block.
    const double colW[4] = {60, 110, 60, 110};
    for (int r = 0; r < 4; ++r) {
        double x = kTitleX;
        // y grows downwards on a cairo page, so row 0 is the top row.
        double y = kTitleY + r * kRowH;
        for (int c = 0; c < 4; ++c) {
            cairo_rectangle(cr, x, y, colW[c], kRowH);
            cairo_stroke(cr);
            pdfText(cr, x + 5, y + 14, 11, rows[r][c]);
            x += colW[c];
        }
    }

    cairo_show_page(cr);
    cairo_destroy(cr);
    // The order matters: finishing the surface writes the remaining output, so a write error may
    // show only afterwards, and the status must be read before the surface is destroyed.
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(std::string("PDF 写入失败：") + cairo_status_to_string(status));
}

ojson endCapTemplate() {
    ojson t;
    t["page_index"] = 0;
    t["title_region"] = {kTitleX, kTitleY, kTitleX + kTitleW, kTitleY + 4 * kRowH};
    t["anchor"] = "lt_pt";
    // The PDF has no parts list, hence no region for one.
    t["bom_region"] = nullptr;
    t["page_width"] = kPageW;
    t["page_height"] = kPageH;
    ojson map = ojson::object();
    // The labels printed in the title block are the field names themselves, so each maps to
    // itself.
    for (const char* f : {"图号", "零件名称", "材料", "数量", "版本", "重量"}) map[f] = f;
    t["field_map"] = std::move(map);
    return t;
}

}  // namespace

fs::path makeFreshTempDir(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch()).count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path dir = fs::temp_directory_path() /
                       (prefix + std::to_string(ms) + "_" + std::to_string(counter++));
        std::error_code ec;
        // create_directory returns true only if it made the directory, so an existing one is never
        // handed out. On failure the loop tries again with the next counter value, up to 100
        // times.
        if (fs::create_directory(dir, ec)) return dir;
    }
    throw std::runtime_error("无法在临时目录中创建文件夹");
}

// Errors come out as exceptions, and the DXF is written first, so it can remain when the PDF
// fails. cairo creates no directories, so dir must already exist.
SampleSet writeSampleDrawings(const fs::path& dir) {
    SampleSet s;
    s.dxf = dir / pathFromUtf8("样例零件图_KV-2024-001.dxf");
    writeFileAtomic(s.dxf, samplePartDxf("KV-2024-001", "轴承座"));
    s.pdf = dir / pathFromUtf8("样例端盖图_KV-2024-002.pdf");
    writeEndCapPdf(s.pdf);
    s.ocrTemplate = endCapTemplate();
    return s;
}

}  // namespace kovela

/*
 * Draws test PDFs with cairo: title blocks made of single strokes, and a data sheet with or
 * without a drawing frame. Both writers create a PDF surface, get a context with the fixture font
 * from start(), draw, and hand both objects to finish(), which releases them and throws if the
 * write failed. Coordinates are in points from the top left, with y growing downward. The frame
 * and the title block share the page size and margin constants, so they meet in the same corner
 * and the frame can close the block's outer cells.
 */
#include "plotted_pdf_fixtures.h"
#include "pdf_fixtures.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <numeric>
#include <stdexcept>

namespace kovela::test {

namespace fs = std::filesystem;

namespace {

// A3 landscape is 420 by 297 mm, which is 1190.55 by 841.89 points, rounded here to whole points.
constexpr double kPageW = 1191, kPageH = 842, kMargin = 20;

// One straight piece per call, as plotters write them (no rectangles).
void line(cairo_t* cr, double x1, double y1, double x2, double y2) {
    // Stroking also clears the current path, so each call ends up as a path of its own in the PDF.
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

// Takes over both objects. Dropping the context leaves the surface alive through the caller's
// reference. Finishing the surface writes out the rest of the file, so the status is read after
// that and before the surface is released. The throw comes last, when nothing is left to free.
void finish(cairo_t* cr, cairo_surface_t* surface) {
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo could not write the PDF");
}

cairo_t* start(cairo_surface_t* surface) {
    cairo_t* cr = cairo_create(surface);
    selectFixtureFont(cr);
    return cr;
}

// Rows stacked upward from (right, bottom); answers the top of the block.
double cellRows(cairo_t* cr, const std::vector<CellRow>& rows, double right, double bottom, double rowH, double size) {
    // y is the lower edge of the row being drawn, so the rows are walked from last to first. With
    // bottom 822 and five rows of 12, the last row spans 810 to 822 and the block's top is 762.
    double y = bottom;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const double top = y - rowH;
        // Rows are aligned on the right, so a narrower row starts further right: a width of 300
        // against right edge 1171 starts at 871.
        const double width = std::accumulate(it->widths.begin(), it->widths.end(), 0.0);
        double x = right - width;
        // Only the top rule is drawn. The lower one is the top rule of the row beneath or, for the
        // last row, the frame.
        line(cr, x, top, right, top);
        for (std::size_t i = 0; i < it->widths.size(); ++i) {
            // Likewise each cell draws just its left wall; the next cell or the frame supplies the
            // right one. Rows with fewer texts than widths leave the remaining cells blank.
            line(cr, x, top, x, y);
            if (i < it->cells.size() && !it->cells[i].empty()) drawText(cr, x + 1.5, y - 3, size, it->cells[i]);
            x += it->widths[i];
        }
        y = top;
    }
    return y;
}

}  // namespace

void writePlottedTitleBlockPdf(const fs::path& file, const std::vector<CellRow>& rows, bool sideways) {
    cairo_surface_t* surface = sideways ? cairo_pdf_surface_create(file.c_str(), kPageH, kPageW)
                                        : cairo_pdf_surface_create(file.c_str(), kPageW, kPageH);
    cairo_t* cr = start(surface);
    if (sideways) {
        cairo_matrix_t m;
        // Maps a point (x, y) of the upright drawing to (y, 1191 - x) on the page, so everything
        // below keeps its upright coordinates. The frame's lower-right corner (1171, 822) lands at
        // (822, 20), the upper right of the portrait page.
        cairo_matrix_init(&m, 0, -1, 1, 0, 0, kPageW);
        cairo_transform(cr, &m);
    }
    cairo_set_source_rgb(cr, 0.52, 0, 0);
    cairo_set_line_width(cr, 0.3);
    const double r = kPageW - kMargin, b = kPageH - kMargin;
    line(cr, kMargin, kMargin, r, kMargin);
    line(cr, r, kMargin, r, b);
    line(cr, r, b, kMargin, b);
    line(cr, kMargin, b, kMargin, kMargin);
    // Some schematic: wires and a part outline with pin names.
    line(cr, 200, 300, 500, 300);
    line(cr, 500, 300, 500, 420);
    cairo_rectangle(cr, 300, 250, 80, 100);
    cairo_stroke(cr);
    drawText(cr, 305, 270, 7, "VIN");
    drawText(cr, 305, 340, 7, "GND");
    // The block relies on the frame lines drawn above, as its right edge and bottom are exactly r
    // and b.
    cellRows(cr, rows, r, b, 12, 9);
    finish(cr, surface);
}

void writeDataSheetPdf(const fs::path& file, bool framed) {
    const double w = framed ? kPageW : 595, h = framed ? kPageH : 842;
    cairo_surface_t* surface = cairo_pdf_surface_create(file.c_str(), w, h);
    cairo_t* cr = start(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 0.5);
    if (framed) {
        cairo_rectangle(cr, kMargin, kMargin, w - 2 * kMargin, h - 2 * kMargin);
        cairo_stroke(cr);
    }
    drawText(cr, 50, 60, 16, "Adjustable voltage regulator");
    drawText(cr, 50, 90, 11, "Description");
    const char* sentences[] = {
        "The regulator supplies up to one ampere of output current over the full",
        "temperature range and needs only two external resistors to set the output",
        "voltage. It keeps the output within two percent of the set value under all",
        "rated conditions of line and load, and it limits its own current when the",
        "output is shorted. A thermal shutdown stage turns the device off before the",
        "junction overheats, so the part survives faults that would destroy others.",
        "Typical uses are local regulation on cards, battery chargers and supplies",
        "for laboratory instruments where a wide input range is needed by design.",
    };
    double y = 110;
    // y grows before each line is drawn, so the eight baselines run from 125 to 230 and the table
    // begins at 260.
    for (const char* s : sentences) drawText(cr, 50, y += 15, 10, s);
    // A pin table, as data sheets have them.
    const double tx = 50, ty = y + 30, rowH = 16;
    const char* pins[][2] = {{"Pin", "Function"}, {"1", "Adjust"}, {"2", "Output"}, {"3", "Input"}};
    for (int i = 0; i < 4; ++i) {
        cairo_rectangle(cr, tx, ty + i * rowH, 40, rowH);
        cairo_rectangle(cr, tx + 40, ty + i * rowH, 120, rowH);
        cairo_stroke(cr);
        drawText(cr, tx + 4, ty + i * rowH + 12, 9, pins[i][0]);
        drawText(cr, tx + 44, ty + i * rowH + 12, 9, pins[i][1]);
    }
    if (framed) {
        // The block is 300 by 40 points and fills the frame's lower-right corner: from (871, 782)
        // to (1171, 822).
        const double bx = w - kMargin - 300, by = h - kMargin - 40;
        for (int i = 0; i < 2; ++i) {
            cairo_rectangle(cr, bx, by + i * 20, 80, 20);
            cairo_rectangle(cr, bx + 80, by + i * 20, 220, 20);
            cairo_stroke(cr);
        }
        drawText(cr, bx + 4, by + 14, 10, "Title");
        drawText(cr, bx + 84, by + 14, 10, "Regulator board");
        drawText(cr, bx + 4, by + 34, 10, "Drawing No.");
        drawText(cr, bx + 84, by + 34, 10, "RB-2024-07");
    }
    finish(cr, surface);
}

}  // namespace kovela::test

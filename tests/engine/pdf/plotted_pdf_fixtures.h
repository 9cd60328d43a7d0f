#pragma once
// PDF pages written the way other CAD programs plot them, made with cairo:
// title blocks whose rules are single thin strokes with the texts tight
// against them (schematic editors, PCB plots, drawing templates), and pages
// that are no drawings at all (a data sheet of running text).

#include <filesystem>
#include <string>
#include <vector>

namespace kovela::test {

struct CellRow {
    std::vector<double> widths;      // points, left to right
    std::vector<std::string> cells;  // one text per cell, "" for an empty cell
};

// An A3 landscape page with a frame and the rows stacked upward from the
// frame's lower-right corner (the last row at the bottom). Rows are 12 pt
// high, texts 9 pt in a CJK font (whose boxes reach past the rules), 1.5 pt
// from the cell's left wall; rules are 0.3 pt dark red line pieces.
// sideways: the same drawing plotted turned on a portrait page (no /Rotate),
// its text running bottom-up; displayed (X, Y) lies at (Y, 1191 - X).
void writePlottedTitleBlockPdf(const std::filesystem::path& file, const std::vector<CellRow>& rows,
                               bool sideways = false);

// An A4 page of running text: a heading, "Description" and paragraphs under
// it, and a small pin table. framed: inside a drawing frame with a title
// block of "Title" / "Drawing No." cells (a drawing whose notes run long).
void writeDataSheetPdf(const std::filesystem::path& file, bool framed);

}  // namespace kovela::test

#pragma once
// One text model for every drawing source. The DXF reader and the PDF reader
// both flatten a layout / page into a Sheet; recognition only ever sees Sheets,
// handed to it by pipeline/, the one place where a drawing becomes records.
//
// Coordinates: a Sheet keeps its source's own frame. DXF sheets are in drawing
// units with y pointing up; PDF sheets are in points from the page's top-left
// corner with y pointing down (Sheet::yDown tells which).

#include <cstdint>
#include <string>
#include <vector>

namespace kovela {

struct Box {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // x1 <= x2, y1 <= y2
    double width() const { return x2 - x1; }
    double height() const { return y2 - y1; }
    double cx() const { return (x1 + x2) / 2; }
    double cy() const { return (y1 + y2) / 2; }
    bool contains(double x, double y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

enum class TextSource : std::uint8_t { Text, MText, Attrib, AttDef, Dimension, PdfVector, Ocr };

struct TextItem {
    std::string text;        // decoded UTF-8, formatting codes already resolved
    Box box;                 // approximate extent in the sheet's frame
    double x = 0, y = 0;     // insertion point
    double height = 0;       // character height in sheet units
    double rotation = 0;     // radians
    TextSource source = TextSource::Text;
    std::string tag;         // ATTRIB / ATTDEF tag, else empty
    std::string prompt;      // ATTDEF prompt (carried onto ATTRIBs of the same block), else empty
    std::string blockName;   // name of the INSERT the attribute belongs to, else empty
    int insertId = -1;       // groups attributes of one INSERT; -1 for free text
    double confidence = 1;   // OCR: mean of the word confidences, 0..1; 1 for text the file states
};

struct Segment {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct Sheet {
    std::string layout;      // "Model" for model space, the layout name for paper space, "第N页" style labels for PDF
    int pageIndex = 0;       // PDF page, 0 for drawings
    bool yDown = false;      // true for PDF pages
    Box extents;             // drawing extents ($EXTMIN/$EXTMAX or computed), or the page box
    std::vector<TextItem> texts;
    std::vector<Segment> segments;  // lines and polyline edges, used to form table cells
};

}  // namespace kovela

#pragma once
// PDF drawings made for the tests with cairo: vector Chinese and English
// text, title blocks and bills of materials drawn with lines, a page turned
// by /Rotate, a page whose text exists only as an image, and broken and
// encrypted files.

#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kovela::test {

// Text at (x, baseline) in the context's current font, `size` points high.
void drawText(cairo_t* cr, double x, double baseline, double size, const std::string& s);

struct TitleValues {
    std::string partName, drawingNumber, material, quantity, weight, version;
};

struct BomLine {
    std::string seq, code, name, qty, material, remark;
};

// Page kinds, one per page of the file.
enum class PageKind {
    Vector,        // A3 landscape, vector text, title block and BOM
    Rotated,       // the same drawing on a portrait page shown turned by /Rotate 90
    ImageText,     // the title block drawn into an image placed on the page (no text layer)
    Blank,         // a frame and nothing else
    Scanned,       // the Vector page rasterised at scanDpi and placed as one image (a clean scan)
    OutlinedLabels,  // the Vector page with its labels and list headers drawn as glyph outlines, values as text
};

struct FixturePage {
    PageKind kind = PageKind::Vector;
    TitleValues title;
    std::vector<BomLine> bom;  // empty: no bill of materials on the page
    double scanDpi = 200;      // Scanned pages only
    double skewDeg = 0;        // Scanned pages only: the sheet turned on the scanner
    double noise = 0;          // Scanned pages only: grey noise (sigma, grey levels) and a few specks, fixed seed
};

// A3 landscape in points, as displayed.
inline constexpr double kA3W = 1191, kA3H = 842;
// Where the title block of every page lies, displayed frame.
inline constexpr double kTitleX = 750, kTitleY = 690, kTitleW = 400, kTitleRowH = 25;

// Writes the pages; Rotated pages go through qpdf. Throws std::runtime_error.
void writeFixturePdf(const std::filesystem::path& file, const std::vector<FixturePage>& pages);

// Bytes that start like a PDF and are nothing of the kind.
void writeBrokenPdf(const std::filesystem::path& file);

// A copy of `plain` locked with a user password (qpdf, AES-256).
void writeEncryptedPdf(const std::filesystem::path& plain, const std::filesystem::path& file);

TitleValues sampleTitle(const std::string& drawingNumber);
std::vector<BomLine> sampleBom();

// Selects the fixtures' CJK font with its rendering options fixed on this
// context (those an image surface has by default). cairo resolves a font face
// once per process with the options of its first use and keeps them, so a
// scan drawn after a vector page came out with the PDF surface's unhinted
// metrics: the same fixture gave other pixels depending on which tests ran
// before it.
void selectFixtureFont(cairo_t* cr);

// A context drawing black in the fixtures' font on a new white w × h image
// surface, which the context holds (cairo_get_target; reference it to keep
// it past the context).
cairo_t* whitePaper(int w, int h);

// Runs a program with an argument vector; answers its exit code.
int runProgram(const std::vector<std::string>& argv);

}  // namespace kovela::test

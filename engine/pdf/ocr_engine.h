#pragma once
// Local OCR through tesseract. Languages come as "chi_sim+eng"; the trained
// data is the system's (Debian's tesseract-ocr-* packages). One recogniser is
// kept per thread and language list, because loading chi_sim takes most of a
// second and tesseract objects must not be shared between threads.

#include <string>
#include <vector>

#include "pdf/page_glyphs.h"
#include "pdf/page_image.h"
#include "pdf/page_text.h"

namespace kovela::pdf {

struct OcrOptions {
    std::string lang = "chi_sim+eng";
    bool denoise = true;
};

// Words found in the image, boxes in page points (the image's scale and
// origin undone). Throws PdfError when the languages cannot be loaded.
std::vector<Word> ocrWords(const GrayImage& img, const OcrOptions& options);

// One text line read from a table cell: its words joined as written (no
// blank between two CJK characters), the box in page points, the mean of
// tesseract's word confidences, 0..1, and the line's ideographs.
struct OcrLine {
    std::string text;
    Box box;
    double confidence = 0;
    std::vector<ReadIdeograph> ideographs;  // with their pictures, in reading order
    bool signsSettled = false;  // × told from x, Φ and the blanks beside it found, by the pixels
};

// The lines of one cell image, the cell's rules already blanked. A cell with
// one line of ink is read as one raw line, which keeps short labels whole:
// tesseract's line layout analysis drops or misreads two-character cells
// ("材料" came back empty, "支架" as "文架"); several lines in block mode.
std::vector<OcrLine> ocrCell(const GrayImage& img, const OcrOptions& options, bool severalLines);

// The Chinese model of a language list that also holds others ("chi_sim"
// of "chi_sim+eng"), else empty.
std::string chineseOnly(const std::string& lang);

// "chi_sim+eng" with every part made of letters, digits and '_' only, at most
// eight parts; anything else is refused, since the text becomes a file name.
bool validLanguageList(const std::string& lang);

// Ends the recognisers the calling thread has loaded (the next OCR call on it
// loads them again). For threads that are about to leave.
void releaseThreadRecognisers();

}  // namespace kovela::pdf

#pragma once
// The straight strokes a page draws, read from its content stream: table
// rules come from the paths themselves, so a page with a text layer needs no
// rendering at all. Straight horizontal and vertical pieces of stroked paths
// and thin filled rectangles are reported; curves, dashed strokes and
// near-white ink are left out (they are no table rules).
//
// poppler's C++ interface has no access to paths, so this reads the file a
// second time through poppler's core (its output-device interface). That
// core shares poppler's global settings with the C++ interface, which sets
// them up while any poppler::document is open: keep the document open while
// a PagePaths reader is in use.

#include <memory>
#include <string>
#include <vector>

#include "common/text_model.h"

class PDFDoc;

namespace kovela::pdf {

struct PageGraphics {
    std::vector<Segment> strokes;  // displayed page frame, points from the top-left, y down
    double imageArea = 0;          // points² covered by images (their bounding boxes)
};

class PagePaths {
public:
    // Reads the file into memory. ok() is false when poppler's core cannot
    // open it; callers then fall back to finding rules in rendered images.
    explicit PagePaths(const std::string& path);
    // A file already in memory (its bytes are kept for the reader's life).
    explicit PagePaths(std::vector<char> bytes);
    ~PagePaths();
    PagePaths(const PagePaths&) = delete;
    PagePaths& operator=(const PagePaths&) = delete;

    bool ok() const;

    // Strokes of the page (from 0), in the page's displayed frame (/Rotate and
    // crop box applied, as the text layer's boxes are).
    PageGraphics read(int pageIndex) const;

private:
    void openBytes(std::vector<char> bytes);

    std::vector<char> m_bytes;
    std::unique_ptr<PDFDoc> m_doc;
};

}  // namespace kovela::pdf

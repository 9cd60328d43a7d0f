#include "pdf/page_paths.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <GfxState.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <Stream.h>

#include "common/atomic_file.h"
#include "pdf/pdf_document.h"

namespace kovela::pdf {

namespace {

// How far a piece may lean (points over its length) and still count as
// horizontal or vertical: plotters round end points to their own grid.
constexpr double kLean = 0.02;
// Filled rectangles thinner than this are drawn rules (some writers fill a
// thin box instead of stroking a line).
constexpr double kThinFill = 2.5;
// Ink lighter than this (0..1 luminance) is no rule: white masks, backgrounds.
// Table rules are often drawn in silver (192, 192, 192: 0.753), still ink.
constexpr double kLightInk = 0.8;

double luminance(const GfxRGB& c) {
    return (0.299 * colToDbl(c.r) + 0.587 * colToDbl(c.g) + 0.114 * colToDbl(c.b));
}

// Collects straight pieces of what the page strokes and fills; text and
// images are interpreted by poppler but not drawn.
class StrokeCollector : public OutputDev {
public:
    explicit StrokeCollector(PageGraphics& out) : m_out(out) {}

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    bool interpretType3Chars() override { return false; }

    void stroke(GfxState* state) override {
        if (state->getStrokeOpacity() <= 0.1) return;
        GfxRGB rgb;
        state->getStrokeRGB(&rgb);
        if (luminance(rgb) > kLightInk) return;
        double dashStart = 0;
        if (!state->getLineDash(&dashStart).empty()) return;  // centre and hidden lines
        addPath(state, false);
    }
    void fill(GfxState* state) override { filled(state); }
    void eoFill(GfxState* state) override { filled(state); }

    void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height, GfxImageColorMap* colorMap,
                   bool interpolate, const int* maskColors, bool inlineImg) override {
        addImage(state);
        OutputDev::drawImage(state, ref, str, width, height, colorMap, interpolate, maskColors, inlineImg);
    }
    void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                       bool interpolate, bool inlineImg) override {
        addImage(state);
        OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inlineImg);
    }
    void drawMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int, int,
                         bool, bool) override {
        addImage(state);
    }
    void drawSoftMaskedImage(GfxState* state, Object*, Stream*, int, int, GfxImageColorMap*, bool, Stream*, int,
                             int, GfxImageColorMap*, bool) override {
        addImage(state);
    }

private:
    void filled(GfxState* state) {
        if (state->getFillOpacity() <= 0.1) return;
        GfxRGB rgb;
        state->getFillRGB(&rgb);
        if (luminance(rgb) > kLightInk) return;
        addPath(state, true);
    }

    // Straight horizontal and vertical pieces in device space (points,
    // top-left origin). A filled path counts only when it is a thin box; it
    // then stands for the line along its middle.
    void addPath(GfxState* state, bool fill) {
        const GfxPath* path = state->getPath();
        for (int s = 0; s < path->getNumSubpaths(); ++s) {
            const GfxSubpath* sub = path->getSubpath(s);
            const int n = sub->getNumPoints();
            if (n < 2) continue;
            if (fill) {
                addThinBox(state, sub);
                continue;
            }
            // A closed subpath already ends with its closing line.
            double px = 0, py = 0;
            state->transform(sub->getX(0), sub->getY(0), &px, &py);
            for (int i = 1; i < n; ++i) {
                double x = 0, y = 0;
                state->transform(sub->getX(i), sub->getY(i), &x, &y);
                // A Bézier's control points come as three curve points; the
                // piece that ends on one is no straight line.
                if (!sub->getCurve(i) && !sub->getCurve(i - 1)) addPiece(px, py, x, y);
                px = x, py = y;
            }
        }
    }

    void addThinBox(GfxState* state, const GfxSubpath* sub) {
        double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
        for (int i = 0; i < sub->getNumPoints(); ++i) {
            if (sub->getCurve(i)) return;
            double x = 0, y = 0;
            state->transform(sub->getX(i), sub->getY(i), &x, &y);
            x1 = std::min(x1, x), x2 = std::max(x2, x), y1 = std::min(y1, y), y2 = std::max(y2, y);
        }
        // Only boxes: four corners (five with the closing point).
        if (sub->getNumPoints() > 5) return;
        const double w = x2 - x1, h = y2 - y1;
        if (h <= kThinFill && w > 4 * h) m_out.strokes.push_back({x1, (y1 + y2) / 2, x2, (y1 + y2) / 2});
        else if (w <= kThinFill && h > 4 * w) m_out.strokes.push_back({(x1 + x2) / 2, y1, (x1 + x2) / 2, y2});
    }

    void addPiece(double x1, double y1, double x2, double y2) {
        const double dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
        if (dx < 1e-6 && dy < 1e-6) return;
        if (dy <= kLean * dx) {
            double y = (y1 + y2) / 2;
            m_out.strokes.push_back({std::min(x1, x2), y, std::max(x1, x2), y});
        } else if (dx <= kLean * dy) {
            double x = (x1 + x2) / 2;
            m_out.strokes.push_back({x, std::min(y1, y2), x, std::max(y1, y2)});
        }
    }

    void addImage(GfxState* state) {
        double xs[4], ys[4];
        const double corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; ++i) state->transform(corners[i][0], corners[i][1], &xs[i], &ys[i]);
        const double w = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
        const double h = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
        m_out.imageArea += w * h;
    }

    PageGraphics& m_out;
};

}  // namespace

PagePaths::PagePaths(const std::string& path) {
    std::ifstream in(pathFromUtf8(path), std::ios::binary | std::ios::ate);
    if (!in) return;
    const std::streamoff size = in.tellg();
    if (size <= 0) return;
    if (static_cast<std::uintmax_t>(size) > kInMemoryPdfBytes) {
        // Large files (mostly scans) stay on disk, as the text layer's do.
        m_doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
        if (!m_doc->isOk()) m_doc.reset();
        return;
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return;
    openBytes(std::move(bytes));
}

PagePaths::PagePaths(std::vector<char> bytes) { openBytes(std::move(bytes)); }

void PagePaths::openBytes(std::vector<char> bytes) {
    if (bytes.empty()) return;
    m_bytes = std::move(bytes);
    // The stream only borrows the bytes; the document owns the stream.
    auto* stream = new MemStream(m_bytes.data(), 0, static_cast<Goffset>(m_bytes.size()), Object(objNull));
    m_doc = std::make_unique<PDFDoc>(stream);
    if (!m_doc->isOk()) m_doc.reset();
}

PagePaths::~PagePaths() = default;

bool PagePaths::ok() const { return m_doc != nullptr; }

PageGraphics PagePaths::read(int pageIndex) const {
    PageGraphics out;
    if (!m_doc || pageIndex < 0 || pageIndex >= m_doc->getNumPages()) return out;
    StrokeCollector collector(out);
    // 72 dpi: device units are points. Crop box, the page's own /Rotate.
    m_doc->displayPage(&collector, pageIndex + 1, 72, 72, 0, false, true, false);
    return out;
}

}  // namespace kovela::pdf

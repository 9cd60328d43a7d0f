#include "pdf/table_ocr.h"

#include <algorithm>
#include <cmath>

#include "pdf/cell_lines.h"
#include "pdf/cell_paper.h"
#include "pdf/decimal_points.h"
#include "pdf/ink_specks.h"
#include "pdf/worker_line_text.h"
#include "common/utf8_text.h"
#include "pdf/page_glyphs.h"
#include "pdf/page_text.h"
#include "common/plain_text.h"

namespace kovela::pdf {

namespace {

struct TablePaper {
    GrayImage img;               // the cells' paper, white elsewhere; origin and scale of the page
    int x0 = 0, y0 = 0;          // where img starts in the source image
    std::vector<Box> cells;      // each cell's paper, img pixels
};

TablePaper tablePaper(const GrayImage& source, const RasterGrid& grid, int table) {
    TablePaper out;
    std::vector<CellPaper> papers;
    int x1 = source.width, y1 = source.height, x2 = 0, y2 = 0;
    for (const RasterCell& cell : grid.cells) {
        if (cell.table != table) continue;
        CellPaper p = cellPaper(source, grid, cell);
        if (p.px.empty()) continue;
        dropSpecks(p.px, p.w, p.h, source.scale);
        x1 = std::min(x1, p.x1), y1 = std::min(y1, p.y1);
        x2 = std::max(x2, p.x1 + p.w), y2 = std::max(y2, p.y1 + p.h);
        papers.push_back(std::move(p));
    }
    if (papers.empty()) return out;
    out.x0 = x1;
    out.y0 = y1;
    GrayImage& img = out.img;
    img.width = x2 - x1;
    img.height = y2 - y1;
    img.scale = source.scale;
    img.originX = source.originX + x1 / source.scale;
    img.originY = source.originY + y1 / source.scale;
    img.px.assign(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height), 255);
    // Papers of neighbouring cells may overlap where a cell took back glyph
    // parts beyond a line; each is white outside its own text, so the darker wins.
    for (const CellPaper& p : papers) {
        for (int y = 0; y < p.h; ++y) {
            std::uint8_t* row = img.px.data() + static_cast<std::ptrdiff_t>(p.y1 - y1 + y) * img.width + (p.x1 - x1);
            const std::uint8_t* from = p.px.data() + static_cast<std::ptrdiff_t>(y) * p.w;
            for (int x = 0; x < p.w; ++x) row[x] = std::min(row[x], from[x]);
        }
        out.cells.push_back(Box{double(p.x1 - x1), double(p.y1 - y1), double(p.x1 - x1 + p.w), double(p.y1 - y1 + p.h)});
    }
    return out;
}

// Bands of inked rows in a cell's paper, counting only the ink outside the
// lines the detector found there (a small label in the cell's corner beside
// its value was missed): their ink's box, with a margin, as further parts.
void addUncoveredBands(const GrayImage& img, const std::vector<Box>& cells, std::vector<CellLine>& parts) {
    const double s = img.scale;
    const int minLine = std::max(3, static_cast<int>(2.5 * s));
    const int gap = std::max(2, static_cast<int>(0.8 * s));
    const int margin = std::max(3, static_cast<int>(1.0 * s));
    const std::size_t found = parts.size();
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const Box& cell = cells[c];
        const int cx1 = static_cast<int>(cell.x1), cx2 = static_cast<int>(cell.x2);
        const int cy1 = static_cast<int>(cell.y1), cy2 = static_cast<int>(cell.y2);
        std::vector<Box> read;  // what the detector found in this cell
        for (std::size_t k = 0; k < found; ++k)
            if (parts[k].cell == c) read.push_back(parts[k].px);
        auto readAt = [&](int x, int y) {
            // Glyph edges just outside a found line are that line's, no band of their own.
            return std::any_of(read.begin(), read.end(), [&](const Box& b) {
                return x + 0.5 >= b.x1 - margin && x + 0.5 <= b.x2 + margin && y + 0.5 >= b.y1 - margin &&
                       y + 0.5 <= b.y2 + margin;
            });
        };
        std::vector<int> left(static_cast<std::size_t>(cy2 - cy1), -1), right(static_cast<std::size_t>(cy2 - cy1), -1);
        for (int y = cy1; y < cy2; ++y)
            for (int x = cx1; x < cx2; ++x)
                if (img.at(x, y) < kInkBelow && !readAt(x, y)) {
                    auto& l = left[static_cast<std::size_t>(y - cy1)];
                    if (l < 0) l = x;
                    right[static_cast<std::size_t>(y - cy1)] = x;
                }
        for (int y = cy1; y < cy2;) {
            if (left[static_cast<std::size_t>(y - cy1)] < 0) {
                ++y;
                continue;
            }
            int end = y, blank = 0, bx1 = cx2, bx2 = cx1;
            for (int k = y; k < cy2 && blank <= gap; ++k) {
                const auto i = static_cast<std::size_t>(k - cy1);
                if (left[i] >= 0) {
                    end = k, blank = 0;
                    bx1 = std::min(bx1, left[i]), bx2 = std::max(bx2, right[i]);
                } else {
                    ++blank;
                }
            }
            const Box band{double(std::max(cx1, bx1 - margin)), double(std::max(cy1, y - margin)),
                           double(std::min(cx2, bx2 + 1 + margin)), double(std::min(cy2, end + 1 + margin))};
            y = end + 1;
            if (band.height() < minLine || band.width() < minLine + 2 * margin) continue;
            parts.push_back({c, band});
        }
    }
}

GrayImage cropOf(const GrayImage& img, const Box& px) {
    return cropGray(img, static_cast<int>(std::floor(px.x1)), static_cast<int>(std::floor(px.y1)),
                    static_cast<int>(std::ceil(px.x2)), static_cast<int>(std::ceil(px.y2)));
}

bool oneIdeograph(const std::string& t) {
    return t.size() == 3 && isCjk(codePointAt(t, 0).value);
}

// The line's ideographs with their pictures, run by run: the recogniser's
// columns say where each starts, the run's ink is shared out evenly
// (ideographBoxes).
std::vector<ReadIdeograph> ideographsOfLine(const WorkerLine& line, const GrayImage& crop) {
    std::vector<ReadIdeograph> out;
    int index = 0;
    std::vector<const WorkerChar*> run;
    auto finish = [&] {
        if (run.empty()) return;
        std::vector<double> lefts;
        for (const WorkerChar* c : run) lefts.push_back(c->x1 - line.px.x1);
        const std::vector<Box> boxes = ideographBoxes(crop, lefts);
        const int first = index - static_cast<int>(run.size());
        for (std::size_t k = 0; k < boxes.size() && k < run.size(); ++k)
            if (auto picture = glyphPicture(crop, boxes[k]))
                out.push_back({first + static_cast<int>(k), run[k]->text, run[k]->confidence, *picture});
        run.clear();
    };
    for (const WorkerChar& c : line.chars) {
        if (oneIdeograph(c.text)) {
            run.push_back(&c);
            ++index;
        } else {
            finish();
        }
    }
    finish();
    return out;
}

// A part mostly inside a larger one of the same cell is a piece of that
// line found again (the detector boxing the inside of a "0" apart); read on
// its own it came back as an ideograph nobody wrote ("家" in "02").
void dropEnclosedParts(std::vector<CellLine>& parts) {
    auto area = [](const Box& b) { return std::max(0.0, b.width()) * std::max(0.0, b.height()); };
    std::vector<char> drop(parts.size(), 0);
    for (std::size_t i = 0; i < parts.size(); ++i)
        for (std::size_t k = 0; k < parts.size() && !drop[i]; ++k) {
            if (k == i || drop[k] || parts[k].cell != parts[i].cell) continue;
            const Box& a = parts[i].px;
            const Box& b = parts[k].px;
            if (area(b) < area(a)) continue;
            const Box both{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
            if (both.x2 > both.x1 && both.y2 > both.y1 && area(both) >= 0.7 * area(a)) drop[i] = 1;
        }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!drop[i]) parts[kept++] = parts[i];
    parts.resize(kept);
}

// Below this mean the recogniser is guessing at something that is no text: a
// rule's remnant, a speck, the inside of a glyph (those came back at 0.04 to
// 0.34; a small corner label read with one doubtful letter, "MASS(KG)", at 0.77).
constexpr double kNoReadingBelow = 0.4;
constexpr double kLowestTextPt = 3.5;
constexpr double kSureReading = 0.6;

}  // namespace

std::vector<OcrLine> readTableByWorker(const GrayImage& source, const RasterGrid& grid, int table,
                                       OcrWorkers& workers, const std::atomic<bool>* cancel) {
    TablePaper paper = tablePaper(source, grid, table);
    std::vector<OcrLine> out;
    if (paper.img.empty()) return out;
    const GrayImage& img = paper.img;
    const double shrink = std::min(1.0, kDetectScale / img.scale);
    const int maxSide = std::max(64, static_cast<int>(std::lround(std::max(img.width, img.height) * shrink)));
    std::vector<CellLine> parts = cutLinesAtCells(workers.detect(img, maxSide, cancel), paper.cells);
    addUncoveredBands(img, paper.cells, parts);
    dropEnclosedParts(parts);
    std::vector<Box> boxes;
    for (const auto& p : parts) boxes.push_back(p.px);
    const std::vector<WorkerLine> read = workers.recognize(img, boxes, cancel);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const WorkerLine& line = read[i];
        if (trimSpaces(line.text).empty() || line.meanConfidence() < kNoReadingBelow) continue;
        // A sliver of ink lower than any text of a table, read unsurely: a rule's remnant.
        if (line.px.height() < kLowestTextPt * img.scale && line.confidence() < kSureReading) continue;
        const GrayImage crop = cropOf(img, line.px);
        OcrLine o;
        o.text = restoreDecimalPoint(workerLineText(line, crop), crop);
        o.box = Box{img.originX + line.px.x1 / img.scale, img.originY + line.px.y1 / img.scale,
                    img.originX + line.px.x2 / img.scale, img.originY + line.px.y2 / img.scale};
        o.confidence = line.confidence();
        o.ideographs = ideographsOfLine(line, crop);
        o.signsSettled = true;
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace kovela::pdf

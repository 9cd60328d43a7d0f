#include "pdf/table_ocr.h"

#include <algorithm>
#include <cmath>

#include "pdf/cell_lines.h"
#include "pdf/cell_paper.h"
#include "pdf/decimal_points.h"
#include "pdf/ink_specks.h"
#include "pdf/line_gaps.h"
#include "common/utf8_text.h"
#include "pdf/page_glyphs.h"
#include "pdf/page_text.h"
#include "recognize/text_utils.h"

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

// Bands of inked rows in a cell's paper that no line part covers: their ink's
// box, with a margin, as further parts of that cell.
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
        std::vector<int> left(static_cast<std::size_t>(cy2 - cy1), -1), right(static_cast<std::size_t>(cy2 - cy1), -1);
        for (int y = cy1; y < cy2; ++y)
            for (int x = cx1; x < cx2; ++x)
                if (img.at(x, y) < kInkBelow) {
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
            if (band.height() < minLine) continue;
            bool covered = false;
            for (std::size_t k = 0; k < found && !covered; ++k) {
                const Box& p = parts[k].px;
                if (parts[k].cell != c) continue;
                const double overlap = std::min(p.y2, band.y2) - std::max(p.y1, band.y1);
                covered = overlap >= 0.5 * std::min(p.height(), band.height());
            }
            if (!covered) parts.push_back({c, band});
        }
    }
}

GrayImage cropOf(const GrayImage& img, const Box& px) {
    GrayImage out;
    const int x1 = std::clamp(static_cast<int>(std::floor(px.x1)), 0, img.width);
    const int y1 = std::clamp(static_cast<int>(std::floor(px.y1)), 0, img.height);
    const int x2 = std::clamp(static_cast<int>(std::ceil(px.x2)), x1, img.width);
    const int y2 = std::clamp(static_cast<int>(std::ceil(px.y2)), y1, img.height);
    out.width = x2 - x1;
    out.height = y2 - y1;
    out.scale = img.scale;
    out.originX = img.originX + x1 / img.scale;
    out.originY = img.originY + y1 / img.scale;
    out.px.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        std::copy_n(img.px.begin() + static_cast<std::ptrdiff_t>(y + y1) * img.width + x1, out.width,
                    out.px.begin() + static_cast<std::ptrdiff_t>(y) * out.width);
    return out;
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

// Signs that set no word apart: the paper beside them is no blank however
// wide it looks ("KV- 83", "0. 12" were read so from a 150 dpi scan).
bool joiningSign(const std::string& t) {
    static const std::string_view signs[] = {".", ",", ":", "-", "/", "(", ")", "×", "（", "）", "："};
    return std::any_of(std::begin(signs), std::end(signs), [&](std::string_view s) { return t == s; });
}

// A zero that starts a word before an ideograph is the letter O ("O形圈"):
// the recogniser reads the two alike and prefers the digit.
void letterOBeforeIdeograph(std::vector<std::string>& texts) {
    for (std::size_t i = 0; i + 1 < texts.size(); ++i)
        if (texts[i] == "0" && (i == 0 || texts[i - 1] == " ") && oneIdeograph(texts[i + 1])) texts[i] = "O";
}

// The line's text with a blank wherever the recogniser or the pixels put one:
// the recogniser drops blanks after ideographs ("垫圈 10" as "垫圈10") and in
// English read out of a small scan ("Clamp Plate" as "ClampPlate"), and a
// noisy scan narrows the paper of a blank it did read ("DIN 913") below what
// the pixels count as one (line_gaps.h). A gap of the pixels belongs to the
// two characters whose middles it lies between: the recogniser's columns of a
// character lie inside its ink, not at its edges. Never a blank between two
// ideographs nor beside a multiplication sign.
std::string textWithPixelBlanks(const WorkerLine& line, const GrayImage& crop) {
    std::vector<const WorkerChar*> glyphs;
    std::vector<std::string> texts;
    std::vector<char> blank;  // before each glyph
    bool pending = false;
    for (const WorkerChar& c : line.chars) {
        if (c.text == " ") {
            pending = !glyphs.empty();
            continue;
        }
        glyphs.push_back(&c);
        texts.push_back(c.text);
        blank.push_back(pending);
        pending = false;
    }
    if (glyphs.empty()) return {};
    {
        std::vector<std::string> spaced;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (blank[i]) spaced.push_back(" ");
            spaced.push_back(texts[i]);
        }
        letterOBeforeIdeograph(spaced);
        std::size_t k = 0;
        for (const auto& t : spaced)
            if (t != " ") texts[k++] = t;
    }
    auto mid = [&](std::size_t i) { return (glyphs[i]->x1 + glyphs[i]->x2) / 2 - line.px.x1; };
    auto cjk = [&](std::size_t i) { return isCjk(codePointAt(texts[i], 0).value); };
    const LineGaps gaps = lineGaps(crop);
    for (const Gap& gap : gaps.gaps) {
        const double centre = (gap.x1 + gap.x2) / 2.0;
        std::size_t i = 1;
        while (i < glyphs.size() && mid(i) < centre) ++i;
        if (i >= glyphs.size() || mid(i - 1) >= centre) continue;
        if (joiningSign(texts[i - 1]) || joiningSign(texts[i])) continue;
        if (cjk(i - 1) && cjk(i)) continue;
        if (cjk(i - 1) ? gaps.blankAfterIdeograph(gap) || gaps.blank(gap) : gaps.blank(gap)) blank[i] = 1;
    }
    std::string text;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (i > 0 && blank[i] && !(cjk(i - 1) && cjk(i)) && texts[i - 1] != "×" && texts[i] != "×") text += ' ';
        text += texts[i];
    }
    return text;
}

}  // namespace

std::vector<OcrLine> readTableByWorker(const GrayImage& source, const RasterGrid& grid, int table,
                                       OcrWorkers& workers) {
    TablePaper paper = tablePaper(source, grid, table);
    std::vector<OcrLine> out;
    if (paper.img.empty()) return out;
    const GrayImage& img = paper.img;
    const double shrink = std::min(1.0, kDetectScale / img.scale);
    const int maxSide = std::max(64, static_cast<int>(std::lround(std::max(img.width, img.height) * shrink)));
    std::vector<CellLine> parts = cutLinesAtCells(workers.detect(img, maxSide), paper.cells);
    addUncoveredBands(img, paper.cells, parts);
    std::vector<Box> boxes;
    for (const auto& p : parts) boxes.push_back(p.px);
    const std::vector<WorkerLine> read = workers.recognize(img, boxes);
    for (std::size_t i = 0; i < read.size(); ++i) {
        const WorkerLine& line = read[i];
        if (recognize::trim(line.text).empty()) continue;
        const GrayImage crop = cropOf(img, line.px);
        OcrLine o;
        o.text = restoreDecimalPoint(textWithPixelBlanks(line, crop), crop);
        o.box = Box{img.originX + line.px.x1 / img.scale, img.originY + line.px.y1 / img.scale,
                    img.originX + line.px.x2 / img.scale, img.originY + line.px.y2 / img.scale};
        o.confidence = line.confidence();
        o.ideographs = ideographsOfLine(line, crop);
        out.push_back(std::move(o));
    }
    return out;
}

}  // namespace kovela::pdf

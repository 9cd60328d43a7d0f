#include "pdf/scan_page.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "common/engine_stop.h"
#include "labels/bom_headers.h"
#include "pdf/cell_paper.h"
#include "pdf/decimal_points.h"
#include "pdf/ink_specks.h"
#include "pdf/mixed_layer.h"
#include "pdf/page_orientation.h"
#include "pdf/page_text.h"
#include "pdf/pdf_document.h"
#include "pdf/ocr_labels.h"
#include "pdf/page_glyphs.h"
#include "pdf/ocr_repair.h"
#include "pdf/raster_grid.h"
#include "pdf/table_ocr.h"
#include "pdf/text_quality.h"
#include "labels/synonyms.h"
#include "labels/tolerant_labels.h"

namespace kovela::pdf {

namespace {

// Cells are read at no less than 300 dpi: below that tesseract loses the
// strokes that tell 数 from 效.
constexpr double kMinOcrScale = 300.0 / 72.0;

// An A2 sheet at 300 dpi; larger sheets are rendered per table.
constexpr double kMaxWholePagePixels = 36e6;

// Half the size, each pixel the mean of four: enough for finding rules.
GrayImage halved(const GrayImage& img) {
    GrayImage out;
    out.width = img.width / 2;
    out.height = img.height / 2;
    out.scale = img.scale / 2;
    out.originX = img.originX;
    out.originY = img.originY;
    out.px.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const int sum = img.at(2 * x, 2 * y) + img.at(2 * x + 1, 2 * y) + img.at(2 * x, 2 * y + 1) +
                            img.at(2 * x + 1, 2 * y + 1);
            out.px[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(sum / 4);
        }
    return out;
}

// Grid detection needs rules a couple of pixels thick, not glyph detail;
// very large sheets get a smaller scale so the image stays near 40 Mpx.
double gridScale(const PageSize& size) {
    const double area = std::max(1.0, size.width * size.height);
    return std::clamp(std::sqrt(40e6 / area), 0.5, 2.0);
}

// One cell's pixels from the table image: its paper only (rules and the
// neighbours' ink blanked), cropped to the ink with a margin. Empty when the
// cell holds no text-sized ink.
struct CellImage {
    GrayImage img;
    int lines = 0;
    std::vector<std::pair<int, int>> bands;  // each text line's first and last row in img
};

CellImage cutCell(const GrayImage& table, const RasterGrid& grid, const RasterCell& cell) {
    CellImage out;
    CellPaper paper = cellPaper(table, grid, cell);
    if (paper.px.empty()) return out;
    const double s = table.scale;
    const int x1 = paper.x1, y1 = paper.y1, w = paper.w, h = paper.h;
    std::vector<std::uint8_t>& px = paper.px;
    dropSpecks(px, w, h, s);
    std::vector<int> rowInk(static_cast<std::size_t>(h), 0);
    int ix1 = w, ix2 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] < kInkBelow) {
                ++rowInk[static_cast<std::size_t>(y)];
                ix1 = std::min(ix1, x);
                ix2 = std::max(ix2, x);
            }
    // Text lines: bands of inked rows at least a small character high.
    const int minLine = std::max(3, static_cast<int>(2.5 * s));
    const int gap = std::max(2, static_cast<int>(0.8 * s));
    int iy1 = h, iy2 = -1;
    for (int y = 0; y < h;) {
        if (rowInk[static_cast<std::size_t>(y)] == 0) {
            ++y;
            continue;
        }
        int end = y, blank = 0;
        for (int k = y; k < h && blank <= gap; ++k) {
            if (rowInk[static_cast<std::size_t>(k)] > 0) end = k, blank = 0;
            else ++blank;
        }
        if (end - y + 1 >= minLine) {
            ++out.lines;
            out.bands.emplace_back(y, end);
            iy1 = std::min(iy1, y);
            iy2 = std::max(iy2, end);
        }
        y = end + 1;
    }
    if (out.lines == 0 || ix2 < ix1) return out;
    const int margin = std::max(6, static_cast<int>(1.5 * s));
    const int cx1 = std::max(0, ix1 - margin), cx2 = std::min(w - 1, ix2 + margin);
    const int cy1 = std::max(0, iy1 - margin), cy2 = std::min(h - 1, iy2 + margin);
    out.img.width = cx2 - cx1 + 1;
    out.img.height = cy2 - cy1 + 1;
    out.img.scale = s;
    out.img.originX = table.originX + (x1 + cx1) / s;
    out.img.originY = table.originY + (y1 + cy1) / s;
    for (auto& [top, bottom] : out.bands) top -= cy1, bottom -= cy1;
    out.img.px.resize(static_cast<std::size_t>(out.img.width) * static_cast<std::size_t>(out.img.height));
    for (int y = 0; y < out.img.height; ++y)
        std::copy_n(px.begin() + static_cast<std::ptrdiff_t>(y + cy1) * w + cx1, out.img.width,
                    out.img.px.begin() + static_cast<std::ptrdiff_t>(y) * out.img.width);
    return out;
}

// The text lines of a cell as images of one line each: a small label in the
// cell's corner over its value, or a Chinese header over its English one,
// read as one block came back as noise around the value ("; ae - 二 : ee les
// END CAP"); read line by line, each at its own height, they come back
// whole. Each line reaches halfway to its neighbours.
std::vector<GrayImage> lineImages(const CellImage& cell) {
    std::vector<GrayImage> out;
    const GrayImage& img = cell.img;
    const int margin = std::max(6, static_cast<int>(1.5 * img.scale));
    for (std::size_t i = 0; i < cell.bands.size(); ++i) {
        const auto [top, bottom] = cell.bands[i];
        int y1 = std::max(0, top - margin), y2 = std::min(img.height - 1, bottom + margin);
        if (i > 0) y1 = std::max(y1, (cell.bands[i - 1].second + top + 1) / 2);
        if (i + 1 < cell.bands.size()) y2 = std::min(y2, (bottom + cell.bands[i + 1].first) / 2);
        // Only the columns this line inks, with the margin.
        int x1 = img.width, x2 = -1;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < img.width; ++x)
                if (img.at(x, y) < kInkBelow) x1 = std::min(x1, x), x2 = std::max(x2, x);
        if (x2 < x1 || y2 <= y1) continue;
        x1 = std::max(0, x1 - margin);
        x2 = std::min(img.width - 1, x2 + margin);
        out.push_back(cropGray(img, x1, y1, x2 + 1, y2 + 1));
    }
    return out;
}

// Ideographs the page's other glyphs read otherwise (page_glyphs.h).
void reconsiderIdeographs(std::vector<TextItem>& texts, const std::vector<std::vector<ReadIdeograph>>& read) {
    PageGlyphs page;
    std::vector<std::size_t> first;
    for (const auto& line : read) first.push_back(page.add(line));
    for (std::size_t i = 0; i < texts.size() && i < read.size(); ++i)
        for (std::size_t k = 0; k < read[i].size(); ++k)
            if (auto better = page.betterReading(first[i] + k))
                if (auto text = replaceIdeograph(texts[i].text, read[i][k].index, read[i][k].text, *better))
                    texts[i].text = std::move(*text);
}

// The page's picture and the grid found in it, in the frame where its
// tables stand upright.
struct ScanGrid {
    GrayImage picture;  // at the OCR scale; empty when the tables are rendered one by one
    bool onePicture = false;
    RasterGrid grid;
    PageTurn turn;
};

std::optional<ScanGrid> scanGrid(const poppler::page& page, const PageSize& size, double scale,
                                 const PageReadOptions& options) {
    // One rendering at the OCR scale serves both the grid (halved) and the
    // cells: every rendering of a scanned page decodes its whole image again,
    // so cutting cells out of one picture is far cheaper than one per table.
    // Sheets too large for that are rendered small for the grid and per table.
    const bool onePicture = size.width * size.height * scale * scale <= kMaxWholePagePixels;
    GrayImage picture, gridImage;
    if (onePicture) picture = renderGray(page, scale, true);
    else gridImage = renderGray(page, gridScale(size), false);
    RasterGrid grid = findRasterGrid(onePicture ? halved(picture) : gridImage);
    if (grid.cells.empty()) return std::nullopt;
    // A sheet stored or shown sideways is read in the frame where it stands
    // upright; results are turned back by the page's turn. A sheet too large
    // for one picture has its grid found turned, and each table is rendered
    // and turned on its own (tableImage).
    PageTurn turn(options.turnSideways ? tableTurns(grid, size.width, size.height) : 0, size.width, size.height);
    if (turn.turns() != 0) {
        if (onePicture) picture = turnedImage(picture, turn.turns());
        grid = findRasterGrid(onePicture ? halved(picture) : turnedImage(gridImage, turn.turns()));
        if (grid.cells.empty()) return std::nullopt;
    }
    return ScanGrid{std::move(picture), onePicture, std::move(grid), turn};
}

// The part of the page a table of the grid covers (`area`, in the grid's
// frame), rendered at the OCR scale and turned into that frame.
GrayImage tableImage(const poppler::page& page, const ScanGrid& scan, const Box& area, double scale) {
    if (scan.turn.turns() == 0) return renderGray(page, scale, true, &area);
    const Box shown = scan.turn.toDisplayed(area);
    GrayImage img = turnedImage(renderGray(page, scale, true, &shown), scan.turn.turns());
    img.originX = area.x1;
    img.originY = area.y1;
    return img;
}

// A scanned page's content before its cells are read: the rules, the frame
// and what was found, for the log.
PageContent scannedPageContent(int index, const ScanGrid& scan) {
    const RasterGrid& grid = scan.grid;
    PageContent pc;
    pc.sheet.layout = pageLabel(index);
    pc.sheet.pageIndex = index;
    pc.sheet.yDown = true;
    pc.sheet.extents = scan.turn.extents();
    pc.turn = scan.turn;
    pc.sheet.segments = grid.rules;
    pc.ocr = true;
    pc.logs.push_back(pageLabel(index) + "为图像页：找到 " + std::to_string(grid.tables.size()) + " 个表格、" +
                      std::to_string(grid.cells.size()) + " 个单元格，逐格 OCR" +
                      (scan.turn.turns() != 0 ? "（页面按表格转正 " + std::to_string(90 * scan.turn.turns()) + "°）"
                                              : std::string()));
    return pc;
}

// Reads the cells of a scanned page's tables into its texts: the OCR worker
// a table at a time, tesseract cell by cell when the worker cannot start.
struct ScanOcr {
    const PageReadOptions& options;
    PageContent& pc;
    // The task's library, shared by its pages (labels::synonymsWith).
    const std::shared_ptr<const labels::SynonymLibrary> library;
    const labels::SynonymLibrary& synonyms;
    const labels::TolerantLabels tolerant;
    OcrOptions chinese;
    std::vector<std::vector<ReadIdeograph>> readIdeographs{};  // of each text, in order

    ScanOcr(const PageReadOptions& readOptions, const ojson& userSynonyms, PageContent& content)
        : options(readOptions), pc(content), library(labels::synonymsWith(userSynonyms)), synonyms(*library),
          tolerant(synonyms, labels::bomHeaderWords()),
          chinese(readOptions.ocr) {
        chinese.lang = chineseOnly(options.ocr.lang);
    }

    void addLine(OcrLine line) {
        TextItem item;
        item.text = snapLabel(repairOcrText(line.text, line.signsSettled), line.confidence, synonyms, tolerant);
        item.box = line.box;
        item.x = line.box.x1;
        item.y = line.box.y2;
        item.height = line.box.height();
        item.source = TextSource::Ocr;
        item.confidence = line.confidence;
        pc.sheet.texts.push_back(std::move(item));
        readIdeographs.push_back(std::move(line.ideographs));
    }

    void failed(const std::exception& e) {
        pc.ocrError = e.what();
        pc.logs.push_back(std::string("OCR 失败：") + e.what());
    }

    // Each image holds one line of ink: a point dropped from a number read
    // alone is put back where the image has it.
    std::vector<OcrLine> readLine(const GrayImage& one) const {
        auto read = ocrCell(one, options.ocr, false);
        if (read.size() != 1) return read;
        OcrLine& line = read.front();
        line.text = restoreDecimalPoint(line.text, one);
        // A label taken for Latin letters is read again by the Chinese model alone.
        if (!chinese.lang.empty() && latinGuessedLabel(repairOcrText(line.text), line.confidence, synonyms, tolerant)) {
            const auto again = ocrCell(one, chinese, false);
            if (again.size() == 1)
                if (auto fixed = relabelled(line.text, again.front().text, again.front().confidence, synonyms, tolerant))
                    line.text = *fixed;
        }
        return read;
    }

    // Tesseract on each cell of table t, line by line where it holds several.
    void readTableCells(const GrayImage& source, const RasterGrid& grid, std::size_t t) {
        for (const RasterCell& cell : grid.cells) {
            if (cell.table != static_cast<int>(t)) continue;
            if (shouldStop(options.cancel)) {
                failed(OcrCancelled());
                break;
            }
            const CellImage ci = cutCell(source, grid, cell);
            if (ci.lines == 0) continue;
            std::vector<OcrLine> lines;
            try {
                if (ci.lines == 1) {
                    lines = readLine(ci.img);
                } else {
                    for (const GrayImage& one : lineImages(ci)) {
                        auto read = readLine(one);
                        lines.insert(lines.end(), read.begin(), read.end());
                    }
                }
            } catch (const std::exception& e) {
                failed(e);
                break;
            }
            for (auto& line : lines) addLine(std::move(line));
        }
    }

    void readTables(const poppler::page& page, int index, const ScanGrid& scan, double scale) {
        const RasterGrid& grid = scan.grid;
        bool worker = workerReads(options.ocr.lang);
        for (std::size_t t = 0; t < grid.tables.size() && pc.ocrError.empty(); ++t) {
            const Box& tb = grid.tables[t];
            const Box area{tb.x1 - 2, tb.y1 - 2, tb.x2 + 2, tb.y2 + 2};
            const GrayImage table = scan.onePicture ? GrayImage{} : tableImage(page, scan, area, scale);
            const GrayImage& source = scan.onePicture ? scan.picture : table;
            if (source.empty()) continue;
            if (options.tempDir && (!scan.onePicture || t == 0)) {
                std::filesystem::path dir = options.tempDir();
                if (!dir.empty())
                    writePgm(source, dir / ("page_" + std::to_string(index + 1) +
                                            (scan.onePicture ? std::string() : "_table_" + std::to_string(t + 1)) +
                                            ".pgm"));
            }
            if (worker) {
                try {
                    for (auto& line : readTableByWorker(source, grid, static_cast<int>(t), OcrWorkers::shared(),
                                                            options.cancel))
                        addLine(std::move(line));
                    continue;
                } catch (const OcrWorkerUnavailable& e) {
                    worker = false;
                    pc.warnings.push_back(workerFallbackWarning(e.what()));
                    pc.logs.push_back(pc.warnings.back());
                } catch (const std::exception& e) {
                    failed(e);
                    break;
                }
            }
            readTableCells(source, grid, t);
        }
    }
};

// Recognition works on upright tables: turn the rules and the texts back
// by the scan's skew about the page's centre.
void turnBackSkew(Sheet& sheet, double skew, const Box& extents) {
    const double cx = extents.cx(), cy = extents.cy(), c = std::cos(-skew), sn = std::sin(-skew);
    auto turn = [&](double& x, double& y) {
        const double dx = x - cx, dy = y - cy;
        x = cx + dx * c - dy * sn;
        y = cy + dx * sn + dy * c;
    };
    for (auto& s : sheet.segments) turn(s.x1, s.y1), turn(s.x2, s.y2);
    for (auto& t : sheet.texts) {
        double x = t.box.cx(), y = t.box.cy();
        turn(x, y);
        const double hw = t.box.width() / 2, hh = t.box.height() / 2;
        t.box = Box{x - hw, y - hh, x + hw, y + hh};
        t.x = t.box.x1;
        t.y = t.box.y2;
    }
}

}  // namespace

std::optional<PageContent> readScannedPage(const poppler::page& page, int index, const PageReadOptions& options,
                                           const ojson& userSynonyms) {
    if (!options.allowOcr) return std::nullopt;
    TextQuality quality;
    const std::vector<Word> layer = textLayerWords(page);
    for (const auto& w : layer) addText(quality, w.text);
    // A layer with text but without any label holds the values only.
    const bool layerOk = readableLayer(quality) && quality.readable >= kFewCharacters;
    if (layerOk && layerHasLabels(layer)) return std::nullopt;

    const double scale = std::max(options.ocrScale, kMinOcrScale);
    const std::optional<ScanGrid> scan = scanGrid(page, displayedSize(page), scale, options);
    if (!scan) return std::nullopt;
    const double skew = scan->grid.skew;

    PageContent pc = scannedPageContent(index, *scan);
    ScanOcr ocr(options, userSynonyms, pc);
    ocr.readTables(page, index, *scan, scale);
    reconsiderIdeographs(pc.sheet.texts, ocr.readIdeographs);
    if (std::abs(skew) > 0.001) turnBackSkew(pc.sheet, skew, scan->turn.extents());
    // The layer's words are exact where OCR read the same cells (upright, unskewed pages only).
    if (layerOk && scan->turn.turns() == 0 && std::abs(skew) <= 0.001) preferLayerText(pc.sheet.texts, layer);
    joinStackedIdeographs(pc.sheet.texts, pc.sheet.segments);
    pc.ocrWords = pc.sheet.texts.size();
    return pc;
}

}  // namespace kovela::pdf

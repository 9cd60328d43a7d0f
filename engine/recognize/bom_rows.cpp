// Reading the rows of a bill of materials on one side of its header.

#include <algorithm>
#include <cmath>
#include <limits>

#include "recognize/bom_sequence.h"
#include "recognize/bom_table.h"
#include "recognize/confidence.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// Row lines further apart than this many first-row heights end the table.
constexpr double kMaxRowGrowth = 2.5;
// A first row taller than this many header text heights is no row.
constexpr double kMaxFirstRow = 8.0;

}  // namespace

// One side's reading in steps: the texts beyond the header, then rows from
// the ruled lines or from lines of text, then the table made of them.
struct BomRecognizer::SideReader {
    struct Band {
        double lo, hi;
    };
    // How a row judges the table: a label or keyword in any cell but the
    // sequence number's ends it. One in the sequence cell alone is a
    // number misread as a word ("1" as "工艺") when the next row goes on
    // with a number there; a title block's row of labels does not.
    enum class RowKind { Row, Numbered, Stop, SeqWord };

    const BomRecognizer& recognizer;
    const Sheet& sheet;
    const CellGrid& grid;
    const Header& header;
    const BomOptions& options;
    const int side;
    const std::vector<Column>& cols = header.columns;
    const double h = header.height;
    const double spanX1 = cols.front().x1, spanX2 = cols.back().x2;

    std::vector<std::size_t> candidates{};
    std::vector<std::vector<std::vector<std::size_t>>> cells{};  // row → column → texts
    std::vector<Band> bands{};

    int columnOf(double x) const {
        for (std::size_t c = 0; c < cols.size(); ++c)
            if (x >= cols[c].x1 && (x < cols[c].x2 || (c + 1 == cols.size() && x <= cols[c].x2)))
                return static_cast<int>(c);
        return -1;
    }

    // Texts beside the header's columns on this side.
    void collectCandidates(const TextIndex& index) {
        constexpr double kFar = std::numeric_limits<double>::max();
        const Box beyond = side > 0 ? Box{spanX1, header.band.y2, spanX2, kFar} : Box{spanX1, -kFar, spanX2, header.band.y1};
        for (auto i : index.centresIn(beyond)) {
            if (std::find(header.texts.begin(), header.texts.end(), i) != header.texts.end()) continue;
            Box b = boxOf(sheet.texts[i]);
            if (b.cx() < spanX1 || b.cx() > spanX2) continue;
            if (side > 0 ? b.cy() <= header.band.y2 : b.cy() >= header.band.y1) continue;
            candidates.push_back(i);
        }
    }

    // The row lines beyond the header, nearest first, starting at its edge.
    std::vector<double> rowLinesBeyond() const {
        std::vector<double> xs;
        for (const auto& c : cols) xs.push_back((c.x1 + c.x2) / 2);
        double edge = side > 0 ? header.band.y2 : header.band.y1;
        auto ys = side > 0 ? grid.rowLines(xs, 0.5, edge, std::numeric_limits<double>::max())
                           : grid.rowLines(xs, 0.5, std::numeric_limits<double>::lowest(), edge);
        if (side < 0) std::reverse(ys.begin(), ys.end());
        if (ys.empty() || std::abs(ys.front() - edge) > 0.2 * h) ys.insert(ys.begin(), edge);
        return ys;
    }

    // The header's column lines run on through every row of the list; a
    // band they do not cross is something else (the title block below a
    // GB list, whose cells are divided otherwise).
    std::vector<double> columnBounds() const {
        std::vector<double> bounds;
        for (std::size_t c = 1; c < cols.size(); ++c)
            if (std::abs(cols[c].x1 - cols[c - 1].x1) > 0.05 * h && (bounds.empty() || std::abs(bounds.back() - cols[c].x1) > 0.05 * h))
                bounds.push_back(cols[c].x1);
        return bounds;
    }

    bool continuesColumns(const std::vector<double>& bounds, double y) const {
        if (bounds.empty()) return true;
        std::size_t crossed = 0;
        for (double x : bounds)
            if (grid.verticalThrough(x, y)) ++crossed;
        return 2 * crossed >= bounds.size();
    }

    RowKind judge(const Band& band) const {
        bool seqWord = false, numbered = false;
        for (auto i : candidates) {
            const Box b = boxOf(sheet.texts[i]);
            if (b.cy() <= band.lo || b.cy() >= band.hi) continue;
            const int c = columnOf(b.cx());
            const bool seq = c >= 0 && isSeqColumn(cols[static_cast<std::size_t>(c)].name);
            const std::string& t = sheet.texts[i].text;
            if (recognizer.stopsTable(t)) {
                if (!seq) return RowKind::Stop;
                seqWord = true;
            } else if (seq && isNumber(t)) {
                numbered = true;
            }
        }
        return seqWord ? RowKind::SeqWord : numbered ? RowKind::Numbered : RowKind::Row;
    }

    // A row whose cells wrap over several lines ("ISO 4162 - M6 x 25" over
    // "x 25-S") is as tall as its longest cell: it grows with the lines
    // stacked in one cell, and the header's column rules run through it.
    bool wrappedRowFits(const std::vector<double>& bounds, const Band& band, double firstRow) const {
        std::size_t most = 0;
        for (std::size_t c = 0; c < cols.size(); ++c) {
            std::vector<std::size_t> inCell;
            for (auto i : candidates) {
                const Box b = boxOf(sheet.texts[i]);
                if (b.cy() > band.lo && b.cy() < band.hi && columnOf(b.cx()) == static_cast<int>(c)) inCell.push_back(i);
            }
            most = std::max(most, recognizer.textLines(sheet, inCell).size());
        }
        const double span = band.hi - band.lo;
        if (most < 2 || span > (static_cast<double>(most) + 1.5) * firstRow) return false;
        return continuesColumns(bounds, band.lo + 0.25 * span) && continuesColumns(bounds, band.hi - 0.25 * span);
    }

    // Rows are the bands between ruled lines, as long as they keep the first
    // row's height (or grow with lines wrapped in a cell) and the header's columns.
    void readRuledBands() {
        const auto ys = rowLinesBeyond();
        const auto bounds = columnBounds();
        double prev = ys.front(), ref = 0;
        for (std::size_t k = 1; k < ys.size(); ++k) {
            double bh = std::abs(ys[k] - prev);
            if (bh < 0.2 * h) continue;  // doubled line
            Band band{std::min(prev, ys[k]), std::max(prev, ys[k])};
            if (ref == 0 ? bh > kMaxFirstRow * h : bh > kMaxRowGrowth * ref && !wrappedRowFits(bounds, band, ref)) break;
            if (!continuesColumns(bounds, (prev + ys[k]) / 2)) break;
            const RowKind kind = judge(band);
            if (kind == RowKind::Stop) break;
            if (kind == RowKind::SeqWord) {
                // The next row of the same height beyond this one.
                std::size_t n = k + 1;
                while (n < ys.size() && std::abs(ys[n] - ys[k]) < 0.2 * h) ++n;
                if (n >= ys.size() || std::abs(std::abs(ys[n] - ys[k]) - bh) > 0.2 * bh ||
                    !continuesColumns(bounds, (ys[k] + ys[n]) / 2) ||
                    judge(Band{std::min(ys[k], ys[n]), std::max(ys[k], ys[n])}) != RowKind::Numbered)
                    break;
            }
            if (ref == 0) ref = bh;
            bands.push_back(band);
            prev = ys[k];
        }
    }

    // Each text goes to the cell of its column in the band holding its centre.
    void placeInRuledCells() {
        cells.assign(bands.size(), std::vector<std::vector<std::size_t>>(cols.size()));
        const double tol = 0.05 * h;
        for (auto i : candidates) {
            Box b = boxOf(sheet.texts[i]);
            int c = columnOf(b.cx());
            if (c < 0) continue;
            std::optional<Box> cell = options.mergeCells ? grid.cellAt(b.cx(), b.cy()) : std::nullopt;
            bool placed = false;
            if (cell) {
                // A merged cell gives its value to every row it spans.
                for (std::size_t r = 0; r < bands.size(); ++r)
                    if (bands[r].lo >= cell->y1 - tol && bands[r].hi <= cell->y2 + tol) {
                        cells[r][static_cast<std::size_t>(c)].push_back(i);
                        placed = true;
                    }
            }
            if (placed) continue;
            for (std::size_t r = 0; r < bands.size(); ++r)
                if (b.cy() >= bands[r].lo && b.cy() < bands[r].hi) {
                    cells[r][static_cast<std::size_t>(c)].push_back(i);
                    break;
                }
        }
    }

    // Rows are lines of text; the first lies close to the header and the
    // next ones keep roughly its pitch.
    void readTextRows() {
        auto textRows = recognizer.textLines(sheet, candidates);
        double headerCy = header.band.cy();
        std::sort(textRows.begin(), textRows.end(), [&](const auto& a, const auto& b) {
            return std::abs(boxOf(sheet.texts[a.front()]).cy() - headerCy) <
                   std::abs(boxOf(sheet.texts[b.front()]).cy() - headerCy);
        });
        double prevCy = headerCy, pitch = 0;
        for (const auto& row : textRows) {
            double cy = boxOf(sheet.texts[row.front()]).cy();
            double d = std::abs(cy - prevCy);
            double rh = std::max(h, typicalHeight(sheet, row));
            if (pitch == 0 ? d > 3.5 * rh : d > std::max(1.8 * pitch, 2.5 * rh)) break;
            if (std::any_of(row.begin(), row.end(), [&](std::size_t i) { return recognizer.stopsTable(sheet.texts[i].text); }))
                break;
            if (pitch == 0) pitch = d;
            std::vector<std::vector<std::size_t>> rowCells(cols.size());
            for (auto i : row) {
                int c = columnOf(boxOf(sheet.texts[i]).cx());
                if (c >= 0) rowCells[static_cast<std::size_t>(c)].push_back(i);
            }
            cells.push_back(std::move(rowCells));
            bands.push_back({cy - pitch / 2, cy + pitch / 2});
            prevCy = cy;
        }
    }

    bool readByOcr() const {
        return std::any_of(cells.begin(), cells.end(), [&](const auto& rowCells) {
            return std::any_of(rowCells.begin(), rowCells.end(), [&](const auto& cell) {
                return std::any_of(cell.begin(), cell.end(),
                                   [&](std::size_t i) { return sheet.texts[i].source == TextSource::Ocr; });
            });
        });
    }

    // The cells' texts become rows; rows with nothing beside a sequence
    // number go when the options say so.
    std::optional<SideTable> makeTable(bool lines) const {
        SideTable read;
        BomTable& table = read.table;
        read.used = header.texts;
        const double confidence = options.confidence >= 0 ? options.confidence
                                  : lines                 ? kTableCellConfidence
                                                          : kProximityConfidence;
        for (std::size_t r = 0; r < cells.size(); ++r) {
            BomRow row;
            bool empty = true;
            for (std::size_t c = 0; c < cols.size(); ++c) {
                read.used.insert(read.used.end(), cells[r][c].begin(), cells[r][c].end());
                std::string value = joinTexts(sheet, cells[r][c]);
                bool seq = isSeqColumn(cols[c].name);
                if (seq && row.seq.empty()) row.seq = value;
                else if (!value.empty()) empty = false;
                row.extra.emplace_back(cols[c].name, value);
            }
            if (empty && options.filterEmpty) continue;
            row.confidence = confidence;
            checkBomRow(row, recognizer.m_synonyms);
            table.rows.push_back(std::move(row));
        }
        if (table.rows.empty()) return std::nullopt;
        mendReadRowNumbers(table.rows, readByOcr());
        double lo = header.band.y1, hi = header.band.y2;
        for (const auto& b : bands) lo = std::min(lo, b.lo), hi = std::max(hi, b.hi);
        table.region = Box{spanX1, lo, spanX2, hi};
        return read;
    }
};

std::optional<BomRecognizer::SideTable> BomRecognizer::readSide(const Sheet& sheet, const CellGrid& grid, const Header& header,
                                                const TextIndex& index, int side,
                                                const BomOptions& options) const {
    SideReader reader{*this, sheet, grid, header, options, side};
    reader.collectCandidates(index);
    const bool lines = header.fromCells && options.useLines;
    if (lines) {
        reader.readRuledBands();
        reader.placeInRuledCells();
    } else {
        reader.readTextRows();
    }
    if (reader.bands.empty()) return std::nullopt;
    return reader.makeTable(lines);
}

}  // namespace kovela::recognize

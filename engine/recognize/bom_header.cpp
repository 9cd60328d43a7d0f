// The header of a bill of materials: its texts, its columns and its band.

#include <algorithm>
#include <cmath>
#include <limits>

#include "recognize/bom_table.h"
#include "recognize/sheet_geometry.h"
#include "recognize/text_utils.h"

namespace kovela::recognize {

namespace {

// Column names as printed, blanks removed ("数  量" → "数量").
std::string columnName(const std::string& text) {
    std::string out;
    for (const auto& w : splitBlanks(text)) out += w;
    return out;
}

// How tall one level of a header cell may be, in header text heights: a
// taller "cell" is open drawing space around a list drawn without lines.
constexpr double kMaxHeaderLevel = 6.0;

// Whether the header cells form a header of two levels: beside the cells that
// span the whole header stands a column whose cell is divided in two, one
// level over the other ("MASS" over "UNIT | TOTAL"). Its texts are not on the
// line of the column names, so it shows in the grid only: the cells next to
// the header's. Text heights alone cannot tell: glyphs read off pixels are
// only as tall as their ink, a two-level header six of them or more.
bool dividedInLevels(const CellGrid& grid, const std::vector<std::optional<Box>>& cells, double h) {
    Box band = *cells.front();
    for (const auto& c : cells) band = unite(band, *c);
    const double tol = 0.1 * h;
    std::vector<Box> sorted;
    for (const auto& c : cells) sorted.push_back(*c);
    std::sort(sorted.begin(), sorted.end(), [](const Box& a, const Box& b) { return a.x1 < b.x1; });
    // Probes just outside each header cell, left and right.
    std::vector<double> xs;
    for (const Box& c : sorted) xs.push_back(c.x1 - tol), xs.push_back(c.x2 + tol);
    auto same = [&](double a, double b) { return std::abs(a - b) <= tol; };
    for (double x : xs) {
        if (std::any_of(sorted.begin(), sorted.end(), [&](const Box& c) { return x > c.x1 && x < c.x2; })) continue;
        auto upper = grid.cellAt(x, band.y1 + band.height() / 4);
        auto lower = grid.cellAt(x, band.y2 - band.height() / 4);
        if (!upper || !lower || same(upper->y1, lower->y1)) continue;
        if (same(upper->y1, band.y1) && same(lower->y2, band.y2) && same(upper->y2, lower->y1) &&
            upper->height() <= kMaxHeaderLevel * h && lower->height() <= kMaxHeaderLevel * h)
            return true;
    }
    return false;
}

}  // namespace

// A header cell's name wrapped onto lines of their own ("ITEM" over "NO.",
// one text a line) is read whole: every text of the cell names its column,
// the top line first, though only one of them is on the header's line.
// Cells beside the first and the last column whose whole text is a header
// ("ITEM" over "NO.", neither on the header's line) are columns too.
void BomRecognizer::nameColumnsByWholeCells(const Sheet& sheet, const CellGrid& grid, const TextIndex& index,
                                            std::vector<Box> columnCells, Header& header) const {
    auto cellTexts = [&](const Box& cell) {
        std::vector<std::size_t> inCell;
        for (auto i : index.centresIn(cell))
            if (!trim(sheet.texts[i].text).empty()) inCell.push_back(i);
        std::sort(inCell.begin(), inCell.end(), [&](std::size_t a, std::size_t b) {
            const Box ba = boxOf(sheet.texts[a]), bb = boxOf(sheet.texts[b]);
            const double tol = 0.3 * std::min(ba.height(), bb.height());
            if (std::abs(ba.cy() - bb.cy()) > tol) return sheet.yDown ? ba.cy() < bb.cy() : ba.cy() > bb.cy();
            return ba.x1 < bb.x1;
        });
        return inCell;
    };
    auto inHeader = [&](std::size_t i) {
        return std::find(header.texts.begin(), header.texts.end(), i) != header.texts.end();
    };
    const double tol = 0.05 * header.height;
    // Off the header's line: a cell whose text stands on it is another
    // list's (a continuation beside this one), left out on purpose.
    double lineY = 0;
    for (auto i : header.texts) lineY += boxOf(sheet.texts[i]).cy() / static_cast<double>(header.texts.size());
    auto offLine = [&](std::size_t i) { return std::abs(boxOf(sheet.texts[i]).cy() - lineY) > 0.3 * header.height; };
    // Chinese over English in one cell is a header in two languages, read
    // as the header's second line; one script wrapped is one name.
    auto eastAsian = [&](std::size_t i) {
        const std::string& t = sheet.texts[i].text;
        return std::any_of(t.begin(), t.end(), [](char ch) {
            const auto b = static_cast<unsigned char>(ch);
            return b >= 0xE3 && b <= 0xE9;
        });
    };
    for (int side : {-1, +1}) {
        for (std::size_t added = 0; added < 4 && !header.columns.empty(); ++added) {
            const Column& edge = side < 0 ? header.columns.front() : header.columns.back();
            const auto cell = grid.cellAt(side < 0 ? edge.x1 - 2 * tol : edge.x2 + 2 * tol, header.band.cy());
            if (!cell || cell->y1 < header.band.y1 - tol || cell->y2 > header.band.y2 + tol ||
                cell->height() < 0.5 * header.band.height())
                break;
            const std::vector<std::size_t> texts = cellTexts(*cell);
            std::string whole;
            for (auto i : texts) whole += (whole.empty() ? "" : " ") + trim(sheet.texts[i].text);
            if (texts.empty() || std::any_of(texts.begin(), texts.end(), inHeader) ||
                !std::all_of(texts.begin(), texts.end(), offLine) || !isKeyword(whole))
                break;
            const Column column{"", cell->x1, cell->x2};
            if (side < 0) {
                header.columns.insert(header.columns.begin(), column);
                columnCells.insert(columnCells.begin(), *cell);
            } else {
                header.columns.push_back(column);
                columnCells.push_back(*cell);
            }
            header.band = unite(header.band, *cell);
        }
    }
    for (std::size_t c = 0; c < columnCells.size() && c < header.columns.size(); ++c) {
        const std::vector<std::size_t> inCell = cellTexts(columnCells[c]);
        if (std::all_of(inCell.begin(), inCell.end(), inHeader) && !header.columns[c].name.empty()) continue;
        const auto scripts = std::count_if(inCell.begin(), inCell.end(), eastAsian);
        if (scripts != 0 && scripts != static_cast<long>(inCell.size())) continue;
        std::string name;
        for (auto i : inCell) {
            name += columnName(sheet.texts[i].text);
            if (!inHeader(i)) header.texts.push_back(i);
        }
        header.columns[c].name = name;
    }
}

std::optional<BomRecognizer::Header> BomRecognizer::makeHeader(const Sheet& sheet, const CellGrid& grid,
                                                               const std::vector<std::size_t>& line,
                                                               const HeaderRun& run, const TextIndex& index,
                                                               bool useLines) const {
    double h = typicalHeight(sheet, run.texts);
    // The header is the run of keyword texts plus the texts right next to it;
    // other texts on the same height elsewhere on the sheet are not part of it.
    // Only texts centred between the neighbouring headers can join (a text
    // centred beyond one reaches it), so only that stretch of the line is read.
    double runLo = std::numeric_limits<double>::max(), runHi = std::numeric_limits<double>::lowest();
    for (auto i : run.texts) {
        const double cx = boxOf(sheet.texts[i]).cx();
        runLo = std::min(runLo, cx);
        runHi = std::max(runHi, cx);
    }
    const auto [from, to] = lineStretch(sheet, line, std::min(runLo, run.lo), std::max(runHi, run.hi));
    std::vector<char> inStretch(to - from, 0);
    auto in = [&](std::size_t k) -> char& { return inStretch[k - from]; };
    double x1 = std::numeric_limits<double>::max(), x2 = std::numeric_limits<double>::lowest();
    for (std::size_t k = from; k < to; ++k) {
        if (std::find(run.texts.begin(), run.texts.end(), line[k]) == run.texts.end()) continue;
        Box b = boxOf(sheet.texts[line[k]]);
        in(k) = 1;
        x1 = std::min(x1, b.x1);
        x2 = std::max(x2, b.x2);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t k = from; k < to; ++k) {
            if (in(k)) continue;
            Box b = boxOf(sheet.texts[line[k]]);
            if (b.x1 <= run.lo || b.x2 >= run.hi) continue;
            // A title-block label beside the header (批准 of the block the
            // list's continuation stands next to) is no column.
            const std::string& t = sheet.texts[line[k]].text;
            if (m_synonyms.isLabel(t) && !isKeyword(t)) continue;
            if (b.x1 - x2 <= 6 * h && x1 - b.x2 <= 6 * h) {
                in(k) = 1;
                x1 = std::min(x1, b.x1);
                x2 = std::max(x2, b.x2);
                grew = true;
            }
        }
    }
    Header header;
    header.height = h;
    for (std::size_t k = from; k < to; ++k)
        if (in(k) && !trim(sheet.texts[line[k]].text).empty()) header.texts.push_back(line[k]);
    if (header.texts.size() < 2) return std::nullopt;

    // Columns from the header cells when every header text sits in a cell
    // no taller than a header level, or two levels where the header has two.
    std::vector<std::optional<Box>> cells;
    bool allCells = useLines && !grid.empty();
    for (auto i : header.texts) {
        if (!allCells) break;
        Box b = boxOf(sheet.texts[i]);
        auto cell = grid.cellAt(b.cx(), b.cy());
        if (!cell || cell->height() > 2 * kMaxHeaderLevel * h) allCells = false;
        cells.push_back(cell);
    }
    if (allCells && std::any_of(cells.begin(), cells.end(), [&](const auto& c) { return c->height() > kMaxHeaderLevel * h; }) &&
        !dividedInLevels(grid, cells, h))
        allCells = false;
    if (allCells) {
        header.fromCells = true;
        header.band = *cells.front();
        std::vector<Box> columnCells;
        for (std::size_t k = 0; k < header.texts.size(); ++k) {
            const Box& c = *cells[k];
            header.band = unite(header.band, c);
            std::string name = columnName(sheet.texts[header.texts[k]].text);
            if (!header.columns.empty() && std::abs(header.columns.back().x1 - c.x1) < 1e-6 &&
                std::abs(header.columns.back().x2 - c.x2) < 1e-6) {
                header.columns.back().name += name;  // two texts in one header cell
                continue;
            }
            header.columns.push_back({name, c.x1, c.x2});
            columnCells.push_back(c);
        }
        nameColumnsByWholeCells(sheet, grid, index, std::move(columnCells), header);
        addSubColumns(sheet, grid, index, header);
    } else {
        header.band = boxOf(sheet.texts[header.texts.front()]);
        std::vector<double> cx;
        for (auto i : header.texts) {
            Box b = boxOf(sheet.texts[i]);
            header.band = unite(header.band, b);
            cx.push_back(b.cx());
            header.columns.push_back({columnName(sheet.texts[i].text), 0, 0});
        }
        // Without lines a column reaches halfway to its neighbours.
        for (std::size_t k = 0; k < cx.size(); ++k) {
            double left = k > 0 ? (cx[k - 1] + cx[k]) / 2 : cx[k] - (cx[k + 1] - cx[k]) / 2;
            double right = k + 1 < cx.size() ? (cx[k] + cx[k + 1]) / 2 : cx[k] + (cx[k] - cx[k - 1]) / 2;
            header.columns[k].x1 = left;
            header.columns[k].x2 = right;
        }
        header.band.y1 -= 0.25 * h;
        header.band.y2 += 0.25 * h;
    }
    // Two columns of the same name would overwrite each other in a row.
    for (std::size_t k = 0; k < header.columns.size(); ++k) {
        int n = 1;
        for (std::size_t j = 0; j < k; ++j)
            if (header.columns[j].name == header.columns[k].name) ++n;
        if (n > 1) header.columns[k].name += std::to_string(n);
    }
    if (header.columns.size() < 2) return std::nullopt;
    return header;
}

void BomRecognizer::addSubColumns(const Sheet& sheet, const CellGrid& grid, const TextIndex& index,
                                  Header& header) const {
    const double tol = 0.05 * header.height;
    const double spanX1 = header.columns.front().x1, spanX2 = header.columns.back().x2;
    auto covered = [&](const Box& cell) {
        for (const auto& c : header.columns)
            if (cell.x1 < c.x2 - tol && cell.x2 > c.x1 + tol) return true;
        return false;
    };
    struct Piece {
        std::size_t text;
        Box cell;
    };
    std::vector<Piece> pieces;
    for (auto i : index.centresIn(Box{spanX1, header.band.y1, spanX2, header.band.y2})) {
        if (std::find(header.texts.begin(), header.texts.end(), i) != header.texts.end()) continue;
        Box b = boxOf(sheet.texts[i]);
        if (b.cx() < spanX1 || b.cx() > spanX2 || b.cy() <= header.band.y1 || b.cy() >= header.band.y2) continue;
        auto cell = grid.cellAt(b.cx(), b.cy());
        if (!cell || cell->y1 < header.band.y1 - tol || cell->y2 > header.band.y2 + tol) continue;
        if (covered(*cell)) continue;
        pieces.push_back({i, *cell});
    }
    // Narrow cells first: they are the columns; a wider cell over them names them.
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.cell.width() < b.cell.width(); });
    std::vector<Column> added;
    for (const auto& p : pieces) {
        bool overlaps = std::any_of(added.begin(), added.end(), [&](const Column& c) {
            return p.cell.x1 < c.x2 - tol && p.cell.x2 > c.x1 + tol;
        });
        if (overlaps) continue;
        std::string name = columnName(sheet.texts[p.text].text);
        for (const auto& parent : pieces)
            if (parent.cell.width() > p.cell.width() + tol && parent.cell.x1 <= p.cell.x1 + tol &&
                parent.cell.x2 >= p.cell.x2 - tol) {
                name += columnName(sheet.texts[parent.text].text);
                break;
            }
        added.push_back({name, p.cell.x1, p.cell.x2});
        header.texts.push_back(p.text);
    }
    // The parent texts belong to the header too (not to any row).
    for (const auto& p : pieces)
        if (std::find(header.texts.begin(), header.texts.end(), p.text) == header.texts.end()) header.texts.push_back(p.text);
    for (auto& c : added) header.columns.push_back(std::move(c));
    std::sort(header.columns.begin(), header.columns.end(),
              [](const Column& a, const Column& b) { return a.x1 < b.x1; });
}

}  // namespace kovela::recognize

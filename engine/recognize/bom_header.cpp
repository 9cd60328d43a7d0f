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

std::optional<BomRecognizer::Header> BomRecognizer::makeHeader(const Sheet& sheet, const CellGrid& grid,
                                                               const std::vector<std::size_t>& line,
                                                               const HeaderRun& run, const TextIndex& index,
                                                               bool useLines) const {
    double h = typicalHeight(sheet, run.texts);
    // The header is the run of keyword texts plus the texts right next to it;
    // other texts on the same height elsewhere on the sheet are not part of it.
    std::vector<char> in(line.size(), 0);
    double x1 = std::numeric_limits<double>::max(), x2 = std::numeric_limits<double>::lowest();
    for (std::size_t k = 0; k < line.size(); ++k) {
        if (std::find(run.texts.begin(), run.texts.end(), line[k]) == run.texts.end()) continue;
        Box b = boxOf(sheet.texts[line[k]]);
        in[k] = 1;
        x1 = std::min(x1, b.x1);
        x2 = std::max(x2, b.x2);
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t k = 0; k < line.size(); ++k) {
            if (in[k]) continue;
            Box b = boxOf(sheet.texts[line[k]]);
            if (b.x1 <= run.lo || b.x2 >= run.hi) continue;
            // A title-block label beside the header (批准 of the block the
            // list's continuation stands next to) is no column.
            const std::string& t = sheet.texts[line[k]].text;
            if (m_synonyms.isLabel(t) && !isKeyword(t)) continue;
            if (b.x1 - x2 <= 6 * h && x1 - b.x2 <= 6 * h) {
                in[k] = 1;
                x1 = std::min(x1, b.x1);
                x2 = std::max(x2, b.x2);
                grew = true;
            }
        }
    }
    Header header;
    header.height = h;
    for (std::size_t k = 0; k < line.size(); ++k)
        if (in[k] && !trim(sheet.texts[line[k]].text).empty()) header.texts.push_back(line[k]);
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
        }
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

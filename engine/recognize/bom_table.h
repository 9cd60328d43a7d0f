#pragma once
// Bill-of-materials recognition: a header row found by its keywords, columns
// from the header cells, rows read away from the header (upward for the usual
// bottom-up list over the title block, downward for top-down tables), merged
// cells copied into every row they span, empty rows dropped, Φ restored.

#include <optional>
#include <string>
#include <vector>

#include "common/parse_options.h"
#include "common/records.h"
#include "common/text_model.h"
#include "labels/bom_headers.h"
#include "labels/synonyms.h"
#include "recognize/cell_grid.h"
#include "recognize/text_index.h"

namespace kovela::recognize {

struct BomOptions {
    bool mergeCells = true;
    bool filterEmpty = true;
    bool useLines = true;          // false: columns and rows from text positions only
    bool requireKeywords = true;   // false inside a template region: any first row may be the header
    double confidence = -1;        // fixed confidence for every row; < 0: by how the rows were found
};

struct BomTable {
    std::vector<BomRow> rows;
    Box region;
    std::vector<char> usedTexts;   // per sheet text: 1 when it belongs to the table
    std::string usedTemplate;
};

class BomRecognizer {
public:
    explicit BomRecognizer(const labels::SynonymLibrary& synonyms) : m_synonyms(synonyms) {}

    // Searches the whole sheet.
    std::optional<BomTable> find(const Sheet& sheet, const CellGrid& grid, const BomOptions& options = {}) const;
    // Searches among the given texts only.
    std::optional<BomTable> findIn(const Sheet& sheet, const CellGrid& grid, const std::vector<std::size_t>& scope,
                                   const BomOptions& options) const;
    // One "dxf_bom" template; nothing when it yields no row.
    std::optional<BomTable> applyTemplate(const Sheet& sheet, const CellGrid& grid, const TemplateRef& tpl) const;

    // Rows from attribute blocks inside a region: one INSERT, one row.
    std::optional<BomTable> fromAttributes(const Sheet& sheet, const Box& region, const std::string& blockName,
                                           const BomOptions& options) const;

    static bool isKeyword(const std::string& text);

    // Per sheet text: 1 for the texts of a list's header row that heads no
    // rows (a template's empty list): they are column names, not title-block
    // labels with values. Empty when there is no such row.
    std::vector<char> emptyHeaderTexts(const Sheet& sheet) const;

private:
    struct Column {
        std::string name;
        double x1 = 0, x2 = 0;
    };
    struct HeaderRun {
        std::vector<std::size_t> texts;  // keyword texts, left to right
        std::size_t keywords = 0;        // distinct keywords
        bool key = false;                // holds 序号, 名称, 代号 or the like
        double lo = 0, hi = 0;           // neighbouring headers: texts beyond these belong to them
    };
    struct Header {
        std::vector<Column> columns;
        std::vector<std::size_t> texts;
        Box band;
        double height = 1;
        bool fromCells = false;
    };

    std::vector<std::vector<std::size_t>> textLines(const Sheet& sheet, const std::vector<std::size_t>& scope) const;
    std::vector<HeaderRun> headerRuns(const Sheet& sheet, const std::vector<std::size_t>& line,
                                      bool requireKeywords) const;
    std::optional<Header> makeHeader(const Sheet& sheet, const CellGrid& grid, const std::vector<std::size_t>& line,
                                     const HeaderRun& run, const TextIndex& index, bool useLines) const;
    // A second header line beside the first (中文 over English, or a
    // two-row header): its texts join the header, its cells widen the band.
    void absorbHeaderLines(const Sheet& sheet, const CellGrid& grid, const std::vector<std::vector<std::size_t>>& lines,
                           std::size_t line, Header& header) const;
    // Header texts above and below the main line inside the header cells:
    // "单件" and "总计" under a "质量" that spans both.
    void addSubColumns(const Sheet& sheet, const CellGrid& grid, const TextIndex& index, Header& header) const;
    // A header cell's name wrapped onto lines of their own is read whole,
    // and a cell beside the columns that holds such a name is a column.
    void nameColumnsByWholeCells(const Sheet& sheet, const CellGrid& grid, const TextIndex& index,
                                 std::vector<Box> columnCells, Header& header) const;
    // A list read on one side of its header. Its texts come as indices, not
    // as a flag per sheet text: a model space holds thousands of lists.
    struct SideTable {
        BomTable table;  // without usedTexts
        std::vector<std::size_t> used;
    };
    // Rows on one side of the header: side > 0 toward larger y, side < 0 toward smaller y.
    std::optional<SideTable> readSide(const Sheet& sheet, const CellGrid& grid, const Header& header,
                                     const TextIndex& index, int side, const BomOptions& options) const;
    // The state one side's reading carries from step to step.
    struct SideReader;
    // A title-block label, a second header, or a label with its value in one
    // text ("图号：KV-01") ends the list.
    bool stopsTable(const std::string& text) const;

    const labels::SynonymLibrary& m_synonyms;
};

using labels::isSeqColumn;

// Positions [first, last) of the texts of `line` (sorted by the x of their
// box centres, as BomRecognizer's text lines are) whose centre x lies in
// [lo, hi]: a line across a model space holds every drawing's texts at
// that height, and a header looks only at its own stretch of it.
std::pair<std::size_t, std::size_t> lineStretch(const Sheet& sheet, const std::vector<std::size_t>& line, double lo,
                                                double hi);

// Row-level checks: a quantity that is no number.
void checkBomRow(BomRow& row, const labels::SynonymLibrary& synonyms);

}  // namespace kovela::recognize

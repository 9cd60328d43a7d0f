#pragma once
// The result table as a list of drawn lines: one per shown record, plus its BOM
// toggle line, and when expanded its BOM header and BOM rows. Lines are cheap
// index triples; cell texts are made when a line is drawn.
#include <QAbstractListModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include "models/parsing_result.h"

namespace kovela {

// How a cell is coloured: the theme's normal or muted text, its error colour, or a fixed colour.
struct ResultCell {
    enum Tone { Default, Muted, Error, Fixed };
    QString text;
    Tone tone = Default;
    QColor color;  // for Fixed
    int width = 70;
    bool bold = false;

    QColor resolve(const QPalette& palette) const;
};

class ResultTableModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum LineKind { RecordLine, ToggleLine, BomHeaderLine, BomLine };
    enum Role { KindRole = Qt::UserRole + 1, BlockRole, RecordIndexRole, ContentWidthRole };
    static constexpr int kLineHeight = 28;
    static constexpr int kBomIndent = 16;

    explicit ResultTableModel(QObject* parent = nullptr);

    // Sets everything the table shows and rebuilds the lines.
    void setInput(const QList<ParsingRecord>* records, const QString& filter, bool showBom);
    // Orders the shown records by one column (an index into headers()); -1: engine order.
    void setSort(int column, Qt::SortOrder order);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // Keeps only records whose drawing number, part name, file name or status label
    // contains the text (case-insensitive); empty: no narrowing. Takes effect at
    // the next setInput, which rebuilds the rows once.
    void setSearch(const QString& text);
    const QString& search() const { return m_search; }
    static bool matchesSearch(const ParsingRecord& r, const QString& text);
    // The column under a content x (scrolled, from the row's left); -1 outside.
    int columnAt(int contentX) const;
    // The field a record column shows (a title-block or extra field); empty for the others.
    QString fieldOfColumn(int column) const;
    // The record rows as tab-separated text, one line per row, cells as shown;
    // tabs and line breaks inside a value become blanks so the grid survives a paste.
    QString tabSeparated(const QList<int>& rows) const;
    void rebuild();
    // Adds or removes a block position (an index among the shown records).
    void toggleBlock(int block);
    bool isExpanded(int block) const { return m_expanded.contains(block); }
    // Forgets every expanded block (the panel was taken down).
    void clearExpanded();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Line access for drawing and for tests.
    LineKind kind(int row) const { return LineKind(m_lines.at(row).kind); }
    const ParsingRecord& recordAt(int row) const;
    int blockAt(int row) const { return m_lines.at(row).block; }
    QList<ResultCell> cells(int row) const;
    QStringList headers() const;
    QList<ResultCell> headerCells() const;
    int shownCount() const { return int(m_shown.size()); }
    int totalCount() const { return m_records ? int(m_records->size()) : 0; }
    int contentWidth() const { return m_contentWidth; }
    const QStringList& customKeys() const { return m_customKeys; }

    // The table's rules, free of any widget.
    static QStringList _customKeys(const QList<ParsingRecord>& records);
    static QStringList _collectBomExtraKeys(const QList<BomRecord>& rows);
    static bool matchesFilter(const ParsingRecord& r, const QString& filter);
    static QList<int> _filtered(const QList<ParsingRecord>& records, const QString& filter);
    static int _colWidth(const QString& header);
    static int _bomColWidth(const QString& header);
    static QString _statusText(const QString& status);
    static ResultCell _statusCell(const ParsingRecord& r);
    static QString toggleText(int bomRows);
    // What a record row's tooltip says is wrong: its own warnings, then those of
    // its BOM rows by sequence number, one per line; empty without warnings.
    static QString warningTip(const ParsingRecord& r);

private:
    struct Line {
        quint8 kind;
        int block;  // position among the shown records
        int bom;    // BOM row, for BomLine
    };
    const QStringList& bomKeys(int recordIndex) const;
    QList<ResultCell> recordCells(const ParsingRecord& r) const;
    QList<ResultCell> bomHeaderCells(int recordIndex) const;
    QList<ResultCell> bomCells(int recordIndex, int bomRow) const;
    static int bomTableWidth(const QStringList& keys);
    void sortShown();

    const QList<ParsingRecord>* m_records = nullptr;
    QString m_filter = QStringLiteral("all");
    QString m_search;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_showBom = false;
    QList<int> m_shown;         // record indices shown, in order
    QStringList m_customKeys;
    QSet<int> m_expanded;       // block positions; kept across filters and record lists
    QList<Line> m_lines;
    int m_contentWidth = 0;
    mutable QHash<int, QStringList> m_bomKeys;
};

}  // namespace kovela

#pragma once
#include <QTimer>
#include <QWidget>
#include <functional>

#include "models/parsing_result.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace kovela {

class MainState;
class ResultHeaderRow;
class ResultTableModel;

// The results table under the preview: title strip with counter, "校验" and the
// quick filters; a header row; the records with their BOM blocks.
class ResultPanel : public QWidget {
    Q_OBJECT
public:
    ResultPanel(MainState* state, QWidget* parent = nullptr);

    std::function<void(const QString&)> onFilterChanged;
    std::function<void(const ParsingRecord&)> onSelect;
    // A first click: the record's drawing may be loaded ahead of onSelect.
    std::function<void(const ParsingRecord&)> onPrefetch;
    std::function<void(const QString&)> onOpen;
    std::function<void()> onValidate;

    ResultTableModel* model() const { return m_model; }
    QListView* view() const { return m_view; }
    QPushButton* validateButton() const { return m_validate; }
    QPushButton* chip(const QString& key) const;
    QString counterText() const;
    // The centred text of an empty body, or empty when rows are shown.
    QString emptyText() const;
    bool headerShown() const;

    // A click on a line: a record is selected once the double-click time has
    // passed without a second click; a toggle line opens or closes its BOM.
    // `contentX` (from the rows' left edge, scrolled) picks the cell: a field's
    // cell marks that field's own box when the record has one.
    void clickRow(int row, int contentX = -1);
    void doubleClickRow(int row);

    // The record shown for a click on a row and column (-1: no column).
    ParsingRecord markedRecord(int row, int column) const;
    void sortBy(int column);
    void copySelection();
    QLineEdit* searchBox() const { return m_search; }

    // The filter chips in order: key and label.
    static QList<QPair<QString, QString>> filterChips();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The chips' colours are baked into their style sheets: made again for a new palette.
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void refreshChips();
    void refreshValidate();

    MainState* m_state;
    ResultTableModel* m_model;
    QLabel* m_counter;
    QPushButton* m_validate;
    QList<QPushButton*> m_chips;
    ResultHeaderRow* m_header;
    QStackedWidget* m_body;
    QListView* m_view;
    QLabel* m_empty;
    QTimer m_clickTimer;
    int m_pendingRow = -1;
    int m_pendingColumn = -1;
    int m_pressX = -1;          // content x of the last press in the rows
    bool m_keyboardMove = false;
    QLineEdit* m_search = nullptr;
    QTimer m_spinTimer;
    int m_spinAngle = 0;
};

}  // namespace kovela

#pragma once
#include <QFontMetrics>
#include <QRect>
#include <QWidget>
#include <functional>

class QLabel;
class QListView;
class QStackedWidget;
class QToolButton;

namespace kovela {

class LogListModel;
class MainState;

// Where the three columns of a log line go within its row: the time and the
// level keep at least their nominal widths (52 and 50), grow to fit their text
// in the font in use, and are kept apart by a gap; a level longer than the
// usual ones widens its own column so it shows in full.
struct LogLineColumns {
    QRect time, level, message;
    static LogLineColumns of(const QRect& row, const QFontMetrics& regular, const QFontMetrics& bold,
                             const QString& levelText);
};

// The collapsible log strip at the bottom of the main window.
class LogPanel : public QWidget {
    Q_OBJECT
public:
    LogPanel(MainState* state, QWidget* parent = nullptr);

    // Wired by the main window.
    std::function<void(bool)> onToggle;
    std::function<void()> onClear;
    std::function<void()> onSave;

    QListView* listView() const { return m_list; }
    QString headerText() const;
    // Scrolls the list so that the line is in view.
    void revealLine(int row);
    // Copies the selected lines, as shown, to the clipboard.
    void copySelection();
    // The most the open list may take, so that a low window keeps room for the
    // results; clamped to 48..160.
    void setBodyLimit(int pixels);
    int bodyHeight() const;
    // Whether the next new lines scroll the list to the newest one.
    bool followsNewest() const { return m_followNewest; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void refresh();
    void continueReveal();
    void scrollToNewest();

    MainState* m_state;
    LogListModel* m_model;
    QLabel* m_arrow;
    QLabel* m_title;
    QToolButton* m_clear;
    QToolButton* m_save;
    QStackedWidget* m_body;
    QListView* m_list;
    QWidget* m_header;
    int m_revealRow = -1;  // the line to bring into view, -1 when none
    int m_revealTries = 0;
    int m_bodyLimit = 160;
    bool m_followNewest = true;
};

}  // namespace kovela

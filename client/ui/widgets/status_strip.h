#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QMenu;

namespace kovela {

class ElidedLabel;
class MainState;

// The status bar: the website link, the status line or task progress, the
// pause/stop controls while tasks run, the start button and the export button.
class StatusStrip : public QWidget {
    Q_OBJECT
public:
    StatusStrip(MainState* state, QWidget* parent = nullptr);

    std::function<void()> onStart, onTogglePause, onStop, onImportLedger;
    void setExportMenu(QMenu* menu);

    // The line under the progress bar while tasks run.
    static QString taskLine(const QString& statusText, bool paused, double progress);
    QString shownText() const;
    // Where a menu opened from a button at the window's bottom edge goes: above
    // the button, right edges together, kept inside the window where it fits.
    static QPoint menuPosition(const QRect& button, const QSize& menu, const QRect& window);
    QToolButton* exportButton() const { return m_export; }
    QMenu* exportMenu() const { return m_exportMenu; }
    QPushButton* startButton() const { return m_start; }

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateLink();
    void openExportMenu();

    MainState* m_state;
    QLabel* m_link = nullptr;
    ElidedLabel* m_idle;
    QWidget* m_busy;
    QProgressBar* m_bar;
    ElidedLabel* m_line;
    QPushButton* m_pause;
    QPushButton* m_stop;
    QPushButton* m_start;
    QToolButton* m_ledger;
    QToolButton* m_export;
    QMenu* m_exportMenu = nullptr;
};

}  // namespace kovela

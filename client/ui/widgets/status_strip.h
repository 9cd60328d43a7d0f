#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QMenu;

namespace kovela {

class MainState;

// The status bar: the website link, the status line or task progress, the
// pause/stop controls while tasks run, the start button and the export button.
class StatusStrip : public QWidget {
    Q_OBJECT
public:
    StatusStrip(MainState* state, QWidget* parent = nullptr);

    std::function<void()> onStart, onTogglePause, onStop;
    void setExportMenu(QMenu* menu);

    // The line under the progress bar while tasks run.
    static QString taskLine(const QString& statusText, bool paused, double progress);
    QString shownText() const;
    QPushButton* startButton() const { return m_start; }

    void refresh();

private:
    MainState* m_state;
    QLabel* m_idle;
    QWidget* m_busy;
    QProgressBar* m_bar;
    QLabel* m_line;
    QPushButton* m_pause;
    QPushButton* m_stop;
    QPushButton* m_start;
    QToolButton* m_export;
};

}  // namespace kovela

#pragma once
#include <QLabel>
#include <QQueue>
#include <QTimer>

namespace kovela {

// A transient message at the bottom of its parent; messages queue up and each
// disappears by itself.
class SnackBar : public QLabel {
    Q_OBJECT
public:
    explicit SnackBar(QWidget* parent);
    void show(const QString& text, int durationMs = 3000);
    // The message shown now, or empty.
    QString current() const { return isVisible() ? text() : QString(); }
    // Every message shown since the bar was made (for tests and diagnostics).
    const QStringList& history() const { return m_history; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void next();
    void place();

    QQueue<QPair<QString, int>> m_queue;
    QTimer m_timer;
    QStringList m_history;
};

}  // namespace kovela

/*
 * Shows short messages one at a time near the bottom of the parent widget, which must not be null.
 * show queues a text; an active timer means that a message is still up, and its timeout hides the
 * bar and lets next take the following one.
 */
#include "snack_bar.h"

#include <QEvent>

namespace kovela {

SnackBar::SnackBar(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("snackBar"));
    setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    setWordWrap(true);
    setMargin(12);
    setStyleSheet(QStringLiteral("QLabel#snackBar { background: #323232; color: #F2F2F2; border-radius: 4px; }"));
    QLabel::hide();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        QLabel::hide();
        next();
    });
    parent->installEventFilter(this);
}

void SnackBar::show(const QString& text, int durationMs) {
    m_history << text;
    m_queue.enqueue({text, durationMs});
    if (!m_timer.isActive()) next();
}

void SnackBar::next() {
    if (m_queue.isEmpty()) return;
    const auto [text, duration] = m_queue.dequeue();
    setText(text);
    place();
    QLabel::show();
    raise();
    m_timer.start(duration);
}

void SnackBar::place() {
    const QWidget* p = parentWidget();
    // In a parent of 800 by 600 the bar is 560 wide at x 120; with a height of 44 it sits at y
    // 516.
    const int width = std::min(560, p->width() - 32);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : 44;
    setGeometry((p->width() - width) / 2, p->height() - height - 40, width, height);
}

bool SnackBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

}  // namespace kovela

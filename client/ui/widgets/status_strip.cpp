/*
 * Shows either an idle status text or a progress bar with its line, beside the task buttons.
 * MainState is the source: refresh() reads its tasks, text and progress again on statusChanged and
 * activeTasksChanged and sets the widgets to match, so no task state is kept here. Clicks on the
 * task buttons leave through the std::function members, which may be unset. The export button
 * stays hidden until setExportMenu() supplies a menu, which then opens at a place worked out by
 * menuPosition().
 */
#include "status_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QEvent>
#include <algorithm>
#include <cmath>

#include "constants.h"
#include "elided_label.h"
#include "services/desktop.h"
#include "ui/main_state.h"

namespace kovela {

StatusStrip::StatusStrip(MainState* state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("statusStrip"));
    setFixedHeight(64);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 8);

    m_link = new QLabel(this);
    m_link->setObjectName(QStringLiteral("websiteLink"));
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(m_link, &QLabel::linkActivated, this, [](const QString& url) { desktop::openInBrowser(url); });
    updateLink();
    h->addWidget(m_link);
    h->addSpacing(16);

    m_idle = new ElidedLabel(this);
    m_idle->setObjectName(QStringLiteral("statusText"));
    QFont small = m_idle->font();
    small.setPixelSize(12);
    m_idle->setFont(small);
    m_idle->setForegroundRole(QPalette::PlaceholderText);
    m_busy = new QWidget(this);
    auto* v = new QVBoxLayout(m_busy);
    v->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(m_busy);
    m_bar->setObjectName(QStringLiteral("taskProgress"));
    m_bar->setFixedHeight(6);
    m_bar->setTextVisible(false);
    m_line = new ElidedLabel(m_busy);  // a long line ends in "…", never widens the bar
    m_line->setObjectName(QStringLiteral("taskLine"));
    v->addWidget(m_bar);
    v->addWidget(m_line);
    // Both get the same stretch and refresh() shows one at a time, so the buttons to the right
    // keep their place when a task starts.
    h->addWidget(m_idle, 7);
    h->addWidget(m_busy, 7);

    m_pause = new QPushButton(this);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_stop = new QPushButton(QStringLiteral("停止任务"), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_start->setStyleSheet(QStringLiteral("QPushButton#startButton { background: %1; color: white; padding: 6px 18px; border-radius: 4px; }"
                                          "QPushButton#startButton:disabled { background: #81C784; }")
                               .arg(QLatin1String(kColorSuccess)));
    m_ledger = new QToolButton(this);
    m_ledger->setObjectName(QStringLiteral("ledgerButton"));
    m_ledger->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    m_ledger->setToolTip(QStringLiteral("导入台账清单（从 Excel 导入文件清单作为任务）"));
    connect(m_ledger, &QToolButton::clicked, this, [this] { if (onImportLedger) onImportLedger(); });
    m_export = new QToolButton(this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_export->setToolTip(QStringLiteral("导出"));
    m_export->setVisible(false);
    connect(m_export, &QToolButton::clicked, this, &StatusStrip::openExportMenu);
    for (QWidget* w : {static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_start),
                       static_cast<QWidget*>(m_ledger), static_cast<QWidget*>(m_export)})
        h->addWidget(w);

    connect(m_pause, &QPushButton::clicked, this, [this] { if (onTogglePause) onTogglePause(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { if (onStop) onStop(); });
    connect(m_start, &QPushButton::clicked, this, [this] { if (onStart) onStart(); });
    connect(state, &MainState::statusChanged, this, &StatusStrip::refresh);
    connect(state, &MainState::activeTasksChanged, this, &StatusStrip::refresh);
    // The first fill comes after all the widgets exist, since refresh() writes to them without
    // testing for null.
    refresh();
}

// Only the pointer is kept and no parent is set, so the menu must outlive its use here; passing
// null hides the button and makes openExportMenu() do nothing.
void StatusStrip::setExportMenu(QMenu* menu) {
    m_exportMenu = menu;
    m_export->setVisible(menu != nullptr);
}

QPoint StatusStrip::menuPosition(const QRect& button, const QSize& menu, const QRect& window) {
    // QRect::right() is the last pixel inside, hence the + 1. A button ending at pixel 929 and a
    // menu 120 wide give x = 810, so the menu ends at 929 too.
    int x = button.right() + 1 - menu.width();
    // The left edge is applied last and wins: a menu wider than the window starts at the window's
    // left and runs over on the right.
    x = std::max(window.left(), std::min(x, window.right() + 1 - menu.width()));
    int y = button.top() - menu.height();
    if (y < window.top()) y = button.bottom() + 1;  // a window too low for it: below, as menus usually go
    return {x, y};
}

void StatusStrip::openExportMenu() {
    if (!m_exportMenu) return;
    // Button and window are both mapped to global coordinates, which popup() expects;
    // menuPosition() compares them directly.
    const QRect button(m_export->mapToGlobal(QPoint(0, 0)), m_export->size());
    const QRect frame(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    m_exportMenu->popup(menuPosition(button, m_exportMenu->sizeHint(), frame));
}

void StatusStrip::updateLink() {
    // The theme's link colour, so that the dark theme gets its own lighter blue.
    const QString colour = palette().color(QPalette::Link).name();
    // The two-argument arg() fills both places in one pass, so a "%2F" inside the address is not
    // taken for the second marker. The colour is part of the text, which is why a new palette
    // needs a new text.
    m_link->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration: underline;\">官网 %1</a>")
                        .arg(kWebsite, colour));
}

void StatusStrip::changeEvent(QEvent* event) {
    // m_link starts as null, so a palette change that arrives before the label is made is passed
    // over.
    if (event->type() == QEvent::PaletteChange && m_link) updateLink();
    QWidget::changeEvent(event);
}

// The percentage is rounded down, so 0.999 reads 99% and 100% appears only when progress reaches
// 1. At 0 or below no number is given, matching the indeterminate bar in refresh().
QString StatusStrip::taskLine(const QString& statusText, bool paused, double progress) {
    QString line = statusText + QStringLiteral("  ");
    if (paused) line += QStringLiteral("[已暂停] ");
    if (progress > 0) line += QString::number(int(std::floor(progress * 100))) + '%';
    return line;
}

// Chooses by the task list, as refresh() does, and not by isVisible(), which is false for both
// labels while the window is hidden.
QString StatusStrip::shownText() const { return m_state->activeTasks.isEmpty() ? m_idle->text() : m_line->text(); }

void StatusStrip::refresh() {
    const bool running = !m_state->activeTasks.isEmpty();
    bool paused = false;
    // One paused task among several is enough for the paused mark and for the pause button to
    // offer resuming.
    for (const ActiveTask& t : m_state->activeTasks) paused = paused || t.paused;
    m_idle->setVisible(!running);
    m_busy->setVisible(running);
    m_idle->setText(m_state->statusText);
    if (m_state->progress > 0) {
        // Thousandths let the bar move in finer steps than the text: 0.426 sets 426 while the line
        // reads 42%. The range is set again here because the other branch leaves it at 0 to 0.
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(m_state->progress * 1000));
    } else {
        m_bar->setRange(0, 0);  // indeterminate
    }
    const QString line = taskLine(m_state->statusText, paused, m_state->progress);
    m_line->setText(line);
    m_line->setToolTip(line);
    m_idle->setToolTip(m_state->statusText);
    m_pause->setVisible(running);
    m_stop->setVisible(running);
    m_pause->setText(paused ? QStringLiteral("继续任务") : QStringLiteral("暂停任务"));
    m_start->setText(running ? QStringLiteral("解析中...") : QStringLiteral("开始解析"));
    m_start->setEnabled(!running);
}

}  // namespace kovela

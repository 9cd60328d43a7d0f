#include "status_strip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "constants.h"
#include "services/desktop.h"
#include "ui/main_state.h"

namespace kovela {

StatusStrip::StatusStrip(MainState* state, QWidget* parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("statusStrip"));
    setFixedHeight(64);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(12, 8, 12, 8);

    auto* link = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:%2\">官网 %1</a>").arg(kWebsite, kSeedLight), this);
    link->setObjectName(QStringLiteral("websiteLink"));
    link->setCursor(Qt::PointingHandCursor);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { desktop::openPath(url); });
    h->addWidget(link);
    h->addSpacing(16);

    m_idle = new QLabel(this);
    m_idle->setObjectName(QStringLiteral("statusText"));
    m_idle->setStyleSheet(QStringLiteral("color: #9E9E9E; font-size: 12px;"));
    m_busy = new QWidget(this);
    auto* v = new QVBoxLayout(m_busy);
    v->setContentsMargins(0, 0, 0, 0);
    m_bar = new QProgressBar(m_busy);
    m_bar->setObjectName(QStringLiteral("taskProgress"));
    m_bar->setFixedHeight(6);
    m_bar->setTextVisible(false);
    m_line = new QLabel(m_busy);
    m_line->setObjectName(QStringLiteral("taskLine"));
    m_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long line is cut, never widens the bar
    v->addWidget(m_bar);
    v->addWidget(m_line);
    h->addWidget(m_idle, 7);
    h->addWidget(m_busy, 7);

    m_pause = new QPushButton(this);
    m_pause->setObjectName(QStringLiteral("pauseButton"));
    m_stop = new QPushButton(QStringLiteral("停止任务"), this);
    m_stop->setObjectName(QStringLiteral("stopButton"));
    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("startButton"));
    m_start->setStyleSheet(QStringLiteral("QPushButton#startButton { background: #2E7D32; color: white; padding: 6px 18px; border-radius: 4px; }"
                                          "QPushButton#startButton:disabled { background: #81C784; }"));
    m_export = new QToolButton(this);
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_export->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_export->setToolTip(QStringLiteral("导出"));
    m_export->setPopupMode(QToolButton::InstantPopup);
    m_export->setVisible(false);
    for (QWidget* w : {static_cast<QWidget*>(m_pause), static_cast<QWidget*>(m_stop), static_cast<QWidget*>(m_start),
                       static_cast<QWidget*>(m_export)})
        h->addWidget(w);

    connect(m_pause, &QPushButton::clicked, this, [this] { if (onTogglePause) onTogglePause(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { if (onStop) onStop(); });
    connect(m_start, &QPushButton::clicked, this, [this] { if (onStart) onStart(); });
    connect(state, &MainState::statusChanged, this, &StatusStrip::refresh);
    connect(state, &MainState::activeTasksChanged, this, &StatusStrip::refresh);
    refresh();
}

void StatusStrip::setExportMenu(QMenu* menu) {
    m_export->setMenu(menu);
    m_export->setVisible(menu != nullptr);
}

QString StatusStrip::taskLine(const QString& statusText, bool paused, double progress) {
    QString line = statusText + QStringLiteral("  ");
    if (paused) line += QStringLiteral("[已暂停] ");
    if (progress > 0) line += QString::number(int(std::floor(progress * 100))) + '%';
    return line;
}

QString StatusStrip::shownText() const { return m_state->activeTasks.isEmpty() ? m_idle->text() : m_line->text(); }

void StatusStrip::refresh() {
    const bool running = !m_state->activeTasks.isEmpty();
    bool paused = false;
    for (const ActiveTask& t : m_state->activeTasks) paused = paused || t.paused;
    m_idle->setVisible(!running);
    m_busy->setVisible(running);
    m_idle->setText(m_state->statusText);
    if (m_state->progress > 0) {
        m_bar->setRange(0, 1000);
        m_bar->setValue(int(m_state->progress * 1000));
    } else {
        m_bar->setRange(0, 0);  // indeterminate
    }
    const QString line = taskLine(m_state->statusText, paused, m_state->progress);
    m_line->setText(line);
    m_line->setToolTip(line);
    m_pause->setVisible(running);
    m_stop->setVisible(running);
    m_pause->setText(paused ? QStringLiteral("继续任务") : QStringLiteral("暂停任务"));
    m_start->setText(running ? QStringLiteral("解析中...") : QStringLiteral("开始解析"));
    m_start->setEnabled(!running);
}

}  // namespace kovela

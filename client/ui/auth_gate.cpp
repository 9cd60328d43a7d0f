#include "auth_gate.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "main_window.h"
#include "services/engine_downloader.h"
#include "services/process_communicator.h"
#include "theme.h"
#include "widgets/spinner.h"

namespace kovela {

AuthGate::AuthGate(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("authGate"));
    isEngineMissing = [] { return EngineDownloader::isEngineMissing(); };
    m_spinnerPage = buildSpinner();
    m_installPage = buildInstalling();
    addWidget(m_spinnerPage);
    addWidget(m_installPage);
    setCurrentWidget(m_spinnerPage);
}

QWidget* AuthGate::buildSpinner() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* spinner = new Spinner(page);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

QWidget* AuthGate::buildInstalling() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("installScreen"));
    auto* column = new QWidget(page);
    column->setMaximumWidth(520);
    auto* layout = new QVBoxLayout(column);
    auto* icon = new QLabel(column);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("首次运行：正在安装识别引擎"), column);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    title->setFont(big);
    auto* note = new QLabel(QStringLiteral("仅首次运行需要下载（约 450MB），之后不再重复；请保持网络畅通"), column);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    m_errorLabel = new QLabel(column);
    m_errorLabel->setObjectName(QStringLiteral("installError"));
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_retry = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("重试"), column);
    m_retry->setObjectName(QStringLiteral("installRetry"));
    connect(m_retry, &QPushButton::clicked, this, &AuthGate::bootstrap);
    for (QWidget* w : {static_cast<QWidget*>(icon), static_cast<QWidget*>(title), static_cast<QWidget*>(note),
                       static_cast<QWidget*>(m_errorLabel)})
        layout->addWidget(w);
    layout->addWidget(m_retry, 0, Qt::AlignCenter);
    auto* outer = new QVBoxLayout(page);
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    return page;
}

void AuthGate::bootstrap() {
    if (m_released) return;
    if (!isEngineMissing()) {
        m_error.clear();
        proceed();
        return;
    }
    // No installer package source on this platform yet: the install screen
    // states what is missing and lets the user retry after putting it in place.
    m_error = ProcessCommunicator::missingEngineMessage();
    m_errorLabel->setText(m_error);
    QPalette p = m_errorLabel->palette();
    p.setColor(QPalette::WindowText, theme::errorColor(palette()));
    m_errorLabel->setPalette(p);
    setCurrentWidget(m_installPage);
}

void AuthGate::proceed() {
    m_released = true;
    m_main = new MainWindow(this);
    addWidget(m_main);
    setCurrentWidget(m_main);
    Q_EMIT mainWindowCreated(m_main);
}

}  // namespace kovela

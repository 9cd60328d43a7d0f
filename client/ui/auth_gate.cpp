/*
 * Decides what the client shows first and moves one way, from the spinner or install page to the
 * main window. bootstrap() starts the coroutine, which keeps its progress in m_install; redraw()
 * picks the page from that state, and proceed() ends the sequence for good. The install is
 * awaited, so the gate may be destroyed in the meantime.
 */
#include "auth_gate.h"

#include <QVBoxLayout>

#include "main_window.h"
#include "widgets/spinner.h"

namespace kovela {

namespace {
constexpr int kRefreshMs = 200;
}

AuthGate::AuthGate(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QString::fromUtf8("authGate"));
    // Both functions are read when bootstrap() runs, so a replacement has to be set before that.
    isEngineMissing = [] { return EngineDownloader::isEngineMissing(); };
    install = [](EngineDownloader::Progress progress, EngineDownloader::Phase phase) {
        return EngineDownloader::downloadAndInstall(std::move(progress), std::move(phase));
    };
    m_spinnerPage = buildSpinner();
    m_installPage = new InstallScreen(this);
    m_installPage->onRetry = [this] { bootstrap(); };
    addWidget(m_spinnerPage);
    addWidget(m_installPage);
    setCurrentWidget(m_spinnerPage);
    // The progress figures change with every chunk; the screen follows on a fixed tick.
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &AuthGate::redraw);
}

AuthGate::~AuthGate() { m_refresh.stop(); }

QWidget* AuthGate::buildSpinner() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* spinner = new Spinner(page);
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

// The returned task is dropped on purpose: the coroutine starts at once and continues on its own.
void AuthGate::bootstrap() { runBootstrap(); }

QCoro::Task<> AuthGate::runBootstrap() {
    // Keeps a repeated call from starting a second install or building a second main window.
    if (m_released || m_install.installing) co_return;
    // A download or an unpacking cut short by the last run's end is not kept.
    EngineDownloader::removeLeftovers();
    if (!isEngineMissing()) {
        m_install.error.reset();
        proceed();
        co_return;
    }
    // Set before the first suspension, so the guard above stops a bootstrap() made during the
    // install. It also clears the error and figures of an earlier try.
    m_install = InstallScreenState{true, std::nullopt, false, 0, 0};
    m_refresh.stop();
    m_refresh.start();
    redraw();
    // The callbacks and the code after the await check this pointer before they touch a member, as
    // the widget may be gone by then.
    QPointer<AuthGate> self(this);
    // Named callbacks, not temporaries inside the awaited call: this compiler mishandles those.
    const EngineDownloader::Progress progress = [self](qint64 received, qint64 total) {
        if (!self) return;
        self->m_install.received = received;
        self->m_install.total = total;
    };
    const EngineDownloader::Phase phase = [self](const QString& name) {
        if (!self) return;
        // A change of phase is drawn at once, while the byte counts above wait for the next tick.
        self->m_install.extracting = name == QLatin1String("extract");
        self->redraw();
    };
    const InstallResult result = co_await install(progress, phase);
    if (!self) co_return;
    m_refresh.stop();
    m_install.installing = false;
    if (!result.success) {
        // The stored error keeps redraw() on the install page, where a retry runs the whole
        // bootstrap again.
        m_install.error = result.error;
        redraw();
        co_return;
    }
    redraw();
    proceed();
}

void AuthGate::redraw() {
    // A late redraw must not switch away from the main window.
    if (m_released) return;
    if (m_install.installing || m_install.error) {
        m_installPage->render(m_install);
        setCurrentWidget(m_installPage);
    } else {
        setCurrentWidget(m_spinnerPage);
    }
}

void AuthGate::proceed() {
    m_released = true;
    m_main = new MainWindow(this);
    addWidget(m_main);
    setCurrentWidget(m_main);
    // Emitted last, so a slot finds mainWindow() set and the window already the current page.
    Q_EMIT mainWindowCreated(m_main);
}

}  // namespace kovela

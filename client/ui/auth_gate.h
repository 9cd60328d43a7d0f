#pragma once
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <functional>
#include <qcoro/qcorotask.h>

#include "install_screen.h"
#include "main_window.h"
#include "services/engine_downloader.h"

namespace kovela {

// The first screen: opens the main window when an engine is present, and
// otherwise installs one, keeping the install screen up until that succeeds.
class AuthGate : public QStackedWidget {
    Q_OBJECT
public:
    explicit AuthGate(QWidget* parent = nullptr);
    ~AuthGate() override;
    // The presence test, then the install when the engine is missing (not awaited).
    void bootstrap();

    bool released() const { return m_released; }
    MainWindow* mainWindow() const { return m_main; }
    QString errorText() const { return m_install.error.value_or(QString()); }
    const InstallScreenState& installState() const { return m_install; }
    bool refreshing() const { return m_refresh.isActive(); }

    // How the presence test is made and the engine installed; tests replace them.
    std::function<bool()> isEngineMissing;
    std::function<QCoro::Task<InstallResult>(EngineDownloader::Progress, EngineDownloader::Phase)> install;

Q_SIGNALS:
    void mainWindowCreated(MainWindow* window);

private:
    QCoro::Task<> runBootstrap();
    QWidget* buildSpinner();
    void redraw();
    void proceed();

    bool m_released = false;
    InstallScreenState m_install;
    QTimer m_refresh;
    QWidget* m_spinnerPage;
    InstallScreen* m_installPage;
    QPointer<MainWindow> m_main;
};

}  // namespace kovela

/*
 * Opens the application's top-level window and keeps the application palette in step with the dark
 * setting. openApplicationWindow creates the root, places and shows it, and only then starts the
 * gate. A configuration change passes through onConfigChanged to applyTheme, which fades from the
 * old palette to the new one.
 */
#include "kovela_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QIcon>
#include <QScreen>
#include <QVBoxLayout>

#include "auth_gate.h"
#include "constants.h"
#include "main_window.h"
#include "services/config_manager.h"
#include "theme.h"
#include "window_placement.h"

namespace kovela {

namespace {
constexpr int kThemeAnimationMs = 200;
}

void prepareNativeWindow(QWidget* window) {
    window->setWindowState(Qt::WindowNoState);
    window->setWindowTitle(kWindowTitle);
    window->setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
    placeMainWindow(window);
}

KovelaApp* openApplicationWindow() {
    auto* root = new KovelaApp();
    prepareNativeWindow(root);
    root->show();
    root->activateWindow();
    root->gate()->bootstrap();
    return root;
}

KovelaApp::KovelaApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kovelaApp"));
    m_dark = ConfigManager::instance().isDark();
    QApplication::setFont(theme::uiFont());
    applyTheme(false);
    connect(&ConfigManager::instance(), &ConfigManager::changed, this, &KovelaApp::onConfigChanged);
    m_themeAnimation.setDuration(kThemeAnimationMs);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gate = new AuthGate(this);
    layout->addWidget(m_gate);
}

KovelaApp::~KovelaApp() {
    disconnect(&ConfigManager::instance(), nullptr, this, nullptr);
}

void KovelaApp::onConfigChanged() {
    const bool dark = ConfigManager::instance().isDark();
    // Changes to other settings end here, so they do not restart the fade.
    if (dark == m_dark) return;
    m_dark = dark;
    applyTheme(true);
}

void KovelaApp::applyTheme(bool animate) {
    const QPalette target = theme::palette(m_dark);
    if (!animate) {
        QApplication::setPalette(target);
        return;
    }
    const QPalette from = QApplication::palette();
    m_themeAnimation.stop();
    // The handlers of the previous run hold its colours and would keep painting them beside the
    // new ones. Because the new fade starts from the palette now in use, a switch halfway through
    // continues without a jump.
    disconnect(&m_themeAnimation, nullptr, this, nullptr);
    m_themeAnimation.setStartValue(0.0);
    m_themeAnimation.setEndValue(1.0);
    connect(&m_themeAnimation, &QVariantAnimation::valueChanged, this, [from, target](const QVariant& v) {
        QApplication::setPalette(theme::blend(from, target, v.toDouble()));
    });
    connect(&m_themeAnimation, &QVariantAnimation::finished, this, [target] { QApplication::setPalette(target); });
    m_themeAnimation.start();
}

void KovelaApp::closeEvent(QCloseEvent* event) {
    // The window itself never accepts the close. Its geometry is stored first, then the main
    // window stops its task timers and calls the exit handler; before a main window exists the
    // handler is called directly.
    event->ignore();
    rememberWindowGeometry(this);
    if (MainWindow* main = m_gate->mainWindow()) main->onWindowClose();
    else MainWindow::exitHandler()(0);
}

}  // namespace kovela

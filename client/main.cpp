// Start-up: load the settings, then prepare and show the window with the
// window tree built under KovelaApp.
#include <QApplication>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "constants.h"
#include "services/config_manager.h"
#include "services/shortcut_checker.h"
#include "ui/app_style.h"
#include "ui/kovela_app.h"
#include "ui/ui_locale.h"

namespace {

QCoro::Task<> startUp() {
    co_await kovela::ConfigManager::instance().load();
    // The desktop shortcut is made in parallel; the main window reads the result once.
    kovela::shortcut_slot::start();
    // Built after the settings are read so that the first frame already has the right theme.
    kovela::openApplicationWindow();
}

}  // namespace

int main(int argc, char** argv) {
    Q_INIT_RESOURCE(client);  // resources live in the client library
    QApplication app(argc, argv);
    QApplication::setApplicationName(kovela::kAppName);
    QApplication::setOrganizationName(kovela::kPreferenceOrg);
    kovela::installAppStyle();
    kovela::installUiLocale();
    QTimer::singleShot(0, &app, [] { startUp(); });
    return app.exec();
}

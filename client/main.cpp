// Start-up: load the settings, then prepare and show the window with the
// window tree built under KovelaApp.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "constants.h"
#include "services/config_manager.h"
#include "services/shortcut_checker.h"
#include "services/single_instance.h"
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
    // Test seam of the update hand-over: the client started by the apply script
    // says which version and folder it is, then ends.
    if (const QString probe = qEnvironmentVariable("KOVELA_REPORT_VERSION_TO"); !probe.isEmpty()) {
        QFile out(probe);
        QFile version(QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("VERSION")));
        if (out.open(QIODevice::WriteOnly) && version.open(QIODevice::ReadOnly))
            out.write(version.readAll().trimmed() + '\n' + QApplication::applicationDirPath().toUtf8() + '\n');
        return 0;
    }
    QApplication::setApplicationName(kovela::kAppName);
    QApplication::setOrganizationName(kovela::kPreferenceOrg);
    kovela::installAppStyle();
    kovela::installUiLocale();
    // A client already running for this user takes the "--open" paths instead.
    auto* instance = new kovela::SingleInstance(kovela::SingleInstance::defaultSocketPath(), &app);
    if (instance->handOver(kovela::SingleInstance::openPaths(QApplication::arguments()))) return 0;
    instance->listen();
    QTimer::singleShot(0, &app, [] { startUp(); });
    return app.exec();
}

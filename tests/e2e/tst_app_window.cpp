// The client started as the program starts it (settings read, the one
// application window with the gate and the main window inside), beside the
// real engine. With KOVELA_APP_SCREENSHOTS set to a folder, the whole screen is
// saved there: light theme, dark theme at the minimum size, and a file dialog.
// Run on a real X server with a window manager (scripts/demo-headless) these
// show what a user sees, window frames included.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QtTest>

#include "ui/window_placement.h"

#include "models/log_item.h"
#include "services/config_manager.h"
#include "support/test_support.h"
#include "ui/app_style.h"
#include "ui/auth_gate.h"
#include "ui/kovela_app.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "services/prompter.h"
#include "ui/ui_locale.h"

using namespace kovela;

namespace {

QList<QWidget*> visibleTopLevels() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow()) out << w;
    return out;
}

void screenshot(const QString& name) {
    const QString folder = qEnvironmentVariable("KOVELA_APP_SCREENSHOTS");
    if (folder.isEmpty()) return;
    QTest::qWait(400);  // the theme animation and the window manager settle
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QVERIFY2(QGuiApplication::primaryScreen()->grabWindow(0).save(path), qPrintable(path));
    qInfo().noquote() << "screenshot:" << path;
}

// A list with every chip and a log strip with a warning, as after some work.
void fillWithWork(MainState* state, const test::Sandbox& box) {
    const char* statuses[] = {"done", "error", "cached", "processing", "pending"};
    QList<FileEntry> files;
    for (int i = 0; i < 24; ++i) {
        FileEntry e{box.path(QString("图纸/车间二/总装图-%1.dxf").arg(i, 3, 10, QChar('0')))};
        e.status = QString::fromLatin1(statuses[i % 5]);
        e.selected = i % 3 == 0;
        files << e;
    }
    state->setFiles(files);
    state->appendLog(LogItem::local("warning", "图纸 总装图-001.dxf 缺少图框，已按整页识别"));
    state->appendLog(LogItem::local("error", "图纸 总装图-001.dxf 无法读取：文件已损坏"));
    state->setLogExpanded(true);
    state->setStatus(QString("正在解析 ") + box.path("图纸/车间二/一个非常长的文件夹名称/总装图-023.dxf"));
}

}  // namespace

class TestAppWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        installAppStyle();  // as the program does, before any window
        installUiLocale();
        MainWindow::exitHandler() = [this](int code) { m_exitCodes << code; };
    }
    void oneWindowFromStartUp();

private:
    QList<int> m_exitCodes;
};

void TestAppWindow::oneWindowFromStartUp() {
    test::Sandbox box;
    test::wait(ConfigManager::instance().load());
    KovelaApp* root = openApplicationWindow();
    QVERIFY(QTest::qWaitForWindowExposed(root));
    MainWindow* main = root->gate()->mainWindow();
    QVERIFY2(main, "the engine beside the tests was not found");
    QTRY_VERIFY(main->isVisible());
    QCOMPARE(visibleTopLevels(), QList<QWidget*>{root});
    fillWithWork(main->state(), box);
    screenshot("app_light.png");

    ConfigManager::instance().config.themeMode = "dark";
    ConfigManager::instance().notifyListeners();
    root->resize(root->minimumSize());
    // 960×680, or what a screen smaller than that leaves (the offscreen one is 800×600).
    QTRY_COMPARE(root->size(), WindowPlacement::compute(root->screen()->availableGeometry(), {}).minimum);
    screenshot("app_dark_min.png");
    ConfigManager::instance().config.themeMode = "light";
    ConfigManager::instance().notifyListeners();
    root->resize(1200, 780);

    // A file dialog as the add-files menu opens it.
    if (!qEnvironmentVariableIsEmpty("KOVELA_APP_SCREENSHOTS")) {
        QTimer::singleShot(0, [] {
            QTest::qWait(600);
            screenshot("file_dialog.png");
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) d->reject();
        });
        QStringList extensions;
        extensions << "dxf" << "dwg" << "pdf";
        test::wait(main->prompter()->openFiles("添加文件", extensions, QString()));
    }

    QCOMPARE(visibleTopLevels(), QList<QWidget*>{root});
    root->close();
    QCOMPARE(m_exitCodes, QList<int>{0});
    delete root;
}

QTEST_MAIN(TestAppWindow)
#include "tst_app_window.moc"

// The settings dialogs of the 设置 menu and the title bar, opened through the
// main window against a scripted engine: what a fresh configuration shows,
// what saving stores (trimmed, in its keys), refusals and failures.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include "services/config_manager.h"
#include "support/test_support.h"
#include "ui/dialog_prompter.h"
#include "support/window_fixture.h"
#include "ui/controllers/settings_controller.h"
#include "ui/dialogs/after_task_dialog.h"
#include "ui/dialogs/global_settings_dialog.h"
#include "ui/dialogs/hot_folder_dialog.h"
#include "ui/dialogs/share_template_dialog.h"
#include "ui/snack_bar.h"
#include "ui/theme.h"
#include "ui/widgets/result_panel.h"
#include "ui/widgets/settings_panel.h"

using namespace kovela;

namespace {

const QByteArray kJson = "application/json";

// Reads the text the configuration was stored as, so the tests see the written keys and types and
// not just the values in memory.
QJsonObject stored() { return QJsonDocument::fromJson(ConfigManager::instance().storedText().toUtf8()).object(); }

// Finds a dialog's widget by object name. A wrong name ends the whole run with the name in the
// message, so callers need no null check.
template <typename W>
W* child(QWidget* root, const char* name) {
    W* w = root->findChild<W*>(QString::fromLatin1(name));
    if (!w) qFatal("no child %s", name);
    return w;
}

void click(QWidget* root, const char* name) { child<QPushButton>(root, name)->click(); }

QString comboText(QWidget* root, const char* name) { return child<QComboBox>(root, name)->currentText(); }

// For check boxes that are found by their label. The text must match exactly, and the first match
// is taken.
QCheckBox* checkLabelled(QWidget* root, const QString& label) {
    for (QCheckBox* box : root->findChildren<QCheckBox*>())
        if (box->text() == label) return box;
    qFatal("no check box %s", qPrintable(label));
}

// Checks inside dialog callbacks, which cannot end the test: collected, then reported.
#define EXPECT(cond) \
    do { \
        if (!(cond)) problems << QStringLiteral(#cond); \
    } while (0)

// Picks out the requests to one path, so that a count is not disturbed by anything else the window
// asks the engine. The target must match in full.
QList<test::RecordedRequest> requestsTo(const test::ScriptedServer& server, const QByteArray& path) {
    QList<test::RecordedRequest> out;
    for (const auto& r : server.requests)
        if (r.target == path) out << r;
    return out;
}

}  // namespace

// Apart from programPickerTakesExecutables(), each test sets prompter->onDialog and then waits for
// one of the settings controller's open methods. The callback receives the dialog in place of a
// user, drives its widgets by name and returns the result code. Checks on stored values come after
// the wait, when the controller has acted on that result.
class TestSettingsDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void globalSettingsFreshAndSaved();
    void globalSettingsUnknownStoredValues();
    void globalSettingsNumbers_data();
    void globalSettingsNumbers();
    void globalSettingsCancelKeepsEverything();
    void globalSettingsOutOfRange();
    void darkThemeAppliesAtOnce();
    void hotFolderFreshAndStart();
    void hotFolderRefusedStillStored_data();
    void hotFolderRefusedStillStored();
    void hotFolderStopAndUnknownFormat();
    void afterTaskKeepsOtherMembers();
    void shareLibrary_data();
    void shareLibrary();
    void programPickerTakesExecutables();
};

void TestSettingsDialogs::globalSettingsFreshAndSaved() {
    test::ScriptedWindow f;
    // Filled by EXPECT inside the callback and looked at after the wait. It is captured by
    // reference, so it has to live in the test function.
    QStringList problems;
    QString shown;
    f.prompter->onDialog = [&](QDialog* d) {
        shown = test::labelTexts(d);
        auto* tabs = d->findChild<QTabWidget*>();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        // The brackets around the list are needed: the preprocessor would take its commas as
        // separators between macro arguments.
        EXPECT((titles) == (QStringList{"界面", "解析", "ODA", "OCR", "高级"}));
        for (int i = 0; i < tabs->count(); ++i) {
            // Brings each page to the front, so that a requested screenshot shows that page.
            tabs->setCurrentIndex(i);
            test::screenshotIfAsked(d, QString("global-settings-%1").arg(i + 1));
        }
        EXPECT(comboText(d, "themeMode") == "浅色");
        EXPECT(!comboText(d, "corruptedPolicy").isEmpty());
        EXPECT(comboText(d, "odaVersion") == "AutoCAD 2018");
        EXPECT(child<QLineEdit>(d, "ocrScale")->text() == "2.0");
        EXPECT(child<QLineEdit>(d, "ocrLang")->text() == "chi_sim+eng");
        EXPECT(child<QLineEdit>(d, "odaTimeout")->text() == "120");
        EXPECT(child<QLineEdit>(d, "concurrency")->text() == "1");
        // The blanks around the typed values are part of the test: they have to be gone in what is
        // stored.
        child<QLineEdit>(d, "defaultSavePath")->setText("  /home/u/out  ");
        child<QLineEdit>(d, "odaPath")->setText(" /opt/conv/conv ");
        child<QLineEdit>(d, "ocrLang")->setText(" eng ");
        child<QLineEdit>(d, "concurrency")->setText(" 4 ");
        checkLabelled(d, "哈希缓存（跳过未修改文件）")->setChecked(true);
        checkLabelled(d, "启用降噪预处理")->setChecked(false);
        // Saving goes through the real button, and the result it leaves in the dialog is passed
        // on.
        click(d, "saveButton");
        return d->result();
    };
    test::wait(f.window->settings()->_openSettings());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
    QVERIFY(shown.contains("主题"));
    QVERIFY(shown.contains("ODA FileConverter 路径"));
    const QJsonObject s = stored();
    QCOMPARE(s["defaultSavePath"].toString(), "/home/u/out");
    QCOMPARE(s["odaPath"].toString(), "/opt/conv/conv");
    QCOMPARE(s["ocrLang"].toString(), "eng");
    // The typed " 4 " is stored as a number, not as text.
    QCOMPARE(s["concurrency"].toInt(), 4);
    QCOMPARE(s["hashCache"].toBool(), true);
    QCOMPARE(s["ocrDenoise"].toBool(), false);
    // The theme was not touched. It is stored under its key "light", not under the label 浅色 that
    // the box shows.
    QCOMPARE(s["themeMode"].toString(), "light");
    QCOMPARE(f.window->snackBar()->history().last(), "设置已保存");
}

void TestSettingsDialogs::globalSettingsUnknownStoredValues() {
    QStringList problems;
    test::ScriptedWindow f;
    // Changed after the window exists but before the dialog opens, as the dialog takes its values
    // from here.
    AppConfig& c = ConfigManager::instance().config;
    c.themeMode = "sepia";
    c.odaVersion = "ACAD1999";
    c.corruptedPolicy = "explode";
    f.prompter->onDialog = [&](QDialog* d) {
        EXPECT((comboText(d, "themeMode")) == (QString("浅色")));
        // A value the list does not know selects the first entry, so the box is not left blank.
        EXPECT((child<QComboBox>(d, "odaVersion")->currentIndex()) == (0));
        EXPECT((child<QComboBox>(d, "corruptedPolicy")->currentIndex()) == (0));
        click(d, "saveButton");
        return d->result();
    };
    test::wait(f.window->settings()->_openSettings());
    // Saving writes the key of the entry shown, so the unknown value is replaced although nobody
    // touched the box.
    QCOMPARE(stored()["themeMode"].toString(), "light");
    QCOMPARE(stored()["odaVersion"].toString(), ConfigManager::instance().config.odaVersion);
    // Needed beside the line above: stored text and memory would also agree if both had kept the
    // unknown value.
    QVERIFY(stored()["odaVersion"].toString() != "ACAD1999");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

// typed goes into the scale field, scale is what the configuration must hold afterwards, and
// shownAgain is the text when the dialog is opened a second time.
void TestSettingsDialogs::globalSettingsNumbers_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("shownAgain");
    QTest::newRow("decimal") << " 1.5 " << 1.5 << "1.5";
    // The second opening shows "3.0" for a typed "3": a whole number is shown with one decimal.
    QTest::newRow("whole number keeps its point") << "3" << 3.0 << "3.0";
    QTest::newRow("not a number falls back") << "abc" << 2.0 << "2.0";
    QTest::newRow("empty falls back") << "" << 2.0 << "2.0";
    QTest::newRow("nan is not a number") << "nan" << 2.0 << "2.0";
    QTest::newRow("inf is not a number") << "-inf" << 2.0 << "2.0";
}

void TestSettingsDialogs::globalSettingsNumbers() {
    QFETCH(QString, typed);
    QFETCH(double, scale);
    QFETCH(QString, shownAgain);
    test::ScriptedWindow f;
    f.prompter->onDialog = [&](QDialog* d) {
        child<QLineEdit>(d, "ocrScale")->setText(typed);
        // Also unreadable, in every row: a whole number field falls back in the same way, here to
        // 120.
        child<QLineEdit>(d, "odaTimeout")->setText("x");
        click(d, "saveButton");
        return d->result();
    };
    test::wait(f.window->settings()->_openSettings());
    QCOMPARE(ConfigManager::instance().config.ocrScale, scale);
    QCOMPARE(stored()["odaTimeout"].toInt(), 120);
    QString again;
    // A new callback for the second opening. It only reads the field and leaves with Rejected, so
    // nothing is saved again.
    f.prompter->onDialog = [&](QDialog* d) {
        again = child<QLineEdit>(d, "ocrScale")->text();
        return int(QDialog::Rejected);
    };
    test::wait(f.window->settings()->_openSettings());
    QCOMPARE(again, shownAgain);
}

// Numbers the engine would refuse every task for are refused in the dialog, with
// its red line, and nothing is stored; corrected, they are saved.
void TestSettingsDialogs::globalSettingsOutOfRange() {
    test::ScriptedWindow f;
    // Not the default of 1, so the final 16 has to come from the corrected entry.
    ConfigManager::instance().config.concurrency = 3;
    QStringList lines;
    f.prompter->onDialog = [&](QDialog* d) {
        // One value per field just or well outside its range: 32 is above 16, 11 above 10, 0 below
        // 1, and 9 above 8.
        for (const auto& [name, value] : QList<QPair<QString, QString>>{
                 {"concurrency", "32"}, {"odaRetries", "11"}, {"odaTimeout", "0"}, {"ocrScale", "9"}}) {
            // Every field is set to an allowed value first, so only the one under test is wrong
            // and the message must be about it.
            for (const char* other : {"concurrency", "odaRetries", "odaTimeout", "ocrScale"})
                child<QLineEdit>(d, other)->setText(QString(other) == "ocrScale" ? "2.0" : "1");
            child<QLineEdit>(d, name.toUtf8().constData())->setText(value);
            click(d, "saveButton");
            // Leaves early if the dialog took a bad value; the list of messages is then too short
            // and the comparison after the wait fails. The cast keeps the lambda's return type the
            // same in both returns.
            if (d->result() == QDialog::Accepted) return int(QDialog::Accepted);
            lines << d->findChild<QLabel*>("errorText")->text();
        }
        child<QLineEdit>(d, "ocrScale")->setText("2.0");
        // 16 is the upper end of the range and must still be accepted.
        child<QLineEdit>(d, "concurrency")->setText("16");
        click(d, "saveButton");
        return d->result();
    };
    test::wait(f.window->settings()->_openSettings());
    QCOMPARE(lines, QStringList({"解析并发数应在 1 到 16 之间", "失败重试次数应在 0 到 10 之间",
                                 "转换超时（秒）应在 1 到 3600 之间", "OCR 图片缩放系数应在 0.5 到 8 之间"}));
    // The same dialog stayed open through four refusals and could still be saved.
    QCOMPARE(ConfigManager::instance().config.concurrency, 16);
}

void TestSettingsDialogs::globalSettingsCancelKeepsEverything() {
    test::ScriptedWindow f;
    // A value other than the default, so that keeping it differs from resetting it.
    ConfigManager::instance().config.concurrency = 3;
    f.prompter->onDialog = [&](QDialog* d) {
        child<QLineEdit>(d, "concurrency")->setText("8");
        click(d, "cancelButton");
        return d->result();
    };
    test::wait(f.window->settings()->_openSettings());
    QCOMPARE(ConfigManager::instance().config.concurrency, 3);
    // The window may have shown other messages, so an empty history is not demanded; only the
    // message about saving must not be the last one.
    QVERIFY(f.window->snackBar()->history().isEmpty() || f.window->snackBar()->history().last() != "设置已保存");
}

void TestSettingsDialogs::darkThemeAppliesAtOnce() {
    test::ScriptedWindow f;
    // Set up before the dialog opens, so that a signal sent during saving is not lost.
    QSignalSpy changed(&ConfigManager::instance(), &ConfigManager::changed);
    f.prompter->onDialog = [&](QDialog* d) {
        auto* theme = child<QComboBox>(d, "themeMode");
        theme->setCurrentIndex(theme->findText("深色"));
        click(d, "saveButton");
        return d->result();
    };
    test::wait(f.window->settings()->_openSettings());
    QVERIFY(ConfigManager::instance().isDark());
    // Listeners (the application root) hear of it after the next frame.
    QVERIFY(changed.count() > 0 || changed.wait(2000));

    // The root then sets the dark palette; every pane's texts must follow it
    // (a style sheet on a pane froze its texts in the light colours).
    f.window->resize(1200, 780);
    f.window->show();
    // The test stands in for the application root here and sets the palette itself. Events are
    // processed before the labels are read.
    QApplication::setPalette(theme::palette(true));
    QCoreApplication::processEvents();
    const QColor text = theme::palette(true).color(QPalette::WindowText);
    for (QLabel* label : f.window->settingsPanel()->findChildren<QLabel*>())
        QCOMPARE(label->palette().color(QPalette::WindowText), text);
    // The chips are checked by their style sheet: a colour of the light palette written into it
    // would stay after the change.
    for (QPushButton* chip : f.window->resultPanel()->findChildren<QPushButton*>())
        QVERIFY2(!chip->styleSheet().contains(theme::palette(false).color(QPalette::Mid).name()), qPrintable(chip->text()));
    // The palette belongs to the whole application, so the tests that follow would otherwise start
    // dark.
    QApplication::setPalette(theme::palette(false));
}

void TestSettingsDialogs::hotFolderFreshAndStart() {
    QStringList problems;
    test::ScriptedWindow f;
    // The route is set before the dialog opens, because start() is waited for inside the callback.
    f.server.route("/api/hotfolder/start", {200, kJson, R"({"success":true})"});
    const QString folder = f.box.path("in");
    bool emptyRefused = false, watchingShown = false;
    f.prompter->onDialog = [&](QDialog* d) {
        // An unchecked cast: it relies on _openHotfolder() handing over this dialog type. It is
        // needed for start(), watching() and errorText().
        auto* dialog = static_cast<HotFolderDialog*>(d);
        EXPECT((dialog->windowTitle()) == (QString("热文件夹配置")));
        EXPECT((comboText(d, "exportFormat")) == (QString("Excel")));
        EXPECT((comboText(d, "parsingMode")) == (QString("属性块解析")));
        EXPECT(!child<QCheckBox>(d, "recursive")->isChecked());
        EXPECT(!child<QCheckBox>(d, "enableBom")->isChecked());
        EXPECT((child<QPushButton>(d, "startButton")->text()) == (QString("启动监听")));
        test::screenshotIfAsked(d, "hot-folder");
        // Only blanks, which must count as empty: the dialog answers by itself. The count of
        // starts further down shows that no request went out for it.
        child<QLineEdit>(d, "folder")->setText("   ");
        // Waits for start() directly instead of clicking, so the outcome is known on the next
        // line.
        test::wait(dialog->start());
        emptyRefused = dialog->errorText() == "请填写监听文件夹" && f.server.requests.size() <= 1;
        child<QLineEdit>(d, "folder")->setText("  " + folder + " ");
        child<QLineEdit>(d, "outputDir")->setText(" /out ");
        auto* format = child<QComboBox>(d, "exportFormat");
        format->setCurrentIndex(format->findText("CSV"));
        child<QCheckBox>(d, "enableBom")->setChecked(true);
        test::wait(dialog->start());
        auto* main = child<QPushButton>(d, "startButton");
        // While it is watching, the main button changes its text and is disabled, which keeps a
        // second start from being pressed.
        watchingShown = dialog->watching() && main->text() == "监听中" && !main->isEnabled() && dialog->errorText().isEmpty();
        test::screenshotIfAsked(d, "hot-folder-watching");
        // The dialog is left without being accepted. The values were stored by start(), not by
        // closing the dialog.
        return int(QDialog::Rejected);
    };
    test::wait(f.window->settings()->_openHotfolder());
    QVERIFY(emptyRefused);
    QVERIFY(watchingShown);
    const auto starts = requestsTo(f.server, "/api/hotfolder/start");
    QCOMPARE(starts.size(), 1);
    // Compared byte by byte, so the order of the members counts too. The folder and /out are
    // trimmed, CSV is sent as its key "csv", and folders left blank are sent as empty texts.
    const QByteArray expected = R"({"folder":")" + folder.toUtf8() +
                                R"(","recursive":false,"output_dir":"/out","success_dir":"","fail_dir":"","export_format":"csv","enable_bom":true,"parsing_mode":"attribute_block"})";
    QCOMPARE(starts[0].body, expected);
    // Both sides go through QJsonObject, which sorts its keys, so here only names and values
    // matter and not their order.
    QCOMPARE(QJsonDocument(stored()["hotfolderCfg"].toObject()).toJson(QJsonDocument::Compact),
             QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TestSettingsDialogs::hotFolderRefusedStillStored_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("storedAfter");
    QTest::newRow("refused with reason") << 200 << QByteArray(R"({"success":false,"error":"文件夹不存在"})") << "文件夹不存在" << true;
    // A success that is not a JSON true counts as refused. No reason is given, so the general text
    // appears.
    QTest::newRow("refused without reason") << 200 << QByteArray(R"({"success":"yes"})") << "启动失败" << true;
    // A failed request differs from a refusal: the engine never answered properly, so nothing is
    // stored. The expected text ends with a colon, which makes it a prefix.
    QTest::newRow("request fails") << 500 << QByteArray(R"({"detail":"boom"})") << "启动失败：" << false;
}

void TestSettingsDialogs::hotFolderRefusedStillStored() {
    QStringList problems;
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    QFETCH(bool, storedAfter);
    test::ScriptedWindow f;
    f.server.route("/api/hotfolder/start", {status, kJson, reply});
    QString shownError;
    // Starts as true, so the later check fails if the callback never runs.
    bool watching = true;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* dialog = static_cast<HotFolderDialog*>(d);
        child<QLineEdit>(d, "folder")->setText("/watched");
        test::wait(dialog->start());
        shownError = dialog->errorText();
        watching = dialog->watching();
        return int(QDialog::Rejected);
    };
    test::wait(f.window->settings()->_openHotfolder());
    // A text ending in a colon must be followed by some reason, whose wording is left open. Other
    // texts must match in full.
    QVERIFY2(error.endsWith("：") ? shownError.startsWith(error) && shownError.size() > error.size() : shownError == error,
             qPrintable(shownError));
    QVERIFY(!watching);
    // Compares two truth values: whether the folder was stored, and whether this row expects it.
    QCOMPARE(stored()["hotfolderCfg"].toObject()["folder"].toString() == "/watched", storedAfter);
    if (storedAfter) {
        // The next opening shows the values last tried.
        QString folderShown;
        f.prompter->onDialog = [&](QDialog* d) {
            folderShown = child<QLineEdit>(d, "folder")->text();
            return int(QDialog::Rejected);
        };
        test::wait(f.window->settings()->_openHotfolder());
        // Outside the callback, but still added to problems, so it has to stay before the final
        // check of that list.
        EXPECT((folderShown) == (QString("/watched")));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TestSettingsDialogs::hotFolderStopAndUnknownFormat() {
    QStringList problems;
    test::ScriptedWindow f;
    // The text must be valid JSON, as the result is used without a check. Three values are
    // unusable on purpose: an unknown format, an unknown mode, and a text where a boolean belongs.
    ConfigManager::instance().config.hotfolderCfg =
        *JsonObject::fromText(R"({"folder":"/w","export_format":"pdf","parsing_mode":"ocr","recursive":"yes"})");
    f.server.route("/api/hotfolder/start", {200, kJson, R"({"success":true})"});
    f.server.route("/api/hotfolder/stop", {200, kJson, R"({"success":true})"});
    // Starts as "unset", so the comparison with an empty text shows that stop() was reached and
    // left no error.
    QString stopError = "unset", failedStop;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* dialog = static_cast<HotFolderDialog*>(d);
        EXPECT((comboText(d, "exportFormat")) == (QString("Excel")));
        EXPECT((comboText(d, "parsingMode")) == (QString("属性块解析")));
        EXPECT(!child<QCheckBox>(d, "recursive")->isChecked());
        test::wait(dialog->start());
        test::wait(dialog->stop());
        stopError = dialog->errorText();
        EXPECT((child<QPushButton>(d, "startButton")->text()) == (QString("启动监听")));
        // The route is replaced while the dialog is open, so the same call succeeds once and then
        // fails.
        f.server.route("/api/hotfolder/stop", {500, kJson, R"({"detail":"gone"})"});
        test::wait(dialog->stop());
        failedStop = dialog->errorText();
        return int(QDialog::Rejected);
    };
    test::wait(f.window->settings()->_openHotfolder());
    QCOMPARE(stopError, QString());
    QVERIFY2(failedStop.startsWith("停止失败："), qPrintable(failedStop));
    const auto starts = requestsTo(f.server, "/api/hotfolder/start");
    QCOMPARE(starts.size(), 1);
    const QJsonObject sent = QJsonDocument::fromJson(starts[0].body).object();
    // What goes out are the keys of the entries shown, not the unknown ones from the
    // configuration.
    QCOMPARE(sent["export_format"].toString(), "excel");
    QCOMPARE(sent["parsing_mode"].toString(), "attribute_block");
    // The second stop() asks the engine again, although the first had already succeeded.
    QCOMPARE(requestsTo(f.server, "/api/hotfolder/stop").size(), 2);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

void TestSettingsDialogs::afterTaskKeepsOtherMembers() {
    QStringList problems;
    test::ScriptedWindow f;
    // notify is the member that must survive. The dialog has to change the stored object in place
    // and not build a new one from its own fields.
    ConfigManager::instance().config.afterTask = *JsonObject::fromText(R"({"notify":"mail","rename_by_drawing":true})");
    QString shown;
    f.prompter->onDialog = [&](QDialog* d) {
        EXPECT((d->windowTitle()) == (QString("任务完成后动作")));
        // copy_success_dir is not in the stored object, so its field starts empty.
        EXPECT(child<QLineEdit>(d, "copySuccessDir")->text().isEmpty());
        EXPECT(checkLabelled(d, "按图号重命名源文件")->isChecked());
        test::screenshotIfAsked(d, "after-task");
        child<QLineEdit>(d, "copySuccessDir")->setText(" /done ");
        child<QLineEdit>(d, "moveFailDir")->setText("/bad  ");
        // Was true in the stored object, so false must really be written; leaving the member out
        // of the update would keep the old value.
        checkLabelled(d, "按图号重命名源文件")->setChecked(false);
        click(d, "saveButton");
        return d->result();
    };
    test::wait(f.window->settings()->_openAfterTask());
    const QJsonObject after = stored()["afterTask"].toObject();
    QCOMPARE(after["notify"].toString(), "mail");
    QCOMPARE(after["copy_success_dir"].toString(), "/done");
    QCOMPARE(after["move_fail_dir"].toString(), "/bad");
    QCOMPARE(after["rename_by_drawing"].toBool(), false);
    QCOMPARE(f.window->snackBar()->history().last(), "设置已保存");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

// error decides which half of the checks runs. sentDir is the folder in the request, where an
// empty text means a request with an empty folder and "-" means no request at all.
void TestSettingsDialogs::shareLibrary_data() {
    QTest::addColumn<bool>("enable");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("error");    // shown in the dialog; empty: saved and closed
    QTest::addColumn<QString>("sentDir");  // "-": nothing sent
    QTest::newRow("saved, trimmed") << true << "  /srv/tpl " << 200 << QByteArray(R"({"success":true})") << "" << "/srv/tpl";
    // Refused by the dialog itself, so the scripted reply, though positive, is never used.
    QTest::newRow("enabled without folder") << true << "   " << 200 << QByteArray(R"({"success":true})")
                                            << "请填写共享目录路径，或取消启用" << "-";
    // Switching off sends an empty folder even though the field still holds a path.
    QTest::newRow("switched off sends empty") << false << "/srv/tpl" << 200 << QByteArray(R"({"success":true})") << "" << "";
    QTest::newRow("engine refuses") << true << "/nope" << 200 << QByteArray(R"({"success":false,"error":"目录不存在"})")
                                    << "设置失败：目录不存在" << "/nope";
    QTest::newRow("request fails") << true << "/x" << 500 << QByteArray(R"({"detail":"boom"})") << "设置失败：" << "/x";
}

void TestSettingsDialogs::shareLibrary() {
    QStringList problems;
    QFETCH(bool, enable);
    QFETCH(QString, typed);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, error);
    QFETCH(QString, sentDir);
    test::ScriptedWindow f;
    // A stored folder is what makes the dialog open with the box ticked and the field filled.
    ConfigManager::instance().config.shareDir = "/old";
    f.server.route("/api/share/config", {status, kJson, reply});
    QString shownError;
    f.prompter->onDialog = [&](QDialog* d) {
        auto* dialog = static_cast<ShareTemplateDialog*>(d);
        if (QByteArray(QTest::currentDataTag()) == "saved, trimmed") test::screenshotIfAsked(d, "share-library");
        EXPECT(child<QCheckBox>(d, "enabled")->isChecked());
        EXPECT((child<QLineEdit>(d, "shareDir")->text()) == (QString("/old")));
        child<QCheckBox>(d, "enabled")->setChecked(enable);
        // The field follows the check box: without sharing it cannot be edited. setText() still
        // works on it, which the row with sharing switched off relies on.
        EXPECT((child<QLineEdit>(d, "shareDir")->isEnabled()) == (enable));
        child<QLineEdit>(d, "shareDir")->setText(typed);
        // Waits for the reply, so the error text and the dialog's result are final when they are
        // read.
        test::wait(dialog->save());
        shownError = dialog->errorText();
        if (QByteArray(QTest::currentDataTag()) == "engine refuses") test::screenshotIfAsked(d, "share-library-refused");
        return d->result();
    };
    test::wait(f.window->settings()->_openShareSettings());
    const auto sent = requestsTo(f.server, "/api/share/config");
    if (sentDir == "-") {
        QVERIFY(sent.isEmpty());
    } else {
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QJsonDocument::fromJson(sent[0].body).object()["dir"].toString(), sentDir);
    }
    if (error.isEmpty()) {
        QCOMPARE(shownError, QString());
        // Memory and stored text must both hold the folder that was sent. When sharing is switched
        // off this means an empty text in place of "/old".
        QCOMPARE(ConfigManager::instance().config.shareDir, sentDir);
        QCOMPARE(stored()["shareDir"].toString(), sentDir);
        QCOMPARE(f.window->snackBar()->history().last(), "设置已保存");
    } else {
        QVERIFY2(error.endsWith("：") ? shownError.startsWith(error) : shownError == error, qPrintable(shownError));
        // Whether the dialog, the engine or the request refused, the earlier folder stays in use.
        QCOMPARE(ConfigManager::instance().config.shareDir, "/old");
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("; ")));
}

// The converter's picker asks for "exe"; here programs have no extension, so
// any executable file is offered and taken, and a plain file is refused.
void TestSettingsDialogs::programPickerTakesExecutables() {
    test::Sandbox box;
    const QString tool = box.write("bin/converter", "#!/bin/sh\n");
    // The execute bit is the only thing that sets this file apart for the picker, as its name has
    // no extension.
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString notes = box.write("bin/notes.txt", "x");
    QWidget parent;
    DialogPrompter prompter(&parent);
    // Opens the picker, answers it with the given file and returns what the prompter makes of it.
    // The timer has to run first, because the wait does not return until the picker is finished.
    auto pick = [&](const QString& file) {
        // Answers the picker once it is on screen.
        auto* answer = new QTimer(&parent);
        // The timer is also the context object of the connection, so the answer can no longer run
        // once the timer is gone.
        QObject::connect(answer, &QTimer::timeout, answer, [answer, file] {
            // The picker may not exist yet on the first ticks. Nothing is found then, and the next
            // tick tries again.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                    // Typed into the name field and confirmed, as a user would.
                    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                    name->setText(file);
                    QTest::keyClick(name, Qt::Key_Return);
                    // Ends the polling after one answer, so the file is not typed a second time.
                    answer->deleteLater();
                    return;
                }
        });
        answer->start(50);
        return test::wait(prompter.openFile("选择程序", {"exe"}, box.path("bin")));
    };
    QCOMPARE(pick(tool), std::optional<QString>(tool));
    // A refused file gives an empty optional, not an empty path.
    QCOMPARE(pick(notes), std::optional<QString>());
}

QTEST_MAIN(TestSettingsDialogs)
#include "tst_settings_dialogs.moc"

/*
 * Drives a template manager dialog and compares its widgets, messages and HTTP traffic with exact
 * expected values. Fixture joins a scripted server, a ProcessCommunicator attached to its port and
 * a factory for dialogs; a test routes canned replies, triggers an action, then reads the dialog's
 * accessors and the recorded requests. Replies arrive through the event loop, so a test has to
 * wait on the returned task or poll with QTRY macros before it looks at the result. The closing
 * test swaps the scripted server for the built engine and checks how local and shared copies of
 * one template are saved, listed and deleted.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/template_controller.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/main_window.h"

using namespace kovela;

namespace {

// Two templates whose configurations carry non-ASCII text and keys out of
// alphabetical order.
const QByteArray kTwoTemplates = R"({"templates":[
  {"name":"标准图框","config":{"title_region":[1,2,3,4],"anchor":"rb_pt","field_map":{"图号":"图号","名称":"零件名称"}}},
  {"name":"B","config":{"z":1,"a":null}}]})";

// Member order matters: the server is built before the link that attaches to it, and destroyed
// after it. Dialogs made here hold a pointer to the fixture through the snack callback, so the
// fixture must stay in place and outlive them; the tests get this by declaring the dialog after
// it.
struct Fixture {
    test::Sandbox box;
    test::ScriptedServer server;
    ProcessCommunicator link;
    QStringList snacks;

    Fixture() { link.attachForTesting(server.serverPort()); }

    // The snack callback is always replaced with the one that records into snacks, so a test that
    // needs its own has to build the dialog directly. The other options pass through unchanged.
    std::unique_ptr<TemplateManagerDialog> dialog(const QString& kind, TemplateManagerOptions options = {}) {
        options.snack = [this](QString text) { snacks << text; };
        return std::make_unique<TemplateManagerDialog>(TemplateLibrary::of(&link), "管理", kind, std::move(options));
    }
    // Gives each recorded request as method, space and target with its query, e.g. "GET
    // /api/templates/list?type=ocr". Tests compare the whole list, so an extra, missing or
    // reordered request fails as well. Bodies are left out and are checked through
    // server.requests.
    QList<QByteArray> targets() const {
        QList<QByteArray> out;
        for (const auto& r : server.requests) out << r.method + ' ' + r.target;
        return out;
    }
};

// Row texts from top to bottom, so a comparison covers the order as well as the names; no rows
// give an empty list.
QStringList rowNames(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

// The cast is unchecked and relies on the list being a direct page of the QStackedWidget. Wrapping
// the list in another container would break this helper, even if the dialog still looked the same.
bool showsEmptyText(const TemplateManagerDialog& d) {
    return static_cast<QStackedWidget*>(d.templateList()->parentWidget())->currentWidget() == d.emptyLabel();
}

}  // namespace

// QtTest runs the private slots in the order declared here and calls a slot ending in _data first
// to fill the table for the slot of the same name, which then runs once per row.
// ConfigManager::instance() is shared by the whole process, unlike the dialogs and servers, which
// are made anew in each test.
class TestTemplateManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadingTheList();
    void selectingShowsConfigInItsOrder();
    void newPutsTheKindsDefaultText();
    void saveChecks_data();
    void saveChecks();
    void saveFailureKeepsState();
    void deleting();
    void anchorOf_data();
    void anchorOf();
    void anchorDropDown();
    void openedWithInitialConfig();
    void pickFromPreviewClosesFirst();
    void focusAloneSelectsNothing();
    void pickButtonOnlyFromTheMenu();
    void bomLiveParseSetting();
    void savedThroughTheRealEngine();
};

// Takes one dialog through a good load, a failed one and an empty one, to show what each leaves
// behind in the list, the count and the error line.
void TestTemplateManager::loadingTheList() {
    Fixture f;
    f.server.route("/api/templates/list", {200, "application/json", kTwoTemplates});
    auto d = f.dialog("ocr");
    // The dialog has not been shown, so nothing has been loaded yet: this is the state before any
    // reply.
    QCOMPARE(d->countLabel()->text(), "0 个模板");
    QVERIFY(showsEmptyText(*d));
    QCOMPARE(d->emptyLabel()->text(), "暂无模板，点击\"新建\"创建");

    test::wait(d->reload());
    QCOMPARE(f.targets(), QList<QByteArray>{"GET /api/templates/list?type=ocr"});
    QCOMPARE(rowNames(d->templateList()), QStringList({"标准图框", "B"}));
    QCOMPARE(d->countLabel()->text(), "2 个模板");
    QVERIFY(!showsEmptyText(*d));

    // A failed load keeps the old list; a later good load keeps the error.
    f.server.route("/api/templates/list", {500, "application/json", R"({"detail":"引擎忙"})"});
    test::wait(d->reload());
    QCOMPARE(d->errorText(), "加载模板失败：引擎忙");
    QCOMPARE(rowNames(d->templateList()), QStringList({"标准图框", "B"}));

    // A reply without a "templates" key counts as an empty list and not as a failure.
    f.server.route("/api/templates/list", {200, "application/json", "{}"});
    // A click hands back no task to wait on, so the count is polled; once it reads 0, the reload
    // has been applied and the error line can be checked.
    d->refreshButton()->click();
    QTRY_COMPARE(d->countLabel()->text(), "0 个模板");
    QVERIFY(showsEmptyText(*d));
    QCOMPARE(d->errorText(), "加载模板失败：引擎忙");
}

// Uses real mouse clicks on a shown window, because the behaviour under test hangs on the click
// and not only on which row is current.
void TestTemplateManager::selectingShowsConfigInItsOrder() {
    Fixture f;
    f.server.route("/api/templates/list", {200, "application/json", kTwoTemplates});
    auto d = f.dialog("ocr");
    d->show();  // the first display loads the list
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    QTRY_COMPARE(d->countLabel()->text(), "2 个模板");
    // An empty name stops the save before the configuration is looked at, which is a quick way to
    // get a known error text.
    d->nameEdit()->clear();
    test::wait(d->saveTemplate());  // leaves an error that selecting must not clear
    QCOMPARE(d->errorText(), "请输入模板名称");
    QVERIFY(!d->deleteButton()->isEnabled());

    QListWidget* list = d->templateList();
    // Item views receive mouse events on their viewport, and visualItemRect uses the viewport's
    // coordinates, so the click has to be sent there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(d->nameEdit()->text(), "标准图框");
    // In alphabetical order "anchor" would come before "title_region". Finding it second shows
    // that the keys keep the order of the server's reply.
    QCOMPARE(d->editor()->toPlainText(),
             "{\n"
             "  \"title_region\": [\n    1,\n    2,\n    3,\n    4\n  ],\n"
             "  \"anchor\": \"rb_pt\",\n"
             "  \"field_map\": {\n    \"图号\": \"图号\",\n    \"名称\": \"零件名称\"\n  }\n"
             "}");
    QCOMPARE(d->selectedName(), "标准图框");
    QCOMPARE(d->anchorShown(), "右下角 · 绝对值");
    QVERIFY(d->deleteButton()->isEnabled());
    QCOMPARE(d->errorText(), "请输入模板名称");

    // Clicking the current row again brings its stored text back after edits.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    // Row 1 is already current, so the second click changes no current row. The stored text can
    // only come back if the click itself is handled; reacting to row changes alone would leave
    // "{}" in the editor.
    d->editor()->setPlainText("{}");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(d->editor()->toPlainText(), "{\n  \"z\": 1,\n  \"a\": null\n}");
    QCOMPARE(list->currentRow(), 1);
}

// Checks the default text in both places it appears, in a fresh dialog and after "new", then
// checks the defaults of the kinds in the list without a dialog.
void TestTemplateManager::newPutsTheKindsDefaultText() {
    Fixture f;
    f.server.route("/api/templates/list", {200, "application/json", R"({"templates":[{"name":"旧","config":{"mode":"x"}}]})"});
    auto d = f.dialog("title_bar");
    // The default text is written as given, not re-serialised (one field_map entry per line).
    const QString titleBarDefault =
        "{\n"
        "  \"mode\": \"attribute_block\",\n"
        "  \"block_name\": \"\",\n"
        "  \"region\": null,\n"
        "  \"field_map\": {\n"
        "    \"图号\": [\"图号\", \"DWG NO\"]\n"
        "  }\n"
        "}";
    // With no initial configuration given, the editor holds the default from construction on,
    // before any load.
    QCOMPARE(d->editor()->toPlainText(), titleBarDefault);
    test::wait(d->reload());
    // Selecting first gives "new" something to undo: a filled name, a replaced text, a selected
    // row and an enabled delete button.
    d->selectTemplate(0);
    QVERIFY(d->deleteButton()->isEnabled());
    QCOMPARE(d->templateList()->currentRow(), 0);

    d->newButton()->click();
    QCOMPARE(d->nameEdit()->text(), "");
    QCOMPARE(d->editor()->toPlainText(), titleBarDefault);
    QCOMPARE(d->selectedName(), "");
    QVERIFY(!d->deleteButton()->isEnabled());
    QVERIFY(d->templateList()->selectedItems().isEmpty());

    // Every kind's default text is valid JSON; only the region kinds need a region before saving.
    const QStringList kinds{"title_bar", "dxf_bom", "ocr", "bom", "synonym"};
    for (const QString& kind : kinds) {
        QVERIFY2(reformatTemplateText(defaultTemplateText(kind)).text, qPrintable(kind));
        // A kind without regions must pass with its default text, a region kind must not.
        // "title_bar" is expected to pass either way: its default has "region": null, and that is
        // accepted.
        QCOMPARE(checkTemplateConfig(kind, defaultTemplateText(kind)).config.has_value(), !isRegionKind(kind) || kind == "title_bar");
    }
    // An unknown kind falls back to the synonym default.
    QCOMPARE(defaultTemplateText("other"), defaultTemplateText("synonym"));
}

// Each row fills exactly one of the last two columns: an error when the check refuses the input,
// or a body when the request goes out. saveChecks picks its branch by whether the body is empty,
// so a row that filled both would never have its error compared.
void TestTemplateManager::saveChecks_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");  // ending in "…": a prefix
    QTest::addColumn<QByteArray>("body");  // the save request, when it is sent

    const QString ocrError = "PDF 标题栏模板需要填写 title_region: [x1,y1,x2,y2]（PDF pt 坐标），建议在预览中框选自动生成";
    const QString bomError = "PDF BOM 模板需要填写 bom_region: [x1,y1,x2,y2]（PDF pt 坐标），建议在预览中框选自动生成";
    const QString dxfError = "DXF BOM 模板需要填写 region: [x1,y1,x2,y2]（DXF 模型空间坐标），建议在预览中框选自动生成";
    // 300 nested arrays with matching brackets are well-formed JSON, so this row is refused for
    // its depth and not for a syntax mistake.
    const QString deep = QString(300, '[') + QString(300, ']');

    QTest::newRow("blank name") << "synonym" << "   " << "{}" << "请输入模板名称" << QByteArray();
    QTest::newRow("bad JSON") << "synonym" << "a" << "{\"x\": }" << "JSON 格式错误：…" << QByteArray();
    QTest::newRow("empty text") << "title_bar" << "a" << "" << "JSON 格式错误：…" << QByteArray();
    QTest::newRow("nesting too deep") << "synonym" << "a" << deep << "JSON 格式错误：…" << QByteArray();
    // The region must have exactly four items; three and five both give the same message as a
    // missing one.
    QTest::newRow("ocr, 3 items") << "ocr" << "a" << R"({"title_region":[1,2,3]})" << ocrError << QByteArray();
    QTest::newRow("ocr, 5 items") << "ocr" << "a" << R"({"title_region":[1,2,3,4,5]})" << ocrError << QByteArray();
    // A valid bom_region does not stand in for the title_region that this kind needs.
    QTest::newRow("ocr, region null") << "ocr" << "a" << R"({"title_region":null,"bom_region":[1,2,3,4]})" << ocrError << QByteArray();
    // Four numbers at the root are not taken as the region: it has to sit under its key in an
    // object.
    QTest::newRow("ocr, an array is no configuration") << "ocr" << "a" << "[1,2,3,4]" << ocrError << QByteArray();
    // Only the number of items counts, not their type, so four strings pass and are sent as they
    // are.
    QTest::newRow("ocr, four texts") << "ocr" << "a" << R"({"title_region":["1","b","c","d"],"anchor":"rb_pct"})" << ""
                                     << QByteArray(R"({"name":"a","type":"ocr","config":{"title_region":["1","b","c","d"],"anchor":"rb_pct"}})");
    QTest::newRow("bom without bom_region") << "bom" << "a" << R"({"title_region":[1,2,3,4]})" << bomError << QByteArray();
    // Numbers go out as they were typed: 0 does not become 0.0, and 0.5 and 20.25 keep their
    // digits.
    QTest::newRow("bom") << "bom" << "a" << R"({"bom_region":[0,0.5,10,20.25]})" << ""
                         << QByteArray(R"({"name":"a","type":"bom","config":{"bom_region":[0,0.5,10,20.25]}})");
    // "region" is present here but is an object, which is refused like a missing one.
    QTest::newRow("dxf_bom as object without region") << "dxf_bom" << "a" << R"({"region":{"x":1}})" << dxfError << QByteArray();
    QTest::newRow("dxf_bom") << "dxf_bom" << "a" << R"({"mode":"table","region":[1,2,3,4]})" << ""
                             << QByteArray(R"({"name":"a","type":"dxf_bom","config":{"mode":"table","region":[1,2,3,4]}})");
    // This kind needs no region, so an array root is not an error; its items are dropped and an
    // empty object is sent.
    QTest::newRow("title_bar array saved as {}") << "title_bar" << "a" << "[1, 2]" << ""
                                                 << QByteArray(R"({"name":"a","type":"title_bar","config":{}})");
    QTest::newRow("synonym, name trimmed, non-ASCII kept")
        << "synonym" << "  同义词 A \t" << "{\"图号\": [\"DWG NO\"]}" << ""
        << QString(R"({"name":"同义词 A","type":"synonym","config":{"图号":["DWG NO"]}})").toUtf8();
}

// Runs once per row of saveChecks_data with its own server and dialog. Both routes are set up even
// for refused input, so a request sent by mistake would be answered and recorded.
void TestTemplateManager::saveChecks() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QByteArray, body);
    Fixture f;
    f.server.route("/api/templates/save", {200, "application/json", R"({"success":true})"});
    // The listed name "x" differs from every name saved here. A count of 1 therefore proves a
    // reload, and the selection checked below must be held by name, since no row carries it.
    f.server.route("/api/templates/list", {200, "application/json", R"({"templates":[{"name":"x","config":{}}]})"});
    auto d = f.dialog(kind);
    d->nameEdit()->setText(name);
    d->editor()->setPlainText(text);
    d->saveButton()->click();
    if (body.isEmpty()) {
        // Nothing signals that a request was not sent, so the event loop runs for a moment to let
        // a wrong one reach the server before the list is checked.
        QTest::qWait(50);
        if (error.endsWith("…")) {
            // chopped(1) removes the "…" marker and leaves the fixed part of the message.
            QVERIFY2(d->errorText().startsWith(error.chopped(1)), qPrintable(d->errorText()));
            QVERIFY2(!d->errorText().contains("json.exception"), qPrintable(d->errorText()));
            // The pattern is 11 characters long with its marker and the fixed part is 10, so this
            // asks for at least two characters of detail after the colon.
            QVERIFY(d->errorText().size() > error.size());
        } else {
            QCOMPARE(d->errorText(), error);
        }
        QVERIFY(f.server.requests.isEmpty());
        QVERIFY(f.snacks.isEmpty());
        return;
    }
    // Success: the notice, the selection, and a reload of the list.
    QTRY_COMPARE(d->countLabel()->text(), "1 个模板");
    QCOMPARE(f.targets(), QList<QByteArray>({"POST /api/templates/save", "GET /api/templates/list?type=" + kind.toUtf8()}));
    QCOMPARE(f.server.requests.at(0).body, body);
    // "application/json" is 16 characters, so a charset parameter after it would be accepted.
    QCOMPARE(f.server.requests.at(0).contentType.left(16), "application/json");
    const QString trimmed = name.trimmed();
    QCOMPARE(f.snacks, QStringList{"模板\"" + trimmed + "\"已保存"});
    QCOMPARE(d->selectedName(), trimmed);
    QCOMPARE(d->errorText(), "");
    QVERIFY(d->deleteButton()->isEnabled());
}

// The editor is left alone: the synonym default is a valid configuration, so the save gets past
// the checks and fails at the server, or at the connection in the second half.
void TestTemplateManager::saveFailureKeepsState() {
    Fixture f;
    f.server.route("/api/templates/save", {500, "application/json", R"({"detail":"磁盘只读"})"});
    auto d = f.dialog("synonym");
    d->nameEdit()->setText("s");
    test::wait(d->saveTemplate());
    QCOMPARE(d->errorText(), "保存失败：磁盘只读");
    QCOMPARE(d->selectedName(), "");
    // A single POST: a failed save does not reload the list.
    QCOMPARE(f.targets(), QList<QByteArray>{"POST /api/templates/save"});
    QVERIFY(f.snacks.isEmpty());

    // No engine at all: the transport's failure, with the same prefix.
    ProcessCommunicator gone;
    {
        // Port 0 lets the system choose a free port. The server closes at the end of this block,
        // which leaves a port number where nothing listens, so the connection fails.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        gone.attachForTesting(closed.serverPort());
    }
    TemplateManagerDialog offline(TemplateLibrary::of(&gone), "管理", "synonym", {});
    offline.nameEdit()->setText("s");
    test::wait(offline.saveTemplate());
    // The prefix is 5 characters long, so a longer text means the transport's own message follows
    // it.
    QVERIFY2(offline.errorText().startsWith("保存失败：") && offline.errorText().size() > 5, qPrintable(offline.errorText()));
}

// Tries the same deletion twice, first refused by the server and then accepted, to compare what
// each changes.
void TestTemplateManager::deleting() {
    Fixture f;
    f.server.route("/api/templates/list", {200, "application/json", kTwoTemplates});
    f.server.route("/api/templates/delete", {404, "application/json", R"({"detail":"模板不存在：B"})"});
    auto d = f.dialog("title_bar");
    test::wait(d->reload());
    d->selectTemplate(1);
    // Text that is not JSON makes the save fail locally, which supplies the error line, and also
    // shows that deleting does not check the editor.
    d->editor()->setPlainText("not json");
    test::wait(d->saveTemplate());  // sets an error line
    const QString error = d->errorText();
    QVERIFY(!error.isEmpty());
    // Drops the request of the first load, so the comparison below sees the delete alone.
    f.server.requests.clear();

    // A refused delete changes nothing in the dialog.
    test::wait(d->deleteSelected());
    // No list request follows the refusal, so the rows stay as they were.
    QCOMPARE(f.targets(), QList<QByteArray>{"POST /api/templates/delete"});
    // The body names the template only; the kind is not sent.
    QCOMPARE(f.server.requests.at(0).body, R"({"name":"B"})");
    QCOMPARE(d->selectedName(), "B");
    QCOMPARE(d->errorText(), error);

    f.server.requests.clear();
    f.server.route("/api/templates/delete", {200, "application/json", R"({"success":true})"});
    f.server.route("/api/templates/list", {200, "application/json", R"({"templates":[{"name":"标准图框","config":{}}]})"});
    // After success the selection and the old error go and the list is loaded again, while the
    // name and the editor text stay.
    d->deleteButton()->click();
    QTRY_COMPARE(d->countLabel()->text(), "1 个模板");
    QCOMPARE(f.targets(), QList<QByteArray>({"POST /api/templates/delete", "GET /api/templates/list?type=title_bar"}));
    QCOMPARE(d->selectedName(), "");
    QCOMPARE(d->errorText(), "");
    QVERIFY(!d->deleteButton()->isEnabled());
    QCOMPARE(d->nameEdit()->text(), "B");
    QCOMPARE(d->editor()->toPlainText(), "not json");
}

// A missing or null anchor reads as "lt_pt", but one that is present and not a known value gives
// none instead of falling back to that default.
void TestTemplateManager::anchorOf_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("anchor");  // empty: none
    QTest::newRow("missing") << R"({"title_region":[1,2,3,4]})" << "lt_pt";
    QTest::newRow("null") << R"({"anchor":null})" << "lt_pt";
    QTest::newRow("rb_pct") << R"({"anchor":"rb_pct"})" << "rb_pct";
    QTest::newRow("lt_pct") << R"({"anchor":"lt_pct"})" << "lt_pct";
    QTest::newRow("unknown") << R"({"anchor":"xx"})" << "";
    QTest::newRow("a number") << R"({"anchor":1})" << "";
    // The closing brace is missing, so the whole text is refused even though the anchor in it is
    // complete.
    QTest::newRow("invalid JSON") << R"({"anchor":"rb_pt")" << "";
    QTest::newRow("not an object") << R"(["rb_pt"])" << "";
}

void TestTemplateManager::anchorOf() {
    QFETCH(QString, text);
    QFETCH(QString, anchor);
    // No value is turned into an empty string so that one column can express both outcomes.
    QCOMPARE(ocrAnchorOf(text).value_or(QString()), anchor);
}

// Covers both directions: text changes update the anchor shown, and choosing an entry rewrites the
// text.
void TestTemplateManager::anchorDropDown() {
    Fixture f;
    auto d = f.dialog("ocr");
    QComboBox* combo = d->anchorCombo();
    QVERIFY(combo);
    QCOMPARE(d->anchorShown(), "左上角 · 百分数 (%)（默认）");  // the default text's anchor
    // Setting the text is enough to refresh the drop-down, with no load or selection involved. An
    // object without an anchor shows the entry for "lt_pt".
    d->editor()->setPlainText(R"({"b":2})");
    QCOMPARE(d->anchorShown(), "左上角 · 绝对值");
    d->editor()->setPlainText(R"({"anchor":"xx"})");
    QCOMPARE(d->anchorShown(), "anchor 无效 / JSON 错误");
    QVERIFY(combo->styleSheet().contains("#D32F2F"));

    // Choosing an entry writes the anchor into the object, in its place if present.
    d->editor()->setPlainText(R"({"anchor":"lt_pt","名称":"轴"})");
    // activated is the signal of a choice made by the user; setCurrentIndex does not send it, so
    // the test emits it. Index 3 stands for "rb_pct". The text is formatted anew as it is written,
    // with non-ASCII keys kept.
    Q_EMIT combo->activated(3);
    QCOMPARE(d->editor()->toPlainText(), "{\n  \"anchor\": \"rb_pct\",\n  \"名称\": \"轴\"\n}");
    QCOMPARE(d->anchorShown(), "右下角 · 百分数 (%)");
    QVERIFY(!combo->styleSheet().contains("#D32F2F"));
    // With no anchor in the object, the new key goes after the existing ones.
    d->editor()->setPlainText(R"({"z":[1]})");
    d->applyOcrAnchor("rb_pt");
    QCOMPARE(d->editor()->toPlainText(), "{\n  \"z\": [\n    1\n  ],\n  \"anchor\": \"rb_pt\"\n}");
    QCOMPARE(d->errorText(), "");

    // Invalid JSON: only the error line changes.
    d->editor()->setPlainText("{\"anchor\": ");
    // The index is moved first, as a real choice would do. Since the anchor can't be written, the
    // drop-down must then leave that entry and show the invalid state again, which the last check
    // of this step covers.
    combo->setCurrentIndex(1);
    Q_EMIT combo->activated(1);
    QCOMPARE(d->editor()->toPlainText(), "{\"anchor\": ");
    // The prefix is 22 characters long, so more than 24 means at least three characters of the
    // parser's message follow.
    QVERIFY2(d->errorText().startsWith("JSON 格式错误，无法写入 anchor：") && d->errorText().size() > 24,
             qPrintable(d->errorText()));
    QCOMPARE(d->anchorShown(), "anchor 无效 / JSON 错误");

    // This is valid JSON, so it gets a message of its own: an array has no place for a key, and
    // the text stays as it was.
    d->editor()->setPlainText("[1]");
    d->applyOcrAnchor("lt_pt");
    QCOMPARE(d->errorText(), "JSON 根节点必须是对象，无法写入 anchor");
    QCOMPARE(d->editor()->toPlainText(), "[1]");

    // The synonym library has no regions: no drop-down and no pick button.
    TemplateManagerOptions withPick;
    // The pick action is given on purpose: for this kind there is no button even so, which shows
    // that the kind decides and not only the option.
    withPick.onStartRegionPick = [] {};
    auto synonyms = f.dialog("synonym", withPick);
    QVERIFY(!synonyms->anchorCombo());
    QVERIFY(!synonyms->pickButton());
    QCOMPARE(synonyms->anchorShown(), "");
}

// Opens the dialog through showTemplateManagerDialog with a pre-filled name and configuration, as
// after picking a region.
void TestTemplateManager::openedWithInitialConfig() {
    Fixture f;
    f.server.route("/api/templates/list", {200, "application/json", R"({"templates":[{"name":"已有","config":{}}]})"});
    QWidget window;
    TemplateManagerOptions options;
    options.initialConfig = TemplateConfig::fromText(R"({"page_index":0,"title_region":[10.5,20,30,40],"anchor":"lt_pt","field_map":{"图号":"图号"}})");
    options.initialName = "框选模板";
    // The call returns while the dialog is still open; the task finishes when it closes. The
    // dialog itself is reached as a child of the window, by its object name.
    auto running = showTemplateManagerDialog(&window, TemplateLibrary::of(&f.link), "PDF 标题栏模板管理", "ocr", options);
    auto* d = window.findChild<TemplateManagerDialog*>("templateManagerDialog");
    QVERIFY(d);
    QVERIFY(d->isVisible());
    QCOMPARE(d->windowTitle(), "PDF 标题栏模板管理");
    QCOMPARE(d->findChild<QLabel*>("title")->text(), "PDF 标题栏模板管理");
    QCOMPARE(d->nameEdit()->text(), "框选模板");
    QCOMPARE(d->editor()->toPlainText(),
             "{\n  \"page_index\": 0,\n  \"title_region\": [\n    10.5,\n    20,\n    30,\n    40\n  ],\n"
             "  \"anchor\": \"lt_pt\",\n  \"field_map\": {\n    \"图号\": \"图号\"\n  }\n}");
    // Pre-filled content is not a selected template, so there is nothing to delete.
    QVERIFY(!d->deleteButton()->isEnabled());
    QVERIFY(!d->pickButton());  // no action given
    QVERIFY(!d->liveParseCheck());
    QVERIFY(d->findChild<QLabel*>("kindHint")->text().endsWith("可用\"OCR 框选模板\"菜单生成"));
    QCOMPARE(d->editor()->font().pointSizeF(), 11.5);
    // The first display loads the list.
    QTRY_COMPARE(d->countLabel()->text(), "1 个模板");
    QCOMPARE(f.targets(), QList<QByteArray>{"GET /api/templates/list?type=ocr"});

    d->closeButton()->click();
    // Waiting ends when the dialog has closed, but its deletion may come later in the event loop,
    // hence the polling below. The pointer d must not be used from here on.
    test::wait(std::move(running));
    QTRY_VERIFY(!window.findChild<TemplateManagerDialog*>());
}

// Pressing the pick button must close the dialog before the pick starts, so that it does not cover
// the preview.
void TestTemplateManager::pickFromPreviewClosesFirst() {
    Fixture f;
    QWidget window;
    QPointer<TemplateManagerDialog> seen;
    // Starts as true so that the check below can only pass if the callback ran and found the
    // dialog gone or hidden.
    bool visibleWhenRun = true;
    int runs = 0;
    TemplateManagerOptions options;
    options.onStartRegionPick = [&] {
        ++runs;
        // The QPointer turns null when the dialog is deleted, so a dialog that is hidden and one
        // already destroyed both count as not visible.
        visibleWhenRun = seen && seen->isVisible();
    };
    auto running = showTemplateManagerDialog(&window, TemplateLibrary::of(&f.link), "DXF BOM 模板管理", "dxf_bom", options);
    seen = window.findChild<TemplateManagerDialog*>();
    QVERIFY(seen);
    QVERIFY(seen->pickButton());
    QCOMPARE(seen->pickButton()->text(), "从预览框选");
    seen->pickButton()->click();
    // The callback has run by the time the task ends, so its count can be checked without polling.
    test::wait(std::move(running));
    QCOMPARE(runs, 1);
    QVERIFY(!visibleWhenRun);
    QTRY_VERIFY(!seen);  // deleted on close
}

// Tabbing into the list and moving through it with the keys keeps the name and
// the edited or pre-filled text; the highlighted row is always the selected one.
void TestTemplateManager::focusAloneSelectsNothing() {
    Fixture f;
    f.server.route("/api/templates/list", {200, "application/json", kTwoTemplates});
    TemplateManagerOptions options;
    options.initialConfig = TemplateConfig::fromText(R"({"title_region":[1,2,3,4]})");
    options.initialName = "框选模板";
    auto d = f.dialog("ocr", options);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    QTRY_COMPARE(d->countLabel()->text(), "2 个模板");
    // Taken after the load, so any later difference comes from the focus and key steps alone.
    const QString prefilled = d->editor()->toPlainText();
    QListWidget* list = d->templateList();
    // A widget has keyboard focus only in an active window, so activation must be complete before
    // setFocus is checked.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(list->hasFocus());
    QVERIFY(list->currentItem());  // the view made a row current on its own
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(d->nameEdit()->text(), "框选模板");
    QCOMPARE(d->editor()->toPlainText(), prefilled);
    QCOMPARE(d->selectedName(), "");
    QVERIFY(list->selectedItems().isEmpty());
    QVERIFY(!d->deleteButton()->isEnabled());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QCOMPARE(d->selectedName(), "B");
    // "B" is row 1, so Up makes row 0 current while the selection stays on row 1. Anything that
    // acts on the selected template must therefore not go by the current row.
    QTest::keyClick(list, Qt::Key_Up);  // moves the focus frame only
    QCOMPARE(d->selectedName(), "B");
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(list->selectedItems().first()->text(), "B");
}

// The manager opened from the menu starts picks; one opened with a picked
// region (or for the synonyms) has no "从预览框选".
void TestTemplateManager::pickButtonOnlyFromTheMenu() {
    // Uses a whole main window, because the choice of whether picks are offered is made by the
    // controller that opens the dialog.
    test::ScriptedWindow w;
    w.server.route("/api/templates/list", {200, "application/json", R"({"templates":[]})"});
    // The dialog may appear only after some turns of the event loop, so this looks for it up to
    // 200 times at 10 ms, about 2 seconds. It returns null if none appears, which callers check.
    auto managerShown = [&w]() -> TemplateManagerDialog* {
        TemplateManagerDialog* d = nullptr;
        for (int i = 0; i < 200 && !d; ++i) {
            d = w.window->findChild<TemplateManagerDialog*>();
            if (!d) QTest::qWait(10);
        }
        return d;
    };
    auto fromMenu = w.window->templateManagers()->_openTemplate("ocr", "PDF 标题栏模板管理");
    TemplateManagerDialog* d = managerShown();
    QVERIFY(d);
    QVERIFY(d->pickButton());
    d->closeButton()->click();
    test::wait(std::move(fromMenu));
    // The first dialog has to be gone before the second opens; otherwise managerShown could return
    // the old one, whose pick button would fail the check.
    QTRY_VERIFY(!w.window->findChild<TemplateManagerDialog*>());

    auto fromRegion = w.window->templateManagers()->openManager("PDF 标题栏模板（已填入框选区域）", "ocr",
                                                                TemplateConfig::fromText(R"({"title_region":[1,2,3,4]})"), "ocr_1");
    d = managerShown();
    QVERIFY(d);
    QVERIFY(!d->pickButton());
    QCOMPARE(d->nameEdit()->text(), "ocr_1");
    d->closeButton()->click();
    test::wait(std::move(fromRegion));
}

// Follows the check box in both directions: a click goes into the settings, and a stored setting
// goes into a new dialog.
void TestTemplateManager::bomLiveParseSetting() {
    Fixture f;
    auto d = f.dialog("bom");
    QCheckBox* check = d->liveParseCheck();
    QVERIFY(check);
    QCOMPARE(check->text(), "框选后实时解析");
    QCOMPARE(check->toolTip(), "勾选后框选完成会立即 OCR 识别区域内容供确认；\n大 PDF 页面识别较慢，默认关闭（框选后直接保存区域）");
    QVERIFY(!check->isChecked());
    check->click();
    // The setting in memory changes with the click itself, while the stored text may follow later
    // and is therefore polled.
    QVERIFY(ConfigManager::instance().config.bomPickLiveParse);
    QTRY_VERIFY(ConfigManager::instance().storedText().contains("\"bomPickLiveParse\":true"));
    // Switching off writes an explicit false; the key is not removed.
    check->click();
    QTRY_VERIFY(ConfigManager::instance().storedText().contains("\"bomPickLiveParse\":false"));

    // A dialog opened later shows the stored value; other kinds have no box.
    ConfigManager::instance().config.bomPickLiveParse = true;
    QVERIFY(f.dialog("bom")->liveParseCheck()->isChecked());
    QVERIFY(!f.dialog("ocr")->liveParseCheck());
}

// Needs the engine's executable in the build folder and is skipped without it. The steps build on
// each other: save beside a shared template of the same name, delete the local copy, delete the
// shared one, then save and delete a template with no shared copy.
void TestTemplateManager::savedThroughTheRealEngine() {
    test::Sandbox box;
    const QString engine = QString(KOVELA_BIN_DIR) + "/kovela_core";
    if (!QFileInfo(engine).isExecutable()) QSKIP("kovela_core is not built in this build folder");
    // A null value means the variable was not set, which differs from set but empty; the restore
    // below keeps the two apart.
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", box.path("data").toUtf8());  // the engine keeps its templates there
    ProcessCommunicator link;
    link.setClientDir(KOVELA_BIN_DIR);
    // The engine takes its environment when it starts, so the variable can be restored right
    // after. That happens before the result is checked, since a failing QVERIFY returns at once
    // and would leave the changed value for the rest of the process.
    const bool started = test::wait(link.startBackend());
    if (oldData.isNull()) qunsetenv("XDG_DATA_HOME");
    else qputenv("XDG_DATA_HOME", oldData);
    QVERIFY(started);

    // Another workstation's template of the same name, in the shared folder.
    const QString shared = box.path("share");
    // The anchor "lt_pt" marks the shared copy and "rb_pt" the local one saved below, so the
    // editor text tells which of the two is listed.
    box.write("share/bom/明细表.json", R"({"page_index":0,"bom_region":[1,1,2,2],"anchor":"lt_pt"})");
    QVERIFY(test::wait(link.shareConfig(shared)).success);

    // Both lists are captured by reference and so must be declared before the dialog, to outlive
    // it.
    QStringList snacks, logs;
    TemplateManagerOptions options;
    options.snack = [&](QString text) { snacks << text; };
    options.log = [&](QString level, QString message) { logs << level + ':' + message; };
    TemplateManagerDialog d(TemplateLibrary::of(&link), "PDF BOM 模板管理", "bom", options);
    d.nameEdit()->setText(" 明细表 ");
    d.editor()->setPlainText(R"({"page_index":1,"bom_region":[5,6,7,8],"anchor":"rb_pt","field_map":{"序号":"序号"}})");
    test::wait(d.saveTemplate());
    QCOMPARE(d.errorText(), "");
    QCOMPARE(snacks, QStringList{"模板\"明细表\"已保存"});
    // Two copies exist, one local and one shared, but the name appears once, and the text read
    // back below is the local one.
    QTRY_COMPARE(rowNames(d.templateList()), QStringList{"明细表"});

    // Read back from the engine: key order and non-ASCII text as saved.
    d.newTemplate();
    d.selectTemplate(0);
    QCOMPARE(d.editor()->toPlainText(),
             "{\n  \"page_index\": 1,\n  \"bom_region\": [\n    5,\n    6,\n    7,\n    8\n  ],\n"
             "  \"anchor\": \"rb_pt\",\n  \"field_map\": {\n    \"序号\": \"序号\"\n  }\n}");

    // Deleting says which copy went: the local one, while the shared one of
    // the same name stays listed; then the shared one itself.
    test::wait(d.deleteSelected());
    const QString localGone = "已删除本地模板：明细表；共享目录中的同名模板仍然可用（" + shared + "）";
    QCOMPARE(d.noteText(), localGone);
    QTRY_COMPARE(rowNames(d.templateList()), QStringList{"明细表"});
    d.selectTemplate(0);
    // The shared copy has taken the place of the deleted local one under the same name.
    QVERIFY(d.editor()->toPlainText().contains("\"lt_pt\""));
    test::screenshotIfAsked(&d, "template-deleted-local");
    // The wrapped line takes room of its own: the editor keeps its lines.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The layout settles only after the window is shown, so the height is polled before positions
    // are measured.
    QTRY_VERIFY(d.editor()->height() >= d.editor()->minimumHeight());
    // Positions are mapped into the dialog's coordinates, since values relative to different
    // parents could not be compared. Both labels must start at or below the editor's lower edge.
    const int editorBottom = d.editor()->mapTo(&d, QPoint(0, d.editor()->height())).y();
    QVERIFY(d.findChild<QLabel*>("kindHint")->mapTo(&d, QPoint(0, 0)).y() >= editorBottom);
    QVERIFY(d.findChild<QLabel*>("noteLine")->mapTo(&d, QPoint(0, 0)).y() >= editorBottom);
    test::wait(d.deleteSelected());
    const QString sharedGone = "模板仅存在于共享目录，已从共享目录删除：明细表（" + shared + "）";
    QCOMPARE(d.noteText(), sharedGone);
    QTRY_COMPARE(d.countLabel()->text(), "0 个模板");
    // The file itself must be gone from the shared folder, not just the row from the list.
    QVERIFY(!QFile::exists(shared + "/bom/明细表.json"));

    // Only a local copy: said plainly; a later save takes the line away.
    d.nameEdit()->setText("单独");
    // Only the name is new: deleting leaves the editor's text, and its bom_region of four numbers
    // passes the check for this kind.
    test::wait(d.saveTemplate());
    QCOMPARE(d.noteText(), "");
    QTRY_COMPARE(rowNames(d.templateList()), QStringList{"单独"});
    d.selectTemplate(0);
    test::wait(d.deleteSelected());
    QCOMPARE(d.noteText(), "已删除模板：单独");
    // Each deletion logs its note once at level "info"; the saves log nothing.
    QCOMPARE(logs, (QStringList{"info:" + localGone, "info:" + sharedGone, "info:已删除模板：单独"}));
    test::wait(link.stopBackend());
}

// Supplies main() with the application object that widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTemplateManager)
#include "tst_template_manager.moc"

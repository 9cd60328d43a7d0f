// The main window's preview flow against a scripted engine: loading drawings
// and pages, marking records, the region picks and the templates they make.
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QtTest>

#include "preview/preview_panel.h"
#include "models/region_anchor.h"
#include "services/config_manager.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "support/scripted_server.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/preview_controller.h"
#include "ui/controllers/region_pick_controller.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/widgets/result_panel.h"
#include "ui/snack_bar.h"

using namespace kovela;

namespace {

// Runs the main window's preview and region pick controllers against scripted HTTP replies and
// checks what they leave behind: preview state, log lines, snack messages, dialogs and request
// bodies. A test routes a reply, starts a controller call and waits for it, then reads the state.
// Routes and the dialog handler must be in place before the call, because the call consumes them
// while it runs. A later route for the same path replaces the earlier one, which is how a test
// turns a good engine into a failing one. Tests that need a window build their own fixture, so no
// preview state passes from one to the next.
const QByteArray kJson = "application/json";
// The y bounds 0 and 50 make the flip constant 50, so a loaded y becomes 50 - y. The line must
// come out as (0,50)-(100,0) and the text at y 5, with its third number, 2.5, left alone.
const QByteArray kEntities =
    R"({"bounds":[0,0,100,50],"entities":[{"type":"line","coords":[0,0,100,50]},{"type":"text","coords":[5,45,2.5],"text":"图号"}]})";

// Starts with a working entities reply, so opening a drawing succeeds until a test routes
// something else for that path.
struct Fixture : test::ScriptedWindow {
    Fixture() { server.route("/api/drawing/entities", {200, kJson, kEntities}); }
    // Matches by prefix, so a target with a query string still counts. A path that is the
    // beginning of another one would count both.
    int countOf(const QByteArray& path) const {
        return int(std::count_if(server.requests.begin(), server.requests.end(),
                                 [&](const test::RecordedRequest& r) { return r.target.startsWith(path); }));
    }
    // Compares the whole message at any position in the log. Tests that care about the order of
    // lines index the log from its end instead.
    bool logged(const QString& message) const {
        for (const LogItem& l : state()->logs)
            if (l.message == message) return true;
        return false;
    }
    // Changes the preview state as the controllers do: whole.
    void setPreview(const std::function<void(PreviewState&)>& change) {
        // The change is made on a copy, so fields the callback does not touch keep their values
        // and the state is replaced in one step.
        PreviewState next = state()->preview();
        change(next);
        state()->setPreview(next);
    }
    // An empty history gives an empty string, so a missing message fails the comparison instead of
    // reading past the list.
    QString lastSnack() const { const QStringList& h = window->snackBar()->history(); return h.isEmpty() ? QString() : h.last(); }
};

// The page index counts from 0 and is sent to the engine unchanged. The default layout name stands
// for model space, which is requested as an empty name.
ParsingRecord recordOf(const QString& file, const QString& source, int page, QList<double> highlight,
                       const QString& layout = QStringLiteral("Model")) {
    ParsingRecord r;
    r.layout = layout;
    r.file = file;
    r.source = source;
    r.pageIndex = page;
    r.highlight = highlight;
    return r;
}

// Clicks the button with the given text inside a dialog.
int click(QDialog* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) {
            // The click runs the connected slots before it returns, so the dialog's result is
            // already set and can serve as the answer of the dialog handler.
            b->click();
            return dialog->result();
        }
    // The caller sees the same value as for a cancelled dialog, so this warning is what tells a
    // renamed button from a real cancel.
    qWarning() << "no button" << text;
    return QDialog::Rejected;
}

}  // namespace

class TestPreviewFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { desktop::setLauncherForTesting([](const QString&, const QString&) {}); }
    void anchorTable_data();
    void anchorTable();
    void openDrawing();
    void openDrawingFailures();
    void openPdfPage();
    void recordInPreview();
    void recordOfAPaperLayout();
    void pageRecordTakesItsPageSize();
    void pickStarts_data();
    void pickStarts();
    void drawingConfirmation();
    void drawingRequestsNameTheConfiguredConverter();
    void pageConfirmation();
    void firstClickLoadsAhead();
    void slowLoadShowsBusy();
};

void TestPreviewFlow::anchorTable_data() {
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<double>("w");
    QTest::addColumn<QList<double>>("expected");
    // The fractions are chosen so that rounding shows: two values round down to whole points and
    // two round up.
    const QList<double> region{700.4, 10.2, 820.7, 60.9};
    // Points from the left top are rounded to whole numbers: 700.4 gives 700 and 820.7 gives 821.
    QTest::newRow("lt_pt") << "lt_pt" << 841.0 << QList<double>{700, 10, 821, 61};
    // Percentages keep two decimals: 700.4 / 841 is 83.28 % and 10.2 / 594 is 1.72 %.
    QTest::newRow("lt_pct") << "lt_pct" << 841.0 << QList<double>{83.28, 1.72, 97.59, 10.25};
    // Measured from the right bottom, the edges swap roles to stay in ascending order: 841 - 820.7
    // = 20.3 comes first and 841 - 700.4 = 140.6 third. Tenths are kept here, unlike in the left
    // top case.
    QTest::newRow("rb_pt") << "rb_pt" << 841.0 << QList<double>{20.3, 533.1, 140.6, 583.8};
    // The distances from the right bottom as shares of the page: 20.3 / 841 is 2.41 % and 533.1 /
    // 594 is 89.75 %.
    QTest::newRow("rb_pct") << "rb_pct" << 841.0 << QList<double>{2.41, 89.75, 16.72, 98.28};
    // Without a page size there is nothing to divide by, so the region comes back as it was, not
    // even rounded.
    QTest::newRow("lt_pct unknown size") << "lt_pct" << 0.0 << region;
    QTest::newRow("rb_pct unknown size") << "rb_pct" << 0.0 << region;
}

void TestPreviewFlow::anchorTable() {
    QFETCH(QString, anchor);
    QFETCH(double, w);
    QFETCH(QList<double>, expected);
    // The height follows the width: 594 for a known page, 0 for an unknown one, so both dimensions
    // are missing together.
    const QList<double> got = regionForAnchor({700.4, 10.2, 820.7, 60.9}, w, w > 0 ? 594 : 0, anchor);
    QCOMPARE(got.size(), 4);
    // Differences such as 841 - 820.7 are not exact in binary, hence a tolerance instead of
    // equality.
    for (int i = 0; i < 4; ++i) QVERIFY2(qAbs(got[i] - expected[i]) < 1e-9, qPrintable(QString::number(got[i])));
}

void TestPreviewFlow::openDrawing() {
    Fixture f;
    // A mark left over from an earlier file. Opening a drawing must clear it, which is checked
    // further down.
    f.setPreview([](PreviewState& p) { p.highlight = QList<double>{1, 2, 3, 4}; });
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/a.dxf")}));
    QCOMPARE(f.state()->preview().path, QStringLiteral("/d/a.dxf"));
    // A load carries either drawing data or page bytes. The kind of file decides which, and the
    // other member stays empty.
    QVERIFY(f.state()->preview().load && f.state()->preview().load->data && !f.state()->preview().load->png);
    const PreviewData& data = *f.state()->preview().load->data;
    QCOMPARE(data.flipC, 50.0);
    QCOMPARE(data.entities[0].coords, (QList<double>{0, 50, 100, 0}));
    QCOMPARE(data.entities[1].coords, (QList<double>{5, 5, 2.5}));
    QVERIFY(!f.state()->preview().highlight);
    QVERIFY(f.logged(QStringLiteral(">>> _openPreview called: a.dxf ext=dxf")));
    QVERIFY(f.logged(QStringLiteral("DXF entities=2 bounds=[0, 0, 100, 50]")));
    // The entities request is the last one sent when a drawing is opened, so its body can be read
    // from the end of the list.
    const auto body = QJsonDocument::fromJson(f.server.requests.last().body).object();
    QCOMPARE(body.value("file_path").toString(), QStringLiteral("/d/a.dxf"));
    QCOMPARE(body.value("layout").toString(), QString());
}

void TestPreviewFlow::openDrawingFailures() {
    Fixture f;
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/a.dxf")}));
    // Keeping this pointer also keeps the first load alive, so a later load cannot reuse its
    // address and the identity comparison in the loop stays meaningful.
    const auto shown = f.state()->preview().load;
    // An empty expected text means that just the common beginning of the line is checked, because
    // the wording after it belongs to the parser.
    struct Case {
        QByteArray reply;
        QString expected;
    } cases[] = {
        {R"({"success":false,"error":"ODAFileConverter not configured"})", ProcessCommunicator::odaPreviewMessage()},
        {R"({"success":false,"error":"文件损坏"})", QStringLiteral("文件损坏")},
        {R"({"success":false})", QStringLiteral("预览失败")},
        {R"({"bounds":[1,2]})", QString()},  // too few bounds: a failure with its own text
    };
    // Each turn starts from the state the previous failure left, and must produce a new failure
    // load for the second file all the same.
    for (const Case& c : cases) {
        f.server.route("/api/drawing/entities", {200, kJson, c.reply});
        test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/b.dwg")}));
        // A failed open writes two lines: the message and then a debug line with the stack. The
        // message is therefore the last but one.
        const QString line = f.state()->logs.at(f.state()->logs.size() - 2).message;
        QVERIFY2(line.startsWith(QStringLiteral("预览失败：b.dwg - ")), qPrintable(line));
        // A reply without an error text falls back to the default, so that line reads "预览失败：b.dwg
        // - 预览失败".
        if (!c.expected.isEmpty()) QCOMPARE(line, QStringLiteral("预览失败：b.dwg - ") + c.expected);
        QCOMPARE(f.state()->logs.last().level, QStringLiteral("debug"));
        QVERIFY(f.state()->logs.last().message.startsWith(QStringLiteral("预览堆栈：")));
        // The pane says why instead of keeping the unrelated drawing.
        QVERIFY(f.state()->preview().load && f.state()->preview().load != shown);
        QVERIFY(!f.state()->preview().load->data && !f.state()->preview().load->png);
        // The pane and the log carry the same sentence, so what the user sees can be found again
        // in the log.
        QCOMPARE(f.state()->preview().load->failure, line);
        QCOMPARE(f.state()->preview().path, QStringLiteral("/d/b.dwg"));
        QVERIFY(!f.state()->preview().highlight);
    }
}

void TestPreviewFlow::openPdfPage() {
    Fixture f;
    // An empty page list leaves the page size unknown, which the state records as 0, while the
    // page itself is still rendered.
    f.server.route("/api/drawing/preview", {200, kJson, R"({"pages":[]})"});
    f.server.route("/api/preview/pdf_page", {200, kJson, R"({"success":true,"png":"/r/p0.png"})"});
    f.server.route("/api/preview/png", {200, "image/png", "PNGDATA"});
    // A page number left from an earlier document. Opening a file must go back to page 0, or the
    // new PDF would start in the middle.
    f.setPreview([](PreviewState& p) { p.page = 3; });
    // The upper-case extension checks that the choice between page and drawing ignores case.
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/x.PDF")}));
    QVERIFY(f.state()->preview().load && f.state()->preview().load->png && !f.state()->preview().load->data);
    QCOMPARE(*f.state()->preview().load->png, QByteArray("PNGDATA"));
    // Two image pixels stand for one PDF point, the same factor as the scale sent with the render
    // request below.
    QCOMPARE(f.state()->preview().load->scaleX, 2.0);
    QCOMPARE(f.state()->preview().page, 0);
    QCOMPARE(f.state()->preview().pageWidth, 0.0);
    // The 7 bytes are the length of "PNGDATA", and the size (0,0) comes from the empty page list.
    QVERIFY(f.logged(QStringLiteral("PDF preview done: png bytes=7, size=(0,0)")));

    // The second page has an absurd size, so taking the size from the wrong entry would show at
    // once.
    f.server.route("/api/drawing/preview", {200, kJson, R"({"pages":[{"width":1190.55,"height":841.89},{"width":1,"height":1}]})"});
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/y.pdf")}));
    QCOMPARE(f.state()->preview().pageWidth, 1190.55);
    QCOMPARE(f.state()->preview().pageHeight, 841.89);
    // Rendering and fetching are two requests: the first returns the path of the image, the second
    // downloads it. The render request is therefore the last but one.
    const auto render = QJsonDocument::fromJson(f.server.requests.at(f.server.requests.size() - 2).body).object();
    QCOMPARE(render.value("page").toInt(), 0);
    QCOMPARE(render.value("scale").toDouble(), 2.0);
    // The path from the render reply is percent-encoded, so "/r/p0.png" travels as
    // "%2Fr%2Fp0.png".
    QVERIFY(f.server.requests.last().target.endsWith("path=%2Fr%2Fp0.png"));
}

void TestPreviewFlow::recordInPreview() {
    Fixture f;
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/a.dxf")}));
    // Taken after the first open, so an unchanged count later proves that marking a record asked
    // the engine for nothing.
    const int before = f.countOf("/api/drawing/entities");
    const auto shown = f.state()->preview().load;

    // The drawing already shown: only the mark changes, no request.
    test::wait(f.window->previewer()->_showRecordInPreview(recordOf(QStringLiteral("/d/a.dxf"), QStringLiteral("cad"), 0, {1, 2, 3, 4})));
    QCOMPARE(f.countOf("/api/drawing/entities"), before);
    // The load must be the same object, not an equal one: the pane fits the view again when it
    // gets a load with a new identity, and that would lose the user's zoom.
    QCOMPARE(f.state()->preview().load, shown);
    QCOMPARE(*f.state()->preview().highlight, (QList<double>{1, 2, 3, 4}));

    // A page record of another file: its page is rendered.
    f.server.route("/api/drawing/preview", {200, kJson, R"({"pages":[]})"});
    f.server.route("/api/preview/pdf_page", {200, kJson, R"({"success":true,"png":"/r/p2.png"})"});
    f.server.route("/api/preview/png", {200, "image/png", "PAGE2"});
    test::wait(f.window->previewer()->_showRecordInPreview(recordOf(QStringLiteral("/d/s.pdf"), QStringLiteral("pdf_ocr"), 2, {5, 6, 7, 8})));
    QCOMPARE(f.state()->preview().path, QStringLiteral("/d/s.pdf"));
    // The record's page index is used as it is, in the state here and in the render request below,
    // without a shift to counting from 1.
    QCOMPARE(f.state()->preview().page, 2);
    QCOMPARE(*f.state()->preview().load->png, QByteArray("PAGE2"));
    QCOMPARE(QJsonDocument::fromJson(f.server.requests.at(f.server.requests.size() - 2).body).object().value("page").toInt(), 2);

    // A failed load keeps the new mark, but the pane no longer shows the other file.
    f.server.route("/api/drawing/entities", {500, kJson, "{}"});
    test::wait(f.window->previewer()->_showRecordInPreview(recordOf(QStringLiteral("/d/c.dxf"), QStringLiteral("cad"), 0, {9, 9, 10, 10})));
    // This differs from opening a file, which clears the mark even when the load fails.
    QCOMPARE(*f.state()->preview().highlight, (QList<double>{9, 9, 10, 10}));
    QCOMPARE(f.state()->preview().path, QStringLiteral("/d/c.dxf"));
    // The failure is the last line here. No debug line with a stack follows it, as one does after
    // a failed open.
    QVERIFY(f.state()->logs.last().message.startsWith(QStringLiteral("预览定位失败：")));
    QCOMPARE(f.state()->preview().load->failure, f.state()->logs.last().message);
}

void TestPreviewFlow::recordOfAPaperLayout() {
    Fixture f;
    // Reads the newest request, whatever it was. If a call sends nothing, this repeats the
    // previous answer, so the steps below also compare the request count.
    auto layoutAsked = [&] {
        return QJsonDocument::fromJson(f.server.requests.last().body).object().value("layout").toString();
    };
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/a.dxf")}));
    QCOMPARE(layoutAsked(), QString());
    // A record of a paper layout of the file shown: that layout is asked for.
    test::wait(f.window->previewer()->_showRecordInPreview(
        recordOf(QStringLiteral("/d/a.dxf"), QStringLiteral("cad"), 0, {1, 2, 3, 4}, QStringLiteral("A3-Layout"))));
    QCOMPARE(layoutAsked(), QStringLiteral("A3-Layout"));
    QCOMPARE(f.state()->preview().layout, QStringLiteral("A3-Layout"));
    // Two requests so far, one for model space and one for the paper layout. The count stays at 2
    // for the repeated layout and reaches 3 on the way back to model space.
    const int asked = f.countOf("/api/drawing/entities");
    // The same layout again: only the mark changes.
    test::wait(f.window->previewer()->_showRecordInPreview(
        recordOf(QStringLiteral("/d/a.dxf"), QStringLiteral("cad"), 0, {5, 6, 7, 8}, QStringLiteral("A3-Layout"))));
    QCOMPARE(f.countOf("/api/drawing/entities"), asked);
    // Back to model space ("Model" asks for it as the empty name).
    test::wait(f.window->previewer()->_showRecordInPreview(recordOf(QStringLiteral("/d/a.dxf"), QStringLiteral("cad"), 0, {1, 1, 2, 2})));
    QCOMPARE(f.countOf("/api/drawing/entities"), asked + 1);
    QCOMPARE(layoutAsked(), QString());
    QCOMPARE(f.state()->preview().layout, QString());
}

// A page record of another PDF brings the size of its own page along, so a
// region picked there is anchored against that page, not the one shown before.
void TestPreviewFlow::pageRecordTakesItsPageSize() {
    Fixture f;
    // The first document has an A3 page. Its size must not survive the move to the A4 page below.
    f.server.route("/api/drawing/preview", {200, kJson, R"({"pages":[{"width":1190.55,"height":841.89}]})"});
    f.server.route("/api/preview/pdf_page", {200, kJson, R"({"success":true,"png":"/r/p.png"})"});
    f.server.route("/api/preview/png", {200, "image/png", "PNG"});
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/a3.pdf")}));
    QCOMPARE(f.state()->preview().pageWidth, 1190.55);

    f.server.route("/api/drawing/preview",
                   {200, kJson, R"({"pages":[{"width":1,"height":1},{"width":595.28,"height":841.89}]})"});
    // Page index 1 selects the second entry, 595.28 by 841.89. The 1 by 1 entry before it would
    // give away an index that is off by one.
    test::wait(f.window->previewer()->_showRecordInPreview(recordOf(QStringLiteral("/d/a4.pdf"), QStringLiteral("pdf_ocr"), 1, {1, 2, 3, 4})));
    QCOMPARE(f.state()->preview().page, 1);
    QCOMPARE(f.state()->preview().pageWidth, 595.28);
    QCOMPARE(f.state()->preview().pageHeight, 841.89);

    f.window->regionPicks()->_startOcrRegionPick();
    f.server.route("/api/preview/region_texts", {200, kJson, R"({"texts":["图号"]})"});
    f.server.route("/api/templates/list", {200, kJson, R"({"templates":[]})"});
    // Accepts each dialog as it stands, so the flow runs through to the template manager with the
    // preset choices.
    f.prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
    // Not awaited yet: the test has to read and close the template manager while the call is still
    // under way, and waits for its end afterwards.
    auto picked = f.window->regionPicks()->_onRegionSelected({100, 100, 300, 200});
    TemplateManagerDialog* manager = nullptr;
    // The manager appears after the texts and the template list have been answered, so the window
    // is polled for it.
    QTRY_VERIFY((manager = f.window->findChild<TemplateManagerDialog*>()) != nullptr);
    const QString config = manager->editor()->toPlainText();
    // The template stores the size in whole points: 595.28 becomes 595.0 and 841.89 becomes 842.0.
    // The stale A3 width would read 1191.0.
    QVERIFY2(config.contains("\"page_width\": 595.0,\n  \"page_height\": 842.0,"), qPrintable(config));
    manager->closeButton()->click();
    test::wait(std::move(picked));

    // A page the engine does not list has no known size.
    test::wait(f.window->previewer()->_showRecordInPreview(recordOf(QStringLiteral("/d/b.pdf"), QStringLiteral("pdf_ocr"), 5, {1, 2, 3, 4})));
    QCOMPARE(f.state()->preview().pageWidth, 0.0);
    QCOMPARE(f.state()->preview().pageHeight, 0.0);
}

// A pick needs a load of the matching kind: drawing data for the two CAD picks, a page image for
// the two PDF picks. A refusal says what to open or which pick to use instead.
void TestPreviewFlow::pickStarts_data() {
    QTest::addColumn<QString>("shown");  // "", "a.dxf", "a.pdf"
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("title, nothing shown") << "" << "title" << "请先在文件列表中单击选择一个 DXF/DWG 图纸以显示预览" << false;
    QTest::newRow("title on pdf") << "a.pdf" << "title" << "DXF 标题栏框选仅支持 CAD 图纸（DXF/DWG），PDF 请用 PDF 标题栏框选" << false;
    QTest::newRow("title on dxf") << "a.dxf" << "title" << "在预览中拖拽框选标题栏区域，松开后自动生成标题栏区域模板" << true;
    QTest::newRow("dxf bom on pdf") << "a.pdf" << "dxf_bom" << "DXF BOM 框选仅支持 CAD 图纸（DXF/DWG），PDF 请用 PDF BOM 框选" << false;
    QTest::newRow("dxf bom on dxf") << "a.dxf" << "dxf_bom" << "在预览中拖拽框选 BOM 表区域，松开后自动生成 DXF BOM 模板" << true;
    QTest::newRow("ocr, nothing shown") << "" << "ocr" << "请先在文件列表中单击选择一个 PDF 图纸以显示预览" << false;
    QTest::newRow("ocr on dxf") << "a.dxf" << "ocr" << "PDF 标题栏框选仅支持 PDF 图纸" << false;
    QTest::newRow("ocr on pdf") << "a.pdf" << "ocr" << "在预览中拖拽框选标题栏区域，松开后自动生成 PDF 标题栏模板" << true;
    QTest::newRow("bom on dxf") << "a.dxf" << "bom" << "PDF BOM 框选仅支持 PDF 图纸" << false;
    QTest::newRow("bom on pdf") << "a.pdf" << "bom" << "在预览中拖拽框选 BOM 表区域（柱表/梁表/构件表等），松开后自动生成 PDF BOM 模板" << true;
}

void TestPreviewFlow::pickStarts() {
    QFETCH(QString, shown);
    QFETCH(QString, pick);
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    Fixture f;
    // The state is filled in directly, without the engine, because starting a pick depends on what
    // is shown and not on how it got there.
    f.setPreview([&](PreviewState& p) {
        if (shown.endsWith(".pdf")) p.load = loadPdfPagePreview("png");
        else if (!shown.isEmpty()) p.load = loadDxfPreview(PreviewData{});
        if (!shown.isEmpty()) p.path = "/d/" + shown;
    });
    RegionPickController* picks = f.window->regionPicks();
    if (pick == "title") picks->_startTitleRegionPick();
    else if (pick == "dxf_bom") picks->_startDxfBomRegionPick();
    else if (pick == "ocr") picks->_startOcrRegionPick();
    else picks->_startBomRegionPick();
    QCOMPARE(f.lastSnack(), message);
    QCOMPARE(f.state()->regionPicking, accepted);
    // The title pick is stored under the name "title_region", the others under their own. A
    // refused pick leaves the mode of a fresh state, "ocr".
    QCOMPARE(f.state()->regionPickMode, accepted ? (pick == "title" ? QStringLiteral("title_region") : pick) : QStringLiteral("ocr"));
}

void TestPreviewFlow::drawingConfirmation() {
    Fixture f;
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/a.dxf")}));
    f.window->regionPicks()->_startTitleRegionPick();

    // No drawing number in the region: its texts are listed; "重新框选" picks again.
    f.server.route("/api/drawing/region_texts", {200, kJson, R"({"fields":{},"texts":["  ","甲",3,"乙"]})"});
    // The texts are copied out while the dialog is open, so they can be compared after the call
    // has finished with it.
    QString title, body;
    f.prompter->onDialog = [&](QDialog* d) {
        title = d->windowTitle();
        body = d->findChild<QLabel*>("dialogBody")->text();
        return click(d, QStringLiteral("重新框选"));
    };
    test::wait(f.window->regionPicks()->_onRegionSelected({10, 20, 30, 40}));
    QCOMPARE(title, QStringLiteral("框选区域内未识别到「图号」标签"));
    // The blank entry is dropped and the number 3 is listed as text, so four entries give three
    // lines.
    QCOMPARE(body, QStringLiteral("区域内识别到的文字：\n甲\n3\n乙"));
    // Must be read before the event loop runs again, because picking is switched back on a moment
    // later.
    QVERIFY(!f.state()->regionPicking);
    QCOMPARE(f.lastSnack(), QStringLiteral("请重新框选标题栏区域（可先滚轮放大预览）"));
    QTRY_VERIFY(f.state()->regionPicking);  // back on after a frame
    const auto request = QJsonDocument::fromJson(f.server.requests.last().body).object();
    QCOMPARE(request.value("region").toArray().size(), 4);
    QCOMPARE(request.value("field_map").toObject().value("图号").toString(), QStringLiteral("图号"));

    // An empty region says so; cancelling the anchor ends without a template.
    f.server.route("/api/drawing/region_texts", {200, kJson, R"({"texts":[]})"});
    QStringList titles;
    f.prompter->onDialog = [&](QDialog* d) {
        titles << d->windowTitle();
        // Two dialogs can come up in a row. The object name tells the confirmation, which is
        // answered with save, from the anchor choice, which is cancelled.
        if (d->objectName() == "regionConfirmDialog") {
            body = d->findChild<QLabel*>("dialogBody")->text();
            return click(d, QStringLiteral("仍然保存"));
        }
        return click(d, QStringLiteral("取消"));
    };
    test::wait(f.window->regionPicks()->_onRegionSelected({10, 20, 30, 40}));
    // The order matters as well: the question about the missing label comes before the anchor
    // choice. The reply has no "fields" object at all and counts as without a drawing number.
    QCOMPARE(titles, (QStringList{"框选区域内未识别到「图号」标签", "选择区域定位方式"}));
    QCOMPARE(body, QStringLiteral("区域内没有任何文字，可能框选到了空白位置。"));
    QVERIFY(!f.state()->regionPicking);

    // A failed request goes straight on to the anchor, without a confirmation.
    f.server.route("/api/drawing/region_texts", {500, kJson, "{}"});
    // The cancelled template ended the pick, so mode and flag are set by hand for another one,
    // this time for the BOM.
    f.state()->regionPickMode = "dxf_bom";
    f.state()->setRegionPicking(true);
    // The dialog handler above is still installed and keeps appending to this list, so the earlier
    // titles have to go first.
    titles.clear();
    test::wait(f.window->regionPicks()->_onRegionSelected({10, 20, 30, 40}));
    QCOMPARE(titles, (QStringList{"选择区域定位方式"}));
    QVERIFY(!f.state()->regionPicking);
    QCOMPARE(f.lastSnack(), QStringLiteral("已取消创建 DXF BOM 模板"));
}

void TestPreviewFlow::drawingRequestsNameTheConfiguredConverter() {
    Fixture f;
    AppConfig& config = ConfigManager::instance().config;
    const auto restore = qScopeGuard([&config, saved = config] { config = saved; });
    auto converterOf = [](const QByteArray& body) {
        const QJsonObject o = QJsonDocument::fromJson(body).object();
        return QStringList{o.value("oda_path").toString(), o.value("oda_version").toString(),
                           QString::number(o.value("oda_timeout").toInteger(-1))};
    };
    config.odaPath = QStringLiteral("/opt/oda/ODAFileConverter");
    config.odaVersion = QStringLiteral("ACAD2013");
    config.odaTimeout = 45;
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/a.dwg")}));
    QCOMPARE(converterOf(f.server.requests.last().body),
             (QStringList{QStringLiteral("/opt/oda/ODAFileConverter"), QStringLiteral("ACAD2013"), QStringLiteral("45")}));

    // Settings changed since: the next request names them, not the earlier ones.
    config.odaPath.clear();
    f.window->regionPicks()->_startTitleRegionPick();
    f.server.route("/api/drawing/region_texts", {200, kJson, R"({"fields":{},"texts":[]})"});
    f.prompter->onDialog = [&](QDialog* d) { return click(d, QStringLiteral("重新框选")); };
    test::wait(f.window->regionPicks()->_onRegionSelected({10, 20, 30, 40}));
    const auto picked = std::find_if(f.server.requests.rbegin(), f.server.requests.rend(), [](const test::RecordedRequest& r) {
        return r.target.startsWith("/api/drawing/region_texts");
    });
    QVERIFY(picked != f.server.requests.rend());
    QCOMPARE(converterOf(picked->body), (QStringList{QString(), QStringLiteral("ACAD2013"), QStringLiteral("45")}));
}

void TestPreviewFlow::pageConfirmation() {
    Fixture f;
    f.setPreview([](PreviewState& p) {
        p.load = loadPdfPagePreview("png");
        p.path = "/d/a.pdf";
        // A page other than the first, so the request below shows that the page in view is sent
        // along.
        p.page = 1;
    });
    f.window->regionPicks()->_startOcrRegionPick();

    // No texts: the diagnosis from the debug object.
    f.server.route("/api/preview/region_texts",
                   {200, kJson, R"({"texts":[],"debug":{"vec":0,"ocr":true,"ocr_words":2,"logs":["a","b","c","d"]}})"});
    QStringList notes;
    QString title;
    f.prompter->onDialog = [&](QDialog* d) {
        if (d->objectName() != "regionConfirmDialog") return click(d, QStringLiteral("取消"));
        title = d->windowTitle();
        // The diagnosis sits in a label of its own, so the texts of all labels are collected and
        // searched.
        for (QLabel* l : d->findChildren<QLabel*>()) notes << l->text();
        return click(d, QStringLiteral("重新框选"));
    };
    test::wait(f.window->regionPicks()->_onRegionSelected({100, 50, 300, 250}));
    QCOMPARE(title, QStringLiteral("框选区域内未识别到文字"));
    // The debug object becomes readable lines, and the log is cut after three entries: "d" does
    // not appear.
    QVERIFY(notes.contains(QStringLiteral("诊断：区域内矢量词: 0\nOCR识别: 已执行\nOCR词数: 2\na\nb\nc")));
    const auto request = QJsonDocument::fromJson(f.server.requests.last().body).object();
    QCOMPARE(request.value("page").toInt(), 1);
    // The region arrives in image pixels and is sent in PDF points. At two pixels per point, 100,
    // 50, 300, 250 becomes 50, 25, 150, 125.
    QCOMPARE(request.value("region").toArray(), (QJsonArray{50, 25, 150, 125}));
    QTRY_VERIFY(f.state()->regionPicking);

    // A failed request: the error in red; cancelling picks again without a message.
    f.server.route("/api/preview/region_texts", {404, kJson, R"({"detail":"页码超出范围"})"});
    notes.clear();
    // A marker message. If it is still the last one afterwards, the cancelled dialog added none of
    // its own.
    f.window->snackBar()->show(QStringLiteral("-"));
    f.prompter->onDialog = [&](QDialog* d) {
        title = d->windowTitle();
        for (QLabel* l : d->findChildren<QLabel*>()) notes << l->text();
        return click(d, QStringLiteral("取消，重新框选"));
    };
    test::wait(f.window->regionPicks()->_onRegionSelected({100, 50, 300, 250}));
    QCOMPARE(title, QStringLiteral("识别请求失败"));
    QVERIFY(notes.contains(QStringLiteral("页码超出范围")));
    QCOMPARE(f.lastSnack(), QStringLiteral("-"));
    QTRY_VERIFY(f.state()->regionPicking);
    // The progress dialog may already be deleted or may just be hidden. Both count as gone.
    QVERIFY(!f.window->findChild<QDialog*>("regionProgressDialog") ||
            !f.window->findChild<QDialog*>("regionProgressDialog")->isVisible());
}

// The first click asks for the drawing at once; it is shown when the double-click
// time has passed, from that one request. A double click only opens the file.
void TestPreviewFlow::firstClickLoadsAhead() {
    Fixture f;
    f.state()->setRecords({recordOf(QStringLiteral("/d/a.dxf"), QStringLiteral("cad"), 0, {1, 2, 3, 4}),
                           recordOf(QStringLiteral("/d/b.dxf"), QStringLiteral("cad"), 0, {5, 6, 7, 8})});
    ResultPanel* panel = f.window->resultPanel();
    panel->clickRow(0);
    QTRY_COMPARE(f.countOf("/api/drawing/entities"), 1);  // before the interval is over
    QVERIFY(f.state()->preview().path.isEmpty());          // ... and not shown yet
    QTRY_COMPARE(f.state()->preview().path, QStringLiteral("/d/a.dxf"));
    QVERIFY(f.state()->preview().load && f.state()->preview().load->data);
    QCOMPARE(*f.state()->preview().highlight, (QList<double>{1, 2, 3, 4}));
    QCOMPARE(f.countOf("/api/drawing/entities"), 1);
    // A double click on the other row: loaded ahead but not shown, the file opened.
    QStringList opened;
    desktop::setLauncherForTesting([&](const QString&, const QString& path) { opened << path; });
    panel->clickRow(1);
    panel->doubleClickRow(1);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QCOMPARE(f.state()->preview().path, QStringLiteral("/d/a.dxf"));
    desktop::setLauncherForTesting([](const QString&, const QString&) {});
}

// A load that lasts shows the busy sign until its drawing is there; a quick one never does.
void TestPreviewFlow::slowLoadShowsBusy() {
    Fixture f;
    PreviewPanel* panel = f.window->previewPanel();
    test::wait(f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/quick.dxf")}));
    QVERIFY(!panel->busyShown());
    f.server.route("/api/drawing/entities", {200, kJson, kEntities, 2000});
    auto load = f.window->previewer()->_openPreview(FileEntry{QStringLiteral("/d/slow.dxf")});
    QTRY_VERIFY(panel->busyShown());
    QVERIFY(f.state()->previewLoading());
    test::wait(std::move(load));
    QCOMPARE(f.state()->preview().path, QStringLiteral("/d/slow.dxf"));
    QVERIFY(!panel->busyShown());
}

// Supplies main() with an application object. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPreviewFlow)
#include "tst_preview_flow.moc"

// The preview and region templates against the real engine: a drawing shown
// from the file list, a result marked on it, a title-block template made by
// dragging over the preview, saved in the manager and used by the next task.
// With KOVELA_PREVIEW_SCREENSHOT set, the window with the marked title block is
// saved to that PNG file.
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLineEdit>
#include <QtTest>

#include "preview/preview_panel.h"
#include "preview/region_select_overlay.h"
#include "services/desktop.h"
#include "services/process_communicator.h"
#include "support/dxf_builder.h"
#include "support/test_support.h"
#include "support/window_fixture.h"
#include "ui/controllers/files_controller.h"
#include "ui/controllers/preview_controller.h"
#include "ui/controllers/region_pick_controller.h"
#include "ui/controllers/task_controller.h"
#include "ui/dialogs/template_manager_dialog.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/theme.h"
#include "ui/snack_bar.h"
#include "ui/widgets/file_list_panel.h"
#include "ui/widgets/result_panel.h"

using namespace kovela;

namespace {

// An A3 sheet with a frame, some part geometry and a title block in the
// lower right corner.
QByteArray titleBlockDrawing() {
    testsupport::DxfBuilder b;
    b.extents(0, 0, 420, 297);
    b.rect(0, 0, 420, 297);
    b.rect(10, 10, 410, 287);
    for (int i = 0; i < 40; ++i) b.line(40 + i * 5, 120, 60 + i * 5, 220);
    b.circle(200, 170, 40);
    b.arc(200, 170, 60, 0, 120);
    b.rect(260, 10, 410, 60);
    b.line(260, 35, 410, 35);
    b.line(320, 10, 320, 60);
    b.text(265, 42, 5, QStringLiteral("图号").toStdString());
    b.text(325, 42, 5, "KV-4711");
    b.text(265, 17, 5, QStringLiteral("名称").toStdString());
    b.text(325, 17, 5, QStringLiteral("支架").toStdString());
    return QByteArray::fromStdString(b.str());
}

// Model-space geometry far from the origin, and two paper layouts, each a
// sheet with its own title block.
QByteArray twoLayoutDrawing() {
    testsupport::DxfBuilder b;
    for (int i = 0; i < 20; ++i) b.line(-25'000'000 + i * 10, -25'000'000, -25'000'000 + i * 10, -24'999'800);
    for (const char* sheet : {"A3-Layout", "第二张"}) {
        const std::string number = std::string("KV-") + (sheet[0] == 'A' ? "1001" : "1002");
        b.beginLayout(sheet);
        b.rect(0, 0, 420, 297);
        b.rect(260, 10, 410, 60);
        b.line(260, 35, 410, 35);
        b.line(320, 10, 320, 60);
        b.text(265, 42, 5, QStringLiteral("图号").toStdString());
        b.text(325, 42, 5, number);
        b.text(265, 17, 5, QStringLiteral("名称").toStdString());
        b.text(325, 17, 5, QStringLiteral("支架").toStdString());
        b.endLayout();
    }
    return QByteArray::fromStdString(b.str());
}

struct Fixture : test::EngineWindow {
    Fixture() : test::EngineWindow(QStringLiteral(KOVELA_BIN_DIR), 1400, 900) { window->tasks()->pollIntervalMs = 100; }

    // Runs one task over every ticked file and waits for its records; the
    // log and the questions asked when there are none.
    QString runTask(const QString& output) {
        QDir().mkpath(box.path("out"));
        prompter->saveAnswer = box.path(output);
        prompter->onDialog = [](QDialog*) { return int(QDialog::Accepted); };
        state()->setRecords({});
        test::wait(window->tasks()->_startParsing());
        QDeadlineTimer deadline(60000);
        while ((!state()->activeTasks.isEmpty() || state()->records.isEmpty()) && !deadline.hasExpired())
            QTest::qWait(50);
        if (!state()->records.isEmpty()) return {};
        QStringList lines = prompter->asked;
        for (const LogItem& l : state()->logs) lines << l.level + ": " + l.message;
        return lines.join('\n');
    }
};

// With KOVELA_PREVIEW_SHOTS set to a folder, saves the window there in the
// light and the dark theme as <name>-light.png and <name>-dark.png.
void shots(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("KOVELA_PREVIEW_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    const QPalette before = QApplication::palette();
    for (const bool dark : {false, true}) {
        QApplication::setPalette(theme::palette(dark));
        QTest::qWait(400);  // the page image is averaged to the new size off the GUI thread
        window->grab().save(dir + QLatin1Char('/') + name + (dark ? "-dark.png" : "-light.png"));
    }
    QApplication::setPalette(before);
}

// Pixels of the drawing area where a point of the drawing (y up) is shown.
QPoint pixelOf(PreviewPanel* panel, double x, double y) {
    const double flipC = panel->_dxfFlipC().value_or(0);
    return panel->viewTransform().map(QPointF(x, flipC - y)).toPoint();
}

}  // namespace

class TestPreviewTemplates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { desktop::setLauncherForTesting([](const QString&, const QString&) {}); }
    void regionTemplateEndToEnd();
    void pdfPageRegion();
    void paperLayoutRecordsAndABrokenFile();
};

void TestPreviewTemplates::regionTemplateEndToEnd() {
    Fixture f;
    const QString drawing = f.box.write("drawings/A3-支架.dxf", titleBlockDrawing());
    f.window->files()->_addFromPaths({drawing});
    QCOMPARE(f.state()->files.size(), 1);

    // A click on the file shows its geometry.
    f.window->fileListPanel()->toggleEntry(0);
    if (!f.state()->files.first().selected) f.window->fileListPanel()->toggleEntry(0);
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->preview().load && f.state()->preview().load->data, 30000);
    QCOMPARE(f.state()->preview().path, drawing);
    QVERIFY(f.state()->preview().load->data->entities.size() >= 50);
    PreviewPanel* panel = f.window->previewPanel();
    QTRY_VERIFY(panel->viewTransform().m11() > 0.5);  // fitted to the area

    // A task reads the drawing; clicking its record marks the title block
    // without loading the drawing again.
    const QString firstRun = f.runTask("out/first.xlsx");
    QVERIFY2(firstRun.isEmpty(), qPrintable(firstRun));
    const ParsingRecord record = f.state()->records.first();
    QCOMPARE(record.field("图号"), QStringLiteral("KV-4711"));
    QVERIFY(record.highlight);
    const auto shown = f.state()->preview().load;
    f.window->resultPanel()->onSelect(record);
    QTRY_VERIFY(f.state()->preview().highlight.has_value());
    QTest::qWait(200);
    QCOMPARE(f.state()->preview().load, shown);
    QCOMPARE(*f.state()->preview().highlight, *record.highlight);

    if (const QByteArray shot = qgetenv("KOVELA_PREVIEW_SCREENSHOT"); !shot.isEmpty()) {
        QTest::qWait(300);
        QVERIFY(f.window->grab().save(QString::fromUtf8(shot)));
    }

    // Drag over the title block: the engine finds the drawing number in it.
    f.window->regionPicks()->_startTitleRegionPick();
    QTRY_VERIFY(panel->overlay() && panel->overlay()->isVisible());
    QString confirmation;
    QStringList asked;
    f.prompter->onDialog = [&](QDialog* d) {
        asked << d->windowTitle();
        if (d->objectName() == "regionConfirmDialog") confirmation = test::labelTexts(d);
        return int(QDialog::Accepted);  // "确认，下一步", then the preselected anchor
    };
    RegionSelectOverlay* overlay = panel->overlay();
    const QPoint from = pixelOf(panel, 258, 62), to = pixelOf(panel, 412, 8);
    QTest::mousePress(overlay, Qt::LeftButton, {}, from);
    QTest::mouseMove(overlay, (from + to) / 2);
    QTest::mouseMove(overlay, to);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);

    TemplateManagerDialog* manager = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((manager = f.window->findChild<TemplateManagerDialog*>()) != nullptr, 30000);
    QCOMPARE(asked, (QStringList{"框选内容确认", "选择区域定位方式"}));
    QVERIFY2(confirmation.contains(QStringLiteral("图号：KV-4711")), qPrintable(confirmation));
    QVERIFY(!f.state()->regionPicking);
    QCOMPARE(manager->windowTitle(), QStringLiteral("DXF 标题栏模板（已填入框选区域）"));
    const QString name = manager->nameEdit()->text();
    QVERIFY(name.startsWith("title_"));
    const QString config = manager->editor()->toPlainText();
    QVERIFY2(config.startsWith("{\n  \"mode\": \"region_text\",\n  \"anchor\": \"lt_pct\",\n  \"region\": ["), qPrintable(config));

    // Saved in the manager, selected for the next task, reported by its record.
    manager->saveButton()->click();
    const QString saved = QStringLiteral("模板\"%1\"已保存").arg(name);
    QTRY_VERIFY_WITH_TIMEOUT(f.window->snackBar()->history().contains(saved), 10000);
    manager->closeButton()->click();
    f.state()->setTemplateSelections({name}, {}, {}, {});
    const QString secondRun = f.runTask("out/second.xlsx");
    QVERIFY2(secondRun.isEmpty(), qPrintable(secondRun));
    QCOMPARE(f.state()->records.first().usedTemplate, name);
    QCOMPARE(f.state()->records.first().field("图号"), QStringLiteral("KV-4711"));
}

// A PDF page from the file list is rendered by the engine and shown as an
// image; a region dragged over its title block is read by the engine and
// becomes a PDF title-block template in points.
void TestPreviewTemplates::pdfPageRegion() {
    Fixture f;
    test::wait(f.window->communicator()->startBackend());
    const SampleFiles samples = test::wait(f.window->communicator()->sampleFiles());
    QString pdf;
    for (const QString& file : samples.files)
        if (file.endsWith(".pdf")) pdf = file;
    QVERIFY(!pdf.isEmpty());
    f.window->files()->_addFromPaths({pdf});
    f.window->fileListPanel()->toggleEntry(0);
    QTRY_VERIFY_WITH_TIMEOUT(f.state()->preview().load && f.state()->preview().load->png, 30000);
    QCOMPARE(f.state()->preview().pageWidth, 842.0);
    QCOMPARE(f.state()->preview().pageHeight, 595.0);
    PreviewPanel* panel = f.window->previewPanel();
    QTRY_VERIFY_WITH_TIMEOUT(panel->imageSize().has_value(), 10000);
    QCOMPARE(*panel->imageSize(), QSizeF(1684, 1190));  // rendered at scale 2
    QTRY_VERIFY(panel->viewTransform().m11() > 0.1 && panel->viewTransform().m11() < 1);
    shots(f.window.get(), "pdf-page");

    f.window->regionPicks()->_startOcrRegionPick();
    QTRY_VERIFY(panel->overlay() && panel->overlay()->isVisible());
    QString confirmation;
    f.prompter->onDialog = [&](QDialog* d) {
        if (d->objectName() == "regionConfirmDialog") confirmation = test::labelTexts(d);
        return int(QDialog::Accepted);
    };
    // Page points to image pixels (x2) to drawing-area pixels.
    const QPoint from = panel->viewTransform().map(QPointF(488 * 2, 500 * 2)).toPoint();
    const QPoint to = panel->viewTransform().map(QPointF(836 * 2, 590 * 2)).toPoint();
    RegionSelectOverlay* overlay = panel->overlay();
    QTest::mousePress(overlay, Qt::LeftButton, {}, from);
    QTest::mouseMove(overlay, to);
    QTest::mouseRelease(overlay, Qt::LeftButton, {}, to);

    TemplateManagerDialog* manager = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((manager = f.window->findChild<TemplateManagerDialog*>()) != nullptr, 60000);
    QVERIFY2(confirmation.contains("KV-2024-002"), qPrintable(confirmation));
    QCOMPARE(manager->windowTitle(), QStringLiteral("PDF 标题栏模板（已填入框选区域）"));
    QVERIFY(manager->nameEdit()->text().startsWith("ocr_"));
    const QString config = manager->editor()->toPlainText();
    QVERIFY2(config.startsWith("{\n  \"page_index\": 0,\n  \"title_region\": [") &&
                 config.contains("\"page_width\": 842.0,\n  \"page_height\": 595.0,"),
             qPrintable(config));
    manager->closeButton()->click();
}

// Records read from paper layouts are shown on their own layout with the
// title block marked; a file that cannot be shown replaces what was shown
// with the reason.
void TestPreviewTemplates::paperLayoutRecordsAndABrokenFile() {
    Fixture f;
    const QString drawing = f.box.write("drawings/two-sheets.dxf", twoLayoutDrawing());
    f.window->files()->_addFromPaths({drawing});
    const QString report = f.runTask("out/layouts.xlsx");
    QVERIFY2(report.isEmpty(), qPrintable(report));
    QStringList layouts;
    for (const ParsingRecord& r : f.state()->records)
        if (r.highlight) layouts << r.layout;
    QVERIFY2(layouts.contains("A3-Layout") && layouts.contains(QStringLiteral("第二张")), qPrintable(layouts.join(',')));

    for (const ParsingRecord& record : f.state()->records) {
        if (!record.highlight || record.layout == "Model") continue;
        f.window->resultPanel()->onSelect(record);
        QTRY_VERIFY_WITH_TIMEOUT(f.state()->preview().layout == record.layout && f.state()->preview().load &&
                                     f.state()->preview().load->data, 30000);
        const PreviewData& data = *f.state()->preview().load->data;
        // The layout's sheet, not model space: its extents and its own drawing number.
        QCOMPARE(data.bounds, (QList<double>{0, 0, 420, 297}));
        QStringList texts;
        for (const PreviewEntityData& e : data.entities) texts << e.text;
        QVERIFY2(texts.contains(record.field("图号")), qPrintable(texts.join(',')));
        // The mark lies on the sheet, around the title block.
        const QList<double>& h = *record.highlight;
        QVERIFY2(h[0] >= 250 && h[2] <= 420 && h[1] >= 0 && h[3] <= 70,
                 qPrintable(QStringLiteral("%1 %2 %3 %4").arg(h[0]).arg(h[1]).arg(h[2]).arg(h[3])));
        shots(f.window.get(), record.layout == "A3-Layout" ? "layout-a3" : "layout-second");
    }

    // A broken file: the pane says why instead of keeping the drawing.
    const QString broken = f.box.write("drawings/broken.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n");
    f.window->files()->_addFromPaths({broken});
    test::wait(f.window->previewer()->_openPreview(FileEntry{broken}));
    QVERIFY(f.state()->preview().load && !f.state()->preview().load->data && !f.state()->preview().load->png);
    QVERIFY2(f.state()->preview().load->failure.startsWith(QStringLiteral("预览失败：broken.dxf - ")),
             qPrintable(f.state()->preview().load->failure));
    QVERIFY(!f.window->previewPanel()->showsDrawing());
    shots(f.window.get(), "broken-file");
}

QTEST_MAIN(TestPreviewTemplates)
#include "tst_preview_templates.moc"

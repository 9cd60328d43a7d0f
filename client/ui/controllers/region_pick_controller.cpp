/*
 * Turns a rectangle dragged over the preview into a prefilled template. A pick start checks that
 * the preview fits, stores the mode in the shared state and turns picking on; the finished
 * rectangle comes back through _onRegionSelected, which goes one way for drawings and another for
 * page images. Both ways normally show what the region holds, let the user accept or drag again,
 * then ask for an anchor and open the template manager. The mode stored at the start decides at
 * the end which template is made. Since the object may go away during a wait, the coroutines test
 * a QPointer before they touch members again.
 */
#include "region_pick_controller.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <memory>

#include "constants.h"
#include "models/template_json.h"
#include "models/preview_data.h"
#include "models/region_anchor.h"
#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "template_controller.h"
#include "ui/dialogs/region_dialogs.h"
#include "ui/main_state.h"
#include "services/prompter.h"

namespace kovela {

namespace {

const QColor kRed(0xE5, 0x39, 0x35);

// The comparison ignores case, so "A1.PDF" counts as a PDF too.
bool endsWithPdf(const QString& path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// The last five digits of the millisecond clock, without leading zeros: 1700000012345 gives
// "12345" and 1700000000042 gives "42". The values come round again every 100 seconds, so the
// suffix alone does not make a name unique. The first pair of parentheses fetches the clock
// function, the second calls it.
QString nameSuffix() { return QString::number(RegionPickController::nowMs()() % 100000); }

}  // namespace

// Returns a reference to the one static function object, so assigning to the result replaces the
// clock for every later nameSuffix() call.
std::function<qint64()>& RegionPickController::nowMs() {
    static std::function<qint64()> clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return clock;
}

RegionPickController::RegionPickController(const ControllerContext& context, TemplateController* templates)
    : ControllerBase(context), m_templates(templates) {}

void RegionPickController::startPickFor(const QString& kind) {
    if (kind == QLatin1String("ocr")) _startOcrRegionPick();
    else if (kind == QLatin1String("bom")) _startBomRegionPick();
    else if (kind == QLatin1String("title_bar")) _startTitleRegionPick();
    else if (kind == QLatin1String("dxf_bom")) _startDxfBomRegionPick();
}

// ---- pick starts

void RegionPickController::startPick(Kind kind, const QString& mode, const QString& wrongKindText,
                                     const QString& acceptedText) {
    MainState* state = m_state;
    const PreviewState& preview = state->preview();
    // A load that only says why the file failed is nothing to pick on.
    if (!preview.showsSomething() || preview.path.isEmpty()) {
        snack(kind == Kind::Drawing ? QStringLiteral("请先在文件列表中单击选择一个 DXF/DWG 图纸以显示预览")
                                               : QStringLiteral("请先在文件列表中单击选择一个 PDF 图纸以显示预览"));
        return;
    }
    // A drawing pick is refused for a loaded page image as well as for a .pdf path, while a PDF
    // pick looks at the path alone. The load is dereferenced here, so this test has to stay behind
    // the early return above.
    const bool wrongKind = kind == Kind::Drawing ? (preview.load->png != nullptr || endsWithPdf(preview.path))
                                                 : !endsWithPdf(preview.path);
    if (wrongKind) {
        snack(wrongKindText);
        return;
    }
    // The mode is stored before picking goes on, so it is already right for whatever reacts to the
    // switch. It stays stored when picking goes off, and the confirmation steps read it from
    // there.
    state->regionPickMode = mode;
    state->setRegionPicking(true);
    snack(acceptedText);
}

void RegionPickController::_startTitleRegionPick() {
    startPick(Kind::Drawing, QStringLiteral("title_region"),
              QStringLiteral("DXF 标题栏框选仅支持 CAD 图纸（DXF/DWG），PDF 请用 PDF 标题栏框选"),
              QStringLiteral("在预览中拖拽框选标题栏区域，松开后自动生成标题栏区域模板"));
}

void RegionPickController::_startDxfBomRegionPick() {
    startPick(Kind::Drawing, QStringLiteral("dxf_bom"),
              QStringLiteral("DXF BOM 框选仅支持 CAD 图纸（DXF/DWG），PDF 请用 PDF BOM 框选"),
              QStringLiteral("在预览中拖拽框选 BOM 表区域，松开后自动生成 DXF BOM 模板"));
}

void RegionPickController::_startOcrRegionPick() {
    startPick(Kind::Pdf, QStringLiteral("ocr"), QStringLiteral("PDF 标题栏框选仅支持 PDF 图纸"),
              QStringLiteral("在预览中拖拽框选标题栏区域，松开后自动生成 PDF 标题栏模板"));
}

void RegionPickController::_startBomRegionPick() {
    startPick(Kind::Pdf, QStringLiteral("bom"), QStringLiteral("PDF BOM 框选仅支持 PDF 图纸"),
              QStringLiteral("在预览中拖拽框选 BOM 表区域（柱表/梁表/构件表等），松开后自动生成 PDF BOM 模板"));
}

void RegionPickController::repick(bool withMessage) {
    MainState* state = m_state;
    // The mode is left as it is, so the repeated pick makes the same kind of template. The timer
    // below has this object as its context and therefore does not fire once the controller is
    // destroyed.
    state->setRegionPicking(false);
    // One frame without the overlay gives a fresh one, without the old rectangle.
    QTimer::singleShot(16, this, [this] { m_state->setRegionPicking(true); });
    if (withMessage) snack(QStringLiteral("请重新框选标题栏区域（可先滚轮放大预览）"));
}

// ---- confirming a region

QCoro::Task<> RegionPickController::_onRegionSelected(QList<double> region) {
    const PreviewState& preview = m_state->preview();
    // Without a load there is neither a scale nor geometry to relate the rectangle to, so the
    // region is dropped silently.
    if (!preview.load) co_return;
    if (preview.load->png) {
        // Image pixels back to page points, with the scale the page was loaded at.
        QList<double> points;
        // Even positions are x values and odd ones y values. With both scales at 2, the pixels
        // 200, 100, 400, 300 become the points 100, 50, 200, 150.
        for (qsizetype i = 0; i < region.size(); ++i)
            points.append(region[i] / (i % 2 == 0 ? preview.load->scaleX : preview.load->scaleY));
        co_await confirmPageRegion(points);
    } else {
        co_await confirmDrawingRegion(region);
    }
}

// Asks the engine for the texts inside the region and has the user confirm them. If that request
// fails, the confirmation is skipped and the template is still made, because the region itself
// does not depend on the texts. The region is taken by value since it must outlive the waits.
QCoro::Task<> RegionPickController::confirmDrawingRegion(QList<double> region) {
    QPointer<RegionPickController> self(this);
    MainState* state = m_state;
    const QString path = state->preview().path;
    OrderedTextMap fields;
    QStringList texts;
    bool answered = false;
    try {
        OrderedTextMap fieldMap;
        // Only the drawing number label is looked for. Whether it turns up decides between the
        // plain confirmation and the warning further down.
        fieldMap.append({QString::fromUtf8("图号"), QString::fromUtf8("图号")});
        const RegionTexts reply = co_await m_link->regionTexts(
            path, region, fieldMap, ConverterSettings::fromConfig(ConfigManager::instance().config));
        fields = reply.fields;
        // The cut to twelve comes before blank texts are dropped, so the dialog may list fewer
        // than twelve even when more were found.
        for (const QString& text : reply.texts.mid(0, 12))
            if (!text.trimmed().isEmpty()) texts << text;
        answered = true;
    } catch (const std::exception&) {
        answered = false;
    }
    if (!self) co_return;
    // Copied before the dialog opens, so the choice of template below does not depend on what
    // happens to the state meanwhile.
    const QString mode = m_state->regionPickMode;
    if (answered) {
        RegionConfirmContent content;
        content.secondary = QString::fromUtf8("重新框选");
        const bool hasNumber =
            std::any_of(fields.begin(), fields.end(), [](const auto& f) { return f.first == QString::fromUtf8("图号"); });
        if (hasNumber) {
            content.title = QString::fromUtf8("框选内容确认");
            QStringList lines;
            for (const auto& [label, value] : fields) lines << label + QString::fromUtf8("：") + value;
            content.body = lines.join(QLatin1Char('\n'));
            content.primary = QString::fromUtf8("确认，下一步");
        } else {
            content.title = QString::fromUtf8("框选区域内未识别到「图号」标签");
            content.body = texts.isEmpty() ? QString::fromUtf8("区域内没有任何文字，可能框选到了空白位置。")
                                           : QString::fromUtf8("区域内识别到的文字：\n") + texts.join(QLatin1Char('\n'));
            RegionNote note;
            note.text = QString::fromUtf8("可能框选位置有误。可重新框选（建议先用滚轮放大预览再框选标题栏）。");
            note.color = QColor(QLatin1String(kColorPending));
            content.notes.append(note);
            content.primary = QString::fromUtf8("仍然保存");
        }
        // On false, either a new pick has already been started by confirmed() or this object is
        // gone; in both cases nothing may follow here.
        if (!co_await confirmed(content, /*repickMessage=*/true)) co_return;
    }
    // Picking ends before the anchor dialog and the template manager open, so the overlay is not
    // active behind them.
    m_state->setRegionPicking(false);
    if (mode == QLatin1String("dxf_bom")) co_await _createDxfBomTemplateFromRegion(region);
    else co_await _createTitleTemplateFromRegion(region);
}

// Takes page points, not image pixels; _onRegionSelected has converted them. Unlike the drawing
// path, a failed recognition is shown to the user, who decides whether to go on without it.
QCoro::Task<> RegionPickController::confirmPageRegion(QList<double> points) {
    QPointer<RegionPickController> self(this);
    MainState* state = m_state;
    const QString mode = state->regionPickMode;
    // With live parsing switched off, a BOM region goes straight to its template: no request, no
    // progress dialog and no confirmation. The setting has no effect on title block picks.
    if (mode == QLatin1String("bom") && !ConfigManager::instance().config.bomPickLiveParse) {
        state->setRegionPicking(false);
        co_await _createBomTemplateFromRegion(points);
        co_return;
    }

    // open() returns at once, so the request below runs while the dialog is showing. The QPointer
    // covers the case that the dialog is deleted during the wait, for instance together with its
    // parent.
    QPointer<QDialog> progress(regionProgressDialog(m_parent));
    progress->open();
    PageRegionTexts reply;
    std::optional<QString> failure;
    try {
        reply = co_await m_link->previewRegionTexts(state->preview().path, state->preview().page, points);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    // This comes before the check on self so that the progress dialog also goes away when the
    // controller no longer exists.
    if (progress) progress->deleteLater();
    if (!self) co_return;

    // The optional tells failure from success, not the text in it: an exception with an empty
    // message still lands here and is shown as an unknown error.
    if (failure) {
        RegionConfirmContent content;
        content.title = QString::fromUtf8("识别请求失败");
        RegionNote note;
        note.text = failure->isEmpty() ? QString::fromUtf8("未知错误") : *failure;
        note.color = kRed;
        content.notes.append(note);
        content.secondary = QString::fromUtf8("取消，重新框选");
        content.primary = QString::fromUtf8("仍然继续，跳过识别");
        // The secondary button already says that picking starts again, so the repeated pick comes
        // without the hint message.
        if (!co_await confirmed(content, /*repickMessage=*/false)) co_return;
    } else {
        const QStringList& texts = reply.texts;
        QString diagnosis;
        // The diagnosis is gathered only when no text was found and the reply carries debug data.
        // It takes at most three log lines to keep the note short.
        if (texts.isEmpty() && reply.debug) {
            const RegionDiagnosis& d = *reply.debug;
            QStringList lines;
            lines << QString::fromUtf8("区域内矢量词: ") + d.vectorWords;
            lines << QString::fromUtf8("OCR识别: ") + (d.ocrRan ? QString::fromUtf8("已执行") : QString::fromUtf8("未执行"));
            lines << QString::fromUtf8("OCR词数: ") + d.ocrWords;
            lines << d.logs.mid(0, 3);
            diagnosis = lines.join(QLatin1Char('\n'));
        }
        RegionConfirmContent content;
        content.secondary = QString::fromUtf8("重新框选");
        if (!texts.isEmpty()) {
            content.title = QString::fromUtf8("框选内容确认");
            content.body = QString::fromUtf8("区域内识别到的文字：\n") + texts.mid(0, 12).join(QLatin1Char('\n'));
            content.primary = QString::fromUtf8("确认，下一步");
        } else {
            content.title = QString::fromUtf8("框选区域内未识别到文字");
            content.body = QString::fromUtf8("区域内没有任何文字，可能框选到了空白位置或非文字区域。");
            RegionNote grey;
            grey.text = QString::fromUtf8("标题栏框选应框住含文字的区域。可重新框选（建议先用滚轮放大预览）。");
            grey.color = QColor(QLatin1String(kColorPending));
            content.notes.append(grey);
            if (!diagnosis.isEmpty()) {
                RegionNote orange;
                orange.text = QString::fromUtf8("诊断：") + diagnosis;
                orange.color = QColor(QLatin1String(kColorOrange));
                content.notes.append(orange);
            }
            content.primary = QString::fromUtf8("仍然保存");
        }
        if (!co_await confirmed(content, /*repickMessage=*/true)) co_return;
    }
    m_state->setRegionPicking(false);
    if (mode == QLatin1String("bom")) co_await _createBomTemplateFromRegion(points);
    else co_await _createOcrTemplateFromRegion(points);
}

// Only the dialog's accepted result counts as a yes. Every other way of closing it starts a new
// pick, so callers just return on false. If the controller vanished while the dialog was open, the
// answer is false too, but no pick is started.
QCoro::Task<bool> RegionPickController::confirmed(RegionConfirmContent content, bool repickMessage) {
    QPointer<RegionPickController> self(this);
    const int answer = co_await m_prompter->run(regionConfirmDialog(m_parent, content));
    if (!self) co_return false;
    if (answer == QDialog::Accepted) co_return true;
    repick(repickMessage);
    co_return false;
}

// ---- anchors and templates

QCoro::Task<std::optional<QString>> RegionPickController::_pickAnchorMode() {
    QPointer<RegionPickController> self(this);
    // The choice is shared with the dialog, so it can still be read here after the dialog has
    // finished.
    auto choice = std::make_shared<QString>();
    const int answer = co_await m_prompter->run(anchorDialog(m_parent, choice));
    // An empty result stands for a cancelled dialog as well as for a controller that is gone.
    // Callers therefore test their own QPointer before they report a cancellation.
    if (!self || answer != QDialog::Accepted) co_return std::nullopt;
    co_return std::optional<QString>(QString(*choice));
}

// Width and height from two opposite corners: bounds of 10, 20, 430, 317 give 420 by 297. The
// absolute value makes the order of the corners irrelevant. Without geometry, or with fewer than
// four bounds, both are 0.
std::pair<double, double> RegionPickController::drawingSize() const {
    const auto& load = m_state->preview().load;
    if (!load || !load->data || load->data->bounds.size() < 4) return {0.0, 0.0};
    const QList<double>& b = load->data->bounds;
    return {std::abs(b[2] - b[0]), std::abs(b[3] - b[1])};
}

QCoro::Task<> RegionPickController::_createTitleTemplateFromRegion(QList<double> region) {
    QPointer<RegionPickController> self(this);
    const std::optional<QString> anchor = co_await _pickAnchorMode();
    if (!self || !anchor) co_return;
    // The size is taken from the preview as it stands after the anchor dialog, and goes to
    // regionForAnchor in the same drawing units as the region.
    const auto [w, h] = drawingSize();
    co_await m_templates->openManager(QString::fromUtf8("DXF 标题栏模板（已填入框选区域）"), QString::fromUtf8("title_bar"),
                                      titleRegionConfig(*anchor, regionForAnchor(region, w, h, *anchor)),
                                      QString::fromUtf8("title_") + nameSuffix());
}

QCoro::Task<> RegionPickController::_createDxfBomTemplateFromRegion(QList<double> region) {
    QPointer<RegionPickController> self(this);
    const std::optional<QString> anchor = co_await _pickAnchorMode();
    if (!self) co_return;
    // A cancelled anchor choice is announced here, while the title block and PDF variants end
    // without a message. The controller check has to come first because snack() needs the object.
    if (!anchor) {
        snack(QString::fromUtf8("已取消创建 DXF BOM 模板"));
        co_return;
    }
    const auto [w, h] = drawingSize();
    co_await m_templates->openManager(QString::fromUtf8("DXF BOM 模板（已填入框选区域）"), QString::fromUtf8("dxf_bom"),
                                      dxfBomRegionConfig(*anchor, regionForAnchor(region, w, h, *anchor)),
                                      QString::fromUtf8("dxf_bom_") + nameSuffix());
}

QCoro::Task<> RegionPickController::_createOcrTemplateFromRegion(QList<double> points) {
    co_await createPdfTemplate(points, false);
}

QCoro::Task<> RegionPickController::_createBomTemplateFromRegion(QList<double> points) {
    co_await createPdfTemplate(points, true);
}

// Shared by both PDF kinds; the flag changes only the window title, the template kind, the name
// prefix and what pdfRegionConfig is told. The region must be in page points, the unit that the
// conversion in _onRegionSelected produces, because it is set against the page width and height.
QCoro::Task<> RegionPickController::createPdfTemplate(QList<double> points, bool bom) {
    QPointer<RegionPickController> self(this);
    const std::optional<QString> anchor = co_await _pickAnchorMode();
    if (!self || !anchor) co_return;
    // The reference is taken only after the anchor dialog, so page number and page size are those
    // of the preview at that moment.
    const PreviewState& preview = m_state->preview();
    const double w = preview.pageWidth, h = preview.pageHeight;
    const TemplateConfig config = pdfRegionConfig(bom, preview.page, *anchor, regionForAnchor(points, w, h, *anchor), w, h);
    const QString title = bom ? QString::fromUtf8("BOM 模板（已填入框选区域）") : QString::fromUtf8("PDF 标题栏模板（已填入框选区域）");
    const QString kind = bom ? QString::fromUtf8("bom") : QString::fromUtf8("ocr");
    const QString name = (bom ? QString::fromUtf8("bom_") : QString::fromUtf8("ocr_")) + nameSuffix();
    co_await m_templates->openManager(title, kind, config, name);
}

}  // namespace kovela

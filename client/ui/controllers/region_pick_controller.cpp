#include "region_pick_controller.h"

#include <QDateTime>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <cmath>
#include <memory>

#include "models/json_read.h"
#include "preview/preview_data.h"
#include "preview/region_anchor.h"
#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "template_controller.h"
#include "ui/dialogs/region_dialogs.h"
#include "ui/main_state.h"
#include "ui/main_window.h"
#include "ui/prompter.h"

namespace kovela {

namespace {

const QColor kGrey(0x9E, 0x9E, 0x9E);
const QColor kOrange(0xFF, 0x6D, 0x00);
const QColor kRed(0xE5, 0x39, 0x35);

bool endsWithPdf(const QString& path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

OJson numberList(const QList<double>& values) {
    OJson list = OJson::array();
    for (double v : values) list.push_back(v);
    return list;
}

OJson numberFieldMap() {
    OJson map = OJson::object();
    map["图号"] = "图号";
    return map;
}

QString nameSuffix() { return QString::number(RegionPickController::nowMs()() % 100000); }

}  // namespace

std::function<qint64()>& RegionPickController::nowMs() {
    static std::function<qint64()> clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    return clock;
}

RegionPickController::RegionPickController(MainWindow* window) : QObject(window), m_window(window) {}

// ---- pick starts

void RegionPickController::startPick(Kind kind, const QString& mode, const QString& wrongKindText,
                                     const QString& acceptedText) {
    MainState* state = m_window->state();
    // A load that only says why the file failed is nothing to pick on.
    const bool shown = state->previewLoad && (state->previewLoad->data || state->previewLoad->png);
    if (!shown || state->previewPath.isEmpty()) {
        m_window->_snack(kind == Kind::Drawing ? QStringLiteral("请先在文件列表中单击选择一个 DXF/DWG 图纸以显示预览")
                                               : QStringLiteral("请先在文件列表中单击选择一个 PDF 图纸以显示预览"));
        return;
    }
    const bool wrongKind = kind == Kind::Drawing ? (state->previewLoad->png != nullptr || endsWithPdf(state->previewPath))
                                                 : !endsWithPdf(state->previewPath);
    if (wrongKind) {
        m_window->_snack(wrongKindText);
        return;
    }
    state->regionPickMode = mode;
    state->setRegionPicking(true);
    m_window->_snack(acceptedText);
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
    MainState* state = m_window->state();
    state->setRegionPicking(false);
    QPointer<MainWindow> window(m_window);
    // One frame without the overlay gives a fresh one, without the old rectangle.
    QTimer::singleShot(16, m_window, [window] {
        if (window) window->state()->setRegionPicking(true);
    });
    if (withMessage) m_window->_snack(QStringLiteral("请重新框选标题栏区域（可先滚轮放大预览）"));
}

// ---- confirming a region

QCoro::Task<> RegionPickController::_onRegionSelected(QList<double> region) {
    MainState* state = m_window->state();
    if (!state->previewLoad) co_return;
    if (state->previewLoad->png) {
        QList<double> points;
        for (double v : region) points.append(v / 2);
        co_await confirmPageRegion(points);
    } else {
        co_await confirmDrawingRegion(region);
    }
}

QCoro::Task<> RegionPickController::confirmDrawingRegion(QList<double> region) {
    QPointer<MainWindow> window(m_window);
    MainState* state = m_window->state();
    const QString path = state->previewPath;
    QJsonObject fields;
    QStringList texts;
    bool answered = false;
    try {
        QJsonObject fieldMap;
        fieldMap.insert(QString::fromUtf8("图号"), QString::fromUtf8("图号"));
        const QJsonObject reply = co_await m_window->communicator()->regionTexts(path, region, fieldMap);
        fields = reply.value(QString::fromUtf8("fields")).toObject();
        const QJsonArray list = reply.value(QString::fromUtf8("texts")).toArray();
        for (qsizetype i = 0; i < list.size() && i < 12; ++i) {
            const QString text = json::toText(list.at(i));
            if (!text.trimmed().isEmpty()) texts << text;
        }
        answered = true;
    } catch (const std::exception&) {
        answered = false;
    }
    if (!window) co_return;
    const QString mode = window->state()->regionPickMode;
    if (answered) {
        RegionConfirmContent content;
        content.secondary = QString::fromUtf8("重新框选");
        if (fields.contains(QString::fromUtf8("图号"))) {
            content.title = QString::fromUtf8("框选内容确认");
            QStringList lines;
            for (auto it = fields.begin(); it != fields.end(); ++it) lines << it.key() + QString::fromUtf8("：") + json::toText(it.value());
            content.body = lines.join(QLatin1Char('\n'));
            content.primary = QString::fromUtf8("确认，下一步");
        } else {
            content.title = QString::fromUtf8("框选区域内未识别到「图号」标签");
            content.body = texts.isEmpty() ? QString::fromUtf8("区域内没有任何文字，可能框选到了空白位置。")
                                           : QString::fromUtf8("区域内识别到的文字：\n") + texts.join(QLatin1Char('\n'));
            RegionNote note;
            note.text = QString::fromUtf8("可能框选位置有误。可重新框选（建议先用滚轮放大预览再框选标题栏）。");
            note.color = kGrey;
            content.notes.append(note);
            content.primary = QString::fromUtf8("仍然保存");
        }
        if (!co_await confirmed(content, /*repickMessage=*/true)) co_return;
    }
    window->state()->setRegionPicking(false);
    if (mode == QLatin1String("dxf_bom")) co_await _createDxfBomTemplateFromRegion(region);
    else co_await _createTitleTemplateFromRegion(region);
}

QCoro::Task<> RegionPickController::confirmPageRegion(QList<double> points) {
    QPointer<MainWindow> window(m_window);
    MainState* state = m_window->state();
    const QString mode = state->regionPickMode;
    if (mode == QLatin1String("bom") && !ConfigManager::instance().config.bomPickLiveParse) {
        state->setRegionPicking(false);
        co_await _createBomTemplateFromRegion(points);
        co_return;
    }

    QPointer<QDialog> progress(regionProgressDialog(m_window));
    progress->open();
    QJsonObject reply;
    std::optional<QString> failure;
    try {
        reply = co_await m_window->communicator()->previewRegionTexts(state->previewPath, state->previewPage, points);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (progress) progress->deleteLater();
    if (!window) co_return;

    if (failure) {
        RegionConfirmContent content;
        content.title = QString::fromUtf8("识别请求失败");
        RegionNote note;
        note.text = failure->isEmpty() ? QString::fromUtf8("未知错误") : *failure;
        note.color = kRed;
        content.notes.append(note);
        content.secondary = QString::fromUtf8("取消，重新框选");
        content.primary = QString::fromUtf8("仍然继续，跳过识别");
        if (!co_await confirmed(content, /*repickMessage=*/false)) co_return;
    } else {
        QStringList texts;
        for (const QJsonValue& v : reply.value(QString::fromUtf8("texts")).toArray()) texts << json::toText(v);
        QString diagnosis;
        const QJsonValue debug = reply.value(QString::fromUtf8("debug"));
        if (texts.isEmpty() && debug.isObject()) {
            const QJsonObject d = debug.toObject();
            QStringList lines;
            const QJsonValue vec = d.value(QString::fromUtf8("vec"));
            const QJsonValue words = d.value(QString::fromUtf8("ocr_words"));
            lines << QString::fromUtf8("区域内矢量词: ") + json::toText(vec, QString::fromUtf8("0"));
            lines << QString::fromUtf8("OCR识别: ") +
                         (d.value(QString::fromUtf8("ocr")) == QJsonValue(true) ? QString::fromUtf8("已执行") : QString::fromUtf8("未执行"));
            lines << QString::fromUtf8("OCR词数: ") + json::toText(words, QString::fromUtf8("0"));
            const QJsonArray logs = d.value(QString::fromUtf8("logs")).toArray();
            for (qsizetype i = 0; i < logs.size() && i < 3; ++i) lines << json::toText(logs.at(i));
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
            grey.color = kGrey;
            content.notes.append(grey);
            if (!diagnosis.isEmpty()) {
                RegionNote orange;
                orange.text = QString::fromUtf8("诊断：") + diagnosis;
                orange.color = kOrange;
                content.notes.append(orange);
            }
            content.primary = QString::fromUtf8("仍然保存");
        }
        if (!co_await confirmed(content, /*repickMessage=*/true)) co_return;
    }
    window->state()->setRegionPicking(false);
    if (mode == QLatin1String("bom")) co_await _createBomTemplateFromRegion(points);
    else co_await _createOcrTemplateFromRegion(points);
}

QCoro::Task<bool> RegionPickController::confirmed(RegionConfirmContent content, bool repickMessage) {
    QPointer<MainWindow> window(m_window);
    const int answer = co_await m_window->prompter()->run(regionConfirmDialog(m_window, content));
    if (!window) co_return false;
    if (answer == QDialog::Accepted) co_return true;
    repick(repickMessage);
    co_return false;
}

// ---- anchors and templates

QCoro::Task<std::optional<QString>> RegionPickController::_pickAnchorMode() {
    QPointer<MainWindow> window(m_window);
    auto choice = std::make_shared<QString>();
    const int answer = co_await m_window->prompter()->run(anchorDialog(m_window, choice));
    if (!window || answer != QDialog::Accepted) co_return std::nullopt;
    co_return std::optional<QString>(QString(*choice));
}

std::pair<double, double> RegionPickController::drawingSize() const {
    const auto& load = m_window->state()->previewLoad;
    if (!load || !load->data || load->data->bounds.size() < 4) return {0.0, 0.0};
    const QList<double>& b = load->data->bounds;
    return {std::abs(b[2] - b[0]), std::abs(b[3] - b[1])};
}

QCoro::Task<> RegionPickController::_createTitleTemplateFromRegion(QList<double> region) {
    QPointer<MainWindow> window(m_window);
    const std::optional<QString> anchor = co_await _pickAnchorMode();
    if (!window || !anchor) co_return;
    const auto [w, h] = drawingSize();
    OJson config = OJson::object();
    config["mode"] = "region_text";
    config["anchor"] = anchor->toStdString();
    config["region"] = numberList(regionForAnchor(region, w, h, *anchor));
    config["field_map"] = numberFieldMap();
    co_await window->templateManagers()->openManager(QString::fromUtf8("DXF 标题栏模板（已填入框选区域）"),
                                                      QString::fromUtf8("title_bar"), config,
                                                      QString::fromUtf8("title_") + nameSuffix());
}

QCoro::Task<> RegionPickController::_createDxfBomTemplateFromRegion(QList<double> region) {
    QPointer<MainWindow> window(m_window);
    const std::optional<QString> anchor = co_await _pickAnchorMode();
    if (!window) co_return;
    if (!anchor) {
        window->_snack(QString::fromUtf8("已取消创建 DXF BOM 模板"));
        co_return;
    }
    const auto [w, h] = drawingSize();
    OJson config = OJson::object();
    config["mode"] = "text";
    config["anchor"] = anchor->toStdString();
    config["region"] = numberList(regionForAnchor(region, w, h, *anchor));
    config["merge_cells"] = true;
    config["filter_empty"] = true;
    co_await window->templateManagers()->openManager(QString::fromUtf8("DXF BOM 模板（已填入框选区域）"),
                                                      QString::fromUtf8("dxf_bom"), config,
                                                      QString::fromUtf8("dxf_bom_") + nameSuffix());
}

QCoro::Task<> RegionPickController::_createOcrTemplateFromRegion(QList<double> points) {
    co_await createPdfTemplate(points, false);
}

QCoro::Task<> RegionPickController::_createBomTemplateFromRegion(QList<double> points) {
    co_await createPdfTemplate(points, true);
}

QCoro::Task<> RegionPickController::createPdfTemplate(QList<double> points, bool bom) {
    QPointer<MainWindow> window(m_window);
    const std::optional<QString> anchor = co_await _pickAnchorMode();
    if (!window || !anchor) co_return;
    MainState* state = window->state();
    const double w = state->pdfPageWidth, h = state->pdfPageHeight;
    const OJson stored = numberList(regionForAnchor(points, w, h, *anchor));
    OJson config = OJson::object();
    config["page_index"] = state->previewPage;
    if (bom) {
        config["bom_region"] = stored;
        config["anchor"] = anchor->toStdString();
        config["title_region"] = nullptr;
    } else {
        config["title_region"] = stored;
        config["anchor"] = anchor->toStdString();
        config["bom_region"] = nullptr;
    }
    config["page_width"] = double(std::round(w));
    config["page_height"] = double(std::round(h));
    config["field_map"] = bom ? OJson::object() : numberFieldMap();
    const QString title = bom ? QString::fromUtf8("BOM 模板（已填入框选区域）") : QString::fromUtf8("PDF 标题栏模板（已填入框选区域）");
    const QString kind = bom ? QString::fromUtf8("bom") : QString::fromUtf8("ocr");
    const QString name = (bom ? QString::fromUtf8("bom_") : QString::fromUtf8("ocr_")) + nameSuffix();
    co_await window->templateManagers()->openManager(title, kind, config, name);
}

}  // namespace kovela

#include "preview_controller.h"

#include <QPointer>
#include <typeinfo>

#include "preview/preview_data.h"
#include "services/process_communicator.h"
#include "ui/main_state.h"
#include "ui/main_window.h"

namespace kovela {

namespace {

QString boundsText(const QList<double>& b) {
    QStringList parts;
    for (double v : b) parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

double pageNumber(const QJsonObject& page, const char* key) {
    const QJsonValue v = page.value(QLatin1String(key));
    return v.isDouble() ? v.toDouble() : 0.0;
}

}  // namespace

PreviewController::PreviewController(MainWindow* window) : QObject(window), m_window(window) {}

bool PreviewController::showsPageImage(const ParsingRecord& record) {
    // Records read from a PDF's text layer say "pdf"; they have no drawing
    // geometry either, so they are shown on their page like OCR records.
    return record.source == QLatin1String("pdf_ocr") || record.source == QLatin1String("pdf");
}

QCoro::Task<> PreviewController::_openPreview(FileEntry entry) {
    QPointer<MainWindow> window(m_window);
    const QString name = entry.name();
    const QString ext = entry.ext();
    m_window->_appendLocal(QString::fromUtf8("debug"),
                           QString::fromUtf8(">>> _openPreview called: ") + name + QString::fromUtf8(" ext=") + ext);
    try {
        ProcessCommunicator* link = m_window->communicator();
        co_await link->startBackend();
        if (!window) co_return;
        if (ext == QLatin1String("pdf")) {
            const QJsonObject info = co_await link->previewParsing(entry.path);
            if (!window) co_return;
            const QJsonArray pages = info.value(QString::fromUtf8("pages")).toArray();
            double width = 0, height = 0;
            if (!pages.isEmpty()) {
                const QJsonObject first = pages.first().toObject();
                width = pageNumber(first, "width");
                height = pageNumber(first, "height");
            }
            const QString pngPath = co_await link->renderPdfPage(entry.path, 0);
            if (!window) co_return;
            QByteArray png = co_await link->getPngBytes(pngPath);
            if (!window) co_return;
            window->_appendLocal(QString::fromUtf8("debug"), QString::fromUtf8("PDF preview done: png bytes=") +
                                                                 QString::number(png.size()) + QString::fromUtf8(", size=(") +
                                                                 QString::number(width) + QLatin1Char(',') +
                                                                 QString::number(height) + QLatin1Char(')'));
            MainState* state = window->state();
            state->previewPath = entry.path;
            state->previewPage = 0;
            state->pdfPageWidth = width;
            state->pdfPageHeight = height;
            state->previewLoad = loadPdfPagePreview(std::move(png));
            state->previewHighlight.reset();
            state->previewUpdated();
        } else {
            const QJsonObject reply = co_await link->getEntities(entry.path);
            if (!window) co_return;
            PreviewData data = PreviewData::fromEntitiesReply(reply);
            window->_appendLocal(QString::fromUtf8("debug"), QString::fromUtf8("DXF entities=") +
                                                                 QString::number(data.entities.size()) +
                                                                 QString::fromUtf8(" bounds=") + boundsText(data.bounds));
            MainState* state = window->state();
            state->previewPath = entry.path;
            state->previewLoad = loadDxfPreview(std::move(data));
            state->previewHighlight.reset();
            state->previewUpdated();
        }
    } catch (const std::exception& e) {
        if (!window) co_return;
        window->_appendLocal(QString::fromUtf8("error"),
                             QString::fromUtf8("预览失败：") + name + QString::fromUtf8(" - ") + errorText(e));
        // No call stack is kept with C++ exceptions; the error's kind stands in for it.
        window->_appendLocal(QString::fromUtf8("debug"),
                             QString::fromUtf8("预览堆栈：") + QString::fromLatin1(typeid(e).name()));
    }
}

QCoro::Task<> PreviewController::_showRecordInPreview(ParsingRecord record) {
    QPointer<MainWindow> window(m_window);
    MainState* state = m_window->state();
    state->previewHighlight = record.highlight;
    state->previewUpdated();
    if (record.file == state->previewPath && state->previewLoad) co_return;
    try {
        ProcessCommunicator* link = m_window->communicator();
        co_await link->startBackend();
        if (!window) co_return;
        if (showsPageImage(record)) {
            const QString pngPath = co_await link->renderPdfPage(record.file, record.pageIndex);
            if (!window) co_return;
            QByteArray png = co_await link->getPngBytes(pngPath);
            if (!window) co_return;
            MainState* s = window->state();
            s->previewPath = record.file;
            s->previewPage = record.pageIndex;
            s->previewLoad = loadPdfPagePreview(std::move(png));
            s->previewUpdated();
        } else {
            const QJsonObject reply = co_await link->getEntities(record.file);
            if (!window) co_return;
            PreviewData data = PreviewData::fromEntitiesReply(reply);
            MainState* s = window->state();
            s->previewPath = record.file;
            s->previewLoad = loadDxfPreview(std::move(data));
            s->previewUpdated();
        }
    } catch (const std::exception& e) {
        if (!window) co_return;
        window->_appendLocal(QString::fromUtf8("debug"), QString::fromUtf8("预览定位失败：") + errorText(e));
    }
}

}  // namespace kovela

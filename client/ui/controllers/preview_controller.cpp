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

// The paper layout a drawing record was read from; empty for model space.
QString layoutOf(const ParsingRecord& record) {
    if (PreviewController::showsPageImage(record) || record.layout.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0)
        return QString();
    return record.layout;
}

bool showsSomething(const std::shared_ptr<const PreviewLoad>& load) { return load && (load->data || load->png); }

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
            state->previewLayout.clear();
            state->previewPage = 0;
            state->pdfPageWidth = width;
            state->pdfPageHeight = height;
            state->previewLoad = loadPdfPagePreview(std::move(png));
            state->previewHighlight.reset();
            state->previewUpdated();
        } else {
            PreviewData data = co_await link->getPreviewData(entry.path);
            if (!window) co_return;
            window->_appendLocal(QString::fromUtf8("debug"), QString::fromUtf8("DXF entities=") +
                                                                 QString::number(data.entities.size()) +
                                                                 QString::fromUtf8(" bounds=") + boundsText(data.bounds));
            MainState* state = window->state();
            state->previewPath = entry.path;
            state->previewLayout.clear();
            state->previewLoad = loadDxfPreview(std::move(data));
            state->previewHighlight.reset();
            state->previewUpdated();
        }
    } catch (const std::exception& e) {
        if (!window) co_return;
        const QString message = QString::fromUtf8("预览失败：") + name + QString::fromUtf8(" - ") + errorText(e);
        window->_appendLocal(QString::fromUtf8("error"), message);
        // No call stack is kept with C++ exceptions; the error's kind stands in for it.
        window->_appendLocal(QString::fromUtf8("debug"),
                             QString::fromUtf8("预览堆栈：") + QString::fromLatin1(typeid(e).name()));
        // The pane says what went wrong instead of keeping an unrelated drawing.
        MainState* state = window->state();
        state->previewPath = entry.path;
        state->previewLayout.clear();
        state->previewLoad = loadPreviewFailure(message);
        state->previewHighlight.reset();
        state->previewUpdated();
    }
}

QCoro::Task<> PreviewController::_showRecordInPreview(ParsingRecord record) {
    QPointer<MainWindow> window(m_window);
    MainState* state = m_window->state();
    state->previewHighlight = record.highlight;
    state->previewUpdated();
    // A record of a paper layout is shown on that layout, where its highlight lies.
    const QString layout = layoutOf(record);
    if (record.file == state->previewPath && layout == state->previewLayout && showsSomething(state->previewLoad))
        co_return;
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
            s->previewLayout.clear();
            s->previewPage = record.pageIndex;
            s->previewLoad = loadPdfPagePreview(std::move(png));
            s->previewUpdated();
        } else {
            PreviewData data = co_await link->getPreviewData(record.file, layout);
            if (!window) co_return;
            MainState* s = window->state();
            s->previewPath = record.file;
            s->previewLayout = layout;
            s->previewLoad = loadDxfPreview(std::move(data));
            s->previewUpdated();
        }
    } catch (const std::exception& e) {
        if (!window) co_return;
        const QString message = QString::fromUtf8("预览定位失败：") + errorText(e);
        window->_appendLocal(QString::fromUtf8("debug"), message);
        // The mark stays set, but not over a drawing it does not belong to.
        MainState* s = window->state();
        s->previewPath = record.file;
        s->previewLayout = layout;
        s->previewLoad = loadPreviewFailure(message);
        s->previewUpdated();
    }
}

}  // namespace kovela

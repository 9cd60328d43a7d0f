#include "preview_controller.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>
#include <typeinfo>

#include "models/preview_data.h"
#include "services/config_manager.h"
#include "services/process_communicator.h"
#include "ui/main_state.h"

namespace kovela {

namespace {

QString boundsText(const QList<double>& b) {
    QStringList parts;
    for (double v : b) parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// A DWG is previewed with the converter its tasks are read with.
ConverterSettings configuredConverter() { return ConverterSettings::fromConfig(ConfigManager::instance().config); }

// The paper layout a drawing record was read from; empty for model space.
QString layoutOf(const ParsingRecord& record) {
    if (PreviewController::showsPageImage(record) || record.layout.compare(QLatin1String("Model"), Qt::CaseInsensitive) == 0)
        return QString();
    return record.layout;
}

// Counts one preview load for as long as the coroutine holding it runs.
class PreviewLoadMark {
public:
    explicit PreviewLoadMark(MainState* state) : m_state(state) { state->previewLoadStarted(); }
    ~PreviewLoadMark() {
        if (m_state) m_state->previewLoadEnded();
    }
    PreviewLoadMark(const PreviewLoadMark&) = delete;
    PreviewLoadMark& operator=(const PreviewLoadMark&) = delete;

private:
    QPointer<MainState> m_state;
};

}  // namespace

PreviewController::PreviewController(const ControllerContext& context) : ControllerBase(context) {}

bool PreviewController::showsPageImage(const ParsingRecord& record) {
    // Records read from a PDF's text layer say "pdf"; they have no drawing
    // geometry either, so they are shown on their page like OCR records.
    return record.source == QLatin1String("pdf_ocr") || record.source == QLatin1String("pdf");
}

QCoro::Task<> PreviewController::_openPreview(FileEntry entry) {
    QPointer<PreviewController> self(this);
    const QString name = entry.name();
    const QString ext = entry.ext();
    log(QString::fromUtf8("debug"), QString::fromUtf8(">>> _openPreview called: ") + name + QString::fromUtf8(" ext=") + ext);
    const PreviewLoadMark loading(m_state);
    try {
        const bool pdf = ext == QLatin1String("pdf");
        PreviewState next = co_await loadView(entry.path, QString(), pdf ? std::optional<int>(0) : std::nullopt);
        if (!self) co_return;
        if (pdf)
            log(QString::fromUtf8("debug"), QString::fromUtf8("PDF preview done: png bytes=") + QString::number(next.load->png->size()) +
                                                QString::fromUtf8(", size=(") + QString::number(next.pageWidth) +
                                                QLatin1Char(',') + QString::number(next.pageHeight) + QLatin1Char(')'));
        else
            log(QString::fromUtf8("debug"), QString::fromUtf8("DXF entities=") + QString::number(next.load->data->entities.size()) +
                                                QString::fromUtf8(" bounds=") + boundsText(next.load->data->bounds));
        m_state->setPreview(std::move(next));
    } catch (const std::exception& e) {
        if (!self) co_return;
        const QString message = QString::fromUtf8("预览失败：") + name + QString::fromUtf8(" - ") + errorText(e);
        log(QString::fromUtf8("error"), message);
        // No call stack is kept with C++ exceptions; the error's kind stands in for it.
        log(QString::fromUtf8("debug"), QString::fromUtf8("预览堆栈：") + QString::fromLatin1(typeid(e).name()));
        // The pane says what went wrong instead of keeping an unrelated drawing.
        PreviewState next;
        next.path = entry.path;
        next.load = loadPreviewFailure(message);
        m_state->setPreview(std::move(next));
    }
}

bool PreviewController::prefetching(const ParsingRecord& record) const {
    return m_prefetch && m_prefetch->file == record.file && m_prefetch->layout == layoutOf(record)
        && m_prefetch->page == record.pageIndex;
}

bool PreviewController::alreadyShown(const ParsingRecord& record) const {
    const PreviewState& shown = m_state->preview();
    return record.file == shown.path && layoutOf(record) == shown.layout && shown.showsSomething();
}

QCoro::Task<PreviewState> PreviewController::loadView(QString file, QString layout, std::optional<int> page) {
    QPointer<PreviewController> self(this);
    const PreviewLoadMark loading(m_state);
    PreviewState next;
    next.path = file;
    co_await m_link->startBackend();
    if (!self) co_return next;
    if (page) {
        // The page's own size: a region picked on it is anchored against this page.
        const PdfPages pages = co_await m_link->previewParsing(file);
        if (!self) co_return next;
        const QString pngPath = co_await m_link->renderPdfPage(file, *page);
        if (!self) co_return next;
        QByteArray png = co_await m_link->getPngBytes(pngPath);
        if (!self) co_return next;
        const PdfPageSize size = pages.page(*page);
        next.page = *page;
        next.pageWidth = size.width;
        next.pageHeight = size.height;
        next.load = loadPdfPagePreview(std::move(png));
    } else {
        PreviewData data = co_await m_link->getPreviewData(file, layout, configuredConverter());
        if (!self) co_return next;
        next.layout = layout;
        next.load = loadDxfPreview(std::move(data));
    }
    co_return next;
}

QCoro::Task<PreviewState> PreviewController::loadRecordView(const ParsingRecord& record) {
    return loadView(record.file, layoutOf(record), showsPageImage(record) ? std::optional<int>(record.pageIndex) : std::nullopt);
}

QCoro::Task<> PreviewController::prefetchRecord(ParsingRecord record) {
    QPointer<PreviewController> self(this);
    if (alreadyShown(record)) co_return;
    if (prefetching(record)) co_return;  // already on its way
    auto job = std::make_shared<Prefetch>();
    job->file = record.file;
    job->layout = layoutOf(record);
    job->page = record.pageIndex;
    m_prefetch = job;
    try {
        PreviewState view = co_await loadRecordView(record);
        if (!self) co_return;
        job->view = std::move(view);
    } catch (const std::exception& e) {
        if (!self) co_return;
        job->error = errorText(e);
    }
    job->done = true;
    Q_EMIT prefetchDone();
}

QCoro::Task<> PreviewController::_showRecordInPreview(ParsingRecord record) {
    QPointer<PreviewController> self(this);
    PreviewState marked = m_state->preview();
    marked.highlight = record.highlight;
    m_state->setPreview(marked);
    // A record of a paper layout is shown on that layout, where its highlight lies.
    const QString layout = layoutOf(record);
    if (alreadyShown(record)) co_return;
    QString failure;
    try {
        std::optional<PreviewState> next;
        // The drawing the first click started loading: wait for it rather than ask twice.
        if (prefetching(record)) {
            const std::shared_ptr<Prefetch> job = m_prefetch;
            while (!job->done) {
                co_await qCoro(this, &PreviewController::prefetchDone);
                if (!self) co_return;
            }
            if (m_prefetch == job) m_prefetch.reset();
            if (!job->error.isEmpty()) throw KovelaError(job->error);
            next = std::move(job->view);
        }
        if (!next) {
            next = co_await loadRecordView(record);
            if (!self) co_return;
        }
        next->highlight = m_state->preview().highlight;
        m_state->setPreview(std::move(*next));
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!self || failure.isEmpty()) co_return;
    const QString message = QString::fromUtf8("预览定位失败：") + failure;
    log(QString::fromUtf8("debug"), message);
    // The mark stays set, but not over a drawing it does not belong to.
    PreviewState next;
    next.path = record.file;
    next.layout = layout;
    next.highlight = m_state->preview().highlight;
    next.load = loadPreviewFailure(message);
    m_state->setPreview(std::move(next));
}

}  // namespace kovela

#pragma once
// The one link to the engine: finding, starting and stopping the engine
// process, and one operation per call of the engine's HTTP protocol.
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "errors.h"
#include "models/ai_replies.h"
#include "models/automation_replies.h"
#include "models/automation_settings.h"
#include "models/converter_settings.h"
#include "models/engine_replies.h"
#include "models/log_item.h"
#include "models/parsing_result.h"
#include "models/export_options.h"
#include "models/template_json.h"
#include "models/preview_data.h"

namespace kovela {

struct EngineTarget {
    QString executable;
    QStringList arguments;                   // empty, or the script path
    std::optional<QString> workingDirectory; // none: inherit the client's
};

// Every wait of the engine link, in milliseconds. Tests shorten them.
struct EngineTimings {
    int portPoll = 100;
    int portDeadline = 30'000;
    int healthPoll = 200;
    int healthDeadline = 45'000;
    int healthTimeout = 2'000;
    int killGrace = 1'000;
    int getTimeout = 10'000;
    int postTimeout = 120'000;
    int pngTimeout = 20'000;
};

class ProcessCommunicator : public QObject {
    Q_OBJECT
public:
    explicit ProcessCommunicator(QObject* parent = nullptr);
    ~ProcessCommunicator() override;

    // ---- lifecycle ----
    QCoro::Task<bool> startBackend();
    QCoro::Task<> stopBackend();
    QCoro::Task<std::optional<HealthInfo>> fetchHealth();
    QCoro::Task<bool> _healthCheck();
    std::optional<EngineTarget> _resolveEngine() const;
    QString _resolvePython() const;
    static QString _randSuffix();

    bool isStarted() const { return m_process && m_port > 0 && !m_baseUrl.isEmpty(); }
    int port() const { return m_port; }
    QString baseUrl() const { return m_baseUrl; }
    QProcess* process() const { return m_process; }
    // The engine this link started has ended by itself (crashed or killed):
    // requests cannot succeed until the next startBackend.
    bool engineExited() const { return m_process && m_processExited; }

    // Seams: the folder the search starts from (the client's folder) and the timings.
    void setClientDir(const QString& dir) { m_clientDir = dir; }
    void setTimings(const EngineTimings& t) { m_timings = t; }
    const EngineTimings& timings() const { return m_timings; }
    // Points the link at an engine someone else started (tests with a scripted server).
    void attachForTesting(int port);

    // ---- parsing tasks ----
    QCoro::Task<> startDrawing(QByteArray taskRequest);
    QCoro::Task<TaskProgress> getProgress(QString taskId);
    QCoro::Task<QList<LogItem>> getLogs(QString taskId, int since);
    QCoro::Task<DrawingResultData> getResult(QString taskId);
    QCoro::Task<QList<ParsingRecord>> getRecords(QString taskId);
    QCoro::Task<> pauseTask(QString taskId);
    QCoro::Task<> continueTask(QString taskId);
    QCoro::Task<> stopTask(QString taskId);
    QCoro::Task<ValidationResult> validateTask(QString taskId);
    QCoro::Task<SampleFiles> sampleFiles();

    // ---- results and export ----
    QCoro::Task<OpResult> exportResult(QString taskId, QString format, QString path, ExportOptions options);
    QCoro::Task<OpResult> exportDiagnostic(QString clientLogsDir);

    // ---- templates ----
    QCoro::Task<QList<TemplateInfo>> getTemplates(QString type);
    QCoro::Task<> saveTemplate(QString name, QString type, TemplateConfig config);
    // The engine's word on what was deleted ("message"; empty when it gave none).
    QCoro::Task<QString> deleteTemplate(QString name);
    QCoro::Task<QString> templateDir();
    // Tells the engine the shared template folder (empty: sharing off).
    QCoro::Task<OpResult> shareConfig(QString dir);

    // ---- unfinished tasks, ledgers and the hot folder
    QCoro::Task<QList<SnapshotInfo>> getSnapshots();
    // `failedFile`: "skip" or "retry" the file that ended the task; empty leaves it to the engine.
    QCoro::Task<> resumeSnapshot(QString taskId, QString failedFile = {});
    QCoro::Task<> discardSnapshot(QString taskId);
    QCoro::Task<LedgerImport> importLedger(QString path);
    QCoro::Task<OpResult> hotfolderStart(HotFolderConfig config);
    QCoro::Task<> hotfolderStop();

    // ---- AI (the engine calls the chat-model service with the settings given)
    QCoro::Task<AiTestReply> aiTest(AiSettings settings);
    QCoro::Task<AiValidateReply> aiValidate(QString taskId, AiSettings settings);
    QCoro::Task<AiTemplateReply> aiGenerateTemplate(QStringList lines, AiSettings settings);

    // ---- the file manager's folder entry that opens a folder in `exe`
    QCoro::Task<OpResult> contextMenuInstall(QString exe);
    QCoro::Task<OpResult> contextMenuUninstall();

    // ---- preview and regions ----
    // Drawing geometry, read straight from the reply without a JSON value tree
    // in between: the reply of a large drawing runs to megabytes.
    // `layout`: empty for model space, else the paper layout to show. A DWG is
    // read with `converter` (the configured one), as a task would read it.
    QCoro::Task<PreviewData> getPreviewData(QString filePath, QString layout, ConverterSettings converter);
    QCoro::Task<PdfPages> previewParsing(QString filePath);
    QCoro::Task<QString> renderPdfPage(QString filePath, int page);
    QCoro::Task<QByteArray> getPngBytes(QString pngPath);
    // The texts of a drawing region and the values of the labels in `fieldMap` (label → field).
    QCoro::Task<RegionTexts> regionTexts(QString filePath, QList<double> region, OrderedTextMap fieldMap,
                                         ConverterSettings converter);
    QCoro::Task<PageRegionTexts> previewRegionTexts(QString filePath, int page, QList<double> region);

    // Public texts of start-up failures.
    static QString missingEngineMessage();
    static QString exitedMessage();
    static QString noPortMessage();
    static QString healthFailedMessage();
    // The fixed text shown when a DWG preview needs the converter.
    static QString odaPreviewMessage();

private:
    struct RawReply {
        int status = 0;
        QByteArray body;
        QByteArray contentType;
    };
    // `accept`: the form of reply asked for, when not only JSON.
    QCoro::Task<RawReply> exchange(QByteArray method, QUrl url, QByteArray body, int timeoutMs, QString path,
                                   QByteArray accept = {});
    // A 200 reply that holds a JSON object, read with its key order; throws the
    // protocol's failures for a malformed reply or any other status.
    static OJson checkedReply(const RawReply& r, const QString& path);
    static QByteArray utf8Reply(const RawReply& r);
    QCoro::Task<OJson> request(QByteArray method, QString path, QByteArray body, int timeoutMs);
    QCoro::Task<OJson> get(QString path);
    QCoro::Task<OJson> post(QString path, QByteArray jsonBody);
    // The error getPreviewData throws for a reply whose "success" is false.
    static KovelaError entitiesError(const std::optional<QString>& error);
    QString portFilePath() const;

    QPointer<QProcess> m_process;
    int m_port = 0;
    QString m_baseUrl;
    QString m_clientDir;
    EngineTimings m_timings;
    QNetworkAccessManager m_network;
    bool m_processExited = false;  // the started engine process has finished
};

// Decodes a reply body by its content type: the charset parameter when
// present, UTF-8 for application/json without one, Latin-1 otherwise.
QString decodeReplyBody(const QByteArray& body, const QByteArray& contentType);

}  // namespace kovela

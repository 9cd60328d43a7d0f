#pragma once
// The one link to the engine: finding, starting and stopping the engine
// process, and one operation per call of the engine's HTTP protocol.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "errors.h"
#include "models/log_item.h"
#include "models/parsing_result.h"
#include "preview/preview_data.h"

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

// A template as the engine lists it; the configuration keeps its key order.
struct TemplateInfo {
    QString name;
    OJson config = OJson::object();
};

class ProcessCommunicator : public QObject {
    Q_OBJECT
public:
    explicit ProcessCommunicator(QObject* parent = nullptr);
    ~ProcessCommunicator() override;

    // ---- lifecycle ----
    QCoro::Task<bool> startBackend();
    QCoro::Task<> stopBackend();
    QCoro::Task<std::optional<QJsonObject>> fetchHealth();
    QCoro::Task<bool> _healthCheck();
    std::optional<EngineTarget> _resolveEngine() const;
    QString _resolvePython() const;
    static QString _randSuffix();

    bool isStarted() const { return m_process && m_port > 0 && !m_baseUrl.isEmpty(); }
    int port() const { return m_port; }
    QString baseUrl() const { return m_baseUrl; }
    QProcess* process() const { return m_process; }

    // Seams: the folder the search starts from (the client's folder) and the timings.
    void setClientDir(const QString& dir) { m_clientDir = dir; }
    void setTimings(const EngineTimings& t) { m_timings = t; }
    const EngineTimings& timings() const { return m_timings; }
    // Points the link at an engine someone else started (tests with a scripted server).
    void attachForTesting(int port);

    // ---- transport ----
    QCoro::Task<QJsonObject> _get(QString path);
    QCoro::Task<QJsonObject> _post(QString path, QByteArray jsonBody);
    // The same exchanges, read with the key order of the reply kept.
    QCoro::Task<OJson> _getOrdered(QString path);
    QCoro::Task<OJson> _postOrdered(QString path, QByteArray jsonBody);

    // ---- parsing tasks ----
    QCoro::Task<> startDrawing(QByteArray taskRequest);
    QCoro::Task<QJsonObject> getProgress(QString taskId);
    QCoro::Task<QList<LogItem>> getLogs(QString taskId, int since);
    QCoro::Task<DrawingResultData> getResult(QString taskId);
    QCoro::Task<QList<ParsingRecord>> getRecords(QString taskId);
    QCoro::Task<> pauseTask(QString taskId);
    QCoro::Task<> continueTask(QString taskId);
    QCoro::Task<> stopTask(QString taskId);
    // The reply: "success", and "records" / "warnings" or "error".
    QCoro::Task<OJson> validateTask(QString taskId);
    QCoro::Task<QJsonObject> sampleFiles();

    // ---- snapshots ----
    QCoro::Task<QList<QJsonObject>> getSnapshots();
    QCoro::Task<> resumeSnapshot(QString taskId);
    QCoro::Task<> discardSnapshot(QString taskId);

    // ---- results and export ----
    QCoro::Task<QJsonObject> exportResult(QString taskId, QString format, QString path, QByteArray options);
    QCoro::Task<QJsonObject> importLedger(QString path);
    QCoro::Task<QJsonObject> exportDiagnostic(QString clientLogsDir);

    // ---- templates ----
    QCoro::Task<QList<TemplateInfo>> getTemplates(QString type);
    QCoro::Task<> saveTemplate(QString name, QString type, OJson config);
    QCoro::Task<> deleteTemplate(QString name);
    QCoro::Task<QString> templateDir();
    QCoro::Task<QJsonObject> shareConfig(QString dir);

    // ---- preview and regions ----
    // `layout`: empty for model space, else the paper layout to show.
    QCoro::Task<QJsonObject> getEntities(QString filePath, QString layout = QString());
    // The same request read straight into preview geometry (PreviewData's
    // reading of the reply, with getEntities' errors), without a JSON value
    // tree in between: the reply of a large drawing runs to megabytes.
    QCoro::Task<PreviewData> getPreviewData(QString filePath, QString layout = QString());
    QCoro::Task<QJsonObject> previewParsing(QString filePath);
    QCoro::Task<QString> renderPdfPage(QString filePath, int page);
    QCoro::Task<QByteArray> getPngBytes(QString pngPath);
    QCoro::Task<QJsonObject> regionTexts(QString filePath, QList<double> region, QJsonObject fieldMap);
    QCoro::Task<QJsonObject> previewRegionTexts(QString filePath, int page, QList<double> region);

    // ---- desktop integration ----
    QCoro::Task<QJsonObject> contextmenuInstall(QString exePath);
    QCoro::Task<QJsonObject> contextmenuUninstall();
    QCoro::Task<QJsonObject> hotfolderStart(QByteArray body);
    QCoro::Task<> hotfolderStop();

    // ---- AI ----
    QCoro::Task<QJsonObject> aiTest(QString apiKey, QString baseUrl, QString model);
    QCoro::Task<QJsonObject> aiValidate(QString taskId, QString apiKey, QString baseUrl, QString model);
    QCoro::Task<QJsonObject> aiGenerateTemplate(QStringList lines, QString apiKey, QString baseUrl, QString model);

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
    QCoro::Task<RawReply> exchange(QByteArray method, QUrl url, QByteArray body, int timeoutMs, QString path);
    QCoro::Task<QJsonObject> request(QByteArray method, QString path, QByteArray body, int timeoutMs);
    QCoro::Task<OJson> requestOrdered(QByteArray method, QString path, QByteArray body, int timeoutMs);
    // A reply parsed once: its UTF-8 text and the JSON object in it.
    struct CheckedReply {
        QByteArray utf8;
        QJsonObject object;
    };
    // A 200 reply that holds a JSON object; throws the protocol's failures
    // for a malformed reply or any other status.
    static CheckedReply checkedReply(const RawReply& r, const QString& path);
    static QByteArray utf8Reply(const RawReply& r);
    // The error getEntities throws for a reply whose "success" is false.
    static KovelaError entitiesError(const std::optional<QString>& error);
    QCoro::Task<CheckedReply> replyText(QByteArray method, QString path, QByteArray body, int timeoutMs);
    QString portFilePath() const;

    QPointer<QProcess> m_process;
    int m_port = 0;
    QString m_baseUrl;
    QString m_clientDir;
    EngineTimings m_timings;
    QNetworkAccessManager m_network;
};

// Decodes a reply body by its content type: the charset parameter when
// present, UTF-8 for application/json without one, Latin-1 otherwise.
QString decodeReplyBody(const QByteArray& body, const QByteArray& contentType);

}  // namespace kovela

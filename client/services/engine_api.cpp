// One operation per engine call. Each builds its body or path, calls _get or
// _post, and turns missing lists into empty ones.
#include <QUrl>
#include <QNetworkReply>
#include <chrono>

#include "models/json_read.h"
#include "models/ordered_json.h"
#include "preview/preview_reply_reader.h"
#include "process_communicator.h"

namespace kovela {

namespace {

QByteArray idBody(const QString& taskId) {
    return OrderedJson().add(QString::fromUtf8("task_id"), taskId).text();
}

QList<QJsonObject> objectList(const QJsonObject& reply, const QString& key) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : json::array(reply, key)) {
        if (!v.isObject()) throw MalformedReplyError(QString::fromUtf8("引擎回复格式错误: ") + key);
        out.append(v.toObject());
    }
    return out;
}

QJsonArray regionArray(const QList<double>& region) {
    QJsonArray a;
    for (double d : region) a.append(d);
    return a;
}

QByteArray aiBody(OrderedJson body, const QString& apiKey, const QString& baseUrl, const QString& model) {
    return body.add(QString::fromUtf8("api_key"), apiKey)
        .add(QString::fromUtf8("base_url"), baseUrl)
        .add(QString::fromUtf8("model"), model)
        .text();
}

}  // namespace

// ---- parsing tasks

QCoro::Task<> ProcessCommunicator::startDrawing(QByteArray taskRequest) {
    co_await _post(QString::fromUtf8("/api/drawing/start"), taskRequest);
}

QCoro::Task<QJsonObject> ProcessCommunicator::getProgress(QString taskId) {
    co_return co_await _get(QString::fromUtf8("/api/task/progress/") + taskId);
}

QCoro::Task<QList<LogItem>> ProcessCommunicator::getLogs(QString taskId, int since) {
    const QJsonObject reply =
        co_await _get(QString::fromUtf8("/api/task/log/") + taskId + QString::fromUtf8("?since=") + QString::number(since));
    QList<LogItem> out;
    for (const QJsonObject& o : objectList(reply, QString::fromUtf8("logs"))) out.append(LogItem::fromJson(o));
    co_return out;
}

QCoro::Task<DrawingResultData> ProcessCommunicator::getResult(QString taskId) {
    const OJson reply = co_await _getOrdered(QString::fromUtf8("/api/task/result/") + taskId);
    auto it = reply.find("result");
    if (it == reply.end() || it->is_null()) co_return DrawingResultData();
    if (!it->is_object()) throw JsonTypeError(QString::fromUtf8("result"));
    co_return DrawingResultData::fromJson(*it);
}

QCoro::Task<QList<ParsingRecord>> ProcessCommunicator::getRecords(QString taskId) {
    const OJson reply = co_await _getOrdered(QString::fromUtf8("/api/results/") + taskId);
    co_return ParsingRecord::listFromJson(reply);
}

QCoro::Task<> ProcessCommunicator::pauseTask(QString taskId) {
    co_await _post(QString::fromUtf8("/api/task/pause"), idBody(taskId));
}

QCoro::Task<> ProcessCommunicator::continueTask(QString taskId) {
    co_await _post(QString::fromUtf8("/api/task/continue"), idBody(taskId));
}

QCoro::Task<> ProcessCommunicator::stopTask(QString taskId) {
    co_await _post(QString::fromUtf8("/api/task/stop"), idBody(taskId));
}

QCoro::Task<OJson> ProcessCommunicator::validateTask(QString taskId) {
    co_return co_await _postOrdered(QString::fromUtf8("/api/task/validate"), idBody(taskId));
}

QCoro::Task<QJsonObject> ProcessCommunicator::sampleFiles() {
    co_return co_await _post(QString::fromUtf8("/api/sample_files"), QByteArrayLiteral("{}"));
}

// ---- snapshots

QCoro::Task<QList<QJsonObject>> ProcessCommunicator::getSnapshots() {
    const QJsonObject reply = co_await _get(QString::fromUtf8("/api/snapshots"));
    co_return objectList(reply, QString::fromUtf8("snapshots"));
}

QCoro::Task<> ProcessCommunicator::resumeSnapshot(QString taskId) {
    co_await _post(QString::fromUtf8("/api/snapshots/resume"), idBody(taskId));
}

QCoro::Task<> ProcessCommunicator::discardSnapshot(QString taskId) {
    co_await _post(QString::fromUtf8("/api/snapshots/discard"), idBody(taskId));
}

// ---- results and export

QCoro::Task<QJsonObject> ProcessCommunicator::exportResult(QString taskId, QString format, QString path,
                                                           QByteArray options) {
    const QByteArray body = OrderedJson()
                                .add(QString::fromUtf8("task_id"), taskId)
                                .add(QString::fromUtf8("format"), format)
                                .add(QString::fromUtf8("path"), path)
                                .addRaw(QString::fromUtf8("options"), options.isEmpty() ? QByteArray("{}") : options)
                                .text();
    co_return co_await _post(QString::fromUtf8("/api/export"), body);
}

QCoro::Task<QJsonObject> ProcessCommunicator::importLedger(QString path) {
    co_return co_await _post(QString::fromUtf8("/api/ledger/import"), OrderedJson().add(QString::fromUtf8("path"), path).text());
}

QCoro::Task<QJsonObject> ProcessCommunicator::exportDiagnostic(QString clientLogsDir) {
    co_return co_await _post(QString::fromUtf8("/api/diagnostic"),
                             OrderedJson().add(QString::fromUtf8("client_logs_dir"), clientLogsDir).text());
}

// ---- templates

QCoro::Task<QList<TemplateInfo>> ProcessCommunicator::getTemplates(QString type) {
    const OJson reply = co_await _getOrdered(QString::fromUtf8("/api/templates/list?type=") + QString::fromLatin1(QUrl::toPercentEncoding(type)));
    QList<TemplateInfo> out;
    const auto list = reply.find("templates");
    if (list == reply.end() || !list->is_array()) co_return out;
    for (const OJson& o : *list) {
        if (!o.is_object()) continue;
        TemplateInfo info;
        const auto name = o.find("name");
        if (name != o.end() && name->is_string()) info.name = QString::fromStdString(name->get<std::string>());
        const auto config = o.find("config");
        if (config != o.end() && config->is_object()) info.config = *config;
        out.append(info);
    }
    co_return out;
}

QCoro::Task<> ProcessCommunicator::saveTemplate(QString name, QString type, OJson config) {
    co_await _post(QString::fromUtf8("/api/templates/save"), OrderedJson()
                                                            .add(QString::fromUtf8("name"), name)
                                                            .add(QString::fromUtf8("type"), type)
                                                            .addRaw(QString::fromUtf8("config"), QByteArray::fromStdString(config.dump()))
                                                            .text());
}

QCoro::Task<> ProcessCommunicator::deleteTemplate(QString name) {
    co_await _post(QString::fromUtf8("/api/templates/delete"), OrderedJson().add(QString::fromUtf8("name"), name).text());
}

QCoro::Task<QString> ProcessCommunicator::templateDir() {
    const QJsonObject reply = co_await _get(QString::fromUtf8("/api/templates/dir"));
    co_return json::text(reply, QString::fromUtf8("dir"));
}

QCoro::Task<QJsonObject> ProcessCommunicator::shareConfig(QString dir) {
    co_return co_await _post(QString::fromUtf8("/api/share/config"), OrderedJson().add(QString::fromUtf8("dir"), dir).text());
}

// ---- preview and regions

KovelaError ProcessCommunicator::entitiesError(const std::optional<QString>& error) {
    const QString text = error.value_or(QString::fromUtf8("预览失败"));
    if (text.contains(QLatin1String("ODA"))) return KovelaError(odaPreviewMessage());
    return KovelaError(text);
}

static QByteArray entitiesRequest(const QString& filePath, const QString& layout) {
    return OrderedJson()
        .add(QString::fromUtf8("file_path"), filePath)
        .add(QString::fromUtf8("layout"), layout)
        .text();
}

QCoro::Task<QJsonObject> ProcessCommunicator::getEntities(QString filePath, QString layout) {
    const QJsonObject reply = co_await _post(QString::fromUtf8("/api/drawing/entities"), entitiesRequest(filePath, layout));
    const QJsonValue success = reply.value(QString::fromUtf8("success"));
    if (success.isBool() && !success.toBool()) {
        const QJsonValue error = reply.value(QString::fromUtf8("error"));
        throw entitiesError(error.isUndefined() || error.isNull() ? std::nullopt : std::optional<QString>(json::toText(error)));
    }
    co_return reply;
}

QCoro::Task<PreviewData> ProcessCommunicator::getPreviewData(QString filePath, QString layout) {
    const QString path = QString::fromUtf8("/api/drawing/entities");
    const RawReply r = co_await exchange("POST", QUrl(m_baseUrl + path), entitiesRequest(filePath, layout),
                                         m_timings.postTimeout, path);
    std::optional<EntitiesReply> read;
    if (r.status == 200) read = readEntitiesReply(utf8Reply(r));
    if (!read) {
        // Anything unusual takes the common path: the same checks and texts as every reply.
        const QJsonObject reply = checkedReply(r, path).object;
        const QJsonValue success = reply.value(QString::fromUtf8("success"));
        if (success.isBool() && !success.toBool()) {
            const QJsonValue error = reply.value(QString::fromUtf8("error"));
            throw entitiesError(error.isUndefined() || error.isNull() ? std::nullopt : std::optional<QString>(json::toText(error)));
        }
        co_return PreviewData::fromEntitiesReply(reply);
    }
    if (read->refused) throw entitiesError(read->error);
    co_return std::move(read->data);
}

QCoro::Task<QJsonObject> ProcessCommunicator::previewParsing(QString filePath) {
    co_return co_await _post(QString::fromUtf8("/api/drawing/preview"), OrderedJson()
                                                                         .add(QString::fromUtf8("file_path"), filePath)
                                                                         .add(QString::fromUtf8("mode"), QString::fromUtf8("pdf"))
                                                                         .text());
}

QCoro::Task<QString> ProcessCommunicator::renderPdfPage(QString filePath, int page) {
    const QJsonObject reply = co_await _post(QString::fromUtf8("/api/preview/pdf_page"),
                                             OrderedJson()
                                                 .add(QString::fromUtf8("file_path"), filePath)
                                                 .add(QString::fromUtf8("page"), page)
                                                 .addReal(QString::fromUtf8("scale"), 2.0)
                                                 .text());
    if (reply.value(QString::fromUtf8("success")) != QJsonValue(true))
        throw KovelaError(json::text(reply, QString::fromUtf8("error"), QString::fromUtf8("渲染失败")));
    co_return json::text(reply, QString::fromUtf8("png"));
}

QCoro::Task<QByteArray> ProcessCommunicator::getPngBytes(QString pngPath) {
    const QString path = QString::fromUtf8("/api/preview/png?path=")
        + QString::fromLatin1(QUrl::toPercentEncoding(pngPath, "!'()*"));
    const RawReply r =
        co_await exchange("GET", QUrl::fromEncoded((m_baseUrl + path).toLatin1()), {}, m_timings.pngTimeout, path);
    if (r.status != 200) throw KovelaError(QString::fromUtf8("预览图获取失败"));
    co_return r.body;
}

QCoro::Task<QJsonObject> ProcessCommunicator::regionTexts(QString filePath, QList<double> region, QJsonObject fieldMap) {
    co_return co_await _post(QString::fromUtf8("/api/drawing/region_texts"),
                             OrderedJson()
                                 .add(QString::fromUtf8("file_path"), filePath)
                                 .add(QString::fromUtf8("region"), regionArray(region))
                                 .add(QString::fromUtf8("field_map"), fieldMap)
                                 .text());
}

QCoro::Task<QJsonObject> ProcessCommunicator::previewRegionTexts(QString filePath, int page, QList<double> region) {
    co_return co_await _post(QString::fromUtf8("/api/preview/region_texts"),
                             OrderedJson()
                                 .add(QString::fromUtf8("file_path"), filePath)
                                 .add(QString::fromUtf8("page"), page)
                                 .add(QString::fromUtf8("region"), regionArray(region))
                                 .text());
}

// ---- desktop integration

QCoro::Task<QJsonObject> ProcessCommunicator::contextmenuInstall(QString exePath) {
    co_return co_await _post(QString::fromUtf8("/api/contextmenu/install"),
                             OrderedJson().add(QString::fromUtf8("exe"), exePath).text());
}

QCoro::Task<QJsonObject> ProcessCommunicator::contextmenuUninstall() {
    co_return co_await _post(QString::fromUtf8("/api/contextmenu/uninstall"), QByteArrayLiteral("{}"));
}

QCoro::Task<QJsonObject> ProcessCommunicator::hotfolderStart(QByteArray body) {
    co_return co_await _post(QString::fromUtf8("/api/hotfolder/start"), body);
}

QCoro::Task<> ProcessCommunicator::hotfolderStop() {
    co_await _post(QString::fromUtf8("/api/hotfolder/stop"), QByteArrayLiteral("{}"));
}

// ---- AI: the key goes to the local engine only, which calls the service.

QCoro::Task<QJsonObject> ProcessCommunicator::aiTest(QString apiKey, QString baseUrl, QString model) {
    co_return co_await _post(QString::fromUtf8("/api/ai/test"), aiBody(OrderedJson(), apiKey, baseUrl, model));
}

QCoro::Task<QJsonObject> ProcessCommunicator::aiValidate(QString taskId, QString apiKey, QString baseUrl, QString model) {
    co_return co_await _post(QString::fromUtf8("/api/ai/validate"),
                             aiBody(OrderedJson().add(QString::fromUtf8("task_id"), taskId), apiKey, baseUrl, model));
}

QCoro::Task<QJsonObject> ProcessCommunicator::aiGenerateTemplate(QStringList lines, QString apiKey, QString baseUrl,
                                                                 QString model) {
    co_return co_await _post(
        QString::fromUtf8("/api/ai/generate-template"),
        aiBody(OrderedJson().add(QString::fromUtf8("lines"), QJsonArray::fromStringList(lines)), apiKey, baseUrl, model));
}

}  // namespace kovela

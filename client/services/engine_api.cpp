// One operation per engine call. Each builds its body or path, calls get or
// post, and decodes the reply into the client's own types (models/).
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorofuture.h>

#include <nlohmann/json.hpp>

#include "models/json_read.h"
#include "models/entities_reply_decode.h"
#include "models/preview_binary_reader.h"
#include "models/preview_reply_reader.h"
#include "process_communicator.h"

namespace kovela {

namespace {

QByteArray bodyText(const OJson& body) { return QByteArray::fromStdString(body.dump()); }

QByteArray idBody(const QString& taskId) {
    OJson body = OJson::object();
    body["task_id"] = json::utf8(taskId);
    return bodyText(body);
}

QByteArray oneTextBody(const char* key, const QString& value) {
    OJson body = OJson::object();
    body[key] = json::utf8(value);
    return bodyText(body);
}

// The members of `reply`[key] (missing or null: none); each must be an object.
const OJson& objectList(const OJson& reply, const char* key) {
    // Static because the function returns a reference: a local array would be gone when the caller
    // reads it. In the other case the reference points into `reply`, so the reply must outlive the
    // loop over it.
    static const OJson empty = OJson::array();
    const auto it = reply.find(key);
    if (it == reply.end() || it->is_null()) return empty;
    if (!it->is_array()) throw JsonTypeError(QString::fromUtf8(key));
    // Every member is checked before the list is handed back, so one bad entry fails the whole
    // reply and callers never decode part of it.
    for (const OJson& o : *it)
        if (!o.is_object()) throw MalformedReplyError(QString::fromUtf8("引擎回复格式错误: ") + QString::fromUtf8(key));
    return *it;
}

// A reply whose "success" is exactly false, with its "error" in text form.
std::optional<std::optional<QString>> refusal(const OJson& reply) {
    const auto success = reply.find("success");
    // Only a boolean false counts as a refusal. A missing "success", or one such as 0 or "false",
    // returns the outer nullopt, meaning "not refused", and the caller goes on to decode the
    // reply.
    if (success == reply.end() || !success->is_boolean() || success->get<bool>()) return std::nullopt;
    const auto error = reply.find("error");
    // Two levels of optional carry three answers: outer empty is no refusal, outer set with inner
    // empty is a refusal without a reason, and both set is a refusal with its text. Returning
    // std::nullopt here would turn a refusal without a reason into no refusal.
    if (error == reply.end() || error->is_null()) return std::optional<QString>();
    return std::optional<QString>(jsonValueText(*error));
}

}  // namespace

// ---- parsing tasks

QCoro::Task<> ProcessCommunicator::startDrawing(QByteArray taskRequest) {
    // The request arrives already encoded and is sent unchanged; the content of the reply is not
    // looked at.
    co_await post(QString::fromUtf8("/api/drawing/start"), taskRequest);
}

// Parameters are taken by value here and in the other operations because a coroutine keeps its own
// copy across a suspension. A reference could dangle once the caller's arguments are destroyed
// while the reply is still awaited.
QCoro::Task<TaskProgress> ProcessCommunicator::getProgress(QString taskId) {
    const OJson reply = co_await get(QString::fromUtf8("/api/task/progress/") + taskId);
    co_return TaskProgress::fromJson(reply);
}

QCoro::Task<QList<LogItem>> ProcessCommunicator::getLogs(QString taskId, int since) {
    // For task "t1" and since 40 this asks for /api/task/log/t1?since=40.
    const OJson reply =
        co_await get(QString::fromUtf8("/api/task/log/") + taskId + QString::fromUtf8("?since=") + QString::number(since));
    QList<LogItem> out;
    for (const OJson& o : objectList(reply, "logs")) out.append(LogItem::fromJson(o));
    co_return out;
}

QCoro::Task<DrawingResultData> ProcessCommunicator::getResult(QString taskId) {
    const OJson reply = co_await get(QString::fromUtf8("/api/task/result/") + taskId);
    auto it = reply.find("result");
    // No result yet and a null result both give a default-constructed value rather than an error;
    // a result of any other type than object throws.
    if (it == reply.end() || it->is_null()) co_return DrawingResultData();
    if (!it->is_object()) throw JsonTypeError(QString::fromUtf8("result"));
    co_return DrawingResultData::fromJson(*it);
}

QCoro::Task<QList<ParsingRecord>> ProcessCommunicator::getRecords(QString taskId) {
    const OJson reply = co_await get(QString::fromUtf8("/api/results/") + taskId);
    co_return ParsingRecord::listFromJson(reply);
}

// Pausing, continuing and stopping send the same body and differ only in the path. They return
// nothing, so a caller who needs the new state has to ask for it, for instance with getProgress.
QCoro::Task<> ProcessCommunicator::pauseTask(QString taskId) {
    co_await post(QString::fromUtf8("/api/task/pause"), idBody(taskId));
}

QCoro::Task<> ProcessCommunicator::continueTask(QString taskId) {
    co_await post(QString::fromUtf8("/api/task/continue"), idBody(taskId));
}

QCoro::Task<> ProcessCommunicator::stopTask(QString taskId) {
    co_await post(QString::fromUtf8("/api/task/stop"), idBody(taskId));
}

QCoro::Task<ValidationResult> ProcessCommunicator::validateTask(QString taskId) {
    const OJson reply = co_await post(QString::fromUtf8("/api/task/validate"), idBody(taskId));
    co_return ValidationResult::fromJson(reply);
}

QCoro::Task<SampleFiles> ProcessCommunicator::sampleFiles() {
    // An empty object rather than an empty body, so that the engine still receives valid JSON.
    const OJson reply = co_await post(QString::fromUtf8("/api/sample_files"), QByteArrayLiteral("{}"));
    co_return SampleFiles::fromJson(reply);
}

// ---- results and export

QCoro::Task<OpResult> ProcessCommunicator::exportResult(QString taskId, QString format, QString path,
                                                        ExportOptions options) {
    OJson body = OJson::object();
    body["task_id"] = json::utf8(taskId);
    body["format"] = json::utf8(format);
    body["path"] = json::utf8(path);
    body["options"] = OJson::parse(options.toJsonText().toStdString());
    const OJson reply = co_await post(QString::fromUtf8("/api/export"), bodyText(body));
    co_return OpResult::fromJson(reply);
}

QCoro::Task<OpResult> ProcessCommunicator::exportDiagnostic(QString clientLogsDir) {
    const OJson reply = co_await post(QString::fromUtf8("/api/diagnostic"), oneTextBody("client_logs_dir", clientLogsDir));
    co_return OpResult::fromJson(reply);
}

// ---- templates

QCoro::Task<QList<TemplateInfo>> ProcessCommunicator::getTemplates(QString type) {
    // Encoding keeps a type such as "a&b" as one value, "a%26b", instead of starting a second
    // query parameter. The encoded form is pure ASCII, which is why Latin-1 is enough to turn it
    // back into a QString.
    const OJson reply = co_await get(QString::fromUtf8("/api/templates/list?type=") + QString::fromLatin1(QUrl::toPercentEncoding(type)));
    QList<TemplateInfo> out;
    const auto list = reply.find("templates");
    // Reading is more lenient than in objectList: a list of the wrong type counts as empty and
    // entries that are not objects are skipped, so one odd template does not hide the others.
    if (list == reply.end() || !list->is_array()) co_return out;
    for (const OJson& o : *list) {
        if (!o.is_object()) continue;
        TemplateInfo info;
        const auto name = o.find("name");
        // An entry without a usable name is still added. {"name":5} gives a template with an empty
        // name, and with a default config because "config" is missing.
        if (name != o.end() && name->is_string()) info.name = QString::fromStdString(name->get<std::string>());
        const auto config = o.find("config");
        if (config != o.end()) info.config = TemplateConfig::fromJson(*config);
        out.append(info);
    }
    co_return out;
}

QCoro::Task<> ProcessCommunicator::saveTemplate(QString name, QString type, TemplateConfig config) {
    OJson body = OJson::object();
    body["name"] = json::utf8(name);
    body["type"] = json::utf8(type);
    body["config"] = config.toJson();
    co_await post(QString::fromUtf8("/api/templates/save"), bodyText(body));
}

QCoro::Task<QString> ProcessCommunicator::deleteTemplate(QString name) {
    const OJson reply = co_await post(QString::fromUtf8("/api/templates/delete"), oneTextBody("name", name));
    co_return jsonValueText(json::member(reply, "message"));
}

QCoro::Task<QString> ProcessCommunicator::templateDir() {
    const OJson reply = co_await get(QString::fromUtf8("/api/templates/dir"));
    const auto dir = reply.find("dir");
    co_return dir == reply.end() ? QString() : jsonValueText(*dir);
}

QCoro::Task<OpResult> ProcessCommunicator::shareConfig(QString dir) {
    const OJson reply = co_await post(QString::fromUtf8("/api/share/config"), oneTextBody("dir", dir));
    co_return OpResult::fromJson(reply);
}

// ---- unfinished tasks, ledgers and the hot folder

QCoro::Task<QList<SnapshotInfo>> ProcessCommunicator::getSnapshots() {
    const OJson reply = co_await get(QString::fromUtf8("/api/snapshots"));
    co_return snapshotListFromJson(reply);
}

QCoro::Task<> ProcessCommunicator::resumeSnapshot(QString taskId, QString failedFile) {
    OJson body = OJson::object();
    body["task_id"] = json::utf8(taskId);
    if (!failedFile.isEmpty()) body["failed_file"] = json::utf8(failedFile);
    co_await post(QString::fromUtf8("/api/snapshots/resume"), bodyText(body));
}

QCoro::Task<> ProcessCommunicator::discardSnapshot(QString taskId) {
    co_await post(QString::fromUtf8("/api/snapshots/discard"), idBody(taskId));
}

QCoro::Task<LedgerImport> ProcessCommunicator::importLedger(QString path) {
    const OJson reply = co_await post(QString::fromUtf8("/api/ledger/import"), oneTextBody("path", path));
    co_return LedgerImport::fromJson(reply);
}

QCoro::Task<OpResult> ProcessCommunicator::hotfolderStart(HotFolderConfig config) {
    const OJson reply = co_await post(QString::fromUtf8("/api/hotfolder/start"), config.toJson().compactText());
    co_return OpResult::fromJson(reply);
}

QCoro::Task<> ProcessCommunicator::hotfolderStop() {
    co_await post(QString::fromUtf8("/api/hotfolder/stop"), QByteArrayLiteral("{}"));
}

// ---- AI

QCoro::Task<AiTestReply> ProcessCommunicator::aiTest(AiSettings settings) {
    OJson body = OJson::object();
    settings.addTo(body);
    const OJson reply = co_await post(QString::fromUtf8("/api/ai/test"), bodyText(body));
    co_return AiTestReply::fromJson(reply);
}

QCoro::Task<AiValidateReply> ProcessCommunicator::aiValidate(QString taskId, AiSettings settings) {
    OJson body = OJson::object();
    body["task_id"] = json::utf8(taskId);
    settings.addTo(body);
    const OJson reply = co_await post(QString::fromUtf8("/api/ai/validate"), bodyText(body));
    co_return AiValidateReply::fromJson(reply);
}

QCoro::Task<AiTemplateReply> ProcessCommunicator::aiGenerateTemplate(QStringList lines, AiSettings settings) {
    OJson list = OJson::array();
    for (const QString& line : lines) list.push_back(json::utf8(line));
    OJson body = OJson::object();
    body["lines"] = std::move(list);
    settings.addTo(body);
    const OJson reply = co_await post(QString::fromUtf8("/api/ai/generate-template"), bodyText(body));
    co_return AiTemplateReply::fromJson(reply);
}

// ---- the file manager's folder entry

QCoro::Task<OpResult> ProcessCommunicator::contextMenuInstall(QString exe) {
    const OJson reply = co_await post(QString::fromUtf8("/api/contextmenu/install"), oneTextBody("exe", exe));
    co_return OpResult::fromJson(reply);
}

QCoro::Task<OpResult> ProcessCommunicator::contextMenuUninstall() {
    const OJson reply = co_await post(QString::fromUtf8("/api/contextmenu/uninstall"), QByteArrayLiteral("{}"));
    co_return OpResult::fromJson(reply);
}

// ---- preview and regions

KovelaError ProcessCommunicator::entitiesError(const std::optional<QString>& error) {
    // Both paths of getPreviewData turn a refusal into an exception through this function, so the
    // user reads the same text whichever one decoded the reply. A refusal without a reason gets
    // the general preview message.
    const QString text = error.value_or(QString::fromUtf8("预览失败"));
    // The match is case-sensitive, and the engine's whole text is replaced, not extended.
    if (text.contains(QLatin1String("ODA"))) return KovelaError(odaPreviewMessage());
    return KovelaError(text);
}

QCoro::Task<PreviewData> ProcessCommunicator::getPreviewData(QString filePath, QString layout, ConverterSettings converter) {
    const QString path = QString::fromUtf8("/api/drawing/entities");
    OJson body = OJson::object();
    body["file_path"] = json::utf8(filePath);
    body["layout"] = json::utf8(layout);
    converter.addTo(body);
    QPointer<ProcessCommunicator> self(this);
    // The compact binary form when the engine has it; JSON otherwise.
    const RawReply r = co_await exchange("POST", QUrl(m_baseUrl + path), bodyText(body), m_timings.postTimeout, path,
                                         QByteArray(kPreviewGeometryType) + ", application/json");
    if (!self) throw TransportError(QString::fromUtf8("计算引擎未启动"));
    std::optional<EntitiesReply> read;
    if (r.status == 200) {
        const bool binary = r.contentType.startsWith(kPreviewGeometryType);
        // Named first: a temporary of a conditional inside a co_await expression is destroyed twice by GCC 12.
        QByteArray bytes = binary ? r.body : utf8Reply(r);
        DecodedEntities decoded = co_await decodeEntitiesReplyInBackground(std::move(bytes), binary);
        if (!self) throw TransportError(QString::fromUtf8("计算引擎未启动"));
        if (decoded.failure) throw KovelaError(*decoded.failure);
        if (binary && !decoded.reply) throw MalformedReplyError(QString::fromUtf8("引擎回复格式错误: ") + path);
        read = std::move(decoded.reply);
    }
    if (!read) {
        // Anything unusual takes the common path: the same checks and texts as every reply.
        const OJson reply = checkedReply(r, path);
        if (const auto refused = refusal(reply)) throw entitiesError(*refused);
        co_return PreviewData::fromEntitiesReply(reply);
    }
    if (read->refused) throw entitiesError(read->error);
    co_return std::move(read->data);
}

QCoro::Task<PdfPages> ProcessCommunicator::previewParsing(QString filePath) {
    OJson body = OJson::object();
    body["file_path"] = json::utf8(filePath);
    body["mode"] = "pdf";
    const OJson reply = co_await post(QString::fromUtf8("/api/drawing/preview"), bodyText(body));
    co_return PdfPages::fromJson(reply);
}

QCoro::Task<QString> ProcessCommunicator::renderPdfPage(QString filePath, int page) {
    OJson body = OJson::object();
    body["file_path"] = json::utf8(filePath);
    body["page"] = page;
    body["scale"] = 2.0;
    const OJson reply = co_await post(QString::fromUtf8("/api/preview/pdf_page"), bodyText(body));
    const auto success = reply.find("success");
    if (success == reply.end() || !success->is_boolean() || !success->get<bool>()) {
        const auto error = reply.find("error");
        throw KovelaError(error == reply.end() ? QString::fromUtf8("渲染失败") : jsonValueText(*error, QString::fromUtf8("渲染失败")));
    }
    const auto png = reply.find("png");
    co_return png == reply.end() ? QString() : jsonValueText(*png);
}

QCoro::Task<QByteArray> ProcessCommunicator::getPngBytes(QString pngPath) {
    // The listed characters stay as they are and other reserved ones are encoded: "/tmp/a b.png"
    // becomes "%2Ftmp%2Fa%20b.png".
    const QString path = QString::fromUtf8("/api/preview/png?path=")
        + QString::fromLatin1(QUrl::toPercentEncoding(pngPath, "!'()*"));
    // The address is already percent-encoded, so it is read with fromEncoded. The reply is image
    // bytes and not JSON, which rules out get, and the request has its own timeout.
    const RawReply r =
        co_await exchange("GET", QUrl::fromEncoded((m_baseUrl + path).toLatin1()), {}, m_timings.pngTimeout, path);
    // Any other status gives this one message; the body of the failed reply is not read for a
    // reason.
    if (r.status != 200) throw KovelaError(QString::fromUtf8("预览图获取失败"));
    co_return r.body;
}

QCoro::Task<RegionTexts> ProcessCommunicator::regionTexts(QString filePath, QList<double> region, OrderedTextMap fieldMap,
                                                          ConverterSettings converter) {
    OJson fields = OJson::object();
    for (const auto& [label, field] : fieldMap) fields[json::utf8(label)] = json::utf8(field);
    OJson body = OJson::object();
    body["file_path"] = json::utf8(filePath);
    body["region"] = json::numberArray(region);
    body["field_map"] = std::move(fields);
    converter.addTo(body);
    const OJson reply = co_await post(QString::fromUtf8("/api/drawing/region_texts"), bodyText(body));
    co_return RegionTexts::fromJson(reply);
}

QCoro::Task<PageRegionTexts> ProcessCommunicator::previewRegionTexts(QString filePath, int page, QList<double> region) {
    OJson body = OJson::object();
    body["file_path"] = json::utf8(filePath);
    body["page"] = page;
    body["region"] = json::numberArray(region);
    const OJson reply = co_await post(QString::fromUtf8("/api/preview/region_texts"), bodyText(body));
    co_return PageRegionTexts::fromJson(reply);
}

}  // namespace kovela

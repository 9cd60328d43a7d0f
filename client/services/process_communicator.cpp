#include "process_communicator.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorotimer.h>

#include "desktop.h"

namespace kovela {

using namespace std::chrono;

namespace {
const QString kEngineFolder = QString::fromUtf8("kovela_core");
const QString kDevFolder = QString::fromUtf8("kovela_engine");
const QString kDevScript = QString::fromUtf8("main.py");
constexpr int kEngineWalkFolders = 7;

bool isFile(const QString& p) { return !p.isEmpty() && QFileInfo(p).isFile(); }

// The first folder, walking upwards from `start` over at most `folders` folders,
// that holds kovela_engine/main.py.
std::optional<QString> findDevScript(const QString& start, int folders) {
    // The start folder itself counts, so with 7 the search covers it and at most six parents. It
    // ends early at the root or where cdUp() fails.
    QDir dir(start);
    for (int i = 0; i < folders; ++i) {
        const QString script = dir.filePath(kDevFolder + '/' + kDevScript);
        if (isFile(script)) return QDir::toNativeSeparators(script);
        if (dir.isRoot() || !dir.cdUp()) break;
    }
    return std::nullopt;
}
}  // namespace

ProcessCommunicator::ProcessCommunicator(QObject* parent)
    : QObject(parent), m_clientDir(desktop::clientDir()) {
    // Replies are answered by a process on this machine; never route through a proxy.
    m_network.setProxy(QNetworkProxy::NoProxy);
}

// Does not wait for stopBackend(): engine processes are QObject children of this object, and Qt
// kills a QProcess that is still running when it is destroyed.
ProcessCommunicator::~ProcessCommunicator() = default;

QString ProcessCommunicator::missingEngineMessage() {
    return QString::fromUtf8("未找到计算引擎（kovela_core）。开发模式需在项目根目录运行；发布版需保证 %1 与主程序同目录。")
        .arg(desktop::engineExecutableName());
}
QString ProcessCommunicator::exitedMessage() { return QString::fromUtf8("计算引擎进程异常退出，请检查运行环境"); }
QString ProcessCommunicator::noPortMessage() { return QString::fromUtf8("计算引擎启动超时：未获取到服务端口"); }
QString ProcessCommunicator::healthFailedMessage() { return QString::fromUtf8("计算引擎启动超时：健康检查失败"); }
QString ProcessCommunicator::odaPreviewMessage() {
    return QString::fromUtf8("DWG 预览需要 ODA FileConverter。请在「全局设置」中配置路径，或从 %1 下载安装。")
        .arg(QString::fromUtf8("https://www.opendesign.com/guestfiles/oda_file_converter"));
}

// ---------------------------------------------------------------- lifecycle

std::optional<EngineTarget> ProcessCommunicator::_resolveEngine() const {
    // The order decides which engine wins: the file named by KOVELA_ENGINE_EXE, one beside the
    // client, one in kovela_core, and only then scripts to be run with Python. A variable that
    // names a missing file is passed over without an error.
    const QString exeName = desktop::engineExecutableName();
    const QString fromEnv = qEnvironmentVariable("KOVELA_ENGINE_EXE");
    if (isFile(fromEnv)) return EngineTarget{fromEnv, {}, std::nullopt};
    const QDir client(m_clientDir);
    if (const QString p = client.filePath(exeName); isFile(p))
        return EngineTarget{QDir::toNativeSeparators(p), {}, std::nullopt};
    if (const QString p = client.filePath(kEngineFolder + '/' + exeName); isFile(p))
        return EngineTarget{QDir::toNativeSeparators(p), {}, std::nullopt};
    const QString script = qEnvironmentVariable("KOVELA_ENGINE_PY");
    if (isFile(script))
        return EngineTarget{_resolvePython(), {script}, QFileInfo(script).absolutePath()};
    for (const QString& start : {m_clientDir, QDir::currentPath()}) {
        if (auto found = findDevScript(start, kEngineWalkFolders))
            return EngineTarget{_resolvePython(), {*found}, QFileInfo(*found).absolutePath()};
    }
    return std::nullopt;
}

QString ProcessCommunicator::_resolvePython() const {
    const QString fromEnv = qEnvironmentVariable("KOVELA_PYTHON");
    if (isFile(fromEnv)) return fromEnv;
#ifdef Q_OS_WIN
    const QString local = qEnvironmentVariable("LOCALAPPDATA") + QString::fromUtf8("\\Programs\\Python\\Python312\\python.exe");
    if (isFile(local)) return local;
#endif
    return QString::fromUtf8("python");
}

QString ProcessCommunicator::_randSuffix() {
    // Keeps the last five decimal digits of the microsecond clock, without leading zeros:
    // 7,300,042 gives "42".
    const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return QString::number(micros % 100000);
}

QString ProcessCommunicator::portFilePath() const {
    // Each call builds a name from the current time, so startBackend() calls this once and keeps
    // the result for the launch, the polling and the removal.
    const QString name = QString::fromUtf8("kovela_port_") + QString::number(QDateTime::currentMSecsSinceEpoch())
        + _randSuffix() + QString::fromUtf8(".txt");
    return QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath(name));
}

void ProcessCommunicator::attachForTesting(int port) {
    if (!m_process) m_process = new QProcess(this);  // never started: stopBackend has nothing to end
    m_port = port;
    m_baseUrl = QString::fromUtf8("http://127.0.0.1:") + QString::number(port);
}

QCoro::Task<bool> ProcessCommunicator::startBackend() {
    QPointer<ProcessCommunicator> self(this);
    if (isStarted() && co_await _healthCheck()) co_return true;
    if (!self) co_return false;

    const auto target = _resolveEngine();
    if (!target) throw EngineStartError(missingEngineMessage());

    const QString portFile = portFilePath();
    auto* process = new QProcess(this);
    process->setProgram(target->executable);
    QStringList arguments = target->arguments;  // no braced lists inside coroutines (GCC 12)
    arguments << QString::fromUtf8("--port") << QString::fromUtf8("0") << QString::fromUtf8("--port-file") << portFile;
    process->setArguments(arguments);
    if (target->workingDirectory) process->setWorkingDirectory(*target->workingDirectory);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Drain both streams so the engine never blocks on a full pipe.
    connect(process, &QProcess::readyReadStandardOutput, process, [process] { process->readAllStandardOutput(); });
    connect(process, &QProcess::readyReadStandardError, process, [process] { process->readAllStandardError(); });
    auto exited = std::make_shared<bool>(false);
    connect(process, &QProcess::finished, process, [exited] { *exited = true; });
    connect(process, &QProcess::errorOccurred, process, [exited](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart || e == QProcess::Crashed) *exited = true;
    });
    connect(process, &QProcess::finished, this, [this, process] {
        if (m_process == process) m_processExited = true;
    });
    m_process = process;  // an earlier, unhealthy process is replaced without being stopped
    m_processExited = false;
    m_port = 0;
    m_baseUrl.clear();

    process->start(QIODevice::ReadWrite);  // stdin stays open and unwritten
    // Waited for in place: the awaitable start hears of success only, so a
    // program that cannot be executed (no permission, a missing interpreter)
    // held the start for the port file's whole wait. Whether the exec
    // succeeded is known within moments.
    if (!process->waitForStarted(std::min(m_timings.portDeadline, 5000))) {
        const QString why = process->errorString();
        if (self && m_process == process) m_process = nullptr;
        process->deleteLater();
        throw EngineStartError(why);
    }
    if (!self) co_return false;

    std::optional<int> port;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (clock.elapsed() >= m_timings.portDeadline) break;
        QFile f(portFile);
        if (f.exists() && f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const int value = QString::fromUtf8(f.readAll()).trimmed().toInt(&ok);
            if (ok && value > 0 && value < 65536) { port = value; break; }
        }
        if (*exited) break;
        co_await QCoro::sleepFor(milliseconds(m_timings.portPoll));
        if (!self) co_return false;
    }
    QFile::remove(portFile);

    if (!port) {
        const bool died = *exited;
        co_await stopBackend();
        throw EngineStartError(died ? exitedMessage() : noPortMessage());
    }
    m_port = *port;
    m_baseUrl = QString::fromUtf8("http://127.0.0.1:") + QString::number(*port);

    clock.restart();
    while (clock.elapsed() < m_timings.healthDeadline) {
        if (co_await _healthCheck()) co_return true;
        if (!self) co_return false;
        co_await QCoro::sleepFor(milliseconds(m_timings.healthPoll));
        if (!self) co_return false;
    }
    co_await stopBackend();
    throw EngineStartError(healthFailedMessage());
}

QCoro::Task<> ProcessCommunicator::stopBackend() {
    // The members are cleared before the first wait, so a second call finds nothing to stop, and a
    // start made during the wait keeps its own process and port.
    QPointer<QProcess> process = m_process;
    m_process = nullptr;
    m_port = 0;
    m_baseUrl.clear();
    if (!process) co_return;
    if (process->state() != QProcess::NotRunning) {
        // terminate() asks and kill() forces. Each is given killGrace to take effect, so a stop
        // can take about twice that long.
        process->terminate();
        const bool ended = co_await qCoro(process.data()).waitForFinished(milliseconds(m_timings.killGrace));
        if (process && !ended && process->state() != QProcess::NotRunning) {
            process->kill();
            co_await qCoro(process.data()).waitForFinished(milliseconds(m_timings.killGrace));
        }
    }
    if (process) process->deleteLater();
}

QCoro::Task<bool> ProcessCommunicator::_healthCheck() {
    if (!isStarted()) co_return false;
    try {
        const QString path = QString::fromUtf8("/api/health");
        const RawReply r = co_await exchange("GET", QUrl(m_baseUrl + path), {}, m_timings.healthTimeout, path);
        co_return r.status == 200;
    } catch (const std::exception&) {
        // A refused connection or a time-out is an ordinary answer while the engine is still
        // starting, so it becomes false and the polling in startBackend() goes on.
        co_return false;
    }
}

QCoro::Task<std::optional<HealthInfo>> ProcessCommunicator::fetchHealth() {
    if (!isStarted()) co_return std::nullopt;
    try {
        const QString path = QString::fromUtf8("/api/health");
        const RawReply r = co_await exchange("GET", QUrl(m_baseUrl + path), {}, m_timings.healthTimeout, path);
        if (r.status != 200) co_return std::nullopt;
        // With exceptions off, a parse error gives a discarded value, which is not an object. An
        // exception from HealthInfo::fromJson() ends in the catch below, so both cases yield no
        // value.
        const OJson reply = OJson::parse(decodeReplyBody(r.body, r.contentType).toStdString(), nullptr, false);
        if (!reply.is_object()) co_return std::nullopt;
        co_return HealthInfo::fromJson(reply);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// ---------------------------------------------------------------- transport

QString decodeReplyBody(const QByteArray& body, const QByteArray& contentType) {
    QByteArray charset;
    const QList<QByteArray> parts = contentType.split(';');
    // Part 0 is the media type, so parameters start at 1. The name is matched in lower case but
    // the value is cut from the original text, past the 8 characters of "charset=": text/plain;
    // Charset="GBK" gives GBK.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray p = parts[i].trimmed();
        if (p.toLower().startsWith("charset=")) charset = p.mid(8).trimmed().replace('"', "");
    }
    // Without a charset, JSON is taken as UTF-8 and anything else as Latin-1, which maps every
    // byte to a character and so cannot fail.
    if (charset.isEmpty()) {
        const QByteArray type = parts.value(0).trimmed().toLower();
        if (type == "application/json") return QString::fromUtf8(body);
        return QString::fromLatin1(body);
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid()) return QString::fromUtf8(body);
    return decoder.decode(body);
}

QCoro::Task<ProcessCommunicator::RawReply> ProcessCommunicator::exchange(QByteArray method, QUrl url, QByteArray body,
                                                                         int timeoutMs, QString path, QByteArray accept) {
    if (m_baseUrl.isEmpty()) throw TransportError(QString::fromUtf8("计算引擎未启动"));
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Nothing compressed on the loopback: packing a large reply costs the
    // engine far more than sending it.
    req.setRawHeader("Accept-Encoding", "identity");
    if (!accept.isEmpty()) req.setRawHeader("Accept", accept);
    if (method == "POST")
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=utf-8"));
    QNetworkReply* reply = method == "POST" ? m_network.post(req, body) : m_network.get(req);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
    const bool finished = co_await qCoro(reply).waitForFinished(milliseconds(timeoutMs));
    if (!finished) {
        reply->abort();
        throw TimeoutError(QString::fromUtf8("请求超时: ") + path);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) throw TransportError(reply->errorString());
    co_return RawReply{status.toInt(), reply->readAll(), reply->rawHeader("Content-Type")};
}

// The body as UTF-8: a JSON body without another charset already is.
static QByteArray utf8Body(const QByteArray& body, const QByteArray& contentType) {
    // The usual reply passes without being decoded. A quoted charset="utf-8" misses this shortcut
    // but reaches the same text through decodeReplyBody(). Invalid bytes go that way too and are
    // replaced there, so the parser is given valid UTF-8.
    const QByteArray type = contentType.toLower();
    if (type.startsWith("application/json") && (!type.contains("charset") || type.contains("charset=utf-8")) &&
        QByteArrayView(body).isValidUtf8())
        return body;
    return decodeReplyBody(body, contentType).toUtf8();
}

// A body that is not an object is malformed at any status. Status 200 returns it whole; any other
// throws StateException with the engine's detail, so 409 with {"detail":"busy"} throws "busy". A
// missing or null detail gives a general text naming the path, while a list or number there counts
// as malformed.
OJson ProcessCommunicator::checkedReply(const RawReply& r, const QString& path) {
    const QByteArray utf8 = utf8Body(r.body, r.contentType);
    // Without exceptions: a malformed reply is a discarded value.
    OJson reply = OJson::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (!reply.is_object()) throw MalformedReplyError(QString::fromUtf8("引擎回复格式错误: ") + path);
    if (r.status == 200) return reply;
    const auto detail = reply.find("detail");
    if (detail == reply.end() || detail->is_null()) throw StateException(QString::fromUtf8("请求失败: ") + path);
    if (!detail->is_string()) throw MalformedReplyError(QString::fromUtf8("引擎回复格式错误: ") + path);
    throw StateException(QString::fromStdString(detail->get<std::string>()));
}

QByteArray ProcessCommunicator::utf8Reply(const RawReply& r) { return utf8Body(r.body, r.contentType); }

QCoro::Task<OJson> ProcessCommunicator::request(QByteArray method, QString path, QByteArray body, int timeoutMs) {
    // With no engine running, this URL has no host, but exchange() throws before it is used.
    const RawReply r = co_await exchange(method, QUrl(m_baseUrl + path), body, timeoutMs, path);
    co_return checkedReply(r, path);
}

QCoro::Task<OJson> ProcessCommunicator::get(QString path) {
    co_return co_await request("GET", path, {}, m_timings.getTimeout);
}

QCoro::Task<OJson> ProcessCommunicator::post(QString path, QByteArray jsonBody) {
    co_return co_await request("POST", path, jsonBody, m_timings.postTimeout);
}

}  // namespace kovela

#include "package_download.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <QPointer>
#include <memory>
#include <optional>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace kovela {

namespace {

using std::chrono::milliseconds;

constexpr qint64 kDigestPiece = 1 << 20;
// Long enough for any archive tool on a slow disk; the tools end by themselves.
constexpr int kProgramWaitMs = 60 * 60 * 1000;  // when the caller names no limit
constexpr int kProgramStartMs = 10'000;

QNetworkRequest plainRequest(const QUrl& url) {
    QNetworkRequest req(url);
    // Sizes and digests are of the bytes as published: nothing recoded on the way.
    req.setRawHeader("Accept-Encoding", "identity");
    return req;
}

using ReplyGuard = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>;
// Owns the reply on every way out, exceptions included. A request still running, as after a
// time-out in fetchWhole(), is aborted, and deleteLater() puts off the deletion until control is
// back in the event loop.
ReplyGuard guarded(QNetworkReply* reply) {
    return ReplyGuard(reply, [](QNetworkReply* r) {
        if (!r->isFinished()) r->abort();
        r->deleteLater();
    });
}

}  // namespace

QCoro::Task<WholeReply> fetchWhole(QNetworkAccessManager* network, QUrl url, int timeoutMs) {
    ReplyGuard reply = guarded(network->get(plainRequest(url)));
    const bool finished = co_await qCoro(reply.get()).waitForFinished(milliseconds(timeoutMs));
    if (!finished) throw TimeoutError(QString::fromUtf8("请求超时: ") + url.toString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status exists once an HTTP response has come in, so a 404 is returned to the caller just
    // like a 200. No status means there was no response at all, as with a refused connection.
    if (!status.isValid()) throw TransportError(reply->errorString());
    co_return WholeReply{status.toInt(), reply->readAll(), reply->rawHeader("Content-Type")};
}

// One streamed download as a plain state machine on the reply's signals; the
// coroutine above it only waits for `ended`, which is always delivered from the
// event loop, never from inside a call the job makes itself.
class StreamJob : public QObject {
    Q_OBJECT
public:
    StreamJob(QNetworkReply* reply, QIODevice* out, int headTimeoutMs, int idleTimeoutMs,
              std::function<void(qint64)> onHead, std::function<void(qint64)> onChunk)
        : m_reply(reply), m_out(out), m_idleTimeoutMs(idleTimeoutMs), m_onHead(std::move(onHead)),
          m_onChunk(std::move(onChunk)) {
        reply->setParent(this);
        m_clock.setSingleShot(true);
        connect(reply, &QNetworkReply::metaDataChanged, this, &StreamJob::step);
        connect(reply, &QNetworkReply::readyRead, this, &StreamJob::step);
        connect(reply, &QNetworkReply::finished, this, &StreamJob::step);
        connect(&m_clock, &QTimer::timeout, this, &StreamJob::timedOut);
        // One timer serves both limits: it starts with the head limit, and step() restarts it with
        // the idle limit at the head and after each chunk. With 60 s and 120 s, a download may
        // last for hours as long as no gap between chunks reaches 120 s.
        m_clock.start(headTimeoutMs);
    }
    ~StreamJob() override {
        // Disconnect first: abort() emits finished() at once, which would run step() on a job that
        // is being destroyed.
        m_reply->disconnect(this);
        if (!m_reply->isFinished()) m_reply->abort();
    }

    qint64 received = 0;
    int status = 0;              // a status other than 200
    std::optional<QString> failure;
    bool timeout = false;
    bool transport = false;

Q_SIGNALS:
    void ended();

private:
    // Handles all three reply signals alike, so their order does not matter: a call looks at the
    // reply's state, takes the head once, drains what is buffered and then checks for the end.
    void step() {
        if (m_done) return;
        if (!m_headSeen) {
            const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!code.isValid()) {
                if (m_reply->isFinished()) fail(m_reply->errorString(), false, true);
                return;
            }
            m_headSeen = true;
            if (code.toInt() != 200) {
                status = code.toInt();
                finish();
                return;
            }
            const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
            if (m_onHead) m_onHead(length.isValid() ? length.toLongLong() : -1);
            m_clock.start(m_idleTimeoutMs);
        }
        if (m_reply->bytesAvailable() > 0) {
            const QByteArray chunk = m_reply->readAll();
            if (m_out->write(chunk) != chunk.size()) {
                fail(QStringLiteral("写入文件失败: ") + m_out->errorString(), false, false);
                return;
            }
            received += chunk.size();
            if (m_onChunk) m_onChunk(received);
            m_clock.start(m_idleTimeoutMs);
        }
        // Tested after the read, so bytes that arrive together with the end are written before the
        // job closes.
        if (m_reply->isFinished()) {
            if (m_reply->error() != QNetworkReply::NoError) fail(m_reply->errorString(), false, true);
            else finish();
        }
    }
    void timedOut() { fail(QStringLiteral("下载超时: ") + m_reply->url().toString(), true, false); }
    void fail(const QString& text, bool isTimeout, bool isTransport) {
        failure = text;
        timeout = isTimeout;
        transport = isTransport;
        finish();
    }
    // m_done is set before abort(), because abort() emits finished() and re-enters step(). The
    // zero timer is bound to the job, so nothing is emitted if the job is deleted first.
    void finish() {
        m_done = true;
        m_clock.stop();
        if (!m_reply->isFinished()) m_reply->abort();
        QTimer::singleShot(0, this, [this] { Q_EMIT ended(); });
    }

    QNetworkReply* m_reply;
    QIODevice* m_out;
    int m_idleTimeoutMs;
    std::function<void(qint64)> m_onHead;
    std::function<void(qint64)> m_onChunk;
    QTimer m_clock;
    bool m_headSeen = false;
    bool m_done = false;
};

QCoro::Task<qint64> streamToDevice(QNetworkAccessManager* network, QUrl url, QIODevice* out, int headTimeoutMs,
                                   int idleTimeoutMs, std::function<void(qint64)> onHead,
                                   std::function<void(qint64)> onChunk) {
    QPointer<StreamJob> job(new StreamJob(network->get(plainRequest(url)), out, headTimeoutMs, idleTimeoutMs,
                                          std::move(onHead), std::move(onChunk)));
    co_await qCoro(job.data(), &StreamJob::ended);
    const qint64 received = job->received;
    const int status = job->status;
    const std::optional<QString> failure = job->failure;
    const bool timeout = job->timeout, transport = job->transport;
    job->deleteLater();
    // The outcomes exclude one another: a status other than 200 is stored without a failure text,
    // and a failure leaves status at 0. The plain KovelaError is what remains for a failed write.
    if (status != 0) throw HttpStatusError(status);
    if (failure && timeout) throw TimeoutError(*failure);
    if (failure && transport) throw TransportError(*failure);
    if (failure) throw KovelaError(*failure);
    co_return received;
}

QCoro::Task<QString> sha256OfFile(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw KovelaError(QString::fromUtf8("无法读取文件: ") + path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty file skips the loop and yields the SHA-256 of no bytes.
    while (!file.atEnd()) {
        const QByteArray piece = file.read(kDigestPiece);
        if (piece.isEmpty() && file.error() != QFileDevice::NoError)
            throw KovelaError(QString::fromUtf8("无法读取文件: ") + path);
        hash.addData(piece);
        // Let the window draw and the clocks tick between pieces of a large file.
        co_await QCoro::sleepFor(milliseconds(0));
    }
    co_return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<ProcessOutcome> runProgram(QString program, QStringList arguments, int timeoutMs) {
    QProcess process;
    // No child ever waits on a question: its standard input is at its end from the start.
    process.setStandardInputFile(QProcess::nullDevice());
    ProcessOutcome outcome;
    process.start(program, arguments, QIODevice::ReadOnly);
    // Waited for in place: the awaitable start hears of success only, so a program
    // that is missing or cannot be executed held it for its whole 30 s limit. The
    // exec's outcome is known within moments either way.
    outcome.started = process.waitForStarted(kProgramStartMs);
    if (!outcome.started) {
        outcome.err = (program + QString::fromUtf8(": ") + process.errorString()).toUtf8();
        co_return outcome;
    }
    const bool finished = co_await qCoro(process).waitForFinished(timeoutMs > 0 ? timeoutMs : kProgramWaitMs);
    if (!finished && process.state() != QProcess::NotRunning) {
        // A child that outlives its time is a failure, whatever it would have done.
        process.kill();
        process.waitForFinished(5000);
        outcome.timedOut = true;
        outcome.exitCode = -1;
        outcome.err = (program + QString::fromUtf8(": 超时未结束")).toUtf8();
        co_return outcome;
    }
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    co_return outcome;
}

}  // namespace kovela

#include "package_download.moc"

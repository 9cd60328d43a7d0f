#include "package_download.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <memory>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

namespace kovela {

namespace {

using std::chrono::milliseconds;

constexpr qint64 kDigestPiece = 1 << 20;
// Long enough for any archive tool on a slow disk; the tools end by themselves.
constexpr int kProgramWaitMs = 60 * 60 * 1000;

// One signal for "something happened to the reply or the clock": the stream
// loop sleeps on it and looks at the reply each time it wakes.
class Wakeup : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void woke();
};

QNetworkRequest plainRequest(const QUrl& url) {
    QNetworkRequest req(url);
    // Sizes and digests are of the bytes as published: nothing recoded on the way.
    req.setRawHeader("Accept-Encoding", "identity");
    return req;
}

using ReplyGuard = std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)>;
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
    if (!status.isValid()) throw TransportError(reply->errorString());
    co_return WholeReply{status.toInt(), reply->readAll(), reply->rawHeader("Content-Type")};
}

QCoro::Task<qint64> streamToDevice(QNetworkAccessManager* network, QUrl url, QIODevice* out, int headTimeoutMs,
                                   int idleTimeoutMs, std::function<void(qint64)> onHead,
                                   std::function<void(qint64)> onChunk) {
    ReplyGuard reply = guarded(network->get(plainRequest(url)));
    Wakeup wake;
    QTimer clock;
    clock.setSingleShot(true);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &wake, &Wakeup::woke);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &wake, &Wakeup::woke);
    QObject::connect(reply.get(), &QNetworkReply::finished, &wake, &Wakeup::woke);
    QObject::connect(&clock, &QTimer::timeout, &wake, &Wakeup::woke);

    // The head: status and length.
    clock.start(headTimeoutMs);
    while (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        if (reply->isFinished()) throw TransportError(reply->errorString());
        if (!clock.isActive()) throw TimeoutError(QString::fromUtf8("下载超时: ") + url.toString());
        co_await qCoro(&wake, &Wakeup::woke);
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) throw HttpStatusError(status);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (onHead) onHead(length.isValid() ? length.toLongLong() : -1);

    // The body, with the idle clock restarted by every chunk.
    qint64 received = 0;
    clock.start(idleTimeoutMs);
    for (;;) {
        if (reply->bytesAvailable() > 0) {
            const QByteArray chunk = reply->readAll();
            if (out->write(chunk) != chunk.size())
                throw KovelaError(QString::fromUtf8("写入文件失败: ") + out->errorString());
            received += chunk.size();
            if (onChunk) onChunk(received);
            clock.start(idleTimeoutMs);
            continue;
        }
        if (reply->isFinished()) break;
        if (!clock.isActive()) throw TimeoutError(QString::fromUtf8("下载超时: ") + url.toString());
        co_await qCoro(&wake, &Wakeup::woke);
    }
    if (reply->error() != QNetworkReply::NoError) throw TransportError(reply->errorString());
    co_return received;
}

QCoro::Task<QString> sha256OfFile(QString path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw KovelaError(QString::fromUtf8("无法读取文件: ") + path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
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

QCoro::Task<ProcessOutcome> runProgram(QString program, QStringList arguments) {
    QProcess process;
    ProcessOutcome outcome;
    outcome.started = co_await qCoro(process).start(program, arguments, QIODevice::ReadOnly);
    if (!outcome.started) {
        outcome.err = process.errorString().toUtf8();
        co_return outcome;
    }
    co_await qCoro(process).waitForFinished(kProgramWaitMs);
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    co_return outcome;
}

}  // namespace kovela

#include "package_download.moc"

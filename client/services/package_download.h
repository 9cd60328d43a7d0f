#pragma once
// What the engine installer and the updater share: whole small requests, bodies
// streamed to disk with a time-out on the head and between chunks, digests of
// files read piece by piece, and child processes that are awaited.
#include <QByteArray>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <qcoro/qcorotask.h>

#include "errors.h"

namespace kovela {

// A reply whose status is not 200.
class HttpStatusError : public KovelaError {
public:
    explicit HttpStatusError(int status)
        : KovelaError(QStringLiteral("HTTP %1").arg(status)), status(status) {}
    int status;
};

struct WholeReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// GET with a time-out on the whole request. A time-out throws TimeoutError, a
// failure below HTTP TransportError with the network layer's description.
QCoro::Task<WholeReply> fetchWhole(QNetworkAccessManager* network, QUrl url, int timeoutMs);

// GET whose body is written to `out` chunk by chunk. `onHead` gets the
// Content-Length (-1 when the server sends none) once the head is in; `onChunk`
// the bytes received so far after every chunk. Throws HttpStatusError for a
// status other than 200, TimeoutError when the head takes longer than
// `headTimeoutMs` or no data arrives for `idleTimeoutMs`, TransportError when the
// connection fails, KovelaError when the file cannot be written.
QCoro::Task<qint64> streamToDevice(QNetworkAccessManager* network, QUrl url, QIODevice* out, int headTimeoutMs,
                                   int idleTimeoutMs, std::function<void(qint64)> onHead,
                                   std::function<void(qint64)> onChunk);

// Lower-case hexadecimal SHA-256 of a file, read in pieces with the event loop
// running between them. Throws KovelaError when the file cannot be read.
QCoro::Task<QString> sha256OfFile(QString path);

struct ProcessOutcome {
    bool started = false;
    int exitCode = -1;  // -1 also for a crash and a time-out
    bool timedOut = false;  // killed after its time: never a success
    QByteArray out;
    QByteArray err;
};

// Runs a program with separate arguments (no shell), its standard input closed,
// and waits at most `timeoutMs` (0: an hour) for it to end; one still running
// then is killed and reported as timed out with exit code -1. A program that
// cannot be started is named in `err`.
QCoro::Task<ProcessOutcome> runProgram(QString program, QStringList arguments, int timeoutMs = 0);

}  // namespace kovela

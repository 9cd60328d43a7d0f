#pragma once
// A loopback download server with faults the test controls: wrong statuses, no
// Content-Length, a connection cut off or stalled part-way through the body.
// Each path answers from a list of replies, one per request; the last repeats.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

namespace kovela::test {

struct ServedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/octet-stream";
    bool sendLength = true;
    qint64 cutAfter = -1;    // close the connection after this many body bytes
    qint64 stallAfter = -1;  // send this many body bytes, then nothing more
};

class PackageServer : public QTcpServer {
    Q_OBJECT
public:
    PackageServer();
    void serve(const QByteArray& path, QList<ServedReply> replies) { m_routes[path] = std::move(replies); }
    QString url(const QByteArray& path) const;
    QHash<QByteArray, int> hits;  // requests per path

private:
    void answer(class QTcpSocket* socket, const QByteArray& path);
    QHash<QByteArray, QList<ServedReply>> m_routes;
};

// Runs scripts/make-packages: the engine and client packages with their
// descriptions under `out`/engine and `out`/client, announcing `version`.
// Empty on success, else what the script said.
QString makeReleasePackages(const QString& script, const QString& binDir, const QString& out, const QString& version);

}  // namespace kovela::test

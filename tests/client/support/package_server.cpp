/*
 * Answers HTTP requests on loopback from the replies set with serve(), one request per connection.
 * The constructor collects a request head and passes its path to answer(), which picks the reply
 * by the number of earlier hits on that path and then sends it whole, cut short or stalled. A
 * separate helper runs the packaging script that produces files to serve.
 */
#include "support/package_server.h"

#include <QProcess>
#include <QTcpSocket>
#include <memory>

namespace kovela::test {

PackageServer::PackageServer() {
    // Port 0 lets the system pick a free port, which url() reads back through serverPort().
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = nextPendingConnection()) {
            // Each connection has its own buffer, shared with the handler because a head may
            // arrive in several reads.
            auto head = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, s, [this, s, head] {
                *head += s->readAll();
                const qsizetype end = head->indexOf("\r\n\r\n");
                if (end < 0) return;
                const QList<QByteArray> first = head->left(head->indexOf('\r')).split(' ');
                head->clear();
                QByteArray path = first.value(1);
                if (const qsizetype q = path.indexOf('?'); q >= 0) path.truncate(q);
                answer(s, path);
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString PackageServer::url(const QByteArray& path) const {
    return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()) + QString::fromUtf8(path);
}

void PackageServer::answer(QTcpSocket* s, const QByteArray& path) {
    const int n = hits.value(path);
    hits[path] = n + 1;
    const QList<ServedReply> replies = m_routes.value(path);
    // With two replies, the requests see n = 0, 1, 2: the first, the second, then the second
    // again, since an index past the end falls back to the last.
    const ServedReply r =
        replies.isEmpty() ? ServedReply{404, "not found", "text/plain"} : replies.value(n, replies.last());
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: " + r.contentType + "\r\n";
    // The announced length is that of the full body even when less is sent, so a client can notice
    // the shortfall.
    if (r.sendLength) out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    s->write(out);
    if (r.stallAfter >= 0) {
        s->write(r.body.left(r.stallAfter));  // and then silence, with the connection open
        return;
    }
    if (r.cutAfter >= 0) {
        s->write(r.body.left(r.cutAfter));
        // disconnectFromHost() sends what is still queued before closing, so the client does get
        // the first cutAfter bytes.
        s->disconnectFromHost();  // short of the announced length
        return;
    }
    s->write(r.body);
    s->disconnectFromHost();
}

QString makeReleasePackages(const QString& script, const QString& binDir, const QString& out, const QString& version) {
    QProcess make;
    make.start(script, {QStringLiteral("--bin"), binDir, QStringLiteral("--out"), out, QStringLiteral("--version"), version});
    // The limit is five minutes. A script that could not be started also returns false here and
    // gives the same message.
    if (!make.waitForFinished(300000)) return QStringLiteral("make-packages did not finish");
    if (make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0)
        return QString::fromLocal8Bit(make.readAllStandardError());
    return {};
}

}  // namespace kovela::test

/*
 * Accepts loopback connections, waits for a complete request, records it and answers from the
 * route table. The constructor's nested handlers do all the work: the buffer grows with every read
 * until head and body are there, then the request goes into the public list and the reply is sent
 * at once or by timer. Requests without a route are recorded too and get a 404.
 */
#include "support/scripted_server.h"

#include <QTcpSocket>
#include <QTimer>

namespace kovela::test {

ScriptedServer::ScriptedServer() {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
                *buffer += s->readAll();
                const int headerEnd = buffer->indexOf("\r\n\r\n");
                if (headerEnd < 0) return;
                const QByteArray head = buffer->left(headerEnd);
                // Without a Content-Length header this stays 0 and the request counts as complete
                // at the end of its head.
                qsizetype length = 0;
                QByteArray contentType;
                for (const QByteArray& line : head.split('\n')) {
                    const QByteArray l = line.trimmed();
                    // The name is compared in lower case because header names are
                    // case-insensitive; 15 is the length of "content-length:" and 13 below that of
                    // "content-type:".
                    if (l.toLower().startsWith("content-length:")) length = l.mid(15).trimmed().toLongLong();
                    if (l.toLower().startsWith("content-type:")) contentType = l.mid(13).trimmed();
                }
                // The 4 is the blank-line separator. A head of 80 bytes with a length of 20 needs
                // 104 bytes; answering earlier would record a truncated body.
                if (buffer->size() < headerEnd + 4 + length) return;
                const QList<QByteArray> first = head.left(head.indexOf('\r')).split(' ');
                RecordedRequest req{first.value(0), first.value(1), contentType, buffer->mid(headerEnd + 4, length)};
                requests.append(req);
                buffer->clear();
                const QByteArray path = req.target.left(req.target.indexOf('?') < 0 ? req.target.size() : req.target.indexOf('?'));
                // A route with a query answers that exact request; otherwise the path decides.
                const ScriptedReply reply = m_routes.contains(req.target)
                                                ? m_routes.value(req.target)
                                                : m_routes.value(path, ScriptedReply{404, "application/json", R"({"detail":"no route"})"});
                // Socket and reply are captured by value because a delayed send runs after this
                // handler has returned.
                auto send = [s, reply] {
                    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\n";
                    if (!reply.contentType.isEmpty()) out += "Content-Type: " + reply.contentType + "\r\n";
                    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
                    out += reply.body;
                    s->write(out);
                    s->disconnectFromHost();
                };
                // With the socket as context, the timer is dropped if the client disconnects and
                // the socket is deleted first.
                if (reply.delayMs > 0) QTimer::singleShot(reply.delayMs, s, send);
                else send();
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

}  // namespace kovela::test

#pragma once
// A loopback HTTP server for protocol tests: each route answers with a fixed
// status, content type and body, optionally after a delay. Requests are recorded.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>

namespace kovela::test {

struct ScriptedReply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body = "{}";
    int delayMs = 0;
};

struct RecordedRequest {
    QByteArray method;
    QByteArray target;  // path with query, as sent
    QByteArray contentType;
    QByteArray body;
};

class ScriptedServer : public QTcpServer {
    Q_OBJECT
public:
    ScriptedServer();
    // Route by path without the query.
    void route(const QByteArray& path, const ScriptedReply& reply) { m_routes[path] = reply; }
    QList<RecordedRequest> requests;

private:
    void serve(QTcpSocket* socket);
    QHash<QByteArray, ScriptedReply> m_routes;
};

}  // namespace kovela::test

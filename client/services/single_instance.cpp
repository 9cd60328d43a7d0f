/*
 * Lets a second client pass its files to the one already running, over a local socket. The new
 * client calls handOver first; only when nobody answers should it call listen, which removes a
 * leftover socket of that name. The running client reads one JSON line per connection in accept,
 * acknowledges it and emits openRequested, or keeps the paths in m_pending until takePending
 * fetches them.
 */
#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <memory>
#include <utility>

namespace kovela {

namespace {
// A request is one line of JSON: the array of paths. Anything longer is not ours.
constexpr qint64 kMaxRequestBytes = 1 << 20;
const QByteArray kAcknowledge = "ok\n";
}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (current() == this) current() = nullptr;
    if (m_server) m_server->close();
}

// The hash of the home folder gives each home its own socket name even in a shared temporary
// folder; 12 hex digits keep the path short, as socket paths have a small length limit.
QString SingleInstance::defaultSocketPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    const QByteArray home = QCryptographicHash::hash(QDir::homePath().toUtf8(), QCryptographicHash::Sha256).toHex().left(12);
    return QDir(dir).filePath(QStringLiteral("cadkovela-") + QString::fromLatin1(home) + QStringLiteral(".sock"));
}

// A trailing --open without a value is ignored: `--open a.dwg --open` gives only a.dwg.
QStringList SingleInstance::openPaths(const QStringList& arguments) {
    QStringList out;
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i)
        if (arguments.at(i) == QLatin1String("--open")) out << arguments.at(i + 1);
    return out;
}

// Blocks the caller; the timeout applies to each wait, not to the whole exchange. Compact JSON
// escapes line breaks inside strings, so the one added here marks the end of the request.
bool SingleInstance::handOver(const QStringList& paths, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray line = QJsonDocument(QJsonArray::fromStringList(paths)).toJson(QJsonDocument::Compact);
    line += '\n';
    socket.write(line);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
        answer += socket.readAll();
    }
    return answer == kAcknowledge;
}

SingleInstance*& SingleInstance::current() {
    static SingleInstance* s_current = nullptr;
    return s_current;
}

bool SingleInstance::listen() {
    if (m_server) return m_server->isListening();
    current() = this;
    m_server = new QLocalServer(this);
    // Only this user may connect; the folder is the user's own as well.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // Nobody answered on it (handOver failed first), so it is left from a client that is gone.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        // Each connection gathers one line, then is answered and closed.
        auto buffer = std::make_shared<QByteArray>();
        // Data may arrive in pieces, so the shared buffer keeps them between signals until the
        // line feed is in.
        connect(socket, &QLocalSocket::readyRead, this, [this, guard, buffer] {
            if (!guard) return;
            *buffer += guard->readAll();
            if (buffer->size() > kMaxRequestBytes) {
                guard->abort();
                return;
            }
            const qsizetype end = buffer->indexOf('\n');
            if (end < 0) return;
            const QJsonDocument doc = QJsonDocument::fromJson(buffer->left(end));
            if (!doc.isArray()) {
                guard->abort();
                return;
            }
            QStringList paths;
            for (const QJsonValue& v : doc.array())
                if (v.isString()) paths << v.toString();
            // Answered before the signal, so the sender does not wait for whatever the receivers
            // do with the paths.
            guard->write(kAcknowledge);
            guard->flush();
            guard->disconnectFromServer();
            if (receivers(SIGNAL(openRequested(QStringList))) > 0) Q_EMIT openRequested(paths);
            else m_pending << paths;
        });
    }
}

// Each inner list is one request; the exchange empties the store, so none is handed out twice.
QList<QStringList> SingleInstance::takePending() { return std::exchange(m_pending, {}); }

}  // namespace kovela

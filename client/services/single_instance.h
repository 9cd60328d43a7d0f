#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace kovela {

// One client per user: the first start listens on a local socket in the user's
// runtime folder; a later start hands its "--open" paths to it and ends, so
// that no second window and engine overwrite the first one's task list.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user's client: in the runtime folder, named after the
    // home folder so that separate homes (and test sandboxes) do not meet.
    static QString defaultSocketPath();
    // The "--open" paths of a command line, in order.
    static QStringList openPaths(const QStringList& arguments);

    // Hands the paths to a running client and waits for its answer; false when
    // none answers (no client runs, or its socket is left from a crash).
    bool handOver(const QStringList& paths, int timeoutMs = 2000) const;
    // Starts listening; a socket left behind by a client that is gone is replaced.
    bool listen();

    // The listening instance of this process, if any (the main window takes its requests).
    static SingleInstance*& current();

    // Requests received before anyone took them (the main window is not built yet).
    QList<QStringList> takePending();

Q_SIGNALS:
    // Another start asked this client to open the paths (possibly none: raise the window).
    void openRequested(const QStringList& paths);

private:
    void accept();

    QString m_path;
    QLocalServer* m_server = nullptr;
    QList<QStringList> m_pending;
};

}  // namespace kovela

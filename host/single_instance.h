#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;
class QLocalSocket;

// One running Talvio per user. The first start listens on a local socket that only its user can
// reach; a later start hands its link over (or nothing, which brings the window up) and ends.
// Each connection carries one line of at most kMaxMessageBytes; a longer one, a second line, or a
// peer of another user is dropped. The socket belongs to the start that holds its lock file for as
// long as it runs: two starts at the same moment cannot remove each other's socket, and the one
// without the lock hands its link to the other.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxMessageBytes = 8192;
    static constexpr int kHandOverTimeoutMs = 2000;

    explicit SingleInstance(QString serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket in the user's runtime folder, which only the user can enter.
    static QString defaultServerName();

    // Gives link (empty: only bring the window up) to the instance already running; false when
    // none answers. Blocks for at most a few seconds: it runs before the event loop.
    bool handOver(const QString& link) const;
    // Becomes the running instance: false when another start holds the lock (or the socket cannot
    // be made). A socket left by an instance that ended without closing it is removed first.
    bool listen();
    // Another start holds the lock: it runs, or is about to listen.
    bool isHeldElsewhere() const { return m_heldElsewhere; }
    // handOver, retried for up to kHandOverTimeoutMs while the holder of the lock starts listening.
    bool handOverWhenReady(const QString& link) const;
    bool isListening() const;
    // Why the last listen() failed, in words.
    QString listenError() const { return m_listenError; }
    QString fullServerName() const;

signals:
    // A later start's link; empty when it brought none.
    void messageReceived(const QString& link);

private:
    void onNewConnection();
    void readMessage(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    bool m_heldElsewhere = false;
    QString m_listenError;
};

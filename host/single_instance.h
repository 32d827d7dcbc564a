#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running Talvio per user. The first start listens on a local socket that only its user can
// reach; a later start hands its link over (or nothing, which brings the window up) and ends.
// Each connection carries one line of at most kMaxMessageBytes; a longer one, a second line, or a
// peer of another user is dropped.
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
    // Becomes the running instance. A socket left by an instance that ended without closing it is
    // removed first.
    bool listen();
    bool isListening() const;
    QString fullServerName() const;

signals:
    // A later start's link; empty when it brought none.
    void messageReceived(const QString& link);

private:
    void onNewConnection();
    void readMessage(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

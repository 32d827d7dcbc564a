#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

// Receives the answer of the hosted sign-in pages on the loopback redirect: the browser's GET of
// the redirect path with the authorization code and the state. Listens on 127.0.0.1 only, refuses
// an answer whose state is not the one this sign-in sent, and answers the browser with a short page.
// Another program of the machine cannot hold it up: a connection that has not sent its request
// within kIdleTimeoutMs is dropped, and at most kMaxConnections are open at once.
class OAuthLoopbackListener : public QObject {
    Q_OBJECT
public:
    enum class Outcome { waiting, code, error, cancelled, timedOut };

    static constexpr qint64 kIdleTimeoutMs = 10'000;
    static constexpr int kMaxConnections = 4;

    OAuthLoopbackListener(QString path, QString expectedState, QObject* parent = nullptr);
    ~OAuthLoopbackListener() override;

    bool listen(quint16 port);
    QString errorString() const;
    QHostAddress serverAddress() const;
    quint16 serverPort() const;
    int openConnections() const { return m_openConnections; }

    Outcome outcome() const { return m_outcome; }
    QString code() const { return m_code; }
    // The OAuth error of an answer that brought no code ("access_denied", ...).
    QString error() const { return m_error; }
    QString errorDescription() const { return m_errorDescription; }

    // Ends the wait without an answer: why is cancelled or timedOut.
    void abandon(Outcome why);

signals:
    // Once, when the outcome is known.
    void finished();

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void handle(QTcpSocket* socket, const QByteArray& requestHead);
    void settle(Outcome outcome);

    QTcpServer* m_server;
    int m_openConnections = 0;
    QString m_path;
    QString m_expectedState;
    Outcome m_outcome = Outcome::waiting;
    QString m_code;
    QString m_error;
    QString m_errorDescription;
};

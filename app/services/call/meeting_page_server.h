#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>

class QTcpServer;
class QTcpSocket;

// Serves the meeting page from memory on the IPv4 loopback address. Every request that names the
// server by its address ("127.0.0.1:<port>" in its Host header, so a site that rebinds a name of
// its own to 127.0.0.1 gets nothing), whatever its method and path, gets the page, with a content
// security policy that lets only the page's own inline scripts and its loopback origin run, and no
// one else frame it. The page holds no secret: the meeting's credentials reach it only through
// the app's scripts.
//
// Whoever else on this machine connects gets as little: a request's head is read up to
// kMaxHeadBytes and its body is never kept (one of at most kMaxBodyBytes is passed over as it
// comes, a longer one refused unread), each connection is answered once and closed, at most
// kMaxConnections are open (a new one takes the place of the oldest still unanswered) and one that
// has not sent its head within kIdleMs is dropped.
class MeetingPageServer {
public:
    // connectSource: one more origin the page may fetch from (the local stand-in of the meeting
    // service), none when empty.
    explicit MeetingPageServer(QByteArray page, QByteArray connectSource = {});
    ~MeetingPageServer();
    MeetingPageServer(const MeetingPageServer&) = delete;
    MeetingPageServer& operator=(const MeetingPageServer&) = delete;

    // Binds 127.0.0.1 on a port the system picks and returns it; 0 when it cannot bind.
    quint16 listen();
    quint16 port() const { return m_port; }
    // The address of the page under name ("chime.html"); empty while not listening.
    QUrl pageUrl(const QString& name) const;
    // The policy the page is served with.
    const QByteArray& contentSecurityPolicy() const { return m_policy; }
    // Stops listening and drops open connections; the server can listen again afterwards.
    void close();
    // Connections open now.
    int openConnections() const;

    // The most a request's head may take; a longer one is refused and its connection closed.
    static constexpr qsizetype kMaxHeadBytes = 8 * 1024;
    // A longer body is refused unread.
    static constexpr qint64 kMaxBodyBytes = 64 * 1024;
    static constexpr int kMaxConnections = 8;
    static constexpr qint64 kIdleMs = 5000;

private:
    void onConnection();
    // Reads the connection's head, and passes over a short body; then answers.
    void answer(QTcpSocket* socket);
    void answerHead(QTcpSocket* socket, const QByteArray& head);
    // The length of the body the head announces; -1 when it announces none that can be read.
    static qint64 bodyLength(const QByteArray& head);
    void reply(QTcpSocket* socket, const QByteArray& status, const QByteArray& headers, const QByteArray& body,
        bool withBody = true);
    bool accepts(const QByteArray& host) const;
    // Makes room for one more connection; false when every open one is being answered.
    bool makeRoom();

    QByteArray m_page;
    QByteArray m_policy;
    std::unique_ptr<QTcpServer> m_server;
    // In the order they came.
    QList<QPointer<QTcpSocket>> m_open;
    quint16 m_port = 0;
};

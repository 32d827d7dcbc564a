#pragma once

#include <QByteArray>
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
class MeetingPageServer {
public:
    explicit MeetingPageServer(QByteArray page);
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

    // The most a request's head may take; a longer one is refused and its connection closed.
    static constexpr qsizetype kMaxHeadBytes = 16 * 1024;

private:
    void onConnection();
    // Answers every whole request the connection has sent; false when it was closed.
    bool answer(QTcpSocket* socket);
    bool accepts(const QByteArray& host) const;

    QByteArray m_page;
    QByteArray m_policy;
    std::unique_ptr<QTcpServer> m_server;
    quint16 m_port = 0;
};

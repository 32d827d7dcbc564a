#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>

class QTcpServer;
class QTcpSocket;

// Serves the meeting page from memory on the IPv4 loopback address, to this app's web view
// alone: a request must name the server by its address ("127.0.0.1:<port>" in its Host header, so
// a site that rebinds a name of its own to 127.0.0.1 gets nothing) and carry the page's random
// path token, known only to whoever loaded the page's address (pageUrl). Every such request gets
// the page, with a content security policy that lets only the page's own inline scripts and its
// loopback origin run, and no one else frame it; anything else is refused.
class MeetingPageServer {
public:
    explicit MeetingPageServer(QByteArray page);
    ~MeetingPageServer();
    MeetingPageServer(const MeetingPageServer&) = delete;
    MeetingPageServer& operator=(const MeetingPageServer&) = delete;

    // Binds 127.0.0.1 on a port the system picks and returns it; 0 when it cannot bind. Each
    // listen draws a new path token.
    quint16 listen();
    quint16 port() const { return m_port; }
    // The address of the page under name ("chime.html"), token included; empty while not
    // listening.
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
    bool accepts(const QByteArray& target, const QByteArray& host) const;

    QByteArray m_page;
    QByteArray m_policy;
    QString m_token;
    std::unique_ptr<QTcpServer> m_server;
    quint16 m_port = 0;
};

#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class QHttpServer;

// Serves the meeting page from memory on the IPv4 loopback address: every request, whatever its
// method and path, gets the page.
class MeetingPageServer {
public:
    explicit MeetingPageServer(QByteArray page);
    ~MeetingPageServer();
    MeetingPageServer(const MeetingPageServer&) = delete;
    MeetingPageServer& operator=(const MeetingPageServer&) = delete;

    // Binds 127.0.0.1 on a port the system picks and returns it; 0 when it cannot bind.
    quint16 listen();
    quint16 port() const { return m_port; }
    // Stops listening and drops open connections; the server can listen again afterwards.
    void close();

private:
    QByteArray m_page;
    std::unique_ptr<QHttpServer> m_server;
    quint16 m_port = 0;
};

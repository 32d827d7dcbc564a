#include "app/services/call/meeting_page_server.h"

#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerResponder>

MeetingPageServer::MeetingPageServer(QByteArray page)
    : m_page(std::move(page))
{
}

MeetingPageServer::~MeetingPageServer() = default;

quint16 MeetingPageServer::listen()
{
    close();
    m_server = std::make_unique<QHttpServer>();
    m_server->setMissingHandler([this](const QHttpServerRequest&, QHttpServerResponder&& responder) {
        responder.write(m_page, "text/html; charset=utf-8", QHttpServerResponder::StatusCode::Ok);
    });
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        m_server.reset();
    return m_port;
}

void MeetingPageServer::close()
{
    // The connections are children of the server: they go with it.
    m_server.reset();
    m_port = 0;
}

#include "host/plugins/helper_meeting_page_host.h"

#include "host/meeting_page/meeting_helper_channel.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QUuid>
#include <QWidget>

using MeetingHelperChannel::Kind;

HelperMeetingPageHost::HelperMeetingPageHost(const QString& program)
    : m_server(new QLocalServer(this))
{
    // Only this user may connect; the name is fresh for every page.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QStringLiteral("talvio-meeting-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    connect(m_server, &QLocalServer::newConnection, this, &HelperMeetingPageHost::onConnection);
    // Detached: the helper ends by itself when this host's socket closes, also when the app ends.
    if (!m_server->listen(name) || !QProcess::startDetached(program, { m_server->fullServerName() }, {}, &m_pid)) {
        qDebug().noquote() << QStringLiteral("[MeetingPage] The meeting helper did not start");
        m_pid = 0;
        // Told once whoever made the host has connected to it.
        Clock::instance().schedule(0, this, [this] { lose(); });
        return;
    }
    // A helper that never connects (it could not load the engine) is lost too.
    Clock::instance().schedule(kConnectTimeoutMs, this, [this] {
        if (!m_socket)
            lose();
    });
}

HelperMeetingPageHost::~HelperMeetingPageHost()
{
    delete m_view;
    if (m_socket)
        m_socket->disconnect(this);
}

QWidget* HelperMeetingPageHost::view()
{
    if (!m_view)
        m_view = new QWidget;
    return m_view;
}

void HelperMeetingPageHost::load(const QUrl& url)
{
    send(quint8(Kind::load), url.toString());
}

void HelperMeetingPageHost::runJavaScript(const QString& script)
{
    send(quint8(Kind::run), script);
}

void HelperMeetingPageHost::send(quint8 kind, const QString& text)
{
    if (m_lost)
        return;
    if (!m_socket) {
        m_queued.append({ kind, text });
        return;
    }
    MeetingHelperChannel::send(*m_socket, Kind(kind), text);
}

void HelperMeetingPageHost::onConnection()
{
    QLocalSocket* socket = m_server->nextPendingConnection();
    // One helper, one connection.
    m_server->close();
    if (m_socket || m_lost) {
        socket->deleteLater();
        return;
    }
    m_socket = socket;
    connect(m_socket, &QLocalSocket::readyRead, this, &HelperMeetingPageHost::onReadyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &HelperMeetingPageHost::lose);
    for (const auto& [kind, text] : std::exchange(m_queued, {}))
        MeetingHelperChannel::send(*m_socket, Kind(kind), text);
    onReadyRead();
}

void HelperMeetingPageHost::onReadyRead()
{
    MeetingHelperChannel::receive(*m_socket, [this](Kind kind, const QString& text) {
        switch (kind) {
        case Kind::posted:
            emit messagePosted(text);
            break;
        case Kind::console:
            emit consoleMessage(text);
            break;
        case Kind::loaded:
            emit loadFinished(text == QLatin1String("1"));
            break;
        case Kind::rendererGone:
            lose();
            break;
        case Kind::load:
        case Kind::run:
            break;
        }
    });
}

void HelperMeetingPageHost::lose()
{
    if (m_lost)
        return;
    m_lost = true;
    m_queued.clear();
    emit renderProcessGone();
}

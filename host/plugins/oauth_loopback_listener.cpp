#include "host/plugins/oauth_loopback_listener.h"

#include "packages/core/clock/clock.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr qsizetype kMaxRequestHead = 16 * 1024;

QByteArray page(const QString& title, const QString& text)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Talvio</title></head>"
                          "<body style=\"font-family:sans-serif;text-align:center;padding-top:4em\">"
                          "<h2>%1</h2><p>%2</p></body></html>")
        .arg(title, text)
        .toUtf8();
}

void respond(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& body)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    response += "Content-Type: text/html; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    response += body;
    socket->write(response);
    // The page is small; push it out now, since the listener may be gone before the next turn.
    socket->flush();
    socket->disconnectFromHost();
}

// Compares without stopping at the first difference, so the state cannot be guessed by timing.
bool sameSecret(const QString& a, const QString& b)
{
    const QByteArray x = QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray y = QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < x.size(); ++i)
        difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    return difference == 0;
}

} // namespace

OAuthLoopbackListener::OAuthLoopbackListener(QString path, QString expectedState, QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_path(path.isEmpty() ? QStringLiteral("/") : std::move(path))
    , m_expectedState(std::move(expectedState))
{
    connect(m_server, &QTcpServer::newConnection, this, &OAuthLoopbackListener::onNewConnection);
}

OAuthLoopbackListener::~OAuthLoopbackListener() = default;

bool OAuthLoopbackListener::listen(quint16 port)
{
    return m_server->listen(QHostAddress::LocalHost, port);
}

QString OAuthLoopbackListener::errorString() const
{
    return m_server->errorString();
}

QHostAddress OAuthLoopbackListener::serverAddress() const
{
    return m_server->serverAddress();
}

quint16 OAuthLoopbackListener::serverPort() const
{
    return m_server->serverPort();
}

void OAuthLoopbackListener::abandon(Outcome why)
{
    settle(why);
}

void OAuthLoopbackListener::settle(Outcome outcome)
{
    if (m_outcome != Outcome::waiting)
        return;
    m_outcome = outcome;
    m_server->close();
    emit finished();
}

void OAuthLoopbackListener::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (m_openConnections >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        connect(socket, &QObject::destroyed, this, [this] { --m_openConnections; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // A connection that never finishes its request is dropped; the deadline goes with the socket.
        Clock::instance().schedule(kIdleTimeoutMs, socket, [socket] {
            if (socket->bytesToWrite() == 0 && socket->state() != QAbstractSocket::UnconnectedState)
                socket->abort();
        });
    }
}

void OAuthLoopbackListener::onReadyRead(QTcpSocket* socket)
{
    const QByteArray buffered = socket->peek(kMaxRequestHead + 4);
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffered.size() > kMaxRequestHead)
            socket->abort();
        return;
    }
    const QByteArray head = socket->read(end + 4);
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    handle(socket, head);
}

void OAuthLoopbackListener::handle(QTcpSocket* socket, const QByteArray& requestHead)
{
    const QList<QByteArray> requestLine = requestHead.left(requestHead.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine[0] != "GET") {
        respond(socket, 405, "Method Not Allowed", page(QStringLiteral("Not here"), QString()));
        return;
    }
    const QUrl target = QUrl::fromEncoded("http://127.0.0.1" + requestLine[1], QUrl::StrictMode);
    if (!target.isValid() || target.path() != m_path) {
        respond(socket, 404, "Not Found", page(QStringLiteral("Not here"), QString()));
        return;
    }
    const QString backToApp = QStringLiteral("You can close this tab and return to Talvio.");
    if (m_outcome != Outcome::waiting) {
        respond(socket, 410, "Gone", page(QStringLiteral("This sign-in has already ended"), backToApp));
        return;
    }
    const QUrlQuery query(target);
    const QString state = query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
    if (state.isEmpty() || !sameSecret(state, m_expectedState)) {
        qWarning() << "[CognitoAuth] refused a sign-in answer that does not carry this sign-in's state";
        respond(socket, 400, "Bad Request",
            page(QStringLiteral("This sign-in answer was refused"),
                QStringLiteral("It does not belong to the sign-in that Talvio started.")));
        return;
    }
    m_error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
    m_errorDescription = query.queryItemValue(QStringLiteral("error_description"), QUrl::FullyDecoded);
    m_code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    if (m_error.isEmpty() && m_code.isEmpty())
        m_error = QStringLiteral("invalid_request");
    if (!m_error.isEmpty()) {
        respond(socket, 200, "OK", page(QStringLiteral("Sign-in was not completed"), backToApp));
        settle(Outcome::error);
        return;
    }
    respond(socket, 200, "OK", page(QStringLiteral("You are signed in"), backToApp));
    settle(Outcome::code);
}

#include "app/services/call/meeting_page_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// The hash source of every inline script of page, as a script-src names it ('sha256-...').
QByteArray inlineScriptHashes(const QByteArray& page)
{
    QByteArray sources;
    qsizetype at = 0;
    while ((at = page.indexOf("<script", at)) >= 0) {
        const qsizetype open = page.indexOf('>', at);
        const qsizetype close = open < 0 ? -1 : page.indexOf("</script", open);
        if (close < 0)
            break;
        const QByteArray script = page.mid(open + 1, close - open - 1);
        sources += " 'sha256-" + QCryptographicHash::hash(script, QCryptographicHash::Sha256).toBase64() + '\'';
        at = close;
    }
    return sources;
}

// The page's own inline scripts and its origin run; the meeting's media and signalling reach
// the meeting service over https and wss; nothing may frame the page or take it elsewhere.
QByteArray meetingPagePolicy(const QByteArray& page)
{
    return "default-src 'none'; script-src 'self'" + inlineScriptHashes(page)
        + "; connect-src 'self' https: wss:; img-src 'self' data: blob:; media-src 'self' blob: mediastream:;"
          " style-src 'self' 'unsafe-inline'; font-src 'self' data:; worker-src 'self' blob:; base-uri 'none';"
          " form-action 'none'; frame-ancestors 'none'";
}

constexpr auto kBufferProperty = "meetingPageRequest";

QByteArray response(const QByteArray& status, const QByteArray& headers, const QByteArray& body, bool close)
{
    return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n"
        + (close ? "Connection: close\r\n" : "") + "\r\n" + body;
}

} // namespace

MeetingPageServer::MeetingPageServer(QByteArray page)
    : m_page(std::move(page))
    , m_policy(meetingPagePolicy(m_page))
{
}

MeetingPageServer::~MeetingPageServer() = default;

bool MeetingPageServer::accepts(const QByteArray& host) const
{
    return host == "127.0.0.1:" + QByteArray::number(m_port);
}

quint16 MeetingPageServer::listen()
{
    close();
    m_server = std::make_unique<QTcpServer>();
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] { onConnection(); });
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        m_server.reset();
        return 0;
    }
    m_port = m_server->serverPort();
    return m_port;
}

void MeetingPageServer::onConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // A child of the server: it goes when the server closes, or when the peer hangs up.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
    }
}

bool MeetingPageServer::answer(QTcpSocket* socket)
{
    QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
    // Each whole request in turn: the connection stays open for the next one (HTTP/1.1).
    for (;;) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (buffer.size() > kMaxHeadBytes) {
                socket->write(response("431 Request Header Fields Too Large", {}, {}, true));
                socket->disconnectFromHost();
                return false;
            }
            socket->setProperty(kBufferProperty, buffer);
            return true;
        }
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        const QList<QByteArray> requestLine = lines.constFirst().trimmed().split(' ');
        QByteArray host;
        int hosts = 0;
        qsizetype bodySize = 0;
        bool close = requestLine.size() != 3 || requestLine.at(2) != "HTTP/1.1";
        bool bad = requestLine.size() != 3;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray& line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                bad = true;
                continue;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "host") {
                host = value;
                ++hosts;
            } else if (name == "content-length") {
                bool ok = false;
                bodySize = value.toLongLong(&ok);
                bad = bad || !ok || bodySize < 0;
            } else if (name == "transfer-encoding") {
                bad = true; // no request of the page's has a body in chunks
            } else if (name == "connection" && value.toLower() == "close") {
                close = true;
            }
        }
        if (bad) {
            socket->write(response("400 Bad Request", {}, {}, true));
            socket->disconnectFromHost();
            return false;
        }
        const qsizetype requestEnd = headEnd + 4 + bodySize;
        if (buffer.size() < requestEnd) {
            socket->setProperty(kBufferProperty, buffer);
            return true;
        }
        buffer.remove(0, requestEnd);
        if (hosts == 1 && accepts(host)) {
            QByteArray answer = response("200 OK",
                "Content-Type: text/html; charset=utf-8\r\nContent-Security-Policy: " + m_policy
                    + "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
                      "Cache-Control: no-store\r\n",
                m_page, close);
            // A HEAD gets the head alone: a body would be read as the next answer.
            if (requestLine.at(0) == "HEAD")
                answer.chop(m_page.size());
            socket->write(answer);
        } else {
            socket->write(response("404 Not Found", {}, {}, close));
        }
        if (close) {
            socket->disconnectFromHost();
            return false;
        }
    }
}

QUrl MeetingPageServer::pageUrl(const QString& name) const
{
    if (m_port == 0)
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name));
}

void MeetingPageServer::close()
{
    // The connections are children of the server: they go with it.
    m_server.reset();
    m_port = 0;
}

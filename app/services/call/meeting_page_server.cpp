#include "app/services/call/meeting_page_server.h"

#include "packages/core/clock/clock_timer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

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
QByteArray meetingPagePolicy(const QByteArray& page, const QByteArray& connectSource)
{
    return "default-src 'none'; script-src 'self'" + inlineScriptHashes(page)
        + "; connect-src 'self' https: wss:" + (connectSource.isEmpty() ? QByteArray() : ' ' + connectSource)
        + "; img-src 'self' data: blob:; media-src 'self' blob: mediastream:;"
          " style-src 'self' 'unsafe-inline'; font-src 'self' data:; worker-src 'self' blob:; base-uri 'none';"
          " form-action 'none'; frame-ancestors 'none'";
}

constexpr auto kHeadProperty = "meetingPageHead";
constexpr auto kAnsweredProperty = "meetingPageAnswered";

bool answered(const QTcpSocket* socket)
{
    return socket->property(kAnsweredProperty).toBool();
}

constexpr auto kBodyLeftProperty = "meetingPageBodyLeft";

// A Content-Length as a number: decimal digits only, no more than a 64-bit count holds; -1
// otherwise.
qint64 contentLength(const QByteArray& value)
{
    if (value.isEmpty() || value.size() > 19)
        return -1;
    for (const char digit : value) {
        if (digit < '0' || digit > '9')
            return -1;
    }
    bool ok = false;
    const qint64 length = value.toLongLong(&ok);
    return ok ? length : -1;
}

} // namespace

MeetingPageServer::MeetingPageServer(QByteArray page, QByteArray connectSource)
    : m_page(std::move(page))
    , m_policy(meetingPagePolicy(m_page, connectSource))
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
        if (!makeRoom()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_open.append(socket);
        // Nothing past the head is ever read: what the peer sends beyond it waits in the system.
        socket->setReadBufferSize(kMaxHeadBytes + 1);
        // A child of the server: it goes when the server closes, or when the peer hangs up.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        ClockTimer::singleShot(kIdleMs, socket, [socket] {
            if (!answered(socket))
                socket->abort();
        });
    }
}

bool MeetingPageServer::makeRoom()
{
    m_open.removeIf(
        [](const QPointer<QTcpSocket>& open) { return !open || open->state() == QAbstractSocket::UnconnectedState; });
    if (m_open.size() < kMaxConnections)
        return true;
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (!answered(m_open.at(i))) {
            QTcpSocket* oldest = m_open.takeAt(i);
            oldest->abort();
            oldest->deleteLater();
            return true;
        }
    }
    return false;
}

int MeetingPageServer::openConnections() const
{
    return int(std::count_if(m_open.cbegin(), m_open.cend(),
        [](const QPointer<QTcpSocket>& open) { return open && open->state() != QAbstractSocket::UnconnectedState; }));
}

void MeetingPageServer::reply(
    QTcpSocket* socket, const QByteArray& status, const QByteArray& headers, const QByteArray& body, bool withBody)
{
    socket->setProperty(kAnsweredProperty, true);
    socket->setProperty(kHeadProperty, QVariant());
    QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n");
    if (withBody)
        socket->write(body);
    // Once the answer is out.
    socket->disconnectFromHost();
}

void MeetingPageServer::answer(QTcpSocket* socket)
{
    if (answered(socket))
        return;
    const QVariant bodyLeft = socket->property(kBodyLeftProperty);
    if (bodyLeft.isValid()) {
        // A short body is passed over as it comes, so that closing does not cut the answer off.
        const qint64 left = bodyLeft.toLongLong() - socket->skip(bodyLeft.toLongLong());
        socket->setProperty(kBodyLeftProperty, left);
        if (left <= 0)
            answerHead(socket, socket->property(kHeadProperty).toByteArray());
        return;
    }
    const QByteArray buffer = socket->property(kHeadProperty).toByteArray() + socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0 || headEnd > kMaxHeadBytes) {
        if (buffer.size() > kMaxHeadBytes)
            reply(socket, "431 Request Header Fields Too Large", {}, {});
        else
            socket->setProperty(kHeadProperty, buffer);
        return;
    }
    const QByteArray head = buffer.left(headEnd);
    const qint64 length = bodyLength(head);
    if (length < 0) {
        reply(socket, "400 Bad Request", {}, {});
        return;
    }
    if (length > kMaxBodyBytes) {
        reply(socket, "413 Content Too Large", {}, {});
        return;
    }
    // What came after the head belongs to the body (one request a connection).
    const qint64 left = length - std::min<qint64>(length, buffer.size() - headEnd - 4);
    if (left > 0) {
        socket->setProperty(kHeadProperty, head);
        socket->setProperty(kBodyLeftProperty, left);
        return;
    }
    answerHead(socket, head);
}

qint64 MeetingPageServer::bodyLength(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
        if (name == "content-length") {
            length = contentLength(line.mid(colon + 1).trimmed());
            if (length < 0)
                return -1;
        } else if (name == "transfer-encoding") {
            return -1; // no request of the page's has a body in chunks
        }
    }
    return length;
}

void MeetingPageServer::answerHead(QTcpSocket* socket, const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.constFirst().trimmed().split(' ');
    QByteArray host;
    int hosts = 0;
    bool bad = requestLine.size() != 3;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            bad = true;
            continue;
        }
        if (line.left(colon).trimmed().toLower() == "host") {
            host = line.mid(colon + 1).trimmed();
            ++hosts;
        }
    }
    if (bad) {
        reply(socket, "400 Bad Request", {}, {});
        return;
    }
    if (hosts != 1 || !accepts(host)) {
        reply(socket, "404 Not Found", {}, {});
        return;
    }
    // A HEAD gets the head alone.
    reply(socket, "200 OK",
        "Content-Type: text/html; charset=utf-8\r\nContent-Security-Policy: " + m_policy
            + "\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\nCache-Control: no-store\r\n",
        m_page, requestLine.at(0) != "HEAD");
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
    m_open.clear();
    m_port = 0;
}

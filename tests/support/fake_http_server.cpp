/*
 * Runs an HTTP/1.1 server on the test's own event loop, answering from routes the test registers.
 * A client's bytes gather in its Connection, which cuts out one request at a time, has dispatch()
 * record it and pick a handler, then writes the answer whole, in pieces or broken off on purpose.
 * A WebSocket handshake is passed unread to a QWebSocketServer, while its request waits in a queue
 * for the finished socket. hold() parks both kinds until release(). A process-wide list of servers
 * lets pending answers be counted across them.
 */
#include "tests/support/fake_http_server.h"
#include "tests/support/network_guard.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QtEndian>

#include <algorithm>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// A code outside the table still gives a well-formed status line: 418 becomes "HTTP/1.1 418
// Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Matches on the path as sent, segment by segment, so an encoded "/" stays inside its segment;
// captured segments are decoded.
bool matchPattern(const QString& pattern, const QByteArray& rawPath, QHash<QString, QString>* params)
{
    const QStringList want = pattern.split(QLatin1Char('/'));
    QStringList have;
    for (const QByteArray& segment : rawPath.split('/'))
        have << QUrl::fromPercentEncoding(segment);
    QHash<QString, QString> captured;
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QString& segment = want[i];
        if (segment == QLatin1String("*") && i == want.size() - 1) {
            captured.insert(QStringLiteral("*"), have.mid(i).join(QLatin1Char('/')));
            if (params)
                *params = captured;
            return true;
        }
        if (i >= have.size())
            return false;
        if (segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'))) {
            // A placeholder needs some text: "/a/" does not match "/a/{id}".
            if (have[i].isEmpty())
                return false;
            captured.insert(segment.mid(1, segment.size() - 2), have[i]);
        } else if (segment != have[i]) {
            return false;
        }
    }
    // The pattern is used up, but the path may still have segments left over.
    if (want.size() != have.size())
        return false;
    // Written on success only, so a failed match leaves the caller's hash as it was.
    if (params)
        *params = captured;
    return true;
}

// Each server enters itself on construction and leaves on destruction; pendingAnswersOfAll() walks
// this list.
std::vector<FakeHttpServer*>& liveServers()
{
    static std::vector<FakeHttpServer*> servers;
    return servers;
}

// The size goes in hexadecimal: 26 bytes are announced as "1a". Empty data would produce
// "0\r\n\r\n", the mark that ends the body, so callers must not pass any.
QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

QByteArray statusLine(int status)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
}

// A reset rather than an orderly close: Qt may take a chunked answer whose connection closes
// quietly for a whole one, and a cut must read as a cut.
void resetConnection(QTcpSocket* socket)
{
    if (const qintptr fd = socket->socketDescriptor(); fd != -1) {
        // Lingering switched on with a time of zero makes the close that follows send a reset and
        // discard unsent data.
        const linger reset { 1, 0 };
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    socket->abort();
}

// The little of HTTP/2 that a stream reset needs (RFC 9113).
constexpr char kHttp2ClientPreface[] = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
constexpr quint8 kHeadersFrame = 0x1;
constexpr quint8 kResetStreamFrame = 0x3;
constexpr quint8 kSettingsFrame = 0x4;
constexpr quint8 kGoAwayFrame = 0x7;
// Flags travel in a byte of their own, so 0x1 can be the acknowledgement here and the headers type
// above.
constexpr quint8 kAckFlag = 0x1;
constexpr quint8 kEndHeadersFlag = 0x4;

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Length and type share the first four bytes: a reset frame with a 4-byte payload starts with 4 <<
// 8 | 3, that is 00 00 04 03. The payload must therefore stay below 2^24 bytes.
QByteArray http2Frame(quint8 type, quint8 flags, quint32 stream, const QByteArray& payload)
{
    // A 24-bit length, the type, the flags, then the stream id.
    return bigEndian32(quint32(payload.size()) << 8 | type) + char(flags) + bigEndian32(stream) + payload;
}

} // namespace

// ---------------------------------------------------------------------------------------------

ResponseWriter::ResponseWriter(QTcpSocket* socket, bool chunked, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_chunked(chunked)
{
}

// write() and finish() do nothing once this is false, so a handler's late calls have no effect
// after the answer has ended or the client has left.
bool ResponseWriter::isOpen() const
{
    return m_socket && !m_finished && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ResponseWriter::write(const QByteArray& data)
{
    // An empty piece is skipped because a chunk of size zero would end the body early.
    if (!isOpen() || data.isEmpty())
        return;
    m_socket->write(m_chunked ? chunk(data) : data);
    m_socket->flush();
}

void ResponseWriter::finish()
{
    if (!isOpen())
        return;
    // Set before the signal goes out, so a second finish() is ignored. Without chunks nothing is
    // written here, as the Content-Length the answer named already marks its end.
    m_finished = true;
    if (m_chunked) {
        m_socket->write("0\r\n\r\n");
        m_socket->flush();
    }
    emit finished();
}

// Unlike finish(), this emits nothing: the connection is not freed for another request, since its
// socket is gone.
void ResponseWriter::abort()
{
    if (m_finished || !m_socket)
        return;
    m_finished = true;
    resetConnection(m_socket);
}

// ---------------------------------------------------------------------------------------------

// One client connection: parses requests, answers them one at a time, keeps the socket alive.
class FakeHttpServer::Connection : public QObject {
public:
    // A child of its socket, so m_socket stays valid for as long as this object lives, and timers
    // bound to this object die with the connection.
    Connection(FakeHttpServer* server, QTcpSocket* socket)
        : QObject(socket)
        , m_server(server)
        , m_socket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &Connection::onReadyRead);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    bool isConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
    // A client that has hung up no longer counts as waiting for its answer.
    bool isWithholding() const { return m_withholding && isConnected(); }
    bool isDelaying() const { return m_delaying && isConnected(); }

    void onReadyRead()
    {
        if (m_http2) {
            m_buffer += m_socket->readAll();
            endHttp2Stream();
            return;
        }
        // A handshake waits, unread, while the server is held.
        if (m_buffer.isEmpty() && !m_busy && m_server->m_held && m_socket->peek(16).startsWith("GET ")
            && m_socket->peek(m_socket->bytesAvailable()).toLower().contains("upgrade: websocket")) {
            // More bytes can raise readyRead again during the hold, so the connection is listed
            // once. release() calls onReadyRead() again, which then finds the whole handshake
            // still in the socket.
            if (!m_server->m_waitingUpgrades.contains(this))
                m_server->m_waitingUpgrades.append(this);
            return;
        }
        if (m_buffer.isEmpty() && !m_busy && m_server->tryUpgrade(m_socket)) {
            // The socket now belongs to the WebSocket exchange, so this object stops listening and
            // goes. It is deleted later because it is still running its own slot.
            disconnect(m_socket, nullptr, this, nullptr);
            deleteLater();
            return;
        }
        // Bytes that arrive during an answer are kept too; done() parses them afterwards.
        m_buffer += m_socket->readAll();
        processBuffer();
    }

    // Takes complete requests off the front of the buffer. When a head or body is still incomplete
    // it returns without removing anything, and the next readyRead parses again from the start of
    // that request.
    void processBuffer()
    {
        while (!m_busy) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            RecordedRequest request;
            QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
            const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
            if (requestLine.size() < 2) {
                m_socket->abort();
                return;
            }
            request.method = requestLine[0];
            const QByteArray target = requestLine[1];
            // Split before decoding, so an encoded question mark stays in the path: "/a%3Fb?c=1"
            // gives the path "/a?b" and the query "c=1".
            const qsizetype q = target.indexOf('?');
            request.rawPath = q < 0 ? target : target.left(q);
            request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
            request.path = QUrl::fromPercentEncoding(request.rawPath);
            request.query = QUrlQuery(QString::fromUtf8(request.rawQuery));
            qint64 contentLength = 0;
            bool chunked = false;
            for (const QByteArray& raw : lines) {
                const QByteArray line = raw.trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed();
                const QByteArray value = line.mid(colon + 1).trimmed();
                request.headers.append({name, value});
                if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                    contentLength = value.toLongLong();
                if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 && value.toLower().contains("chunked"))
                    chunked = true;
            }
            qsizetype consumed = headEnd + 4;
            // Chunked encoding takes precedence over a Content-Length. For
            // "5\r\nhello\r\n0\r\n\r\n" the first pass takes 5 bytes and moves on by 10; the
            // second finds size 0 and ends after 15.
            if (chunked) {
                qsizetype pos = consumed;
                QByteArray body;
                for (;;) {
                    const qsizetype lineEnd = m_buffer.indexOf("\r\n", pos);
                    if (lineEnd < 0)
                        return;
                    const qint64 size = m_buffer.mid(pos, lineEnd - pos).trimmed().toLongLong(nullptr, 16);
                    // The two extra pairs are the line ends after the size and after the data.
                    if (m_buffer.size() < lineEnd + 2 + size + 2)
                        return;
                    if (size == 0) {
                        pos = lineEnd + 4;
                        break;
                    }
                    body += m_buffer.mid(lineEnd + 2, size);
                    pos = lineEnd + 2 + size + 2;
                }
                request.body = body;
                consumed = pos;
            } else {
                if (m_buffer.size() < consumed + contentLength)
                    return;
                request.body = m_buffer.mid(consumed, contentLength);
                consumed += contentLength;
            }
            // Must come before the answer: an answer that completes at once calls processBuffer()
            // again through done(), and would otherwise meet the same request twice.
            m_buffer.remove(0, consumed);
            m_keepAlive = request.header("connection").toLower() != "close";
            m_offersHttp2 = request.header("upgrade").toLower().contains("h2c");
            if (m_server->m_held) {
                // Marked busy, so that later requests on this connection stay in the buffer. The
                // held one is neither recorded nor routed until release() dispatches it.
                m_busy = true;
                m_withholding = true;
                m_server->m_heldRequests.append({ request, this });
                return;
            }
            answer(m_server->dispatch(request));
        }
    }

    // Called a second time by the timer when the response has a delay. The connection stays busy
    // until done(), which keeps answers in the order of their requests.
    void answer(FakeResponse response)
    {
        m_busy = true;
        // A delay from kWithheldDelayMs upwards counts as held back on purpose, a shorter one as
        // merely slow. The second call, with no delay left, clears both marks.
        m_withholding = response.delayMs >= kWithheldDelayMs;
        m_delaying = response.delayMs > 0 && !m_withholding;
        if (response.delayMs > 0) {
            QTimer::singleShot(response.delayMs, this, [this, r = std::move(response)]() mutable {
                // Cleared, or the second call would start the same wait again.
                r.delayMs = 0;
                answer(std::move(r));
            });
            return;
        }
        // Closes without sending a single byte of an answer.
        if (response.dropConnection) {
            m_socket->abort();
            return;
        }
        if (response.resetStreamWith) {
            resetAfterHeaders(response.status, *response.resetStreamWith);
            return;
        }
        QByteArray head = statusLine(response.status);
        for (const auto& [name, value] : response.headers)
            head += name + ": " + value + "\r\n";
        head += m_keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        if (!response.streamed) {
            head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n\r\n";
            m_socket->write(head + response.body);
            m_socket->flush();
            done();
            return;
        }
        // An answer that names its length goes as it is written; any other in chunks.
        const bool chunked = std::none_of(response.headers.cbegin(), response.headers.cend(), [](const auto& header) {
            return header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
        head += chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n";
        m_socket->write(head);
        m_socket->flush();
        auto* writer = new ResponseWriter(m_socket, chunked, this);
        // An open stream counts as withheld until its writer finishes.
        m_withholding = true;
        // Connected before onOpen runs, since the handler may finish the writer straight away and
        // done() has to hear of it.
        connect(writer, &ResponseWriter::finished, this, [this, writer] {
            writer->deleteLater();
            done();
        });
        if (response.onOpen)
            response.onOpen(writer);
        // The chunks are shared because delayed sends outlast this call.
        writeChunks(writer, std::make_shared<std::vector<FakeResponse::Chunk>>(std::move(response.chunks)), 0,
                    response.finishStream);
    }

    // Sends one chunk and then calls itself for the next, so each delay counts from the chunk
    // before: delays of 0, 50 and 50 ms send at about 0, 50 and 100 ms. Without finish, the answer
    // stays open for whoever kept the writer from onOpen.
    void writeChunks(QPointer<ResponseWriter> writer, std::shared_ptr<std::vector<FakeResponse::Chunk>> chunks,
                     size_t index, bool finish)
    {
        if (!writer)
            return;
        if (index >= chunks->size()) {
            if (finish)
                writer->finish();
            return;
        }
        const FakeResponse::Chunk& next = (*chunks)[index];
        const auto send = [this, writer, chunks, index, finish] {
            if (!writer)
                return;
            writer->write((*chunks)[index].data);
            writeChunks(writer, chunks, index + 1, finish);
        };
        if (next.delayMs > 0)
            QTimer::singleShot(next.delayMs, this, send);
        else
            send();
    }

private:
    // The upgraded request is stream 1 of the new HTTP/2 connection: its headers go out once the
    // client's preface has come, then its reset, and the connection takes nothing more.
    void resetAfterHeaders(int status, quint32 errorCode)
    {
        // With no HTTP/2 offered there is no stream to reset. The head promises one byte that
        // never comes, so the cut shows as an incomplete answer.
        if (!m_offersHttp2) {
            m_socket->write(statusLine(status) + "Content-Length: 1\r\n\r\n");
            m_socket->flush();
            resetConnection(m_socket);
            return;
        }
        m_http2 = true;
        // ":status" as a literal whose name is entry 8 of the static table.
        const QByteArray code = QByteArray::number(status);
        // Status 200 gives 08 03 and then the digits "200": the name's index, the length of the
        // value, and the value as plain text.
        const QByteArray headers = QByteArray(1, '\x08') + char(code.size()) + code;
        // The headers frame does not carry an end-of-stream flag, so the stream is still open when
        // the reset reaches it. The last frame names stream 1 as the highest one handled, with
        // error 0.
        m_http2Ending = http2Frame(kSettingsFrame, kAckFlag, 0, {})
            + http2Frame(kHeadersFrame, kEndHeadersFlag, 1, headers)
            + http2Frame(kResetStreamFrame, 0, 1, bigEndian32(errorCode))
            + http2Frame(kGoAwayFrame, 0, 0, bigEndian32(1) + bigEndian32(0));
        // The server's own settings, here empty, must be its first frame after the switch.
        m_socket->write("HTTP/1.1 101 Switching Protocols\r\nConnection: Upgrade\r\nUpgrade: h2c\r\n\r\n"
            + http2Frame(kSettingsFrame, 0, 0, {}));
        m_socket->flush();
        // The client may have sent its preface along with the request, in which case it is already
        // in the buffer and no further readyRead need come.
        endHttp2Stream();
    }

    void endHttp2Stream()
    {
        // Goes by the number of bytes, not their content; the subtraction leaves out the literal's
        // closing zero. Emptying the member as it is written makes sure the frames go out once.
        if (!m_http2Ending.isEmpty() && m_buffer.size() >= qsizetype(sizeof kHttp2ClientPreface - 1)) {
            m_socket->write(std::exchange(m_http2Ending, {}));
            m_socket->flush();
        }
        if (m_http2Ending.isEmpty())
            m_buffer.clear();
    }

    void done()
    {
        // Cleared before processBuffer(), whose loop does not run while busy.
        m_busy = false;
        m_withholding = false;
        m_delaying = false;
        if (!m_keepAlive) {
            // An orderly close, which lets bytes still queued go out first.
            m_socket->disconnectFromHost();
            return;
        }
        processBuffer();
    }

    FakeHttpServer* m_server;
    QTcpSocket* m_socket;
    QByteArray m_buffer;
    // Set from the moment a request is held or answered until done(); one answer is under way at a
    // time.
    bool m_busy = false;
    // The answer under way is one the test holds back, or one that waits out a short delay (see
    // pendingAnswersOfAll()).
    bool m_withholding = false;
    bool m_delaying = false;
    bool m_keepAlive = true;
    // The request under way offered the upgrade to HTTP/2 over cleartext.
    bool m_offersHttp2 = false;
    // Upgraded for a stream reset: nothing more is read as HTTP/1.1.
    bool m_http2 = false;
    // The frames that follow the client's preface, until sent.
    QByteArray m_http2Ending;
};

// ---------------------------------------------------------------------------------------------

FakeHttpServer::FakeHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_webSocketServer(new QWebSocketServer(QStringLiteral("fake"), QWebSocketServer::NonSecureMode, this))
{
    liveServers().push_back(this);
    connect(m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
    connect(m_webSocketServer, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* socket = m_webSocketServer->nextPendingConnection()) {
            // As a direct child of the server, the socket can be found by setRefusing() and is
            // destroyed with the server.
            socket->setParent(this);
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            if (m_pendingUpgrades.isEmpty()) {
                socket->close();
                continue;
            }
            // Sockets and requests are paired by order alone: tryUpgrade() appends, this takes the
            // oldest.
            auto [request, handler] = m_pendingUpgrades.takeFirst();
            handler(socket, request);
        }
    });
}

FakeHttpServer::~FakeHttpServer()
{
    // pendingAnswersOfAll() would otherwise follow a dangling pointer.
    std::erase(liveServers(), this);
}

bool FakeHttpServer::listen(quint16 port, const QHostAddress& address)
{
    if (!m_server->listen(address, port))
        return false;
    // The port stays the test's, also while closed to refuse connections.
    NetworkGuard::allowPort(m_server->serverPort());
    return true;
}

quint16 FakeHttpServer::port() const
{
    // While refusing, the port it listens on again afterwards.
    return m_refusing ? m_port : m_server->serverPort();
}

QUrl FakeHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl FakeHttpServer::closedBaseUrl()
{
    // A socket bound to the port and never listening: connections to it are refused, and no other
    // program can take the port meanwhile (a port only closed again could be bound by another test
    // program's server, which would answer). Held until the program ends.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, which lets the system choose a free one; getsockname() then tells
    // which. Each call holds a further port.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("FakeHttpServer: no local port could be held closed");
    const quint16 port = ntohs(address.sin_port);
    NetworkGuard::allowPort(port);
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

QString FakeHttpServer::url(const QString& path) const
{
    return baseUrl().toString() + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

void FakeHttpServer::on(const QByteArray& method, const QString& pathPattern, FakeHandler handler)
{
    // dispatch() searches from the end, so a later route overrides an earlier one for the same
    // path.
    m_routes.push_back(Route {method.toUpper(), pathPattern, std::move(handler)});
}

void FakeHttpServer::on(const QByteArray& method, const QString& pathPattern, FakeResponse response)
{
    on(method, pathPattern, [response](const RecordedRequest&) { return response; });
}

void FakeHttpServer::onSequence(const QByteArray& method, const QString& pathPattern, QList<FakeResponse> responses)
{
    // Shared, so that copies of the handler use up one queue. The last response repeats: A, B
    // answers A, B, B and so on, while an empty list answers 500.
    auto queue = std::make_shared<QList<FakeResponse>>(std::move(responses));
    on(method, pathPattern, [queue](const RecordedRequest&) {
        if (queue->isEmpty())
            return FakeResponse::empty(500);
        return queue->size() > 1 ? queue->takeFirst() : queue->constFirst();
    });
}

void FakeHttpServer::onWebSocket(const QString& pathPattern, WebSocketHandler handler, WebSocketGate gate)
{
    m_webSocketRoutes.push_back(WebSocketRoute {pathPattern, std::move(handler), std::move(gate)});
}

void FakeHttpServer::removeRoutes(const QString& pathPattern)
{
    // Compares pattern texts, whatever the method: removing "/a/1" leaves "/a/{id}" in place.
    std::erase_if(m_routes, [&](const Route& r) { return r.pattern == pathPattern; });
    std::erase_if(m_webSocketRoutes, [&](const WebSocketRoute& r) { return r.pattern == pathPattern; });
}

QList<RecordedRequest> FakeHttpServer::requestsTo(const QString& path, const QByteArray& method) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest& r : m_requests) {
        // The path may itself be a pattern. The method is compared as given, without the
        // upper-casing on() does, and an empty one accepts any.
        if (matchPattern(path, r.rawPath, nullptr) && (method.isEmpty() || r.method == method))
            out << r;
    }
    return out;
}

// Counts all requests recorded so far, including those from before the call. The server needs this
// thread's event loop to make progress, so the wait runs events in short slices and looks at the
// clock between them.
bool FakeHttpServer::waitForRequests(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_requests.size() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

FakeHttpServer::PendingAnswers FakeHttpServer::pendingAnswersOfAll()
{
    PendingAnswers pending;
    for (const FakeHttpServer* server : liveServers()) {
        for (const QPointer<Connection>& connection : server->m_connections) {
            if (connection && connection->isWithholding())
                ++pending.withheld;
            else if (connection && connection->isDelaying())
                ++pending.delayed;
        }
    }
    return pending;
}

void FakeHttpServer::hold()
{
    m_held = true;
}

void FakeHttpServer::release()
{
    // Lowered first, or the waiting handshakes below would be parked again.
    m_held = false;
    // Both lists are emptied before anything is answered, so entries added during the answers do
    // not disturb the loops.
    const auto held = std::exchange(m_heldRequests, {});
    for (auto [request, connection] : held) {
        // Dispatched even when the client has gone, so the request is still recorded.
        FakeResponse response = dispatch(request);
        if (connection)
            connection->answer(std::move(response));
    }
    const auto waiting = std::exchange(m_waitingUpgrades, {});
    for (const QPointer<Connection>& connection : waiting) {
        if (connection)
            connection->onReadyRead();
    }
}

void FakeHttpServer::setRefusing(bool refusing)
{
    // A repeated call must not get through: the closed server reports port 0, which would
    // overwrite the saved one.
    if (refusing == m_refusing)
        return;
    m_refusing = refusing;
    if (!refusing) {
        m_server->listen(m_address, m_port);
        return;
    }
    m_port = m_server->serverPort();
    m_address = m_server->serverAddress();
    m_server->close();
    // Closing the server only stops new connections, so the existing ones are cut here.
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>())
        socket->abort();
    for (QWebSocket* socket : findChildren<QWebSocket*>(Qt::FindDirectChildrenOnly))
        socket->abort();
}

void FakeHttpServer::onNewConnection()
{
    // Drops the entries of connections that have since been destroyed.
    m_connections.removeAll(nullptr);
    while (QTcpSocket* socket = m_server->nextPendingConnection())
        m_connections.append(new Connection(this, socket));
}

FakeResponse FakeHttpServer::dispatch(RecordedRequest& request)
{
    // The request is recorded before its handler runs, so a handler that looks at the list finds
    // its own request there. Unmatched requests are recorded as well and get the 404.
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->method != "*" && it->method != request.method)
            continue;
        QHash<QString, QString> params;
        if (!matchPattern(it->pattern, request.rawPath, &params))
            continue;
        request.params = params;
        m_requests.append(request);
        emit requestReceived(request);
        return it->handler(request);
    }
    m_requests.append(request);
    emit requestReceived(request);
    return FakeResponse::json({{"error", "Not found"}, {"path", request.path.toStdString()}}, 404);
}

// On false the bytes are still in the socket, and the caller reads them as an ordinary request.
bool FakeHttpServer::tryUpgrade(QTcpSocket* socket)
{
    // Peek only: the WebSocket server reads the handshake itself.
    const QByteArray head = socket->peek(socket->bytesAvailable());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0 || !head.startsWith("GET ") || !head.toLower().contains("upgrade: websocket"))
        return false;
    RecordedRequest request;
    request.method = "GET";
    QList<QByteArray> lines = head.left(end).split('\n');
    const QByteArray target = lines.takeFirst().trimmed().split(' ').value(1);
    const qsizetype q = target.indexOf('?');
    request.rawPath = q < 0 ? target : target.left(q);
    request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
    request.path = QUrl::fromPercentEncoding(request.rawPath);
    request.query = QUrlQuery(QString::fromUtf8(request.rawQuery));
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    for (auto it = m_webSocketRoutes.rbegin(); it != m_webSocketRoutes.rend(); ++it) {
        QHash<QString, QString> params;
        if (!matchPattern(it->pattern, request.rawPath, &params))
            continue;
        request.params = params;
        // A refused handshake goes on to the HTTP routes, where a test can answer it with a status
        // such as 401.
        if (it->gate && !it->gate(request))
            return false;
        m_requests.append(request);
        emit requestReceived(request);
        // Queued before the handover, because the newConnection handler closes a socket for which
        // it finds no entry.
        m_pendingUpgrades.append({request, it->handler});
        // Removes the Connection's readyRead handler, which would otherwise take the handshake
        // away from the WebSocket server.
        disconnect(socket, nullptr, nullptr, nullptr);
        m_webSocketServer->handleConnection(socket);
        // The handshake is already buffered; make sure the WebSocket server sees it.
        QTimer::singleShot(0, socket, [socket] {
            if (socket->bytesAvailable() > 0)
                emit socket->readyRead();
        });
        return true;
    }
    return false;
}

#pragma once

#include "tests/support/http_exchange.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// The open response of a streamed or manual answer. Lives as long as the connection.
class ResponseWriter : public QObject {
    Q_OBJECT
public:
    // chunked: each write() goes as a chunk; else as it is (an answer that named its length).
    ResponseWriter(QTcpSocket* socket, bool chunked, QObject* parent = nullptr);

    bool isOpen() const;
    // Sends data as one chunk, at once.
    void write(const QByteArray& data);
    // Ends the response properly.
    void finish();
    // Cuts the connection mid-response.
    void abort();

signals:
    void finished();

private:
    QPointer<QTcpSocket> m_socket;
    bool m_chunked = true;
    bool m_finished = false;
};

// An HTTP/1.1 server on the loopback address for tests and the local fake backend: routes with
// canned or scripted answers, every request recorded, streamed answers and WebSocket peers.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    using WebSocketHandler = std::function<void(QWebSocket*, const RecordedRequest&)>;
    // Decides from the handshake whether an upgrade is taken.
    using WebSocketGate = std::function<bool(const RecordedRequest&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Port 0 takes a free port.
    bool listen(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
    quint16 port() const;
    QUrl baseUrl() const;
    // The base address of a local port on which nothing listens: requests to it are refused. The
    // port stays held until the program ends, so no other program's server can take it.
    static QUrl closedBaseUrl();
    QString url(const QString& path) const;

    // Routes: method "*" matches any method; a path segment "{name}" matches one segment and a
    // final "*" the rest. A route added later wins over an earlier one that also matches.
    void on(const QByteArray& method, const QString& pathPattern, FakeHandler handler);
    void on(const QByteArray& method, const QString& pathPattern, FakeResponse response);
    // Answers each call with the next response; the last one repeats.
    void onSequence(const QByteArray& method, const QString& pathPattern, QList<FakeResponse> responses);
    // A handshake that gate refuses is not upgraded: the HTTP routes answer it as a plain GET of
    // the same path (a refusal such as 403).
    void onWebSocket(const QString& pathPattern, WebSocketHandler handler, WebSocketGate gate = {});
    void removeRoutes(const QString& pathPattern);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path, const QByteArray& method = {}) const;
    int requestCount() const { return static_cast<int>(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    // Runs the event loop until count requests have arrived in all (real time).
    bool waitForRequests(int count, int timeoutMs = 5000);

    // While held, requests are read but neither handled nor answered, and WebSocket handshakes
    // wait. release() then handles the held requests in order of arrival, also those whose client
    // has gone meanwhile (their answers are dropped), as a process that was stopped handles what
    // the system queued for it when it resumes.
    void hold();
    void release();
    bool isHeld() const { return m_held; }
    // The requests read while held, not yet handled.
    int heldRequestCount() const { return int(m_heldRequests.size()); }
    // An answer delayed at least this long stands for one that does not come while a test waits;
    // a shorter delay, for a slow answer.
    static constexpr qint64 kWithheldDelayMs = 10'000;
    // The answers of the requests that the servers of this process have read and not answered
    // yet: those the test holds back (read while held, answered by hand or by a stream still
    // open, or delayed by kWithheldDelayMs or more), and those that only wait out a shorter delay.
    struct PendingAnswers {
        int withheld = 0;
        int delayed = 0;
    };
    static PendingAnswers pendingAnswersOfAll();
    // While refusing, nothing listens on the port (connections are refused) and every open
    // connection, WebSocket peers included, is cut; refusing ends by listening on the same port.
    void setRefusing(bool refusing);
    bool isRefusing() const { return m_refusing; }

signals:
    void requestReceived(const RecordedRequest& request);

private:
    struct Route {
        QByteArray method;
        QString pattern;
        FakeHandler handler;
    };
    struct WebSocketRoute {
        QString pattern;
        WebSocketHandler handler;
        WebSocketGate gate;
    };
    class Connection;
    friend class Connection;

    void onNewConnection();
    FakeResponse dispatch(RecordedRequest& request);
    bool tryUpgrade(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    QWebSocketServer* m_webSocketServer = nullptr;
    std::vector<Route> m_routes;
    std::vector<WebSocketRoute> m_webSocketRoutes;
    QList<RecordedRequest> m_requests;
    QList<QPair<RecordedRequest, WebSocketHandler>> m_pendingUpgrades;
    bool m_held = false;
    QList<QPair<RecordedRequest, QPointer<Connection>>> m_heldRequests;
    QList<QPointer<Connection>> m_waitingUpgrades;
    QList<QPointer<Connection>> m_connections;
    bool m_refusing = false;
    quint16 m_port = 0;
    QHostAddress m_address;
};

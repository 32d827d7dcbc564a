#pragma once

#include "app/api/event_stream_transport.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Reads a server-sent event stream: the body line by line, agent-phase events apart from text
// tokens, each token's text taken out of its JSON envelope. What reaches the listener, in order:
// any number of onPhase and onMessage calls, then at most one of onDone or onError. After close()
// nothing more is delivered.
//
// A stream that stays silent for 45 s, from its acceptance or its last line on, ends: as done
// when a token has arrived, else with a time-out error. The wait for the response head is
// bounded as well.
// Callbacks may close the client; it may be deleted only with deleteLater() from inside one.
class SSEClient : public QObject {
    Q_OBJECT
public:
    using MessageCallback = std::function<void(const QString& token)>;
    using ErrorCallback = std::function<void(const QString& error)>;
    using DoneCallback = std::function<void()>;
    // One agent-phase event: a JSON object.
    using PhaseCallback = std::function<void(const Json& phase)>;

    static constexpr qint64 kIdleTimeoutMs = 45'000;
    // How long the response head may take.
    static constexpr qint64 kConnectTimeoutMs = HttpClient::kDefaultTimeoutMs;

    ~SSEClient() override;

    const QString& url() const { return m_url; }
    const HttpHeaders& headers() const { return m_headers; }
    bool isClosed() const { return m_isClosed; }
    // Lines read from the accepted stream so far.
    qint64 linesRead() const { return m_transport.linesRead(); }

    // Stops the connection; no callback follows. Safe to call any number of times.
    void close();

protected:
    // onPhase may be empty: phase events are then dropped.
    SSEClient(QString url, HttpHeaders headers, MessageCallback onMessage, ErrorCallback onError, DoneCallback onDone,
        PhaseCallback onPhase, QObject* parent = nullptr);

    // POSTs body with the headers (Accept and Cache-Control set for an event stream) and, on
    // status 200, starts reading. Completes when reading has been set up or the failure has been
    // reported through onError. Never raises.
    QCoro::Task<> open(QByteArray body);

    // The body of an accepted response, as it arrives: begun, read in pieces of any size, ended.
    // open() feeds them from the network; a client of another source may feed them itself.
    void beginBody();
    void readBody(const QByteArray& bytes);
    void endBody();

private:
    // What the transport reports.
    void onAccepted();
    void onRefused(int status);
    void onLine(QByteArrayView line);
    void onEnd();
    void onTransportError(const QString& text);
    void onSilence();

    // onError with text, then close.
    void fail(const QString& text);
    // close, then onDone.
    void complete();

    void handleData(QByteArrayView data);
    void handlePhase(QByteArrayView data);
    void deliver(const QString& token);

    QString m_url;
    HttpHeaders m_headers;
    MessageCallback m_onMessage;
    ErrorCallback m_onError;
    DoneCallback m_onDone;
    PhaseCallback m_onPhase;
    bool m_isClosed = false;
    EventStreamTransport m_transport;

    // Per connection, from the accepted response on.
    std::optional<QString> m_eventType;
    bool m_hasReceivedContent = false;
    qint64 m_startMs = 0;
};

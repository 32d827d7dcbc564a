#pragma once

#include "app/api/http_client.h"
#include "app/services/sse_line_decoder.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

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
    qint64 linesRead() const { return m_lineCount; }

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
    void onHead();
    void onReadyRead();
    void onFinished();
    void endConnectAttempt();
    // onError with text, then close.
    void fail(const QString& text);
    // close, then onDone.
    void complete();

    void handleLine(QByteArrayView line);
    void handleData(QByteArrayView data);
    void handlePhase(QByteArrayView data);
    void deliver(const QString& token);
    void touchIdleTimer();
    void onIdleTimer();
    void cancelIdleTimer();

    QString m_url;
    HttpHeaders m_headers;
    MessageCallback m_onMessage;
    ErrorCallback m_onError;
    DoneCallback m_onDone;
    PhaseCallback m_onPhase;
    bool m_isClosed = false;

    QPointer<QNetworkReply> m_reply;
    // The wait of open() for the end of the connection attempt; shared, so that the waiting
    // coroutine resumes (from the event loop) even when the client is deleted before.
    struct ConnectWait;
    std::shared_ptr<ConnectWait> m_connectWait;
    bool m_headHandled = false;
    bool m_headTimedOut = false;
    bool m_reading = false;
    Clock::TimerId m_connectDeadline = 0;

    // Per connection, from the accepted response on.
    SseLineDecoder m_decoder;
    std::optional<QString> m_eventType;
    bool m_hasReceivedContent = false;
    qint64 m_lineCount = 0;
    qint64 m_byteCount = 0;
    qint64 m_startMs = 0;
    // The idle timer: armed once, it re-arms itself for what is left of the 45 s since the last
    // line, so a line costs no timer.
    Clock::TimerId m_idleTimer = 0;
    qint64 m_lastLineMs = 0;
};

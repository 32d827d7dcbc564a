#pragma once

#include "app/api/http_client.h"
#include "app/api/sse_line_decoder.h"
#include "app/core/async/completion.h"
#include "packages/core/clock/clock.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class QNetworkReply;

// The network side of a server-sent event stream: POSTs the request, waits for the response head,
// takes status 200 only, cuts the body into strict UTF-8 lines and watches for silence. The
// client on top words its own errors and reads its own events.
//
// What reaches the handlers, in order: accepted or refused, then any number of lines, then at
// most one of end, error or silence. Every report that ends the stream comes after the transport
// has closed itself; after close() nothing more is reported. Handlers may close the transport; it
// may be deleted only with deleteLater() from inside one.
class EventStreamTransport : public QObject {
    Q_OBJECT
public:
    enum class SilenceStart { Request, Acceptance };
    enum class SilenceReset { EveryLine, EveryRead };
    struct Silence {
        // No limit when 0.
        qint64 limitMs = 0;
        SilenceStart startsAt = SilenceStart::Acceptance;
        SilenceReset resetBy = SilenceReset::EveryLine;
    };
    struct Options {
        // How long the response head may take; 0: no limit of its own.
        qint64 headTimeoutMs = 0;
        Silence silence;
    };
    struct Handlers {
        // The body begins: status 200, or a body fed by hand.
        std::function<void()> onAccepted = {};
        // Any other status; the body is not read.
        std::function<void(int status)> onRefused = {};
        // One line, valid UTF-8, without its line break; valid only during the call.
        std::function<void(QByteArrayView line)> onLine = {};
        // The body ended.
        std::function<void()> onEnd = {};
        // "SocketException: …", "TimeoutException: …" (no head in time) or "FormatException: …"
        // (malformed UTF-8).
        std::function<void(const QString& error)> onError = {};
        // Nothing arrived for the silence limit.
        std::function<void()> onSilence = {};
    };

    EventStreamTransport(Options options, Handlers handlers, QObject* parent = nullptr);
    ~EventStreamTransport() override;

    // POSTs body to url with headers, Accept and Cache-Control of an event stream in place of any
    // given; a redirect is refused like any other status. Completes once the head has been dealt
    // with, the attempt has failed or the transport has closed; a second call completes at once.
    // Safe when the transport is deleted before the head comes.
    QCoro::Task<> open(const QUrl& url, HttpHeaders headers, const QByteArray& body);

    // The body of an accepted response, as it arrives: begun, read in pieces of any size, ended.
    // open() feeds them from the network; a stream from another source may feed them itself.
    void beginBody();
    void readBody(const QByteArray& bytes);
    void endBody();

    // Stops the connection; nothing more is reported. Safe any number of times, also from a
    // handler that runs inside the reply's own signal: the reply is aborted from the event loop.
    void close();

    bool isClosed() const { return m_closed; }
    // Of the accepted body so far.
    qint64 linesRead() const { return m_lineCount; }
    qint64 bytesRead() const { return m_byteCount; }

private:
    void onHead();
    void onReadyRead();
    void onFinished();
    void settleHead();
    void handleLine(QByteArrayView line);
    // Closes, then reports; nothing when closed already.
    void endWith(const std::function<void()>& report);
    void fail(const QString& text);
    void touchSilence();
    void onSilenceTimer();

    const Options m_options;
    const Handlers m_handlers;
    bool m_closed = false;
    bool m_reading = false;

    QPointer<QNetworkReply> m_reply;
    // What open() waits for; the waiting coroutine resumes from the event loop, also when the
    // transport is deleted before.
    Completion m_headSettled;
    bool m_headSeen = false;
    Clock::TimerId m_headDeadline = 0;

    SseLineDecoder m_decoder;
    qint64 m_lineCount = 0;
    qint64 m_byteCount = 0;
    // Armed once, the silence timer re-arms itself for what is left of the limit since the last
    // activity, so a line or read costs no timer.
    Clock::TimerId m_silenceTimer = 0;
    qint64 m_lastActivityMs = 0;
};

#include "app/api/event_stream_transport.h"

#include "app/api/http_errors.h"
#include "app/api/network_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

bool streamHeaderIsNamed(const QByteArray& name, const char* expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// headers with Accept and Cache-Control of an event stream in place of any given ones.
HttpHeaders streamHeaders(HttpHeaders headers)
{
    headers.removeIf([](const auto& header) {
        return streamHeaderIsNamed(header.first, "Accept") || streamHeaderIsNamed(header.first, "Cache-Control");
    });
    headers.append({ QByteArrayLiteral("Accept"), QByteArrayLiteral("text/event-stream") });
    headers.append({ QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache") });
    return headers;
}

QString decoderFailureText(const SseLineDecoder& decoder)
{
    if (decoder.lineTooLong())
        return QStringLiteral("FormatException: A line of the event stream is longer than %1 bytes")
            .arg(SseLineDecoder::kMaxLineBytes);
    return QStringLiteral("FormatException: Invalid UTF-8 in the event stream");
}

} // namespace

EventStreamTransport::EventStreamTransport(Options options, Handlers handlers, QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_handlers(std::move(handlers))
{
}

EventStreamTransport::~EventStreamTransport()
{
    close();
}

QCoro::Task<> EventStreamTransport::open(const QUrl& url, HttpHeaders headers, const QByteArray& body)
{
    if (m_closed || m_reply || m_reading)
        co_return;
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = streamHeaders(std::move(headers));
    request.body = body;
    QNetworkRequest networkRequest = networkRequestFor(request);
    // A redirected POST is refused like any other status: the credentials go nowhere else.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // A copy: it outlives this transport.
    const Completion headSettled = m_headSettled;
    QNetworkReply* reply = HttpClient::networkAccessManager().sendCustomRequest(networkRequest, "POST", body);
    m_reply = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, &EventStreamTransport::onHead);
    connect(reply, &QNetworkReply::readyRead, this, &EventStreamTransport::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &EventStreamTransport::onFinished);
    if (const qint64 limitMs = m_options.headTimeoutMs; limitMs > 0) {
        m_headDeadline = Clock::instance().schedule(limitMs, this, [this, limitMs] {
            m_headDeadline = 0;
            fail(QString::fromUtf8(TimeoutException(QStringLiteral("No response within %1 ms").arg(limitMs)).what()));
        });
    }
    if (m_options.silence.startsAt == SilenceStart::Request)
        touchSilence();
    // Nothing of this transport is touched after the wait: it may be gone by then.
    co_await headSettled;
}

void EventStreamTransport::settleHead()
{
    Clock::instance().cancel(m_headDeadline);
    m_headDeadline = 0;
    m_headSettled.complete();
}

void EventStreamTransport::onHead()
{
    if (m_headSeen || m_closed || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_headSeen = true;
    const int code = status.toInt();
    if (code != 200) {
        endWith([this, code] {
            if (m_handlers.onRefused)
                m_handlers.onRefused(code);
        });
        return;
    }
    settleHead();
    beginBody();
}

void EventStreamTransport::onReadyRead()
{
    onHead();
    if (m_reading && m_reply)
        readBody(m_reply->readAll());
}

void EventStreamTransport::onFinished()
{
    if (m_closed || !m_reply)
        return;
    onHead();
    if (m_closed)
        return;
    // What the last read left.
    if (m_headSeen)
        onReadyRead();
    if (m_closed)
        return;
    // No head at all, or a body cut off: the connection failed; an unfinished line is dropped.
    if (!m_headSeen || m_reply->error() != QNetworkReply::NoError) {
        fail(QString::fromUtf8(SocketException(m_reply->errorString()).what()));
        return;
    }
    endBody();
}

void EventStreamTransport::beginBody()
{
    if (m_closed)
        return;
    m_decoder = SseLineDecoder();
    m_lineCount = 0;
    m_byteCount = 0;
    m_reading = true;
    // An accepted stream that never sends a line is as silent as one that stops.
    if (m_options.silence.startsAt == SilenceStart::Acceptance)
        touchSilence();
    if (m_handlers.onAccepted)
        m_handlers.onAccepted();
}

void EventStreamTransport::readBody(const QByteArray& bytes)
{
    if (!m_reading || m_closed)
        return;
    m_byteCount += bytes.size();
    if (m_options.silence.resetBy == SilenceReset::EveryRead)
        touchSilence();
    if (!m_decoder.feed(bytes, [this](QByteArrayView line) { handleLine(line); }))
        fail(decoderFailureText(m_decoder));
}

void EventStreamTransport::endBody()
{
    if (!m_reading || m_closed)
        return;
    if (!m_decoder.finish([this](QByteArrayView line) { handleLine(line); })) {
        fail(decoderFailureText(m_decoder));
        return;
    }
    endWith(m_handlers.onEnd);
}

void EventStreamTransport::handleLine(QByteArrayView line)
{
    // close() stops the decoder: no line follows one whose handler closed.
    if (m_closed)
        return;
    ++m_lineCount;
    if (m_options.silence.resetBy == SilenceReset::EveryLine)
        touchSilence();
    if (m_handlers.onLine)
        m_handlers.onLine(line);
}

void EventStreamTransport::endWith(const std::function<void()>& report)
{
    if (m_closed)
        return;
    close();
    if (report)
        report();
}

void EventStreamTransport::fail(const QString& text)
{
    endWith([this, &text] {
        if (m_handlers.onError)
            m_handlers.onError(text);
    });
}

void EventStreamTransport::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_reading = false;
    m_decoder.stop();
    Clock::instance().cancel(m_silenceTimer);
    m_silenceTimer = 0;
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        // Not inside the reply's own signal (close often runs from one): Qt would report the
        // reply's end twice.
        QMetaObject::invokeMethod(
            reply,
            [reply] {
                if (!reply->isFinished())
                    reply->abort();
                reply->deleteLater();
            },
            Qt::QueuedConnection);
    }
    // A head still awaited ends here, with nothing reported.
    settleHead();
}

void EventStreamTransport::touchSilence()
{
    const qint64 limitMs = m_options.silence.limitMs;
    if (limitMs <= 0)
        return;
    m_lastActivityMs = Clock::instance().monotonicMs();
    if (m_silenceTimer == 0)
        m_silenceTimer = Clock::instance().schedule(limitMs, this, [this] { onSilenceTimer(); });
}

void EventStreamTransport::onSilenceTimer()
{
    m_silenceTimer = 0;
    if (m_closed)
        return;
    const qint64 limitMs = m_options.silence.limitMs;
    const qint64 quietMs = Clock::instance().monotonicMs() - m_lastActivityMs;
    if (quietMs < limitMs) {
        m_silenceTimer = Clock::instance().schedule(limitMs - quietMs, this, [this] { onSilenceTimer(); });
        return;
    }
    endWith(m_handlers.onSilence);
}

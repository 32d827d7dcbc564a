#include "app/services/sse_client.h"

#include "app/api/http_errors.h"
#include "app/api/network_request.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <array>
#include <coroutine>
#include <optional>

namespace {

constexpr qint64 kProgressEveryLines = 100;

void sseClientLog(const QString& line)
{
    qDebug().noquote() << "[SSE] " + line;
}

bool isNamed(const QByteArray& name, const char* expected)
{
    return name.compare(expected, Qt::CaseInsensitive) == 0;
}

// headers with Accept and Cache-Control of an event stream in place of any given ones.
HttpHeaders streamHeaders(HttpHeaders headers)
{
    headers.removeIf(
        [](const auto& header) { return isNamed(header.first, "Accept") || isNamed(header.first, "Cache-Control"); });
    headers.append({ QByteArrayLiteral("Accept"), QByteArrayLiteral("text/event-stream") });
    headers.append({ QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache") });
    return headers;
}

// The keys that may carry a token's text, in the order they are looked for.
constexpr std::array<const char*, 7> kTokenKeys
    = { "token", "content", "delta", "text", "message", "assistant_response", "response" };

// The text of data when it is exactly {"token":"..."} and the text holds no escape, quote or
// control character, so that it reads the same as JSON; none for anything else.
std::optional<QByteArrayView> plainToken(QByteArrayView data)
{
    static constexpr QByteArrayView kStart = "{\"token\":\"";
    static constexpr QByteArrayView kEnd = "\"}";
    if (!data.startsWith(kStart) || !data.endsWith(kEnd) || data.size() < kStart.size() + kEnd.size())
        return std::nullopt;
    const QByteArrayView text = data.sliced(kStart.size(), data.size() - kStart.size() - kEnd.size());
    for (const char c : text) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
    }
    return text;
}

QString keysOf(const Json& object)
{
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return QLatin1Char('[') + keys.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

struct SSEClient::ConnectWait {
    bool ended = false;
    std::coroutine_handle<> waiter;

    // Suspends until end() unless it has run already. Holds a plain pointer: the waiting
    // coroutine keeps the wait alive, and a temporary with a destructor inside co_await is
    // destroyed twice by this compiler.
    struct Awaiter {
        ConnectWait* wait;
        bool await_ready() const noexcept { return wait->ended; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { wait->waiter = handle; }
        void await_resume() const noexcept { }
    };

    void end()
    {
        ended = true;
        if (const std::coroutine_handle<> handle = std::exchange(waiter, {})) {
            // Resumed from the event loop, never inside the reply's signal that ended the attempt.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }
};

SSEClient::SSEClient(QString url, HttpHeaders headers, MessageCallback onMessage, ErrorCallback onError,
    DoneCallback onDone, PhaseCallback onPhase, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_headers(std::move(headers))
    , m_onMessage(std::move(onMessage))
    , m_onError(std::move(onError))
    , m_onDone(std::move(onDone))
    , m_onPhase(std::move(onPhase))
{
}

SSEClient::~SSEClient()
{
    close();
}

QCoro::Task<> SSEClient::open(QByteArray body)
{
    if (m_isClosed || m_reply)
        co_return;
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(m_url);
    request.headers = streamHeaders(m_headers);
    request.body = body;
    QNetworkRequest networkRequest = networkRequestFor(request);
    // A redirected POST is refused like any other status: the token goes nowhere else.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    sseClientLog(QStringLiteral("Connecting to ") + QUrl(m_url).toString(QUrl::RemoveQuery));

    const auto wait = std::make_shared<ConnectWait>();
    m_connectWait = wait;
    QNetworkReply* reply = HttpClient::networkAccessManager().sendCustomRequest(networkRequest, "POST", body);
    m_reply = reply;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, this, &SSEClient::onHead);
    QObject::connect(reply, &QNetworkReply::readyRead, this, &SSEClient::onReadyRead);
    QObject::connect(reply, &QNetworkReply::finished, this, &SSEClient::onFinished);
    m_connectDeadline = Clock::instance().schedule(kConnectTimeoutMs, this, [this] {
        m_connectDeadline = 0;
        m_headTimedOut = true;
        if (m_reply)
            m_reply->abort();
    });
    // Nothing of this client is touched after the wait: it may be gone by then.
    co_await ConnectWait::Awaiter { wait.get() };
}

void SSEClient::endConnectAttempt()
{
    Clock::instance().cancel(m_connectDeadline);
    m_connectDeadline = 0;
    if (const std::shared_ptr<ConnectWait> wait = std::exchange(m_connectWait, nullptr))
        wait->end();
}

void SSEClient::onHead()
{
    if (m_headHandled || m_isClosed || !m_reply)
        return;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    m_headHandled = true;
    const int code = status.toInt();
    sseClientLog(QStringLiteral("Response status %1").arg(code));
    if (code != 200) {
        fail(QStringLiteral("Exception: Failed to connect: %1").arg(code));
        endConnectAttempt();
        return;
    }
    beginBody();
    endConnectAttempt();
}

void SSEClient::beginBody()
{
    m_eventType.reset();
    m_hasReceivedContent = false;
    m_lineCount = 0;
    m_byteCount = 0;
    m_startMs = Clock::instance().monotonicMs();
    m_decoder = SseLineDecoder();
    m_reading = true;
    // An accepted stream that never sends its first line is as silent as one that stops.
    touchIdleTimer();
}

void SSEClient::readBody(const QByteArray& bytes)
{
    if (!m_reading || m_isClosed)
        return;
    m_byteCount += bytes.size();
    if (!m_decoder.feed(bytes, [this](QByteArrayView line) { handleLine(line); }) && !m_isClosed)
        fail(QStringLiteral("FormatException: Invalid UTF-8 in the event stream"));
}

void SSEClient::endBody()
{
    if (!m_reading || m_isClosed)
        return;
    if (!m_decoder.finish([this](QByteArrayView line) { handleLine(line); })) {
        if (!m_isClosed)
            fail(QStringLiteral("FormatException: Invalid UTF-8 in the event stream"));
        return;
    }
    cancelIdleTimer();
    sseClientLog(QStringLiteral("Stream ended after %1 lines, %2 bytes, %3 ms")
                     .arg(m_lineCount)
                     .arg(m_byteCount)
                     .arg(Clock::instance().monotonicMs() - m_startMs));
    if (!m_isClosed)
        complete();
}

void SSEClient::onReadyRead()
{
    if (m_reading && m_reply)
        readBody(m_reply->readAll());
}

void SSEClient::onFinished()
{
    if (m_isClosed || !m_reply)
        return;
    if (!m_headHandled)
        onHead();
    if (!m_headHandled) {
        // No response at all: the connection failed or the head never came.
        m_headHandled = true;
        const QString text = m_headTimedOut
            ? QString::fromUtf8(
                TimeoutException(QStringLiteral("No response within %1 ms").arg(kConnectTimeoutMs)).what())
            : QString::fromUtf8(SocketException(m_reply->errorString()).what());
        sseClientLog(QStringLiteral("Connection failed: ") + text);
        fail(text);
        endConnectAttempt();
        return;
    }
    if (!m_reading)
        return;
    onReadyRead();
    if (m_isClosed)
        return;
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(QString::fromUtf8(SocketException(m_reply->errorString()).what()));
        return;
    }
    endBody();
}

void SSEClient::fail(const QString& text)
{
    if (m_isClosed)
        return;
    // The callback may close or drop this client; the pointer tells.
    QPointer<SSEClient> self = this;
    if (m_onError)
        m_onError(text);
    if (self)
        close();
}

void SSEClient::complete()
{
    if (m_isClosed)
        return;
    close();
    if (m_onDone)
        m_onDone();
}

void SSEClient::close()
{
    if (m_isClosed)
        return;
    m_isClosed = true;
    m_reading = false;
    cancelIdleTimer();
    m_decoder.stop();
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        QObject::disconnect(reply, nullptr, this, nullptr);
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
    // An attempt still waiting for its head ends here, with nothing reported.
    endConnectAttempt();
}

void SSEClient::handleLine(QByteArrayView line)
{
    if (m_isClosed) {
        m_decoder.stop();
        return;
    }
    ++m_lineCount;
    if (m_lineCount % kProgressEveryLines == 0)
        sseClientLog(QStringLiteral("%1 lines read").arg(m_lineCount));
    touchIdleTimer();

    if (line.startsWith("event: ")) {
        m_eventType = QString::fromUtf8(line.sliced(7)).trimmed();
    } else if (line.startsWith("data: ")) {
        const QByteArrayView data = line.sliced(6);
        if (m_eventType == QLatin1String("phase")) {
            m_eventType.reset();
            handlePhase(data);
        } else {
            handleData(data);
        }
    }
    // Anything else (blank lines, comments, id and retry fields) only counts as activity.
    if (m_isClosed)
        m_decoder.stop();
}

void SSEClient::handlePhase(QByteArrayView data)
{
    Json phase;
    try {
        phase = WireJson::parse(QByteArray::fromRawData(data.data(), data.size()));
    } catch (const JsonFormatError& e) {
        sseClientLog(QStringLiteral("Dropped a phase event that is not JSON: ") + e.message());
        return;
    }
    if (!phase.is_object()) {
        sseClientLog(QStringLiteral("Dropped a phase event that is not an object"));
        return;
    }
    if (!m_onPhase) {
        sseClientLog(QStringLiteral("Dropped a phase event: nobody listens"));
        return;
    }
    m_onPhase(phase);
}

void SSEClient::handleData(QByteArrayView data)
{
    if (data == "[DONE]") {
        complete();
        return;
    }
    // The usual token, {"token":"text"} with nothing to unescape, needs no JSON parser.
    if (const std::optional<QByteArrayView> plain = plainToken(data)) {
        if (!plain->isEmpty()) {
            deliver(QString::fromUtf8(*plain));
            return;
        }
    }
    const std::optional<Json> json = WireJson::tryParse(data);
    if (json && json->is_object()) {
        const Json& parsed = *json;
        const char* key = nullptr;
        for (const char* candidate : kTokenKeys) {
            if (parsed.contains(candidate)) {
                key = candidate;
                break;
            }
        }
        // Only the first present key counts, whatever it holds.
        const Json* value = key ? &parsed.at(key) : nullptr;
        if (value && value->is_string()) {
            const std::string& text = value->get_ref<const std::string&>();
            if (std::string_view(key) == "message" && text == "Stream complete") {
                complete();
                return;
            }
            if (!text.empty()) {
                deliver(QString::fromStdString(text));
                return;
            }
        }
        if (!value || value->is_null() || value->is_string()) {
            sseClientLog(QStringLiteral("SSE: Unexpected JSON structure: ") + keysOf(parsed));
            return;
        }
        // A value that is not text: handed over as it came.
    }
    deliver(QString::fromUtf8(data));
}

void SSEClient::deliver(const QString& token)
{
    m_hasReceivedContent = true;
    if (m_onMessage)
        m_onMessage(token);
}

void SSEClient::touchIdleTimer()
{
    m_lastLineMs = Clock::instance().monotonicMs();
    if (m_idleTimer == 0)
        m_idleTimer = Clock::instance().schedule(kIdleTimeoutMs, this, [this] { onIdleTimer(); });
}

void SSEClient::onIdleTimer()
{
    m_idleTimer = 0;
    if (m_isClosed)
        return;
    const qint64 silentMs = Clock::instance().monotonicMs() - m_lastLineMs;
    if (silentMs < kIdleTimeoutMs) {
        m_idleTimer = Clock::instance().schedule(kIdleTimeoutMs - silentMs, this, [this] { onIdleTimer(); });
        return;
    }
    sseClientLog(QStringLiteral("No line for %1 s").arg(kIdleTimeoutMs / 1000));
    if (m_hasReceivedContent)
        complete(); // the reply so far counts as complete
    else
        fail(QStringLiteral("Stream timeout: No data received for 45 seconds"));
}

void SSEClient::cancelIdleTimer()
{
    if (m_idleTimer != 0)
        Clock::instance().cancel(m_idleTimer);
    m_idleTimer = 0;
}

#include "app/services/sse_client.h"

#include <QPointer>

#include <array>
#include <optional>

namespace {

constexpr qint64 kProgressEveryLines = 100;

void sseClientLog(const QString& line)
{
    qDebug().noquote() << "[SSE] " + line;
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

EventStreamTransport::Options transportOptions()
{
    return { .headTimeoutMs = SSEClient::kConnectTimeoutMs,
        .silence = { .limitMs = SSEClient::kIdleTimeoutMs,
            .startsAt = EventStreamTransport::SilenceStart::Acceptance,
            .resetBy = EventStreamTransport::SilenceReset::EveryLine } };
}

} // namespace

SSEClient::SSEClient(QString url, HttpHeaders headers, MessageCallback onMessage, ErrorCallback onError,
    DoneCallback onDone, PhaseCallback onPhase, QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_headers(std::move(headers))
    , m_onMessage(std::move(onMessage))
    , m_onError(std::move(onError))
    , m_onDone(std::move(onDone))
    , m_onPhase(std::move(onPhase))
    , m_transport(transportOptions(),
          { .onAccepted = [this] { onAccepted(); },
              .onRefused = [this](int status) { onRefused(status); },
              .onLine = [this](QByteArrayView line) { onLine(line); },
              .onEnd = [this] { onEnd(); },
              .onError = [this](const QString& text) { onTransportError(text); },
              .onSilence = [this] { onSilence(); } })
{
}

SSEClient::~SSEClient()
{
    close();
}

QCoro::Task<> SSEClient::open(QByteArray body)
{
    if (m_isClosed)
        co_return;
    const QUrl url(m_url);
    sseClientLog(QStringLiteral("Connecting to ") + url.toString(QUrl::RemoveQuery));
    // Nothing of this client is touched after the wait: it may be gone by then.
    co_await m_transport.open(url, m_headers, body);
}

void SSEClient::beginBody()
{
    m_transport.beginBody();
}

void SSEClient::readBody(const QByteArray& bytes)
{
    m_transport.readBody(bytes);
}

void SSEClient::endBody()
{
    m_transport.endBody();
}

void SSEClient::onAccepted()
{
    sseClientLog(QStringLiteral("Stream accepted"));
    m_eventType.reset();
    m_hasReceivedContent = false;
    m_startMs = Clock::instance().monotonicMs();
}

void SSEClient::onRefused(int status)
{
    sseClientLog(QStringLiteral("Response status %1").arg(status));
    fail(QStringLiteral("Exception: Failed to connect: %1").arg(status));
}

void SSEClient::onEnd()
{
    sseClientLog(QStringLiteral("Stream ended after %1 lines, %2 bytes, %3 ms")
            .arg(m_transport.linesRead())
            .arg(m_transport.bytesRead())
            .arg(Clock::instance().monotonicMs() - m_startMs));
    complete();
}

void SSEClient::onTransportError(const QString& text)
{
    sseClientLog(QStringLiteral("Stream failed: ") + text);
    fail(text);
}

void SSEClient::onSilence()
{
    sseClientLog(QStringLiteral("No line for %1 s").arg(kIdleTimeoutMs / 1000));
    if (m_hasReceivedContent)
        complete(); // the reply so far counts as complete
    else
        fail(QStringLiteral("Stream timeout: No data received for 45 seconds"));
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
    m_transport.close();
}

void SSEClient::onLine(QByteArrayView line)
{
    if (m_isClosed)
        return;
    if (m_transport.linesRead() % kProgressEveryLines == 0)
        sseClientLog(QStringLiteral("%1 lines read").arg(m_transport.linesRead()));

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

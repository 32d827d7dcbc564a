/*
 * Turns a server-sent event answer into StreamEvents. stream() only prepares the request;
 * listening creates a Reading, which opens the transport and receives its callbacks. handleLine()
 * passes JSON objects to handleObject() and plain words to appendText(), and m_insideThinking
 * decides whether text joins the response or the thinking. A refusal, a failure, silence, an end
 * marker, the final answer and a cancel lead to end(), which closes both sides and schedules the
 * deletion.
 */
#include "packages/chat/data/datasources/chat_sse_client.h"

#include "app/api/event_stream_transport.h"
#include "app/api/http_errors.h"
#include "packages/core/clock/clock.h"

namespace {

const QString kThinkingOpen = QStringLiteral("<thinking>");
const QString kThinkingClose = QStringLiteral("</thinking>");

void chatSseLog(const QString& line)
{
    qDebug().noquote() << "[ChatSSEClient] " + line;
}

} // namespace

// One listened stream: the request, the reading of its answer and what has accumulated. Lives
// until the stream ends or its listener cancels.
class ChatSSEClient::Reading : public QObject {
public:
    using Sink = EventStream<StreamEvent>::Sink;

    // The silence limit runs from the request and restarts with every read. A backend that never
    // answers is therefore given up after 60 seconds, while a long reply may take longer in total
    // as long as bytes keep coming.
    explicit Reading(std::shared_ptr<Sink> sink)
        : m_sink(std::move(sink))
        , m_transport({ .silence = { .limitMs = kSilenceTimeoutMs,
                            .startsAt = EventStreamTransport::SilenceStart::Request,
                            .resetBy = EventStreamTransport::SilenceReset::EveryRead } },
              { .onRefused = [this](int status) { refuse(status); },
                  .onLine = [this](QByteArrayView line) { handleLine(line); },
                  .onEnd = [this] { finishReading(); },
                  .onError = [this](const QString& cause) { fail(cause); },
                  .onSilence = [this] { fail(silenceText()); } })
    {
    }

    void start(const QUrl& url, const QString& token, const QByteArray& body)
    {
        // Set before the transport opens, so that a cancel finds its way to end() from the first
        // moment of the request.
        m_sink->setOnCancel([this] { end(); });
        // Nothing waits for the head: the stream's events tell how it went.
        m_transport.open(
            url, { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token.toUtf8() } }, body);
    }

private:
    void refuse(int status)
    {
        chatSseLog(QStringLiteral("Refused with status %1").arg(status));
        m_sink->add(StreamEvent::error(
            QStringLiteral("HTTP %1").arg(status), QStringLiteral("Failed to connect to chat stream")));
        end();
    }

    void handleLine(QByteArrayView bytes)
    {
        // Other fields of the event format, comments and the blank lines between events are
        // skipped; each data line is taken as a complete payload.
        if (!bytes.startsWith("data:"))
            return;
        const QString payload = QString::fromUtf8(bytes.sliced(5)).trimmed();
        // Tested before the JSON and plain-word steps: [DONE] is not an object, and its bracket
        // would have it discarded further down.
        if (payload == QLatin1String("[DONE]") || payload.toLower().contains(QLatin1String("stream complete"))) {
            finishReading();
            return;
        }
        const std::optional<Json> parsed = WireJson::tryParse(payload.toUtf8());
        // A payload such as 42 is valid JSON but no object, so it goes on to be treated as plain
        // words.
        if (parsed && parsed->is_object()) {
            try {
                handleObject(*parsed);
                return;
            } catch (const std::exception&) {
                // A value of the wrong kind: the payload counts as not understood.
            }
        }
        // Payloads that begin like JSON but could not be used must not show up as reply text. The
        // transport is already closed when the reading ended while the object was being handled.
        if (m_transport.isClosed() || payload.isEmpty() || payload.startsWith(QLatin1Char('['))
            || payload.startsWith(QLatin1Char('{')))
            return;
        // Plain words: part of the reply, or of the thinking while it is open.
        appendText(payload);
    }

    void handleObject(const Json& object)
    {
        // One object may carry a token, a phase and a final answer, handled in this order; a token
        // with a thinking tag returns early, so the other keys are then not looked at. A value of
        // the wrong kind throws to handleLine(), and events already sent stay sent.
        if (object.contains("token")) {
            QString token = object["token"].get<QString>();
            // The tag is cut out and the rest of the token counts as thinking: "<thinking>Let me"
            // adds "Let me" and opens the thinking, so later untagged tokens join it until the
            // closing tag comes.
            if (token.contains(kThinkingOpen)) {
                token.remove(kThinkingOpen);
                if (!token.isEmpty())
                    addThinking(token);
                m_insideThinking = true;
                return;
            }
            if (token.contains(kThinkingClose)) {
                token.remove(kThinkingClose);
                if (!token.isEmpty())
                    addThinking(token);
                m_insideThinking = false;
                return;
            }
            appendText(token);
        }
        if (object.contains("phase")) {
            AgentPhase phase;
            phase.phase = object["phase"].get<QString>();
            phase.timestamp = Clock::instance().now();
            const Json description = WireJson::valueOr(object, "description", nullptr);
            if (!description.is_null())
                phase.description = description.get<QString>();
            m_phases.append(phase);
            m_sink->add(StreamEvent::phase(phase));
        }
        // The listener may cancel in answer to the token or phase event sent just above; the
        // transport is then closed and no done may follow.
        if (!m_transport.isClosed() && object.contains("assistant_response")) {
            const QString response = object["assistant_response"].get<QString>();
            const Json messageId = WireJson::valueOr(object, "assistant_message_id", nullptr);
            std::optional<QString> id;
            if (!messageId.is_null())
                id = messageId.get<QString>();
            // The done event carries the backend's complete answer, not the tokens gathered in
            // m_responseText.
            m_sink->add(StreamEvent::done(response, response, thinkingOrNone(), id));
            end();
        }
    }

    void appendText(const QString& text)
    {
        if (m_insideThinking) {
            addThinking(text);
            return;
        }
        m_responseText += text;
        m_sink->add(StreamEvent::token(text));
    }

    void addThinking(const QString& text)
    {
        m_thinkingText += text;
        m_sink->add(StreamEvent::thinking(text));
    }

    std::optional<QString> thinkingOrNone() const
    {
        return m_thinkingText.isEmpty() ? std::nullopt : std::optional<QString>(m_thinkingText);
    }

    // The end marker or the end of the body: a done with what arrived, when anything did.
    void finishReading()
    {
        // With "Hi" as the response and "Hmm" as the thinking, done gets "HiHmm", "Hi" and "Hmm".
        // If neither arrived, the stream closes without a done.
        if (!m_responseText.isEmpty() || !m_thinkingText.isEmpty())
            m_sink->add(StreamEvent::done(m_responseText + m_thinkingText, m_responseText, thinkingOrNone()));
        end();
    }

    void fail(const QString& cause)
    {
        chatSseLog(QStringLiteral("Stream failed: ") + cause);
        m_sink->add(StreamEvent::error(QStringLiteral("Stream error: ") + cause, cause));
        end();
    }

    QString silenceText() const
    {
        // The exception is made only for its wording and is not thrown.
        return QString::fromUtf8(
            TimeoutException(QStringLiteral("No data within %1 ms").arg(kSilenceTimeoutMs)).what());
    }

    // Stops reading, closes the stream and lets go of this reading from the event loop.
    void end()
    {
        // Deletion has to wait for the event loop: end() runs inside the transport's callbacks,
        // and handleLine() and handleObject() still read m_transport after it returns.
        m_transport.close();
        m_sink->close();
        deleteLater();
    }

    std::shared_ptr<Sink> m_sink;
    EventStreamTransport m_transport;
    QString m_responseText;
    QString m_thinkingText;
    bool m_insideThinking = false;
    QList<AgentPhase> m_phases;
};

ChatSSEClient::ChatSSEClient(QString baseUrl, QString token)
    : m_baseUrl(std::move(baseUrl))
    , m_token(std::move(token))
{
}

EventStream<StreamEvent> ChatSSEClient::stream(Json body, const QString& endpoint) const
{
    const QUrl url(m_baseUrl + endpoint);
    const QString token = m_token;
    const QByteArray bytes = WireJson::dumpUtf8(body);
    // The lambda captures copies and not the client, which may be gone by the time someone
    // listens.
    return EventStream<StreamEvent>([url, token, bytes](const std::shared_ptr<Reading::Sink>& sink) {
        chatSseLog(QStringLiteral("Streaming from ") + url.toString(QUrl::RemoveQuery));
        // Nothing here keeps the pointer; the reading deletes itself through end().
        auto* reading = new Reading(sink);
        reading->start(url, token, bytes);
    });
}

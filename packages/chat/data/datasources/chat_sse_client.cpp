#include "packages/chat/data/datasources/chat_sse_client.h"

#include "app/api/http_client.h"
#include "app/api/http_errors.h"
#include "app/api/network_request.h"
#include "app/services/sse_line_decoder.h"
#include "packages/core/clock/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

const QString kThinkingOpen = QStringLiteral("<thinking>");
const QString kThinkingClose = QStringLiteral("</thinking>");

void log(const QString& line)
{
    qDebug().noquote() << "[ChatSSEClient] " + line;
}

} // namespace

// One listened stream: the request, the reading of its answer and what has accumulated. Lives
// until the stream ends or its listener cancels.
class ChatSSEClient::Reading : public QObject {
public:
    using Sink = EventStream<StreamEvent>::Sink;

    explicit Reading(std::shared_ptr<Sink> sink)
        : m_sink(std::move(sink))
    {
    }

    void start(const QUrl& url, const QString& token, const QByteArray& body)
    {
        HttpRequest request;
        request.method = "POST";
        request.url = url;
        request.headers = { { "Content-Type", "application/json" }, { "Authorization", "Bearer " + token.toUtf8() },
            { "Accept", "text/event-stream" }, { "Cache-Control", "no-cache" } };
        request.body = body;
        QNetworkRequest networkRequest = networkRequestFor(request);
        // The token goes to the named address only.
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        m_reply = HttpClient::networkAccessManager().sendCustomRequest(networkRequest, "POST", body);
        m_reply->setParent(this);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, &Reading::onHead);
        connect(m_reply, &QNetworkReply::readyRead, this, &Reading::onReadyRead);
        connect(m_reply, &QNetworkReply::finished, this, &Reading::onFinished);
        m_sink->setOnCancel([this] { end(); });
        armSilenceTimer();
    }

private:
    void onHead()
    {
        if (m_headSeen || !m_reply)
            return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        m_headSeen = true;
        const int code = status.toInt();
        if (code != 200) {
            log(QStringLiteral("Refused with status %1").arg(code));
            m_sink->add(StreamEvent::error(
                QStringLiteral("HTTP %1").arg(code), QStringLiteral("Failed to connect to chat stream")));
            end();
        }
    }

    void onReadyRead()
    {
        onHead();
        if (!m_reply || !m_headSeen)
            return;
        armSilenceTimer();
        const QByteArray bytes = m_reply->readAll();
        if (!m_decoder.feed(bytes, [this](QByteArrayView line) { handleLine(line); }) && m_reply)
            fail(QStringLiteral("FormatException: Invalid UTF-8 in the event stream"));
    }

    void onFinished()
    {
        if (!m_reply)
            return;
        onHead();
        if (!m_reply)
            return;
        if (!m_headSeen) {
            fail(m_timedOut ? silenceText() : QString::fromUtf8(SocketException(m_reply->errorString()).what()));
            return;
        }
        onReadyRead();
        if (!m_reply)
            return;
        if (m_timedOut || m_reply->error() != QNetworkReply::NoError) {
            fail(m_timedOut ? silenceText() : QString::fromUtf8(SocketException(m_reply->errorString()).what()));
            return;
        }
        if (!m_decoder.finish([this](QByteArrayView line) { handleLine(line); })) {
            if (m_reply)
                fail(QStringLiteral("FormatException: Invalid UTF-8 in the event stream"));
            return;
        }
        if (m_reply)
            finishReading();
    }

    void handleLine(QByteArrayView bytes)
    {
        if (!m_reply) {
            m_decoder.stop();
            return;
        }
        if (!bytes.startsWith("data:"))
            return;
        const QString payload = QString::fromUtf8(bytes.sliced(5)).trimmed();
        if (payload == QLatin1String("[DONE]") || payload.toLower().contains(QLatin1String("stream complete"))) {
            finishReading();
            return;
        }
        const std::optional<Json> parsed = WireJson::tryParse(payload.toUtf8());
        if (parsed && parsed->is_object()) {
            try {
                handleObject(*parsed);
                return;
            } catch (const std::exception&) {
                // A value of the wrong kind: the payload counts as not understood.
            }
        }
        if (!m_reply || payload.isEmpty() || payload.startsWith(QLatin1Char('['))
            || payload.startsWith(QLatin1Char('{')))
            return;
        // Plain words: part of the reply, or of the thinking while it is open.
        appendText(payload);
    }

    void handleObject(const Json& object)
    {
        if (object.contains("token")) {
            QString token = object["token"].get<QString>();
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
        if (m_reply && object.contains("assistant_response")) {
            const QString response = object["assistant_response"].get<QString>();
            const Json messageId = WireJson::valueOr(object, "assistant_message_id", nullptr);
            std::optional<QString> id;
            if (!messageId.is_null())
                id = messageId.get<QString>();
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
        if (!m_responseText.isEmpty() || !m_thinkingText.isEmpty())
            m_sink->add(StreamEvent::done(m_responseText + m_thinkingText, m_responseText, thinkingOrNone()));
        end();
    }

    void fail(const QString& cause)
    {
        log(QStringLiteral("Stream failed: ") + cause);
        m_sink->add(StreamEvent::error(QStringLiteral("Stream error: ") + cause, cause));
        end();
    }

    QString silenceText() const
    {
        return QString::fromUtf8(
            TimeoutException(QStringLiteral("No data within %1 ms").arg(kSilenceTimeoutMs)).what());
    }

    void armSilenceTimer()
    {
        Clock::instance().cancel(m_silenceTimer);
        m_silenceTimer = Clock::instance().schedule(kSilenceTimeoutMs, this, [this] {
            m_silenceTimer = 0;
            m_timedOut = true;
            if (m_reply)
                m_reply->abort();
        });
    }

    // Stops reading, closes the stream and lets go of this reading from the event loop.
    void end()
    {
        m_decoder.stop();
        Clock::instance().cancel(m_silenceTimer);
        m_silenceTimer = 0;
        if (QNetworkReply* reply = std::exchange(m_reply, nullptr)) {
            disconnect(reply, nullptr, this, nullptr);
            // Not inside the reply's own signal: Qt would report its end twice.
            QMetaObject::invokeMethod(
                reply,
                [reply] {
                    if (!reply->isFinished())
                        reply->abort();
                },
                Qt::QueuedConnection);
        }
        m_sink->close();
        deleteLater();
    }

    std::shared_ptr<Sink> m_sink;
    QPointer<QNetworkReply> m_reply;
    SseLineDecoder m_decoder;
    bool m_headSeen = false;
    bool m_timedOut = false;
    Clock::TimerId m_silenceTimer = 0;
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
    return EventStream<StreamEvent>([url, token, bytes](const std::shared_ptr<Reading::Sink>& sink) {
        log(QStringLiteral("Streaming from ") + url.toString(QUrl::RemoveQuery));
        auto* reading = new Reading(sink);
        reading->start(url, token, bytes);
    });
}

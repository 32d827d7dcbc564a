#include "tools/fake-backend/insight_area.h"

#include "app/utils/iso_date_time.h"
#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/fake_routes.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

FAKE_BACKEND_AREA(InsightArea);

namespace {

using Json = nlohmann::ordered_json;

QString isoUtc(double seconds)
{
    return IsoDateTime::fromMicrosecondsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1'000'000.0))).toString();
}

// A steady made-up sentiment between 0.2 and 0.9 for a message.
double sentimentOf(const QString& text)
{
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return 0.2 + static_cast<unsigned char>(hash.at(0)) / 255.0 * 0.7;
}

constexpr auto kInsightAreaPendingSummary = "Summary generation in progress - please check back in a moment";

QString insightAreaSnippet(const QString& text)
{
    const QString simplified = text.simplified();
    return simplified.size() > 60 ? simplified.left(57) + QStringLiteral("...") : simplified;
}

} // namespace

void InsightArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("GET", "/getChatHistory",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return chatHistory(r, who); }));
    server.on("GET", "/getSessionOverview",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return sessionOverview(r, who); }));
    server.on("GET", "/my-score",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest&, const Identity& who) { return score(who); }));
    server.on("POST", "/background/generate-summary/{id}",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return queueWork(r, who, true); }));
    server.on("POST", "/background/update-analytics/{id}",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return queueWork(r, who, false); }));
    server.on("POST", "/sendUserFeedback",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest& r, const Identity& who) { return sendFeedback(r, who); }));
}

Json InsightArea::sessionMessages(const Identity& who, const QString& sessionId) const
{
    return m_backend->area<ChatStreamArea>().messagesOf(who.userId, sessionId);
}

FakeResponse InsightArea::chatHistory(const RecordedRequest& request, const Identity& who) const
{
    const QString sessionId = request.queryValue(QStringLiteral("session_id"));
    if (sessionId.isEmpty())
        return FakeRoutes::error(400, QStringLiteral("session_id is required"));
    // The insights client reads "messages", the chat module "items".
    return FakeResponse::json({ { "status", "success" }, { "messages", sessionMessages(who, sessionId) },
        { "session_id", sessionId.toStdString() },
        { "items", m_backend->area<ChatStreamArea>().historyItems(who.userId, sessionId) } });
}

FakeResponse InsightArea::sessionOverview(const RecordedRequest& request, const Identity& who)
{
    const QString sessionId = request.queryValue(QStringLiteral("session_id"));
    const Json messages = sessionMessages(who, sessionId);
    if (messages.empty())
        return FakeRoutes::error(404, QStringLiteral("Session not found"));
    const double start = messages.front()["timestamp"].get<double>();
    const double end = messages.back()["timestamp"].get<double>();
    Json scores = Json::array();
    Json times = Json::array();
    Json summary = Json::array();
    for (const Json& message : messages) {
        if (message["sender"] != "user")
            continue;
        const QString text = FakeRoutes::text(message, "message_text");
        scores.push_back(std::round(sentimentOf(text) * 100.0) / 100.0);
        times.push_back(message["timestamp"]);
        if (summary.size() < 3)
            summary.push_back(QStringLiteral("You talked about \"%1\"").arg(insightAreaSnippet(text)).toStdString());
    }
    // Until a summary is asked for, and for the first read after that, the backend is still
    // "working" on it.
    const bool ready = m_summarised.contains(sessionId)
        || (m_regenerated.contains(sessionId) && ++m_readsSinceRequest[sessionId] > 1);
    if (!ready) {
        summary = Json::array({ kInsightAreaPendingSummary });
    }
    const QString takeaways = ready
        ? QStringLiteral("You named what weighs on you and stayed with it; keep giving yourself that room.")
        : QStringLiteral("Generating insights - please check back in a moment");
    return FakeResponse::json(
        { { "session_duration", std::max(60.0, std::round(end - start)) }, { "sentiment_scores", scores },
            { "timestamps", times }, { "total_messages", static_cast<qint64>(messages.size()) },
            { "session_summary", summary }, { "takeaways", takeaways.toStdString() }, { "talvio_score", nullptr },
            { "start_time", isoUtc(start).toStdString() }, { "end_time", isoUtc(end).toStdString() } });
}

FakeResponse InsightArea::score(const Identity& who) const
{
    const qint64 messages = static_cast<qint64>(sessionMessages(who, {}).size());
    const double current = std::min(100.0, 50.0 + static_cast<double>(messages));
    return FakeResponse::json({ { "current_score", current }, { "confidence", messages > 10 ? 0.8 : 0.5 },
        { "last_calculated", IsoDateTime::now().toUtc().toString().toStdString() }, { "version", "v2" },
        { "trend", messages > 0 ? "improving" : "stable" }, { "risk_level", "low" },
        { "interpretation",
            messages > 0 ? "You keep showing up for yourself. That consistency matters."
                         : "Talk with Talvio to see your score grow." } });
}

FakeResponse InsightArea::queueWork(const RecordedRequest& request, const Identity& who, bool summary)
{
    const QString sessionId = request.params.value(QStringLiteral("id"));
    if (sessionMessages(who, sessionId).empty())
        return FakeRoutes::error(404, QStringLiteral("Session not found"));
    if (summary) {
        if (request.json().value("force_regenerate", false) != true && m_regenerated.contains(sessionId))
            return FakeResponse::json({ { "status", "up_to_date" } });
        m_regenerated.insert(sessionId);
        m_readsSinceRequest[sessionId] = 0;
    }
    return FakeResponse::json({ { "status", "queued" }, { "session_id", sessionId.toStdString() } }, 202);
}

FakeResponse InsightArea::sendFeedback(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    if (FakeRoutes::text(body, "user_id") != who.userId)
        return FakeRoutes::error(403, QStringLiteral("You can only send feedback as yourself"));
    if (FakeRoutes::text(body, "feedback").trimmed().isEmpty())
        return FakeRoutes::error(400, QStringLiteral("Please write your feedback first"));
    m_feedback.append(body);
    const bool report = body.is_object() && body.contains("messageId") && !body["messageId"].is_null();
    return FakeResponse::json({ { "status", "success" },
        { "message", report ? "Thanks for the report. We'll review this reply." : "Thank you for your feedback!" } });
}

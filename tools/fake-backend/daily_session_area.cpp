#include "tools/fake-backend/daily_session_area.h"

#include "app/utils/iso_date_time.h"
#include "app/utils/uuid_generator.h"

FAKE_BACKEND_AREA(DailySessionArea);

namespace {

using json = nlohmann::ordered_json;

bool hasBearerToken(const RecordedRequest& request)
{
    const QByteArray authorization = request.header("Authorization");
    return authorization.startsWith("Bearer ") && authorization.size() > 7;
}

FakeResponse unauthorized()
{
    return FakeResponse::json({ { "message", "Invalid token" } }, 401);
}

} // namespace

void DailySessionArea::install(FakeBackend& backend)
{
    backend.server().on(
        "POST", "/createDailySession", [this](const RecordedRequest& r) { return createDailySession(r); });
    backend.server().on("GET", "/getActiveSession", [this](const RecordedRequest& r) { return getActiveSession(r); });
    backend.server().on("GET", "/getPastSessions", [this](const RecordedRequest& r) { return getPastSessions(r); });
}

void DailySessionArea::recordMessage(const QString& userId, const QString& sessionId, const QString& message)
{
    QList<PastSession>& sessions = m_pastSessions[userId];
    const QString now = IsoDateTime::now().toUtc().toString();
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (sessions.at(i).sessionId == sessionId) {
            PastSession session = sessions.takeAt(i);
            session.lastMessageAt = now;
            sessions.append(session);
            return;
        }
    }
    const QString title = message.simplified().left(40);
    sessions.append({ sessionId, title.isEmpty() ? QStringLiteral("New conversation") : title, now });
}

json DailySessionArea::activeSession(const QString& userId) const
{
    const auto it = m_sessions.constFind(userId);
    return it == m_sessions.constEnd() ? json(nullptr) : *it;
}

FakeResponse DailySessionArea::createDailySession(const RecordedRequest& request)
{
    if (!hasBearerToken(request))
        return unauthorized();
    const json body = request.json();
    const auto userId = body.is_object() ? body.find("user_id") : body.end();
    if (!body.is_object() || userId == body.end() || !userId->is_string() || userId->get<std::string>().empty())
        return FakeResponse::json({ { "error", "user_id is required" } }, 400);

    const QString user = QString::fromStdString(userId->get<std::string>());
    const IsoDateTime now = IsoDateTime::now().toUtc();
    json& session = m_sessions[user];
    // One session a day: a session from an earlier day is replaced.
    const bool current = session.is_object()
        && session["created_at"].get<std::string>().substr(0, 10) == now.toString().left(10).toStdString();
    if (current) {
        session["updated_at"] = now.toString().toStdString();
    } else {
        json metadata = json::object();
        if (const auto text = body.find("initial_message_text"); text != body.end() && text->is_string())
            metadata["initial_message_text"] = *text;
        session = json { { "session_id", UuidGenerator::generateV4().toStdString() }, { "user_id", user.toStdString() },
            { "created_at", now.toString().toStdString() }, { "updated_at", nullptr }, { "is_active", true },
            { "metadata", metadata } };
    }
    return FakeResponse::json({ { "session", session } });
}

FakeResponse DailySessionArea::getActiveSession(const RecordedRequest& request) const
{
    if (!hasBearerToken(request))
        return unauthorized();
    return FakeResponse::json({ { "session", activeSession(request.queryValue(QStringLiteral("user_id"))) } });
}

FakeResponse DailySessionArea::getPastSessions(const RecordedRequest& request) const
{
    if (!hasBearerToken(request))
        return unauthorized();
    json sessions = json::array();
    const QList<PastSession> past = m_pastSessions.value(request.queryValue(QStringLiteral("user_id")));
    for (auto it = past.crbegin(); it != past.crend(); ++it) {
        sessions.push_back({ { "session_id", it->sessionId.toStdString() },
            { "timestamp", it->lastMessageAt.toStdString() }, { "title", it->title.toStdString() } });
    }
    const auto count = sessions.size();
    return FakeResponse::json({ { "sessions", std::move(sessions) }, { "count", count } });
}

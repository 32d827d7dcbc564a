#include "tools/fake-backend/daily_session_area.h"

#include "tools/fake-backend/chat_stream_area.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/insight_area.h"

#include "app/utils/iso_date_time.h"
#include "app/utils/uuid_generator.h"

#include <QDate>

#include <algorithm>

FAKE_BACKEND_AREA(DailySessionArea);

namespace {

using json = nlohmann::ordered_json;

// What the demo account talked about on the days before today, the oldest first: each session's
// title and what the user said in it.
struct DemoSession {
    QString title;
    QStringList said;
};

const QList<DemoSession>& demoSessions()
{
    static const QList<DemoSession> sessions = {
        { QStringLiteral("Feeling stuck at work"),
            { QStringLiteral("I've been feeling stuck at work for weeks now."),
                QStringLiteral("My manager keeps changing what the project is supposed to be."),
                QStringLiteral("Maybe I should ask her for one clear goal this week.") } },
        { QStringLiteral("Planning a weekend away"),
            { QStringLiteral("I want to plan a weekend away but I keep putting it off."),
                QStringLiteral("Money is tight and I feel guilty spending it on myself."),
                QStringLiteral("A cheap cabin by the lake could still feel like a real break.") } },
        { QStringLiteral("A hard conversation with my sister"),
            { QStringLiteral("I need to talk to my sister about the move and I'm dreading it."),
                QStringLiteral("She always thinks I'm leaving the family behind."),
                QStringLiteral("I'll tell her I want to visit every month.") } },
        { QStringLiteral("Gratitude check-in"),
            { QStringLiteral("Today I'm grateful for a long walk in the sun."),
                QStringLiteral("My neighbour brought over soup when she heard I was sick."),
                QStringLiteral("I want to notice small kind things more often.") } },
    };
    return sessions;
}

// Minutes between two things the demo user said in a seeded session.
constexpr int kDemoGapMinutes = 4;

// The UTC day of an ISO-8601 time text.
QDate dayOf(const QString& time)
{
    const std::optional<IsoDateTime> parsed = IsoDateTime::parse(time);
    return parsed ? parsed->toUtc().toDateTime().date() : QDate();
}

// Refuses a query about another user than the signed-in one.
std::optional<FakeResponse> refuseOthers(const RecordedRequest& request, const CognitoArea::Identity& identity)
{
    const QString asked = request.queryValue(QStringLiteral("user_id"));
    if (!asked.isEmpty() && asked != identity.userId)
        return FakeRoutes::error(403, QStringLiteral("You can only read your own sessions"));
    return std::nullopt;
}

bool hasBearerToken(const RecordedRequest& request)
{
    const QByteArray authorization = request.header("Authorization");
    return authorization.startsWith("Bearer ") && authorization.size() > 7;
}

FakeResponse dailySessionAreaUnauthorized()
{
    return FakeResponse::json({ { "message", "Invalid token" } }, 401);
}

} // namespace

void DailySessionArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    backend.server().on(
        "POST", "/createDailySession", [this](const RecordedRequest& r) { return createDailySession(r); });
    backend.server().on("GET", "/getActiveSession", [this](const RecordedRequest& r) { return getActiveSession(r); });
    backend.server().on("GET", "/getPastSessions",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const CognitoArea::Identity& identity) {
            return getPastSessions(r, identity);
        }));
    backend.server().on("GET", "/getCurrentStreak",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const CognitoArea::Identity& identity) {
            return getCurrentStreak(r, identity);
        }));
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
        return dailySessionAreaUnauthorized();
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
        return dailySessionAreaUnauthorized();
    return FakeResponse::json({ { "session", activeSession(request.queryValue(QStringLiteral("user_id"))) } });
}

void DailySessionArea::addPastSession(
    const QString& userId, const QString& lastMessageAt, const QString& title, const QString& sessionId)
{
    QList<PastSession>& sessions = m_pastSessions[userId];
    const auto at = IsoDateTime::parse(lastMessageAt);
    const auto later = std::find_if(sessions.begin(), sessions.end(), [&](const PastSession& session) {
        const auto other = IsoDateTime::parse(session.lastMessageAt);
        return at && other && other->microsecondsSinceEpoch() > at->microsecondsSinceEpoch();
    });
    sessions.insert(later, { sessionId.isEmpty() ? UuidGenerator::generateV4() : sessionId, title, lastMessageAt });
}

void DailySessionArea::seedDemoHistory(const CognitoArea::Identity& identity)
{
    if (identity.email != QLatin1String(CognitoArea::kDemoEmail) || m_seeded.contains(identity.userId))
        return;
    m_seeded.insert(identity.userId);
    // One session on each of the days before today, in the early evening, with its messages, so
    // its details open with their summary, insights and mood.
    const QDate today = IsoDateTime::now().toUtc().toDateTime().date();
    const QList<DemoSession>& seeded = demoSessions();
    ChatStreamArea& chat = m_backend->area<ChatStreamArea>();
    for (qsizetype i = 0; i < seeded.size(); ++i) {
        const DemoSession& demo = seeded.at(i);
        const QDateTime start(today.addDays(i - seeded.size()), QTime(18, 30 + static_cast<int>(i)), Qt::UTC);
        const QString sessionId = UuidGenerator::generateV4();
        for (qsizetype said = 0; said < demo.said.size(); ++said) {
            const QDateTime at = start.addSecs(said * kDemoGapMinutes * 60);
            chat.addExchangeAt(
                identity.userId, sessionId, demo.said.at(said), static_cast<double>(at.toMSecsSinceEpoch()) / 1000.0);
        }
        const QDateTime last = start.addSecs((demo.said.size() - 1) * kDemoGapMinutes * 60 + 60);
        addPastSession(identity.userId, IsoDateTime::fromDateTime(last).toString(), demo.title, sessionId);
        m_backend->area<InsightArea>().markSummarised(sessionId);
    }
}

FakeResponse DailySessionArea::getPastSessions(const RecordedRequest& request, const CognitoArea::Identity& identity)
{
    if (std::optional<FakeResponse> refused = refuseOthers(request, identity))
        return *refused;
    seedDemoHistory(identity);
    json sessions = json::array();
    const QList<PastSession> past = m_pastSessions.value(identity.userId);
    // offset and limit pick a stretch of the newest-first list; without them it is all.
    bool paged = false;
    const qsizetype offset = std::max(0, request.queryValue(QStringLiteral("offset")).toInt());
    const qsizetype limit = request.queryValue(QStringLiteral("limit")).toInt(&paged);
    qsizetype index = 0;
    for (auto it = past.crbegin(); it != past.crend(); ++it, ++index) {
        if (index < offset || (paged && index >= offset + limit))
            continue;
        sessions.push_back({ { "session_id", it->sessionId.toStdString() },
            { "timestamp", it->lastMessageAt.toStdString() }, { "title", it->title.toStdString() } });
    }
    const auto count = sessions.size();
    return FakeResponse::json({ { "sessions", std::move(sessions) }, { "count", count } });
}

FakeResponse DailySessionArea::getCurrentStreak(const RecordedRequest& request, const CognitoArea::Identity& identity)
{
    if (std::optional<FakeResponse> refused = refuseOthers(request, identity))
        return *refused;
    seedDemoHistory(identity);
    QList<QDate> days;
    for (const PastSession& session : m_pastSessions.value(identity.userId)) {
        const QDate day = dayOf(session.lastMessageAt);
        if (day.isValid() && !days.contains(day))
            days.append(day);
    }
    std::sort(days.begin(), days.end());
    // Runs of consecutive days; the current one still counts when its last day was yesterday.
    int longest = 0;
    int run = 0;
    for (qsizetype i = 0; i < days.size(); ++i) {
        run = i > 0 && days[i - 1].addDays(1) == days[i] ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    const QDate today = IsoDateTime::now().toUtc().toDateTime().date();
    const bool live = !days.isEmpty() && days.last().daysTo(today) <= 1;
    return FakeResponse::json({ { "message", "Streak retrieved" }, { "user_id", identity.userId.toStdString() },
        { "current_streak", live ? run : 0 }, { "all_time_high_streak", longest } });
}

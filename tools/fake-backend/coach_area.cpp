/*
 * Serves the coach routes from memory, with every handler wrapped so that it runs only for a
 * signed-in identity. A tip request passes through the body check, the day's count and the plan
 * lookup in WalletArea before tipFor picks a canned text. Counts are kept per user together with
 * the day they belong to, and accepted listening events pile up in a list that can be read back.
 */
#include "tools/fake-backend/coach_area.h"

#include "packages/core/clock/clock.h"
#include "tools/fake-backend/fake_routes.h"
#include "tools/fake-backend/wallet_area.h"

FAKE_BACKEND_AREA(CoachArea);

namespace {

using Json = nlohmann::ordered_json;

// The day stamp tips are counted against. It comes from the shared Clock, so the daily limit
// follows that clock.
QString today()
{
    return Clock::instance().now().date().toString(Qt::ISODate);
}

// A tip that fits the transcript, of the kinds the app knows: an icebreaker while nobody asks
// anything, a suggestion when one side talks a lot, a connection hint when feelings come up, and
// otherwise a plain tip.
Json tipFor(const QString& transcript)
{
    const QString text = transcript.simplified();
    // The order of the checks decides: 500 characters without a question mark still give an
    // icebreaker, not the suggestion for long text.
    if (text.count(QLatin1Char('?')) == 0)
        return { { "type", "icebreaker" }, { "text", "Try an open question: \"What got you into that?\"" } };
    if (text.size() > 400)
        return { { "type", "suggestion" }, { "text", "Let them finish their thought before you answer." } };
    static const QStringList feelings { "feel", "love", "miss", "happy", "sad", "excited" };
    // Matches parts of words in either case, so "Feeling" counts through "feel".
    for (const QString& word : feelings)
        if (text.contains(word, Qt::CaseInsensitive))
            return { { "type", "emotional" }, { "text", "Say what you heard them feel: it shows you listen." } };
    return { { "type", "tip" }, { "text", "Nice flow. Share a small story of your own." } };
}

// Pro and unlimited plans have no daily limit.
bool coachIsProPlan(const QString& planType)
{
    return planType.contains(QLatin1String("pro")) || planType.contains(QLatin1String("unlimited"));
}

} // namespace

void CoachArea::install(FakeBackend& backend)
{
    // isPro reaches the wallet area through this pointer, so install must run before a request is
    // handled.
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("GET", "/coach/usage",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest&, const Identity& who) { return usage(who); }));
    server.on("POST", "/coach/getTip",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const Identity& who) { return tip(r, who); }));
    server.on("POST", "/coach/event",
        FakeRoutes::signedIn(backend, [this](const RecordedRequest& r, const Identity& who) { return event(r, who); }));
}

int CoachArea::tipsUsedToday(const QString& userId) const
{
    // Nothing resets the counts at midnight: one stamped with another day simply reads as 0. An
    // unknown user yields an empty day, which equals no date.
    const QPair<QString, int> tips = m_tips.value(userId);
    return tips.first == today() ? tips.second : 0;
}

bool CoachArea::isPro(const QString& userId) const
{
    return coachIsProPlan(m_backend->area<WalletArea>().planType(userId));
}

FakeResponse CoachArea::usage(const Identity& who) const
{
    const int used = tipsUsedToday(who.userId);
    return FakeResponse::json({ { "tips_used_today", used }, { "daily_limit", kDailyTips },
        { "tips_remaining", kDailyTips - used }, { "is_pro", isPro(who.userId) } });
}

FakeResponse CoachArea::tip(const RecordedRequest& request, const Identity& who)
{
    const Json body = request.json();
    // Checked before anything is counted, so a malformed request costs no tip.
    if (!body.is_object() || !body.contains("transcript") || !body["transcript"].is_string())
        return FakeRoutes::error(400, QStringLiteral("transcript is required"));
    const int used = tipsUsedToday(who.userId);
    if (isPro(who.userId)) {
        // Counted though not limited, so the usage route still reports these tips.
        m_tips.insert(who.userId, { today(), used + 1 });
        return FakeResponse::json({ { "tip", tipFor(FakeRoutes::text(body, "transcript")) } });
    }
    // With three tips used the request passes, stores 4 and reports 0 remaining; the next one
    // finds 4 and gets the 429, leaving the count as it is.
    if (used >= kDailyTips)
        return FakeResponse::json({ { "error", "Daily tip limit reached" }, { "tips_used_today", used } }, 429);
    m_tips.insert(who.userId, { today(), used + 1 });
    return FakeResponse::json(
        { { "tip", tipFor(FakeRoutes::text(body, "transcript")) }, { "tips_remaining", kDailyTips - used - 1 } });
}

FakeResponse CoachArea::event(const RecordedRequest& request, const Identity& who)
{
    Json body = request.json();
    const QString name = FakeRoutes::text(body, "event");
    if (name != QLatin1String("listening_started") && name != QLatin1String("listening_stopped"))
        return FakeRoutes::error(400, QStringLiteral("Unknown event"));
    // Set after the body is read, so it replaces a user_id the client may have sent.
    body["user_id"] = who.userId.toStdString();
    m_events.append(body);
    return FakeResponse::json({ { "success", true } });
}

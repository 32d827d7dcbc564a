/*
 * Fetches the day's verse, explains verses and sends feedback under short time limits, turning a
 * slow or failed answer into a fallback. getTodaysVerse wraps fetch, which tries the stored
 * preferences, then the backend, then a built-in random verse. Backend calls run through within,
 * which hands back nothing once the limit has passed, so a missing response means a timeout and a
 * present one may still be a failure. The state shared between calls is m_pending, the fetch in
 * progress; it is tested and replaced without a lock, so calls belong on one thread.
 */
#include "app/services/api/verse/verse_service.h"

#include "app/core/session/user_session.h"
#include "app/models/bible_verses.h"
#include "app/utils/exception_text.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timeout.h"

namespace {

const QString kCachePrefix = QStringLiteral("personalized_verse_");

void verseServiceLog(const QString& line)
{
    qDebug().noquote() << "[VerseService] " + line;
}

// None and empty text become the same value, so callers need a single isEmpty test.
QString verseNonEmpty(const std::optional<QString>& text)
{
    return text.value_or(QString());
}

// The session token, or "" when there is none.
QCoro::Task<QString> sessionToken()
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    co_return verseNonEmpty(token);
}

// Runs request to its end and keeps its response in out, which outlives a caller that stopped
// waiting.
template <class T>
QCoro::Task<> keepResponse(QCoro::Task<ApiResponse<T>> request, std::shared_ptr<std::optional<ApiResponse<T>>> out)
{
    *out = co_await std::move(request);
}

// The response of request when it came within ms; none past the limit.
template <class T> QCoro::Task<std::optional<ApiResponse<T>>> within(QCoro::Task<ApiResponse<T>> request, qint64 ms)
{
    // Shared with keepResponse because the request may still be running when this coroutine has
    // returned; a late response then lands in memory that is still alive.
    auto out = std::make_shared<std::optional<ApiResponse<T>>>();
    QCoro::Task<> kept = keepResponse(std::move(request), out);
    const bool inTime = co_await completesWithin(std::move(kept), ms);
    if (!inTime)
        co_return std::nullopt;
    co_return *out;
}

} // namespace

VerseService& VerseService::instance()
{
    // Allocated once and not deleted, so no destructor runs for it while the process shuts down.
    static VerseService* service = new VerseService;
    return *service;
}

QString VerseService::cacheKey(const QString& userId, const QString& date)
{
    return kCachePrefix + userId + QLatin1Char('_') + date;
}

QCoro::Task<BibleVerse> VerseService::getTodaysVerse()
{
    // No co_await stands between this test and the assignment of m_pending, so a second call on
    // the same thread cannot slip in and start its own fetch. A completed Pending stays in
    // m_pending but fails the test, so the next call runs fetch again.
    if (m_pending && !m_pending->done.isCompleted()) {
        // The local pointer keeps this Pending alive during the wait: a later call may put a new
        // one in m_pending before this coroutine resumes.
        const std::shared_ptr<Pending> shared = m_pending;
        const Completion done = shared->done;
        co_await done;
        co_return *shared->verse;
    }
    const auto pending = std::make_shared<Pending>();
    m_pending = pending;
    BibleVerse verse;
    // Whatever fetch raises has to be caught here. Otherwise done would stay incomplete and the
    // callers waiting on it would hang.
    try {
        verse = co_await fetch();
    } catch (...) {
        verseServiceLog(QStringLiteral("Fetching the verse failed: ") + exceptionText(std::current_exception()));
        verse = BibleVerses::getRandomVerse();
    }
    // The verse must be stored before done completes, since waiters dereference it without a test.
    pending->verse = verse;
    pending->done.complete();
    co_return verse;
}

QCoro::Task<BibleVerse> VerseService::fetch()
{
    const std::optional<QString> storedUserId = co_await UserSession::instance().userId();
    const QString userId = verseNonEmpty(storedUserId);
    const QString token = co_await sessionToken();
    if (userId.isEmpty() || token.isEmpty())
        co_return BibleVerses::getRandomVerse();

    // The first ten characters of the ISO text are the date: 2031-04-09T07:15:00 gives 2031-04-09,
    // and user u1 gets the key personalized_verse_u1_2031-04-09. The next day yields another key,
    // so the old verse is no longer found.
    const QString date = Clock::instance().now().toString(Qt::ISODate).left(10);
    const QString key = cacheKey(userId, date);
    // A cached text that cannot be read counts as a miss: the request below runs and, if it
    // succeeds, overwrites it.
    try {
        if (const std::optional<QString> cached = Preferences::instance().getString(key))
            co_return BibleVerse::fromJson(WireJson::parse(*cached));
    } catch (...) {
        verseServiceLog(QStringLiteral("Ignoring an unreadable cached verse"));
    }

    const FromJson<BibleVerse> read = [](const Json& json) { return BibleVerse::fromJson(json); };
    QCoro::Task<ApiResponse<BibleVerse>> request = get<BibleVerse>(QStringLiteral("verse/personalized"), read, token);
    const std::optional<ApiResponse<BibleVerse>> response = co_await within(std::move(request), kVerseTimeLimitMs);
    if (!response || !response->success() || !response->data()) {
        verseServiceLog(response
                ? QStringLiteral("No personalised verse: ") + response->error().value_or(QStringLiteral("no data"))
                : QStringLiteral("The personalised verse took too long"));
        // The built-in verse is not cached, so the next call asks the backend again instead of
        // keeping this one for the day.
        co_return BibleVerses::getRandomVerse();
    }
    const BibleVerse verse = *response->data();
    cache(key, verse);
    co_return verse;
}

void VerseService::cache(const QString& key, const BibleVerse& verse)
{
    // A failed write costs another request later, not the verse already in hand.
    try {
        Preferences::instance().setString(key, WireJson::dump(verse.toJson()));
    } catch (...) {
        verseServiceLog(QStringLiteral("Caching the verse failed: ") + exceptionText(std::current_exception()));
    }
}

QCoro::Task<std::optional<QString>> VerseService::explainVerse(QString verseId)
{
    const QString token = co_await sessionToken();
    if (token.isEmpty())
        co_return std::nullopt;
    // The body is passed on unread, so the explanation is picked out below, where a
    // JsonFormatError is caught and logged.
    const FromJson<Json> asIs = [](const Json& json) { return json; };
    const QueryParams query = { { QStringLiteral("verse_id"), verseId } };
    QCoro::Task<ApiResponse<Json>> request = get<Json>(QStringLiteral("verse/explain"), asIs, token, query);
    const std::optional<ApiResponse<Json>> response = co_await within(std::move(request), kExplainTimeLimitMs);
    if (!response || !response->success() || !response->data()) {
        verseServiceLog(QStringLiteral("No explanation of the verse"));
        co_return std::nullopt;
    }
    try {
        co_return JsonReader(*response->data()).optString("explanation");
    } catch (const JsonFormatError& e) {
        verseServiceLog(QStringLiteral("Unreadable explanation: ") + e.message());
    }
    co_return std::nullopt;
}

QCoro::Task<> VerseService::submitFeedback(QString verseId, QString feedbackType)
{
    const QString token = co_await sessionToken();
    if (token.isEmpty())
        co_return;
    const Json body = { { "verse_id", verseId }, { "feedback_type", feedbackType } };
    QCoro::Task<ApiResponse<Json>> request = post<Json>(QStringLiteral("verse/feedback"), body, {}, token);
    // Running out of time ends the wait, not the request, so the feedback may still arrive.
    const std::optional<ApiResponse<Json>> response = co_await within(std::move(request), kFeedbackTimeLimitMs);
    if (!response)
        verseServiceLog(QStringLiteral("Verse feedback took too long"));
    else if (!response->success())
        verseServiceLog(QStringLiteral("Verse feedback failed: ") + response->error().value_or(QString()));
}

/*
 * Supplies premium status, intake progress and recent sessions, using local storage as a cache in
 * front of the network. fetchFreshUserStats() returns nothing and only writes the cache, from
 * which loadCachedUserStats() and loadRecentSessions() then read. Intake progress has a cache
 * entry of its own, which stays in use until refreshOnboardingProgress() removes it. A failed load
 * is logged and ends as no value or an empty list, so callers need not catch it.
 */
#include "app/features/navigation/services/navigation_service.h"

#include "app/api/api_client.h"
#include "app/api/authentication_service.h"
#include "app/api/user_api.h"
#include "app/core/session/user_session.h"
#include "app/models/user_model.h"
#include "app/services/storage_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <algorithm>

namespace {

const QString kUserName = QStringLiteral("userName");
const QString kCachedUserData = QStringLiteral("cached_user_data");
const QString kUserHandle = QStringLiteral("userHandle");
const QString kCachedSessions = QStringLiteral("cached_sessions");
const QString kCachedStreaks = QStringLiteral("cached_streaks");
const QString kCachedIntake = QStringLiteral("cached_intake");
const QString kIsPremiumUser = QStringLiteral("is_premium_user");
// A name with exactly this text is treated as missing.
const QString kNoName = QStringLiteral("null null");

void navigationServiceLog(const QString& line)
{
    qDebug().noquote() << line;
}

// Call it only inside a catch block, since it reads the exception being handled.
void logFailure(const QString& prefix)
{
    navigationServiceLog(prefix + exceptionText(std::current_exception()));
}

bool navigationServiceIsPresent(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// The last three sessions of the list, the latest first.
QList<SessionsData> lastThreeLatestFirst(const QList<SessionsData>& sessions)
{
    // Relies on the list running from oldest to latest: of sessions 1 to 5 it takes 3, 4, 5 and
    // returns 5, 4, 3. The lower bound of 0 keeps the start valid for lists shorter than three.
    QList<SessionsData> recent = sessions.mid(std::max<qsizetype>(0, sessions.size() - 3));
    std::reverse(recent.begin(), recent.end());
    return recent;
}

// Gives refreshOnboardingProgress(), which is not itself a coroutine, a finished task to return on
// failure.
QCoro::Task<std::optional<OnboardingProgress>> noOnboardingProgress()
{
    co_return std::nullopt;
}

} // namespace

NavigationService::NavigationService()
    : m_chatApi(ApiClient::instance())
{
}

// Also repairs the stored user name along the way. No value means that reading threw, for example
// on malformed JSON; an empty cache still yields stats.
std::optional<UserStats> NavigationService::loadCachedUserStats() const
{
    try {
        StorageService& storage = StorageService::instance();
        QString name = storage.getString(kUserName).value_or(QString());
        bool isPremium = false;
        if (const std::optional<QString> cached = storage.getString(kCachedUserData)) {
            const UserModel user = UserModel::fromJson(WireJson::parse(*cached));
            isPremium = user.isPaidUser.value_or(false);
            if (user.firstName && user.lastName) {
                name = *user.firstName + QLatin1Char(' ') + *user.lastName;
                storage.setString(kUserName, name);
            }
        }
        // Local flags can raise the status but not lower it: a cached user marked unpaid still
        // counts as premium if either flag is set, as after a purchase that the cached profile
        // does not show yet.
        if (!isPremium) {
            isPremium = storage.getBool(kIsPremiumUser).value_or(false) || Preferences::instance().getIsPaidUser();
            if (isPremium)
                navigationServiceLog(
                    QStringLiteral("📊 [NavigationService] Premium status detected from local flags (post-purchase)"));
        }
        // Falls back to the name in the preferences, and writes it only if it is usable itself, so
        // a placeholder is not copied over.
        if (name.isEmpty() || name == kNoName) {
            const QString stored = Preferences::instance().getName().value_or(QString());
            if (!stored.isEmpty() && stored != kNoName)
                storage.setString(kUserName, stored);
        }
        return UserStats { isPremium };
    } catch (...) {
        logFailure(QStringLiteral("Error loading cached stats: "));
    }
    return std::nullopt;
}

// The cache is read on both sides of the fetch: the earlier result stands in if the later read
// fails. When the fetch fails, the second read simply finds the old cache.
QCoro::Task<std::optional<UserStats>> NavigationService::loadUserStats() const
{
    try {
        const std::optional<UserStats> before = loadCachedUserStats();
        co_await fetchFreshUserStats();
        const std::optional<UserStats> after = loadCachedUserStats();
        co_return after ? after : before;
    } catch (...) {
        logFailure(QStringLiteral("Error loading user stats: "));
    }
    co_return std::nullopt;
}

// The requests run one after another and each stores its result at once, so if the streak request
// throws, the new user data and sessions are already kept.
QCoro::Task<> NavigationService::fetchFreshUserStats() const
{
    try {
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!userId || !token)
            co_return;
        StorageService& storage = StorageService::instance();

        const UserModel user = co_await UserApi::getUserData(*userId, *token);
        // Both names are needed before name and profile are replaced; otherwise the earlier
        // entries stay.
        if (user.firstName && user.lastName) {
            storage.setString(kUserName, *user.firstName + QLatin1Char(' ') + *user.lastName);
            storage.setString(kCachedUserData, WireJson::dump(user.toJson()));
        }
        if (navigationServiceIsPresent(user.handle))
            storage.setString(kUserHandle, *user.handle);

        const SessionsResponse sessions = co_await m_chatApi.getSessionList(*userId, *token);
        if (sessions.sessions)
            storage.setString(kCachedSessions, WireJson::dump(sessions.toJson()));

        const StreakResponse streak = co_await m_chatApi.getStreak(*userId, *token);
        if (streak.message) {
            Json streaks = Json::object();
            // A missing count is written as JSON null, so both keys are present in the cache.
            streaks["currentStreak"] = streak.currentStreak ? Json(*streak.currentStreak) : Json(nullptr);
            streaks["allTimeHighStreak"] = streak.allTimeHighStreak ? Json(*streak.allTimeHighStreak) : Json(nullptr);
            storage.setString(kCachedStreaks, WireJson::dump(streaks));
        }
    } catch (...) {
        logFailure(QStringLiteral("Error fetching fresh stats: "));
    }
}

// Tries the completed flag, then the cache, then the API. No value can mean that the intake is
// complete or that the progress could not be found out.
QCoro::Task<std::optional<OnboardingProgress>> NavigationService::loadOnboardingProgress() const
{
    try {
        Preferences& preferences = Preferences::instance();
        if (preferences.getInTakeStatus()) {
            navigationServiceLog(QStringLiteral("User has completed all intake questions"));
            co_return std::nullopt;
        }
        StorageService& storage = StorageService::instance();
        if (const std::optional<QString> cached = storage.getString(kCachedIntake)) {
            const Json json = WireJson::parse(*cached);
            const JsonReader r(json, QStringLiteral("cached intake"));
            // A cached object without this key is ignored and the API is asked; malformed JSON
            // instead throws and ends in no value.
            if (r.has("completed")) {
                co_return OnboardingProgress { r.optInteger("completed").value_or(0),
                    r.optInteger("total").value_or(kDefaultIntakeTotal) };
            }
        }

        const std::optional<QString> userId = co_await UserSession::instance().userId();
        std::optional<QString> token = co_await UserSession::instance().token();
        // A missing token is renewed once and saved to the session before the request. An empty
        // new token is not stored, and the check below then ends the load.
        if (!navigationServiceIsPresent(token)) {
            try {
                const QString fresh = co_await AuthenticationService::createNewToken();
                if (!fresh.isEmpty()) {
                    const std::optional<QString> toStore = fresh;
                    co_await UserSession::instance().saveToken(toStore);
                    token = fresh;
                }
            } catch (...) {
                // No new token: the progress stays unknown.
            }
        }
        if (!userId || !navigationServiceIsPresent(token))
            co_return std::nullopt;

        // Stays empty only if the request throws, and then nothing is cached, so a later call
        // tries again. A reply without progress data counts as 0 of kDefaultIntakeTotal and is
        // cached.
        std::optional<OnboardingProgress> progress;
        try {
            const IntakeResponseDataModel intake = co_await m_chatApi.getInTake(*userId, *token);
            std::optional<ProgressData> data;
            if (intake.getInTakeResponseModel)
                data = intake.getInTakeResponseModel->progress;
            progress = OnboardingProgress { data ? data->completed.value_or(0) : 0,
                data ? data->total.value_or(kDefaultIntakeTotal) : kDefaultIntakeTotal };
        } catch (...) {
            logFailure(QStringLiteral("API error loading intake progress: "));
        }
        if (!progress)
            co_return std::nullopt;
        navigationServiceLog(QStringLiteral("Intake progress loaded from API: %1/%2 questions completed")
                                 .arg(progress->completed)
                                 .arg(progress->total));
        Json cache = Json::object();
        cache["completed"] = progress->completed;
        cache["total"] = progress->total;
        storage.setString(kCachedIntake, WireJson::dump(cache));
        co_return progress;
    } catch (...) {
        logFailure(QStringLiteral("Error loading onboarding progress: "));
    }
    co_return std::nullopt;
}

// The cache entry must go first, or the load would return the old numbers. If removal fails, no
// load is attempted.
QCoro::Task<std::optional<OnboardingProgress>> NavigationService::refreshOnboardingProgress() const
{
    try {
        StorageService::instance().remove(kCachedIntake);
    } catch (...) {
        logFailure(QStringLiteral("Error loading onboarding progress: "));
        return noOnboardingProgress();
    }
    return loadOnboardingProgress();
}

// The cache wins whenever it holds a session array, even an empty one, so the network is asked
// only when there is no such array. An entry that cannot be read throws and gives an empty list.
QCoro::Task<QList<SessionsData>> NavigationService::loadRecentSessions() const
{
    try {
        StorageService& storage = StorageService::instance();
        if (const std::optional<QString> cached = storage.getString(kCachedSessions)) {
            const Json json = WireJson::parse(*cached);
            if (json.is_object() && json.contains("sessions") && json.at("sessions").is_array()) {
                QList<SessionsData> sessions;
                for (const Json& entry : json.at("sessions"))
                    sessions.append(SessionsData::fromJson(entry));
                co_return lastThreeLatestFirst(sessions);
            }
        }
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (userId && token) {
            const SessionsResponse response = co_await m_chatApi.getSessionList(*userId, *token);
            if (response.sessions) {
                // Stores the full response although only three sessions are returned, in the same
                // form that fetchFreshUserStats() writes.
                storage.setString(kCachedSessions, WireJson::dump(response.toJson()));
                co_return lastThreeLatestFirst(*response.sessions);
            }
        }
    } catch (...) {
        logFailure(QStringLiteral("Error loading recent sessions: "));
    }
    co_return QList<SessionsData>();
}

QCoro::Task<bool> NavigationService::hasRatedApp() const
{
    co_return Preferences::instance().getHasRatedApp();
}

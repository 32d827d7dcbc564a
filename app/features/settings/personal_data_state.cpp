#include "app/features/settings/personal_data_state.h"

#include "app/core/session/user_session.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/auth_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/shared_preferences.h"
#include "app/services/api/user_api_service.h"
#include "app/services/coins/coins_service.h"
#include "app/services/storage_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <iterator>

namespace {

void personalDataLog(const QString& message)
{
    qDebug().noquote() << "[PersonalData]" << message;
}

QString personalDataProfileText(const Json& profile, const char* key)
{
    if (!profile.is_object() || !profile.contains(key) || profile[key].is_null())
        return {};
    const Json& value = profile[key];
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

struct SignedInIds {
    QString token;
    QString userId;
};

QCoro::Task<std::optional<SignedInIds>> personalDataSession()
{
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!userId || userId->isEmpty() || !token || token->isEmpty())
        co_return std::nullopt;
    co_return SignedInIds { *token, *userId };
}

QCoro::Task<QString> personalDataUserId()
{
    try {
        co_return (co_await UserSession::instance().userId()).value_or(QString());
    } catch (...) {
        co_return QString();
    }
}

// Everything of the user this device keeps beside the session keys (which ending the session
// removes): copies of the account, the companion chat's last reply, matching choices, counts and
// milestones, caches of the user's data, consents, codes and settings. A sign-out leaves them for
// the next sign-in; a deleted account takes them along. What stays belongs to the device or the
// installation: its fingerprint and analytics id, its push token, the language, whether the
// system was asked for notifications, the update checker's marks, the secure store's own lists,
// the shared icebreaker questions and the developer settings.
const char* const kPersonalKeys[] = { "userData", "userId", "firstName", "lastName", "email", "phoneNumber",
    "isPaidUser", "first_name", "last_name", "name_source", "name_updated_at", "name_locked_by_user",
    "verified_phone_number", "phone_verified", "user_handle", "last_username_change_date", "needs_user_record_sync",
    "ban_status_cached", "ban_status_last_check", "ban_status_user_id", "handle_autogen_last_attempt_at",
    "cached_intake", "cached_sessions", "cached_user_data", "cached_streaks", "userHandle", "last_api_session_id",
    "last_api_message", "last_api_message_index", "last_api_timestamp", "user_gender", "gender_preference",
    "preferred_language", "preferred_age_min", "preferred_age_max", "intention_text", "local_pin_latitude",
    "local_pin_longitude", "local_pin_name", "local_radius_miles", "total_messages", "total_sessions",
    "user_has_activated", "user_is_engaged", "user_is_power_user", "adjust_tracked_week_retention", "signup_date",
    "referral_code", "pending_invite_code", "terms_accepted", "terms_accepted_date", "communication_mode",
    "has_rated_app", "general_guidelines_acknowledged", "intake_question_deferrals", "tts_playback_state",
    "biometric_auth_enabled", "biometric_user_email", "has_seen_notification_screen", "notifications_enabled",
    "notification_session_reminders", "notification_weekly_insights", "notification_important_updates",
    "notificationsEnabled", "sessionReminders", "progressAlerts", "personalInsights", "response_pace_level",
    "chat_progressive_reveal_enabled", "chat_text_highlighting_enabled",
    // Left by older builds, which stored the two data switches; nothing reads them now.
    "data_collection_enabled", "data_sharing_enabled" };
// Keys named after one of the user's sessions or choices.
const char* const kPersonalPrefixes[] = { "screen_time_", "connect_last_mode_" };

void removeCopiesOfUser(const QString& userId)
{
    SharedPreferences& preferences = SharedPreferences::instance();
    for (const char* key : kPersonalKeys)
        preferences.remove(QString::fromLatin1(key));
    for (const QString& key : preferences.getKeys()) {
        const bool ofASession = std::any_of(std::begin(kPersonalPrefixes), std::end(kPersonalPrefixes),
            [&](const char* prefix) { return key.startsWith(QLatin1String(prefix)); });
        // Keys of one user carry the user's id in their name (intake answers, flags, counts, the
        // day's verse).
        if (ofASession || (!userId.isEmpty() && key.contains(userId)))
            preferences.remove(key);
    }
}

} // namespace

PersonalDataState::PersonalDataState(QObject* parent)
    : QObject(parent)
{
}

std::pair<QString, QString> PersonalDataState::splitName(const QString& name)
{
    if (name.isEmpty())
        return {};
    QStringList parts = name.split(QLatin1Char(' '));
    const QString first = parts.takeFirst();
    return { first, parts.join(QLatin1Char(' ')) };
}

QCoro::Task<std::optional<std::pair<QString, QString>>> PersonalDataState::loadUserName()
{
    try {
        const std::optional<SignedInIds> ids = co_await personalDataSession();
        if (!ids)
            co_return std::nullopt;
        UserApiService users;
        const ApiResponse<Json> reply = co_await users.getUserProfile(ids->token, ids->userId);
        if (reply.success() && reply.data())
            co_return std::pair { personalDataProfileText(*reply.data(), "first_name"),
                personalDataProfileText(*reply.data(), "last_name") };
        personalDataLog(QStringLiteral("Profile not loaded, using the stored name: ")
            + reply.error().value_or(QStringLiteral("Unknown error")));
        co_return splitName(Preferences::instance().getName().value_or(QString()));
    } catch (...) {
        personalDataLog(QStringLiteral("Loading the name failed: ") + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<PersonalDataState::NameUpdate> PersonalDataState::updateUserName(QString firstName, QString lastName)
{
    const QString first = firstName.trimmed();
    const QString last = lastName.trimmed();
    if (first.isEmpty())
        co_return NameUpdate::emptyFirstName;
    QPointer<PersonalDataState> self(this);
    m_isUpdating = true;
    emit changed();
    NameUpdate outcome = NameUpdate::failed;
    try {
        const std::optional<SignedInIds> ids = co_await personalDataSession();
        if (!ids) {
            outcome = NameUpdate::noSession;
        } else {
            UserApiService users;
            const Json changes = { { "first_name", first.toStdString() }, { "last_name", last.toStdString() } };
            const ApiResponse<Json> reply = co_await users.updateUserProfile(ids->token, changes, ids->userId);
            if (reply.success()) {
                // First name, one space, last name: an empty last name leaves the space.
                Preferences::instance().saveName(first + QLatin1Char(' ') + last);
                outcome = NameUpdate::updated;
            } else {
                personalDataLog(
                    QStringLiteral("Name update refused: ") + reply.error().value_or(QStringLiteral("Unknown error")));
            }
        }
    } catch (...) {
        // A raised update is a failed one: the local name stays as it was.
        personalDataLog(QStringLiteral("Name update failed: ") + exceptionText(std::current_exception()));
        outcome = NameUpdate::failed;
    }
    if (self) {
        m_isUpdating = false;
        emit changed();
    }
    co_return outcome;
}

void PersonalDataState::setDataCollectionEnabled(bool enabled)
{
    m_dataCollectionEnabled = enabled;
    emit changed();
}

void PersonalDataState::setDataSharingEnabled(bool enabled)
{
    m_dataSharingEnabled = enabled;
    emit changed();
}

QCoro::Task<std::optional<QString>> PersonalDataState::deleteUserAccount()
{
    // Read before the session ends: some of the user's keys are named after the user's id.
    const QString userId = co_await personalDataUserId();
    try {
        AuthClientPlugin& client = PluginRegistry::instance().require<AuthClientPlugin>(QStringLiteral("deleteUser"));
        co_await client.deleteUser();
    } catch (const AuthException& e) {
        personalDataLog(QStringLiteral("Deleting the account failed: ") + e.message());
        co_return e.message();
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        personalDataLog(QStringLiteral("Deleting the account failed: ") + error);
        co_return error;
    }
    // The wallet hears the session end and forgets the balance and its cache.
    CoinsService::instance();
    try {
        co_await UserSession::instance().signOut();
    } catch (...) {
        personalDataLog(QStringLiteral("Ending the session failed: ") + exceptionText(std::current_exception()));
    }
    Preferences& preferences = Preferences::instance();
    preferences.saveLoginStatus(false);
    preferences.saveInTakeStatus(false);
    try {
        StorageService::instance().remove(QStringLiteral("isUserLoggedIn"));
        StorageService::instance().remove(QStringLiteral("userName"));
        removeCopiesOfUser(userId);
    } catch (...) {
        personalDataLog(
            QStringLiteral("Clearing the stored copies failed: ") + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

#include "app/utils/preferences.h"

#include "app/platform/shared_preferences.h"
#include "packages/core/clock/clock.h"

namespace {

const QString kUserToken = QStringLiteral("user_token");
const QString kLastApiSessionId = QStringLiteral("last_api_session_id");
const QString kLastApiMessage = QStringLiteral("last_api_message");
const QString kLastApiMessageIndex = QStringLiteral("last_api_message_index");
const QString kLastApiTimestamp = QStringLiteral("last_api_timestamp");

SharedPreferences& prefs()
{
    return SharedPreferences::instance();
}

} // namespace

const QStringList Preferences::kClearedKeys = {
    QStringLiteral("user_token"),
    QStringLiteral("user_id"),
    QStringLiteral("user_email"),
    QStringLiteral("user_phone"),
    QStringLiteral("user_name"),
    QStringLiteral("active_session"),
    QStringLiteral("is_premium_user"),
    QStringLiteral("is_verified_user"),
    QStringLiteral("seen_friend_request_ids"),
    QStringLiteral("pending_party_join_id"),
    QStringLiteral("pending_party_join_intent"),
    QStringLiteral("pending_party_join_share_code"),
    QStringLiteral("profile_image_url"),
    QStringLiteral("profile_image_local_path"),
    QStringLiteral("user_location"),
    QStringLiteral("user_bio"),
    QStringLiteral("user_interests"),
    QStringLiteral("sms_reminder_enabled"),
    // The previous user's paid flag and intake status must not pass to the next account that signs
    // in here; the sign-in flow sets both again for the user who signs in.
    QStringLiteral("In_take_status"),
    QStringLiteral("is_paid_user"),
};

Preferences& Preferences::instance()
{
    static Preferences preferences;
    return preferences;
}

void Preferences::saveEmail(const QString& email)
{
    prefs().setString(QStringLiteral("user_email"), email);
}

std::optional<QString> Preferences::getEmail() const
{
    return getString(QStringLiteral("user_email"));
}

void Preferences::saveName(const QString& name)
{
    prefs().setString(QStringLiteral("user_name"), name);
}

std::optional<QString> Preferences::getName() const
{
    return getString(QStringLiteral("user_name"));
}

void Preferences::saveLoginStatus(bool status)
{
    prefs().setBool(QStringLiteral("login_status"), status);
}

bool Preferences::getLoginStatus() const
{
    return getBool(QStringLiteral("login_status")).value_or(false);
}

void Preferences::saveInTakeStatus(bool status)
{
    prefs().setBool(QStringLiteral("In_take_status"), status);
}

bool Preferences::getInTakeStatus() const
{
    return getBool(QStringLiteral("In_take_status")).value_or(false);
}

void Preferences::saveIsPaidUser(bool paid)
{
    prefs().setBool(QStringLiteral("is_paid_user"), paid);
}

bool Preferences::getIsPaidUser() const
{
    return getBool(QStringLiteral("is_paid_user")).value_or(false);
}

bool Preferences::getPremiumStatus() const
{
    return getBool(QStringLiteral("is_premium_user")).value_or(false);
}

bool Preferences::getVerifiedStatus() const
{
    return getBool(QStringLiteral("is_verified_user")).value_or(false);
}

bool Preferences::getHasRatedApp() const
{
    return getBool(QStringLiteral("has_rated_app")).value_or(false);
}

std::optional<QString> Preferences::getCommunicationMode() const
{
    return getString(QStringLiteral("communication_mode"));
}

void Preferences::saveActiveSession(const QString& sessionJson)
{
    prefs().setString(QStringLiteral("active_session"), sessionJson);
}

std::optional<QString> Preferences::getActiveSession() const
{
    return getString(QStringLiteral("active_session"));
}

void Preferences::clearActiveSession()
{
    prefs().remove(QStringLiteral("active_session"));
}

void Preferences::saveLastApiRequest(const QString& sessionId, const QString& message, const QString& messageIndex)
{
    prefs().setString(kLastApiSessionId, sessionId);
    prefs().setString(kLastApiMessage, message);
    prefs().setString(kLastApiMessageIndex, messageIndex);
    prefs().setInt(kLastApiTimestamp, Clock::instance().nowMs());
}

std::optional<QMap<QString, QString>> Preferences::getLastApiRequest()
{
    const std::optional<QString> sessionId = getString(kLastApiSessionId);
    const std::optional<QString> message = getString(kLastApiMessage);
    const std::optional<QString> messageIndex = getString(kLastApiMessageIndex);
    const std::optional<qint64> timestamp = getInt(kLastApiTimestamp);
    if (!sessionId || !message || !messageIndex || !timestamp)
        return std::nullopt;
    // Whole minutes, truncated: 30 minutes and 59 seconds still count as 30.
    const qint64 minutes = (Clock::instance().nowMs() - *timestamp) / 60'000;
    if (minutes > 30) {
        clearLastApiRequest();
        return std::nullopt;
    }
    return QMap<QString, QString> {
        { QStringLiteral("sessionId"), *sessionId },
        { QStringLiteral("message"), *message },
        { QStringLiteral("messageIndex"), *messageIndex },
        { QStringLiteral("timestamp"), QString::number(*timestamp) },
    };
}

void Preferences::clearLastApiRequest()
{
    for (const QString& key : { kLastApiSessionId, kLastApiMessage, kLastApiMessageIndex, kLastApiTimestamp })
        prefs().remove(key);
}

void Preferences::saveReferralCode(const QString& code)
{
    prefs().setString(QStringLiteral("referral_code"), code);
}

void Preferences::savePartyJoinId(const QString& partyId)
{
    prefs().setString(QStringLiteral("pending_party_join_id"), partyId);
}

void Preferences::savePartyJoinIntent(const QString& intent)
{
    prefs().setString(QStringLiteral("pending_party_join_intent"), intent);
}

void Preferences::savePartyJoinShareCode(const QString& shareCode)
{
    prefs().setString(QStringLiteral("pending_party_join_share_code"), shareCode);
}

std::optional<QString> Preferences::getAndClear(const QString& key)
{
    const std::optional<QString> value = getString(key);
    if (value)
        prefs().remove(key);
    return value;
}

std::optional<QString> Preferences::getAndClearPartyJoinId()
{
    return getAndClear(QStringLiteral("pending_party_join_id"));
}

std::optional<QString> Preferences::getAndClearPartyJoinIntent()
{
    return getAndClear(QStringLiteral("pending_party_join_intent"));
}

std::optional<QString> Preferences::getAndClearPartyJoinShareCode()
{
    return getAndClear(QStringLiteral("pending_party_join_share_code"));
}

void Preferences::removePendingPartyJoin()
{
    prefs().remove(QStringLiteral("pending_party_join_id"));
    prefs().remove(QStringLiteral("pending_party_join_intent"));
    prefs().remove(QStringLiteral("pending_party_join_share_code"));
}

void Preferences::saveTermsAccepted()
{
    prefs().setBool(QStringLiteral("terms_accepted"), true);
}

void Preferences::setTermsAcceptedDate(const QString& date)
{
    prefs().setString(QStringLiteral("terms_accepted_date"), date);
}

void Preferences::saveNotificationEnabled(bool enabled)
{
    prefs().setBool(QStringLiteral("notifications_enabled"), enabled);
}

void Preferences::saveNotificationPermissionAsked()
{
    prefs().setBool(QStringLiteral("notification_permission_asked"), true);
}

void Preferences::saveLanguageCode(const QString& code)
{
    prefs().setString(QStringLiteral("selected_language"), code);
}

QString Preferences::getLanguageCode() const
{
    return getString(QStringLiteral("selected_language")).value_or(QStringLiteral("en"));
}

void Preferences::setString(const QString& key, const QString& value)
{
    prefs().setString(key, value);
}

std::optional<QString> Preferences::getString(const QString& key) const
{
    return prefs().getString(key);
}

void Preferences::setBool(const QString& key, bool value)
{
    prefs().setBool(key, value);
}

std::optional<bool> Preferences::getBool(const QString& key) const
{
    return prefs().getBool(key);
}

void Preferences::setInt(const QString& key, qint64 value)
{
    prefs().setInt(key, value);
}

std::optional<qint64> Preferences::getInt(const QString& key) const
{
    return prefs().getInt(key);
}

void Preferences::setStringList(const QString& key, const QStringList& value)
{
    prefs().setStringList(key, value);
}

std::optional<QStringList> Preferences::getStringList(const QString& key) const
{
    return prefs().getStringList(key);
}

void Preferences::remove(const QString& key)
{
    prefs().remove(key);
}

void Preferences::setUserPreferences(const Json& preferences)
{
    for (const auto& [key, value] : preferences.items()) {
        if (value.is_boolean())
            prefs().setBool(QString::fromStdString(key), value.get<bool>());
    }
}

void Preferences::clearAll()
{
    for (const QString& key : kClearedKeys) {
        if (key != kUserToken)
            prefs().remove(key);
    }
}

std::optional<QString> getCommunicationMode()
{
    return Preferences::instance().getCommunicationMode();
}

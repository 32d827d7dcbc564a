#include "app/utils/matching_preferences.h"

#include "app/platform/shared_preferences.h"

#include <QStringList>

namespace {

SharedPreferences& matchingPreferencesPrefs()
{
    return SharedPreferences::instance();
}

} // namespace

MatchingPreferences& MatchingPreferences::instance()
{
    static MatchingPreferences preferences;
    return preferences;
}

void MatchingPreferences::setBool(const QString& key, bool value)
{
    matchingPreferencesPrefs().setBool(key, value);
}

bool MatchingPreferences::getMockMatchingMode() const
{
    return matchingPreferencesPrefs().getBool(QStringLiteral("connect_mock_matching_mode")).value_or(false);
}

std::optional<QString> MatchingPreferences::getDismissedUpdateVersion() const
{
    return matchingPreferencesPrefs().getString(QStringLiteral("dismissed_update_version"));
}

void MatchingPreferences::saveLastUpdateCheckTime(qint64 millisecondsSinceEpoch)
{
    matchingPreferencesPrefs().setInt(QStringLiteral("last_update_check_time"), millisecondsSinceEpoch);
}

std::optional<qint64> MatchingPreferences::getLastUpdateCheckTime() const
{
    return matchingPreferencesPrefs().getInt(QStringLiteral("last_update_check_time"));
}

void MatchingPreferences::saveSeenFriendRequestIds(const QSet<QString>& ids)
{
    matchingPreferencesPrefs().setStringList(
        QStringLiteral("seen_friend_request_ids"), QStringList(ids.cbegin(), ids.cend()));
}

QSet<QString> MatchingPreferences::getSeenFriendRequestIds() const
{
    const QStringList ids
        = matchingPreferencesPrefs().getStringList(QStringLiteral("seen_friend_request_ids")).value_or(QStringList());
    return QSet<QString>(ids.cbegin(), ids.cend());
}

void MatchingPreferences::saveUserGender(const QString& gender)
{
    matchingPreferencesPrefs().setString(QStringLiteral("user_gender"), gender);
}

QString MatchingPreferences::getUserGender() const
{
    return matchingPreferencesPrefs().getString(QStringLiteral("user_gender")).value_or(QString());
}

void MatchingPreferences::savePreferredLanguage(const QString& language)
{
    matchingPreferencesPrefs().setString(QStringLiteral("preferred_language"), language);
}

QString MatchingPreferences::getPreferredLanguage() const
{
    return matchingPreferencesPrefs()
        .getString(QStringLiteral("preferred_language"))
        .value_or(QStringLiteral("english"));
}

void MatchingPreferences::savePreferredAgeMin(qint64 age)
{
    matchingPreferencesPrefs().setInt(QStringLiteral("preferred_age_min"), age);
}

qint64 MatchingPreferences::getPreferredAgeMin() const
{
    return matchingPreferencesPrefs().getInt(QStringLiteral("preferred_age_min")).value_or(18);
}

void MatchingPreferences::savePreferredAgeMax(qint64 age)
{
    matchingPreferencesPrefs().setInt(QStringLiteral("preferred_age_max"), age);
}

qint64 MatchingPreferences::getPreferredAgeMax() const
{
    return matchingPreferencesPrefs().getInt(QStringLiteral("preferred_age_max")).value_or(65);
}

void MatchingPreferences::saveIntentionText(const QString& text)
{
    matchingPreferencesPrefs().setString(QStringLiteral("intention_text"), text);
}

QString MatchingPreferences::getIntentionText() const
{
    return matchingPreferencesPrefs().getString(QStringLiteral("intention_text")).value_or(QString());
}

void MatchingPreferences::saveGenderPreference(const QString& preference)
{
    matchingPreferencesPrefs().setString(QStringLiteral("gender_preference"), preference);
}

QString MatchingPreferences::getGenderPreference() const
{
    return matchingPreferencesPrefs()
        .getString(QStringLiteral("gender_preference"))
        .value_or(QStringLiteral("everyone"));
}

void MatchingPreferences::saveLocalRadiusMiles(double miles)
{
    matchingPreferencesPrefs().setDouble(QStringLiteral("local_radius_miles"), miles);
}

double MatchingPreferences::getLocalRadiusMiles() const
{
    return matchingPreferencesPrefs().getDouble(QStringLiteral("local_radius_miles")).value_or(10.0);
}

void MatchingPreferences::saveLocalPin(const QString& name, double latitude, double longitude)
{
    matchingPreferencesPrefs().setDouble(QStringLiteral("local_pin_latitude"), latitude);
    matchingPreferencesPrefs().setDouble(QStringLiteral("local_pin_longitude"), longitude);
    matchingPreferencesPrefs().setString(QStringLiteral("local_pin_name"), name);
}

std::optional<MatchingPreferences::LocalPin> MatchingPreferences::getLocalPin() const
{
    const std::optional<double> lat = matchingPreferencesPrefs().getDouble(QStringLiteral("local_pin_latitude"));
    const std::optional<double> lng = matchingPreferencesPrefs().getDouble(QStringLiteral("local_pin_longitude"));
    if (!lat || !lng)
        return std::nullopt;
    return LocalPin { *lat, *lng,
        matchingPreferencesPrefs().getString(QStringLiteral("local_pin_name")).value_or(QString()) };
}

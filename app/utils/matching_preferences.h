#pragma once

#include <QSet>
#include <QString>

#include <optional>

// The Connect match filters and a few app flags, in the same preferences store as Preferences.
class MatchingPreferences {
public:
    struct LocalPin {
        double lat = 0;
        double lng = 0;
        QString name;
        bool operator==(const LocalPin&) const = default;
    };

    static MatchingPreferences& instance();

    void setBool(const QString& key, bool value);
    bool getMockMatchingMode() const;
    std::optional<QString> getDismissedUpdateVersion() const;
    void saveLastUpdateCheckTime(qint64 millisecondsSinceEpoch);
    std::optional<qint64> getLastUpdateCheckTime() const;
    // Stored as a list, in the set's order.
    void saveSeenFriendRequestIds(const QSet<QString>& ids);
    QSet<QString> getSeenFriendRequestIds() const;

    void saveUserGender(const QString& gender);
    QString getUserGender() const;
    void savePreferredLanguage(const QString& language);
    QString getPreferredLanguage() const;
    void savePreferredAgeMin(qint64 age);
    qint64 getPreferredAgeMin() const;
    void savePreferredAgeMax(qint64 age);
    qint64 getPreferredAgeMax() const;
    void saveIntentionText(const QString& text);
    QString getIntentionText() const;
    // "everyone", "more_men" or "more_women".
    void saveGenderPreference(const QString& preference);
    QString getGenderPreference() const;
    void saveLocalRadiusMiles(double miles);
    double getLocalRadiusMiles() const;
    // Writes the latitude, then the longitude, then the name.
    void saveLocalPin(const QString& name, double latitude, double longitude);
    // None unless both coordinates are stored.
    std::optional<LocalPin> getLocalPin() const;

private:
    MatchingPreferences() = default;
};

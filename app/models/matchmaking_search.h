#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The match preferences of a queue join besides its interests. Values left unset stay out of the
// join's body (the maximum group size goes as null).
struct MatchmakingJoinOptions {
    std::optional<qint64> maxGroupSizePreference;
    // Sent only when both are set; the radius only with them.
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> radiusMiles;
    // "everyone" is the same as none.
    std::optional<QString> genderPreference;
    std::optional<QString> userGender;
    std::optional<QString> intentionText;
    // Sent only when both are set.
    std::optional<qint64> preferredAgeMin;
    std::optional<qint64> preferredAgeMax;
    // "any" is the same as none.
    std::optional<QString> preferredLanguage;
    std::optional<QString> vibePreference;
    std::optional<QString> lifeStage;
    std::optional<QString> faithJourney;
    std::optional<QString> churchPlaceId;
    std::optional<QString> denomination;
    std::optional<QString> city;
    bool force = false;
    // "1on1" or "group".
    std::optional<QString> matchMode;
};

// What one search asked the queue for: its interests (the first is the intent) and its match
// preferences. Searching again after a skip, a partner who never came or a finished call asks for
// the same.
struct MatchmakingSearch {
    QStringList interests;
    MatchmakingJoinOptions options;
};

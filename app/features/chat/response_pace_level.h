#pragma once

#include <QList>
#include <QString>

// One of the four default lengths of the companion's replies.
struct ResponsePaceLevel {
    int level;
    QString name;
    QString description;

    static constexpr int kDefaultLevel = 2;
    static constexpr auto kStorageKey = "response_pace_level";

    // Levels 0 to 3: "Very Brief", "Brief", "Balanced", "Detailed".
    static const QList<ResponsePaceLevel>& all();
    static bool isValid(int level) { return level >= 0 && level <= 3; }
    // The level's entry; the default one for a level outside 0 to 3.
    static const ResponsePaceLevel& of(int level);
};

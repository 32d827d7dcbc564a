#pragma once

#include "app/utils/wire_json.h"

#include <QString>

// One question of the in-call icebreaker cards.
struct IcebreakerQuestion {
    QString id;
    QString category;
    QString question;
    // 1 (light) to 3 (deep).
    qint64 depth = 1;
    bool featured = false;

    // id, category and question are required; depth and featured take their defaults when absent
    // or null. Raises JsonFormatError for a missing required key or a value of the wrong kind.
    static IcebreakerQuestion fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const IcebreakerQuestion&) const = default;
};

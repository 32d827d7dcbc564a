#include "app/models/streak_response.h"

#include "app/utils/json_or_null.h"

StreakResponse StreakResponse::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("StreakResponse"));
    StreakResponse streak;
    streak.message = r.optString("message");
    streak.userId = r.optString("user_id");
    streak.currentStreak = r.optInteger("current_streak");
    streak.allTimeHighStreak = r.optInteger("all_time_high_streak");
    return streak;
}

Json StreakResponse::toJson() const
{
    Json json = Json::object();
    json["message"] = orNull(message);
    json["user_id"] = orNull(userId);
    json["current_streak"] = orNull(currentStreak);
    json["all_time_high_streak"] = orNull(allTimeHighStreak);
    return json;
}

#include "app/models/talvio_score_data.h"

#include "app/utils/json_or_null.h"

TalvioScoreData TalvioScoreData::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("TalvioScoreData"));
    TalvioScoreData score;
    score.currentScore = r.optNumber("current_score");
    score.confidence = r.optNumber("confidence");
    score.lastCalculated = r.optString("last_calculated");
    score.version = r.optString("version");
    score.trend = r.optString("trend");
    score.riskLevel = r.optString("risk_level");
    score.interpretation = r.optString("interpretation");
    return score;
}

Json TalvioScoreData::toJson() const
{
    Json json = Json::object();
    json["current_score"] = orNull(currentScore);
    json["confidence"] = orNull(confidence);
    json["last_calculated"] = orNull(lastCalculated);
    json["version"] = orNull(version);
    json["trend"] = orNull(trend);
    json["risk_level"] = orNull(riskLevel);
    json["interpretation"] = orNull(interpretation);
    return json;
}

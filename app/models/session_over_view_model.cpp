#include "app/models/session_over_view_model.h"

#include "app/utils/json_or_null.h"

namespace {

QList<double> numberList(const JsonReader& r, const char* key)
{
    QList<double> numbers;
    for (const Json& entry : r.array(key)) {
        if (!entry.is_number())
            r.fail(key,
                QStringLiteral("expected a list of numbers, found an element of kind %1")
                    .arg(WireJson::kindName(entry)));
        numbers.append(entry.get<double>());
    }
    return numbers;
}

Json numberArray(const QList<double>& numbers)
{
    Json array = Json::array();
    for (const double number : numbers)
        array.push_back(number);
    return array;
}

} // namespace

SessionOverViewModel SessionOverViewModel::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("SessionOverViewModel"));
    SessionOverViewModel overview;
    if (r.hasValue("session_duration"))
        overview.sessionDuration = r.number("session_duration");
    else if (r.hasValue("duration_minutes"))
        overview.sessionDuration = r.number("duration_minutes") * 60;
    if (r.hasValue("sentiment_scores"))
        overview.sentimentScores = numberList(r, "sentiment_scores");
    else if (r.hasValue("sentiment_score"))
        overview.sentimentScores = { r.number("sentiment_score") };
    if (r.hasValue("timestamps"))
        overview.timestamps = numberList(r, "timestamps");
    overview.totalMessages = r.optInteger("total_messages");
    overview.message = r.optString("message");
    if (r.hasValue("session_summary"))
        overview.sessionSummary = r.stringList("session_summary");
    else if (r.hasValue("brief"))
        overview.sessionSummary = r.stringList("brief");
    if (r.hasValue("takeaways"))
        overview.takeaways = r.string("takeaways");
    else if (r.hasValue("outcome"))
        overview.takeaways = r.string("outcome");
    if (const Json* score = r.optObject("talvio_score"))
        overview.talvioScore = TalvioScoreData::fromJson(*score);
    overview.startTime = r.optString("start_time");
    overview.endTime = r.optString("end_time");
    return overview;
}

SessionOverViewModel SessionOverViewModel::failure(const QString& message)
{
    SessionOverViewModel overview;
    overview.message = message;
    return overview;
}

Json SessionOverViewModel::toJson() const
{
    Json json = Json::object();
    json["session_duration"] = orNull(sessionDuration);
    json["sentiment_scores"] = numberArray(sentimentScores);
    json["timestamps"] = numberArray(timestamps);
    json["total_messages"] = orNull(totalMessages);
    Json summary = Json::array();
    for (const QString& point : sessionSummary)
        summary.push_back(point);
    json["session_summary"] = std::move(summary);
    json["takeaways"] = takeaways;
    json["talvio_score"] = talvioScore ? talvioScore->toJson() : Json(nullptr);
    json["start_time"] = orNull(startTime);
    json["end_time"] = orNull(endTime);
    return json;
}

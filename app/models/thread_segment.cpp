#include "app/models/thread_segment.h"

#include "app/utils/json_or_null.h"
#include "app/utils/lenient_json.h"

namespace {

std::optional<double> readTime(const JsonReader& r, const char* key)
{
    return r.has(key) ? LenientJson::decimal(r.json().at(key)) : std::nullopt;
}

} // namespace

ThreadSegment ThreadSegment::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ThreadSegment"));
    ThreadSegment segment;
    segment.sessionId = r.optString("session_id");
    segment.creationTimestamp = readTime(r, "creation_timestamp");
    segment.endTimestamp = readTime(r, "end_timestamp");
    segment.title = r.optString("title");
    segment.summary = r.optString("summary");
    return segment;
}

Json ThreadSegment::toJson() const
{
    Json json = Json::object();
    json["session_id"] = orNull(sessionId);
    json["creation_timestamp"] = orNull(creationTimestamp);
    json["end_timestamp"] = orNull(endTimestamp);
    json["title"] = orNull(title);
    json["summary"] = orNull(summary);
    return json;
}

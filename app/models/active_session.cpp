#include "app/models/active_session.h"

#include "app/utils/json_date_time.h"

namespace {

// The first of the two keys that holds a value other than null; nullptr when neither does.
const char* firstWithValue(const JsonReader& r, const char* key, const char* alternative)
{
    if (r.hasValue(key))
        return key;
    return r.hasValue(alternative) ? alternative : nullptr;
}

} // namespace

ActiveSession ActiveSession::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("ActiveSession"));
    ActiveSession session;
    if (const char* key = firstWithValue(r, "session_id", "sessionId"))
        session.sessionId = r.string(key);
    if (const char* key = firstWithValue(r, "user_id", "userId"))
        session.userId = r.string(key);
    if (const char* key = firstWithValue(r, "created_at", "createdAt"))
        session.createdAt = JsonDateTime::read(r, key);
    else
        session.createdAt = IsoDateTime::now();
    if (const char* key = firstWithValue(r, "updated_at", "updatedAt"))
        session.updatedAt = JsonDateTime::read(r, key);
    if (const char* key = firstWithValue(r, "is_active", "active"))
        session.isActive = r.boolean(key);
    if (const Json* metadata = r.optObject("metadata"))
        session.metadata = *metadata;
    return session;
}

Json ActiveSession::toJson() const
{
    Json json = Json::object();
    json["session_id"] = sessionId;
    json["user_id"] = userId;
    json["created_at"] = JsonDateTime::toJson(createdAt);
    json["updated_at"] = JsonDateTime::toJson(updatedAt);
    json["is_active"] = isActive;
    json["metadata"] = metadata ? *metadata : Json(nullptr);
    return json;
}

QString ActiveSession::toString() const
{
    return QStringLiteral("ActiveSession{sessionId: %1, userId: %2, isActive: %3}")
        .arg(sessionId, userId, isActive ? QStringLiteral("true") : QStringLiteral("false"));
}

#include "packages/chat/data/models/session_dto.h"

#include "app/utils/iso_date_time.h"
#include "packages/chat/domain/entities/record_text.h"
#include "packages/core/clock/clock.h"

#include <QHash>

namespace {

Json sessionDtoOrNull(const std::optional<QString>& text)
{
    return text ? Json(*text) : Json(nullptr);
}

// Text without a zone reads as local time, anything else as UTC.
std::optional<QDateTime> parsed(const std::optional<QString>& text)
{
    // Absent and unreadable text both end as none, so the caller can't tell them apart.
    if (!text)
        return std::nullopt;
    const std::optional<IsoDateTime> time = IsoDateTime::parse(*text);
    if (!time || !time->isValid())
        return std::nullopt;
    // 12:00 with the offset +02:00 is held as 10:00 UTC.
    return time->zone() == IsoDateTime::Zone::Local ? time->toDateTime() : time->toUtc().toDateTime();
}

} // namespace

SessionDTO SessionDTO::fromJson(const Json& json)
{
    const JsonReader r(json, QStringLiteral("SessionDTO"));
    SessionDTO dto;
    dto.sessionId = r.optString("session_id");
    dto.userId = r.optString("user_id");
    dto.createdAt = r.optString("created_at");
    dto.endedAt = r.optString("ended_at");
    dto.greeting = r.optString("greeting");
    dto.isActive = r.optBoolean("is_active");
    return dto;
}

Json SessionDTO::toJson() const
{
    Json json = Json::object();
    json["session_id"] = sessionDtoOrNull(sessionId);
    json["user_id"] = sessionDtoOrNull(userId);
    json["created_at"] = sessionDtoOrNull(createdAt);
    json["ended_at"] = sessionDtoOrNull(endedAt);
    json["greeting"] = sessionDtoOrNull(greeting);
    json["is_active"] = isActive ? Json(*isActive) : Json(nullptr);
    return json;
}

Session SessionDTO::toDomain() const
{
    Session session;
    session.id = sessionId.value_or(QString());
    session.userId = userId.value_or(QString());
    // value_or evaluates its argument first, so the clock is read even when the text parses.
    session.createdAt = parsed(createdAt).value_or(Clock::instance().now());
    // Unreadable end text looks like a session that has not ended.
    session.endedAt = parsed(endedAt);
    session.greeting = greeting;
    // Not derived from endedAt: a record with an end time but no flag comes out active.
    session.isActive = isActive.value_or(true);
    return session;
}

QString SessionDTO::toString() const
{
    return RecordText(QStringLiteral("SessionDTO"))
        .field("sessionId", sessionId)
        .field("userId", userId)
        .field("createdAt", createdAt)
        .field("endedAt", endedAt)
        .field("greeting", greeting)
        .field("isActive", isActive)
        .toString();
}

size_t qHash(const SessionDTO& dto, size_t seed)
{
    seed = qHash(QStringLiteral("SessionDTO"), seed);
    for (const auto* field : { &dto.sessionId, &dto.userId, &dto.createdAt, &dto.endedAt, &dto.greeting })
        seed = *field ? qHash(**field, seed) : qHash(0, seed);
    // -1 marks an absent flag, since 0 could coincide with false.
    return dto.isActive ? qHash(*dto.isActive, seed) : qHash(-1, seed);
}

#pragma once

#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The current daily chat session. The session store keeps its JSON text.
struct ActiveSession {
    QString sessionId;
    QString userId;
    IsoDateTime createdAt;
    std::optional<IsoDateTime> updatedAt;
    bool isActive = true;
    std::optional<Json> metadata;

    // Each field takes the first of its keys with a non-null value (session_id or sessionId,
    // user_id or userId, created_at or createdAt, updated_at or updatedAt, is_active or active).
    // Without a creation time the session was created now, in local time. Raises JsonFormatError
    // for a value of the wrong kind or a time text that is not ISO-8601.
    static ActiveSession fromJson(const Json& json);
    // session_id, user_id, created_at, updated_at (null when none), is_active, metadata. Times
    // read with "Z" or an offset are written in UTC with "Z", local times without a designator.
    Json toJson() const;

    // "ActiveSession{sessionId: ..., userId: ..., isActive: true}".
    QString toString() const;

    bool operator==(const ActiveSession&) const = default;
};

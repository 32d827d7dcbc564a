#pragma once

#include "app/utils/wire_json.h"
#include "packages/chat/domain/entities/session.h"

#include <optional>

// A session as the backend's JSON carries it; every field may be absent.
struct SessionDTO {
    std::optional<QString> sessionId;
    std::optional<QString> userId;
    // ISO-8601 text.
    std::optional<QString> createdAt;
    std::optional<QString> endedAt;
    std::optional<QString> greeting;
    std::optional<bool> isActive;

    // A missing key or null gives none; a value of another kind raises JsonFormatError.
    static SessionDTO fromJson(const Json& json);
    // All six keys in order, absent values as null.
    Json toJson() const;
    // An absent or unreadable creation time becomes now; an absent active flag means active.
    Session toDomain() const;

    bool operator==(const SessionDTO&) const = default;
    QString toString() const;
};

size_t qHash(const SessionDTO& dto, size_t seed = 0);

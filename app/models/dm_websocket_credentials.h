#pragma once

#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// The short-lived credentials of the direct-message WebSocket, as the backend hands them out for
// one connection attempt. Never stored: the secret key and session token stay in memory.
struct DMWebSocketCredentials {
    QString endpoint;
    QString userArn;
    std::optional<QString> accessKeyId;
    std::optional<QString> secretAccessKey;
    std::optional<QString> sessionToken;
    std::optional<IsoDateTime> expiration;

    // Raises JsonFormatError for an absent endpoint or user ARN, or a value of the wrong kind. An
    // expiration text that is not a date is none.
    static DMWebSocketCredentials fromJson(const Json& json);
    // The endpoint and user ARN always, the rest only when present.
    Json toJson() const;

    // True once the clock has passed the expiration; never without one.
    bool isExpired() const;

    bool operator==(const DMWebSocketCredentials&) const = default;
};

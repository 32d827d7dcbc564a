#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <chrono>
#include <optional>

// Whether the backend has suspended the signed-in account (for a time or for good) or this
// device.
struct BanStatus {
    static constexpr auto kTemporaryBan = "temporary_ban";
    static constexpr auto kPermanentBan = "permanent_ban";
    static constexpr auto kDeviceBan = "device_ban";

    bool isBanned = false;
    std::optional<QString> banType;
    std::optional<QString> banReason;
    // The end of a temporary ban, ISO-8601.
    std::optional<QString> banExpiresAt;
    // The message shown to the user.
    std::optional<QString> banMessage;
    bool canAppeal = true;
    bool isDeviceBanned = false;

    // Absent keys and nulls take the defaults; a value of another kind raises JsonFormatError.
    static BanStatus fromJson(const Json& json);
    // All seven keys, absent values as null.
    Json toJson() const;

    static BanStatus notBanned() { return {}; }
    static BanStatus deviceBanned();

    bool isPermanent() const;
    bool isTemporary() const;
    // What is left of a temporary ban with a readable end, on the app's clock; zero once it has
    // ended. Absent for every other status.
    std::optional<std::chrono::milliseconds> remainingDuration() const;
    // "3 days", "1 hour", "59 minutes", "Less than a minute"; empty without a remaining duration.
    QString remainingTimeFormatted() const;
    // A temporary ban whose end has passed.
    bool hasExpired() const;

    bool operator==(const BanStatus&) const = default;
};

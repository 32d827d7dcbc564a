#pragma once

#include "app/models/wait_estimate_info.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The queue or match state that the matchmaking endpoints return, or that the client makes
// itself for a refused join (a status text alone).
struct MatchmakingStatus {
    // Status texts the client acts on; any other backend value means "still waiting".
    static constexpr auto kMatched = "MATCHED";
    static constexpr auto kNotInQueue = "NOT_IN_QUEUE";
    static constexpr auto kTimeout = "TIMEOUT";
    // Made by the client from the join's answer. A restricted account gets no status: its join
    // failed, and a status would have the caller wait for a match.
    static constexpr auto kSoloUnavailable = "SOLO_UNAVAILABLE";
    static constexpr auto kAlreadyInQueue = "ALREADY_IN_QUEUE";
    static constexpr auto kRestricted = "RESTRICTED";

    QString status;
    std::optional<QString> roomId;
    // Present and non-empty for a private room.
    std::optional<QString> customRoomId;
    qint64 queuePosition = 0;
    qint64 estimatedWaitSeconds = 0;
    std::optional<qint64> queueSize;
    IsoDateTime joinedAt;
    std::optional<QStringList> interests;
    std::optional<QString> partnerName;
    std::optional<qint64> partnerAge;
    std::optional<QString> partnerLocation;
    std::optional<QString> partnerImageUrl;
    std::optional<QString> partnerUserId;
    std::optional<bool> partnerIsVerified;
    // "both_accepted", "partner_declined", ...: the mutual acceptance of a proposed match.
    std::optional<QString> confirmationStatus;
    std::optional<qint64> totalChatting;
    std::optional<qint64> totalSearching;
    std::optional<qint64> queueSearching;
    bool hasWaitData = false;
    std::optional<WaitEstimateInfo> waitEstimate;
    // Sent back when leaving the queue.
    std::optional<QString> queueSessionId;
    std::optional<QString> reasonCode;
    std::optional<qint64> peepsRemainingToday;
    bool groupMode = false;

    // A status made by the client: the text alone, joined now (local time).
    static MatchmakingStatus fromStatus(QString status);
    // Raises JsonFormatError for an absent status, a value of the wrong kind or a joined-at text
    // that is not a date. An absent joined-at is the time of reading.
    static MatchmakingStatus fromJson(const Json& json);
    // The 24 keys in their order, nulls included; the partner's photo only as "partner_image_url".
    Json toJson() const;

    // "MATCHED" with a room: a "MATCHED" status without a room id is not a match.
    bool isMatched() const;
    bool isNotInQueue() const;
    bool isTimeout() const;
    bool isAlreadyInQueue() const;
    bool isPrivateRoom() const;

    bool operator==(const MatchmakingStatus&) const = default;
};

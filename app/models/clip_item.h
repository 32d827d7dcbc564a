#pragma once

#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One highlight clip cut from a call, as the clip lists and the feed return it.
struct ClipItem {
    QString clipId;
    QString roomId;
    QString creatorUserId;
    QString partnerUserId;
    std::optional<QString> creatorName;
    std::optional<QString> partnerName;
    std::optional<QString> videoUrl;
    std::optional<QString> thumbnailUrl;
    QString captionText;
    QString highlightReason;
    QString category;
    double durationS = 0;
    qint64 viewCount = 0;
    qint64 likeCount = 0;
    QString consentStatus;
    QString feedStatus;
    QString renderStatus;
    IsoDateTime createdAt;
    bool userLiked = false;
    // Sent back with the signals about this showing of the clip.
    std::optional<QString> impressionId;

    // Absent or null values take their defaults (empty texts, zero counts, the time of reading
    // for an unreadable creation time); counts drop a fraction. Raises JsonFormatError for a
    // value of the wrong kind.
    static ClipItem fromJson(const Json& json);
    // Every key in the order of the fields; the impression id only when present.
    Json toJson() const;

    // The length in whole seconds and in milliseconds; 0 for a length no count can hold (a
    // hostile 1e300).
    qint64 wholeSeconds() const;
    qint64 lengthMs() const;

    // The same clip with the given fields replaced.
    ClipItem copyWith(std::optional<QString> consentStatus = std::nullopt,
        std::optional<qint64> likeCount = std::nullopt, std::optional<bool> userLiked = std::nullopt) const;

    bool operator==(const ClipItem&) const = default;
};

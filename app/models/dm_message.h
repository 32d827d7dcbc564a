#pragma once

#include "app/models/dm_message_status.h"
#include "app/models/message_reaction.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <QList>
#include <QString>

#include <optional>

// One direct message. Its content is plain text; typed messages (calls, images, voice notes,
// party invites, clip requests and answers) start with a fixed prefix, followed for most kinds by
// a JSON object.
struct DMMessage {
    static constexpr auto kCallPrefix = "__CALL__";
    static constexpr auto kImagePrefix = "__IMAGE__";
    static constexpr auto kAudioPrefix = "__AUDIO__";
    static constexpr auto kPartyInvitePrefix = "__PARTY_INVITE__";
    static constexpr auto kPartyDisbandedPrefix = "__PARTY_DISBANDED__";
    static constexpr auto kClipRequestPrefix = "__CLIP_REQUEST__";
    static constexpr auto kClipApprovedPrefix = "__CLIP_APPROVED__";
    static constexpr auto kClipDeclinedPrefix = "__CLIP_DECLINED__";

    QString messageId;
    QString channelId;
    QString senderId;
    QString content;
    IsoDateTime createdAt;
    std::optional<IsoDateTime> editedAt;
    DMMessageStatus status = DMMessageStatus::sent;
    std::optional<Json> metadata;
    // None when the answer carried no list (not the same as an empty one).
    std::optional<QList<MessageReaction>> reactions;

    // Raises JsonFormatError for an absent id, channel, sender or content, or a value of the wrong
    // kind. A creation time that cannot be read is the time of reading; an edit time that cannot
    // be read is none.
    static DMMessage fromJson(const Json& json);
    // The keys in their order; the edit time and the reactions only when present, the metadata
    // always (null when none).
    Json toJson() const;

    // The same message with the given fields replaced (none keeps the current value).
    DMMessage copyWith(std::optional<QString> content = std::nullopt,
        std::optional<IsoDateTime> editedAt = std::nullopt,
        std::optional<QList<MessageReaction>> reactions = std::nullopt) const;

    bool isFromMe(const QString& userId) const { return senderId == userId; }
    bool hasReactions() const { return reactions && !reactions->isEmpty(); }
    // None without a reactions list; otherwise the first reaction of emoji, or a new one with no
    // users.
    std::optional<MessageReaction> getReaction(const QString& emoji) const;

    bool isCallEvent() const;
    std::optional<Json> callEventData() const;
    bool isImageMessage() const;
    std::optional<Json> imageEventData() const;
    bool isAudioMessage() const;
    std::optional<Json> audioEventData() const;
    bool isPartyInvite() const;
    std::optional<Json> partyInviteData() const;
    bool isPartyDisbanded() const;
    bool isClipRequest() const;
    std::optional<Json> clipRequestData() const;
    bool isClipApproved() const;
    bool isClipDeclined() const;

    bool operator==(const DMMessage&) const = default;

private:
    bool hasPrefix(const char* prefix) const;
    // The JSON object that follows prefix; none without the prefix, or when what follows is not
    // a JSON object.
    std::optional<Json> dataAfter(const char* prefix) const;
};

#pragma once

#include "app/models/dm_message_preview.h"
#include "app/models/dm_participant.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"

#include <QList>
#include <QString>

#include <optional>

// One conversation, direct or group.
struct DMChannel {
    QString channelArn;
    QString channelId;
    std::optional<QString> name;
    bool isGroupChat = false;
    QList<DMParticipant> participants;
    std::optional<DMMessagePreview> lastMessage;
    std::optional<IsoDateTime> lastMessageAt;
    qint64 unreadCount = 0;
    std::optional<IsoDateTime> createdAt;

    // Raises JsonFormatError for an absent ARN or id, or a value of the wrong kind. The
    // last-message time is an ISO-8601 text or a whole number of seconds since the epoch; any
    // other value, like an unreadable creation time, is none.
    static DMChannel fromJson(const Json& json);
    // All nine keys, nulls included.
    Json toJson() const;

    // The name when it has one; else "Group Chat" for a group; else the participants' names
    // ("User" for one without a name); else "Direct Message".
    QString displayName() const;

    bool operator==(const DMChannel&) const = default;
};

#pragma once

#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The body that creates a channel.
struct CreateChannelRequest {
    QStringList participantIds;
    std::optional<QString> name;
    bool isGroupChat = false;

    // "participant_ids", then "name" only when present, then "is_group_chat".
    Json toJson() const;
};

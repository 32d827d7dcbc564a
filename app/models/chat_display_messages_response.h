#pragma once

#include "app/utils/wire_json.h"

#include <QString>

#include <optional>

// One entry of the chat transcript as the chat screens hold it: either the user's message (user
// text set, reply text empty) or a companion reply (reply text set, user text empty). One send
// adds two entries. Built in memory, never read from JSON.
struct ChatDisplayMessagesResponse {
    std::optional<QString> messageText;
    std::optional<QString> responseText;
    // Seconds since the epoch for stored messages, milliseconds for those sent on this screen (a
    // value above 10^12 is milliseconds).
    std::optional<double> timestamp;
    std::optional<bool> hasAnimated;
    // The reply has been reported.
    bool reported = false;
    // A delete is under way.
    bool deleting = false;
    // Bookmarked.
    bool saved = false;
    // A bookmark change is under way.
    bool saving = false;
    std::optional<QString> sessionId;
    std::optional<QString> messageId;
    std::optional<QString> assistantMessageId;
    // "processing" while the reply is awaited, "success" or "failed".
    std::optional<QString> status;
    std::optional<QString> thinkingText;
    // The reply as received, thinking included.
    std::optional<QString> fullText;
    // The local file of a picked image sent with the message; never written to JSON.
    std::optional<QString> imagePath;

    // Eleven keys in their order, nulls included; the reported, deleting and saving flags are
    // not written.
    Json toJson() const;

    bool operator==(const ChatDisplayMessagesResponse&) const = default;
};

#pragma once

#include "app/models/chat_items.h"
#include "app/models/chat_next_token.h"
#include "app/models/thread_segment.h"

#include <QList>

// One page of chat history: the conversation thread, or one session's history.
struct GetChatHistoryResponseModel {
    // An error or information text.
    std::optional<QString> message;
    // The backend's status text; the client sets "empty" for an empty page and "true" or "false"
    // for the result of a session-history read.
    std::optional<QString> status;
    // A list that is present but empty stays empty; an absent one stays none.
    std::optional<QList<ChatItems>> messages;
    std::optional<ChatNextToken> nextToken;
    std::optional<QList<ThreadSegment>> sessionSegments;

    // Raises JsonFormatError for a value of the wrong kind, an entry that is no object, or an
    // entry that its own reader refuses.
    static GetChatHistoryResponseModel fromJson(const Json& json);
    // message always; the other keys only when set.
    Json toJson() const;

    bool operator==(const GetChatHistoryResponseModel&) const = default;
};

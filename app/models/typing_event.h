#pragma once

#include <QString>

// Someone typing in a conversation. The messaging connection has a stream of these, but no frame
// it receives feeds it yet.
struct TypingEvent {
    QString channelId;
    QString senderId;

    bool operator==(const TypingEvent&) const = default;
};

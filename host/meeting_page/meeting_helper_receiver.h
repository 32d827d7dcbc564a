#pragma once

#include "host/meeting_page/meeting_helper_channel.h"

#include <QByteArray>

#include <optional>

class QIODevice;

// Reads the messages of the meeting helper's channel as they arrive: a message's bytes go straight
// into a buffer of the size its header announces, so a message of any size is read once, in the
// time its bytes take to come.
class MeetingHelperReceiver {
public:
    struct Message {
        MeetingHelperChannel::Kind kind;
        QByteArray bytes;
    };

    // The next whole message that device holds; none while it is still arriving, and none for good
    // once a message has announced more than any message of the channel holds (failed()).
    std::optional<Message> next(QIODevice& device);
    // The other side is not to be read any further.
    bool failed() const { return m_failed; }

private:
    char m_header[MeetingHelperChannel::kMessageHeaderBytes] {};
    qint64 m_headerRead = 0;
    QByteArray m_bytes;
    qint64 m_bytesRead = 0;
    bool m_failed = false;
};

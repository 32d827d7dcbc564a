/*
 * Gives enumeration values their text as type name, dot and value name, for use in the records'
 * text form.
 */
#include "packages/chat/domain/entities/chat_enums.h"

QString toString(MessageSender sender)
{
    return sender == MessageSender::user ? QStringLiteral("MessageSender.user")
                                         : QStringLiteral("MessageSender.assistant");
}

QString toString(MessageStatus status)
{
    switch (status) {
    case MessageStatus::streaming:
        return QStringLiteral("MessageStatus.streaming");
    case MessageStatus::completed:
        return QStringLiteral("MessageStatus.completed");
    // Leaves the switch for the shared return below, which also answers for a value outside the
    // enumeration.
    case MessageStatus::failed:
        break;
    }
    return QStringLiteral("MessageStatus.failed");
}

QString toString(StreamTokenType)
{
    return QStringLiteral("StreamTokenType.response");
}

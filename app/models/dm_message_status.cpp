#include "app/models/dm_message_status.h"

namespace DMMessageStatusText {

QString name(DMMessageStatus status)
{
    switch (status) {
    case DMMessageStatus::sending:
        return QStringLiteral("sending");
    case DMMessageStatus::sent:
        break;
    case DMMessageStatus::delivered:
        return QStringLiteral("delivered");
    case DMMessageStatus::read:
        return QStringLiteral("read");
    case DMMessageStatus::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("sent");
}

DMMessageStatus parse(const std::optional<QString>& text)
{
    if (!text)
        return DMMessageStatus::sent;
    const QString lower = text->toLower();
    for (const DMMessageStatus status :
        { DMMessageStatus::sending, DMMessageStatus::delivered, DMMessageStatus::read, DMMessageStatus::failed }) {
        if (lower == name(status))
            return status;
    }
    return DMMessageStatus::sent;
}

} // namespace DMMessageStatusText

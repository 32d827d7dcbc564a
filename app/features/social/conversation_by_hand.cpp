/*
 * Turns a route's decoded query into an unparented chat screen that the caller takes over; the
 * user value fills both the channel id and the recipient, and a missing name stays empty.
 */
#include "app/features/social/conversation_by_hand.h"

#include "app/config/env_config.h"
#include "app/features/social/dm_chat_screen.h"

#include <QUrl>
#include <QUrlQuery>

QWidget* ConversationByHand::open(const QUrl& route)
{
    const QUrlQuery query(route);
    const QString user = query.queryItemValue(QStringLiteral("user"), QUrl::FullyDecoded);
    if (!EnvConfig::isDevelopment() || user.isEmpty())
        return nullptr;
    DmChatScreen::Args args;
    args.channelId = user;
    args.contactName = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    args.recipientUserId = user;
    return new DmChatScreen(args);
}

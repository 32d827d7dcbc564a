/*
 * Builds a party lobby from a link's query and hands it over without a parent; outside a
 * development build it returns nullptr before reading the link.
 */
#include "app/features/connect/party_lobby_by_hand.h"

#include "app/config/env_config.h"
#include "app/features/connect/party_intent.h"
#include "app/features/connect/party_lobby_screen.h"

#include <QUrl>
#include <QUrlQuery>

QWidget* PartyLobbyByHand::open(const QUrl& route)
{
    if (!EnvConfig::isDevelopment())
        return nullptr;
    const QUrlQuery query(route);
    const QString intent = query.hasQueryItem(QStringLiteral("intent"))
        ? query.queryItemValue(QStringLiteral("intent"), QUrl::FullyDecoded)
        : QString::fromLatin1(PartyIntent::kDefault);
    return new PartyLobbyScreen(intent);
}

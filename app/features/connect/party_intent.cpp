#include "app/features/connect/party_intent.h"

#include "app/models/intention_names.h"

namespace PartyIntent {

QString emoji(const QString& intent)
{
    return IntentionNames::emoji(intent);
}

QString label(const QString& intent)
{
    return IntentionNames::name(intent);
}

QString title(const QString& intent)
{
    return emoji(intent) + QLatin1Char(' ') + label(intent);
}

int maxPartySize(const QString& intent)
{
    return intent == QLatin1String("bible_study") ? 12 : 4;
}

} // namespace PartyIntent

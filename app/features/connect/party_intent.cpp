/*
 * Maps an intent string to its emoji, label, title and party size by exact, case-sensitive
 * comparison, so an empty or unknown string falls through to the last return.
 */
#include "app/features/connect/party_intent.h"

namespace PartyIntent {

QString emoji(const QString& intent)
{
    if (intent == QLatin1String("bible_study"))
        return QStringLiteral("📖");
    if (intent == QLatin1String("emotional_support"))
        return QStringLiteral("🙏");
    return QStringLiteral("🤝");
}

QString label(const QString& intent)
{
    if (intent == QLatin1String("bible_study"))
        return QStringLiteral("Group Bible Study");
    if (intent == QLatin1String("emotional_support"))
        return QStringLiteral("Emotional Support & Prayer");
    return QStringLiteral("Fellowship");
}

QString title(const QString& intent)
{
    return emoji(intent) + QLatin1Char(' ') + label(intent);
}

// Emotional support parties share the limit of 4; only Bible study gets 12.
int maxPartySize(const QString& intent)
{
    return intent == QLatin1String("bible_study") ? 12 : 4;
}

} // namespace PartyIntent

#include "app/models/intention_names.h"

namespace {

bool isEmotionalSupport(const QString& intentId)
{
    // The match preview's intent carries the longer id.
    return intentId == QLatin1String("emotional_support") || intentId == QLatin1String("emotional_support_prayer");
}

} // namespace

namespace IntentionNames {

QString name(const QString& intentId)
{
    if (intentId == QLatin1String("bible_study"))
        return QStringLiteral("Group Bible Study");
    if (isEmotionalSupport(intentId))
        return QStringLiteral("Emotional Support & Prayer");
    return QStringLiteral("Fellowship");
}

QString emoji(const QString& intentId)
{
    if (intentId == QLatin1String("bible_study"))
        return QStringLiteral("📖");
    if (isEmotionalSupport(intentId))
        return QStringLiteral("🙏");
    return QStringLiteral("🤝");
}

} // namespace IntentionNames

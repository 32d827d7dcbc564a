/*
 * Turns the match map and the controller's figures into the strings, colour tones and on/off
 * choices that the match views show. The functions keep no state: each result follows from the
 * arguments alone, so a view can ask again on every refresh. Missing or out-of-range input ends in
 * a fallback value rather than an error.
 */
#include "app/features/connect/match_preview_texts.h"

#include "app/utils/text_cut.h"

#include <QStringList>

#include <algorithm>

namespace MatchPreviewTexts {

QString formatDisplayName(const QString& name)
{
    // Trimming keeps a trailing space from becoming an empty last part. Splitting an empty string
    // still gives one part, so first() is valid below.
    const QStringList parts = name.trimmed().split(QLatin1Char(' '));
    if (parts.size() > 1 && !parts.last().isEmpty())
        return parts.first() + QLatin1Char(' ') + TextCut::firstCharacter(parts.last()) + QLatin1Char('.');
    return parts.first();
}

QString partnerDisplayText(const QVariantMap& match)
{
    const QVariant name = match.value(QStringLiteral("name"));
    // The fallback covers a missing key; a name that is present but empty stays empty.
    QString text = formatDisplayName(name.isValid() ? name.toString() : QStringLiteral("Someone"));
    const QVariant age = match.value(QStringLiteral("age"));
    if (age.isValid() && !age.isNull())
        text += QStringLiteral(" - ") + age.toString();
    return text;
}

QString partnerFirstName(const QVariantMap& match)
{
    const QVariant name = match.value(QStringLiteral("name"));
    if (!name.isValid())
        return QStringLiteral("Someone");
    return name.toString().split(QLatin1Char(' ')).first();
}

IntentInfo intentInfo(const std::optional<QString>& intent)
{
    struct Row {
        const char* intent;
        const char* label;
        const char* emoji;
    };
    static constexpr Row rows[] = {
        { "make_friends", "Make Friends", "👋" },
        { "explore_dating", "Explore Dating", "💕" },
        { "emotional_support_prayer", "Emotional Support", "🙏" },
        { "networking", "Networking", "🤝" },
        { "receive_mentorship", "Mentorship", "🎓" },
        { "give_mentorship", "Mentorship", "🌟" },
        { "bible_study", "Bible Study", "📖" },
    };
    for (const Row& row : rows) {
        // No intent, or one not in the table, falls through to "Connect".
        if (intent && *intent == QLatin1String(row.intent))
            return { QString::fromUtf8(row.label), QString::fromUtf8(row.emoji) };
    }
    return { QStringLiteral("Connect"), QStringLiteral("🤝") };
}

ChipTone countdownChipTone(int secondsRemaining)
{
    if (secondsRemaining <= 0)
        return ChipTone::none;
    // 6 is calm, 5 is already urgent.
    return secondsRemaining > 5 ? ChipTone::calm : ChipTone::urgent;
}

PeepCard peepCard(int peepsRemaining, bool partyScreen, bool peepAvailable)
{
    // 3 gives an enabled card with badge "3", 0 a disabled one without badge, −1 an enabled one
    // without badge.
    return { .enabled = peepAvailable && peepsRemaining != 0 && !partyScreen,
        .badge = peepsRemaining >= 1 ? QString::number(peepsRemaining) : QString() };
}

QString partnerWaitingHeadline(const QString& firstName, bool peeped, bool partnerShown)
{
    // Tested first, so it wins when both sides are peeping.
    if (partnerShown)
        return firstName + QStringLiteral(" is peeping you");
    if (peeped)
        return QStringLiteral("Peeping ") + firstName + QStringLiteral("...");
    return QStringLiteral("Waiting for ") + firstName + QStringLiteral("\nto respond...");
}

double partyProgress(int accepted, int total)
{
    if (total < 1)
        return 0.0;
    // The cast avoids integer division: 3 of 4 gives 0.75, and 5 of 4 is held at 1.
    return std::clamp(double(accepted) / total, 0.0, 1.0);
}

int groupSize(std::optional<int> screenGroupSize, const QVariantMap& match)
{
    if (screenGroupSize)
        return *screenGroupSize;
    return match.value(QStringLiteral("groupSize"), 0).toInt();
}

} // namespace MatchPreviewTexts

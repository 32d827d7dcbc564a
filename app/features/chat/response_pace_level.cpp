/*
 * Holds the fixed table of reply lengths and looks levels up in it.
 */
#include "app/features/chat/response_pace_level.h"

// An entry's position must equal its level, because of() uses the level as an index.
const QList<ResponsePaceLevel>& ResponsePaceLevel::all()
{
    // En dashes between the numbers, non-breaking hyphens in "check‑ins" and "follow‑up".
    static const QList<ResponsePaceLevel> levels {
        { 0, QStringLiteral("Very Brief"),
            QStringLiteral("1–2 sentences. Crisp check‑ins and light acknowledgments.") },
        { 1, QStringLiteral("Brief"), QStringLiteral("~3 sentences. Concise with one idea explored.") },
        { 2, QStringLiteral("Balanced"), QStringLiteral("4–6 sentences. One primary move with a short follow‑up.") },
        { 3, QStringLiteral("Detailed"),
            QStringLiteral("Up to ~8 sentences. More context and examples when helpful.") },
    };
    return levels;
}

const ResponsePaceLevel& ResponsePaceLevel::of(int level)
{
    // Level 7 or -1 gives entry 2, "Balanced", so at() stays within the list.
    return all().at(isValid(level) ? level : kDefaultLevel);
}

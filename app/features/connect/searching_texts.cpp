/*
 * Turns search times, wait estimates and head counts into the short texts and numbers of the
 * searching view. formatEstimatedWait prefers the detailed estimate and falls back to the plain
 * figure; an empty result means there is nothing to show. The functions keep no state.
 */
#include "app/features/connect/searching_texts.h"

#include <algorithm>
#include <cmath>

namespace SearchingTexts {

namespace {

qint64 roundToFive(qint64 seconds)
{
    // Rounds to the nearest five: 12 gives 10 and 13 gives 15. The limits stop 0 from showing as
    // 0s and 59 as 60s.
    return std::clamp<qint64>((seconds + 2) / 5 * 5, 5, 55);
}

qint64 roundedMinutes(qint64 seconds)
{
    return std::llround(static_cast<double>(seconds) / 60.0);
}

} // namespace

QString formatElapsedTime(int seconds)
{
    const int minutes = seconds / 60;
    const int rest = seconds % 60;
    if (minutes == 0)
        return QStringLiteral("%1s").arg(rest);
    return QStringLiteral("%1m %2s").arg(minutes).arg(rest);
}

QString humanizeWaitSeconds(qint64 seconds)
{
    if (seconds < 60)
        return QStringLiteral("%1s").arg(roundToFive(seconds));
    // Rounding would already turn 90 seconds into 2 minutes, so the whole second minute is fixed
    // at 1.
    if (seconds < 120)
        return QStringLiteral("1 min");
    return QStringLiteral("%1 min").arg(roundedMinutes(seconds));
}

std::optional<QString> formatEstimatedWait(const WaitFigures& figures)
{
    // The first seconds of nearly every search: the queue's figures are noise this early.
    if (figures.waitTimeSeconds < 12)
        return QStringLiteral("Most matches happen in ~10–15s");
    if (const auto& estimate = figures.waitEstimate) {
        const bool low = estimate->confidence == QLatin1String("low");
        // A low-confidence default says nothing about this search; other low estimates are shown
        // as a warning, and just above a minute.
        if (low && estimate->estimateSource == QLatin1String("default"))
            return std::nullopt;
        if (low)
            return estimate->p50Seconds > 60 ? std::optional(QStringLiteral("Taking longer than usual")) : std::nullopt;
        const QString from = humanizeWaitSeconds(estimate->p50Seconds);
        const QString to = humanizeWaitSeconds(estimate->p75Seconds);
        // Rounding can make both ends equal, as with 31 and 32 seconds, which both become 30s.
        if (from == to)
            return QStringLiteral("~%1 wait").arg(from);
        return QStringLiteral("~%1–%2 wait").arg(from, to);
    }
    const qint64 seconds = figures.estimatedWaitSeconds;
    if (!figures.hasWaitData || seconds <= 0)
        return std::nullopt;
    if (seconds >= 120)
        return QStringLiteral("~%1 min wait").arg(roundedMinutes(seconds));
    if (seconds >= 60)
        return QStringLiteral("~1 min wait");
    return QStringLiteral("~%1s wait").arg(roundToFive(seconds));
}

qint64 chattingCount(std::optional<qint64> totalChatting)
{
    return totalChatting.value_or(0);
}

qint64 searchingCount(std::optional<qint64> queueSearching, std::optional<qint64> totalSearching)
{
    // A queue count of 0 still wins over the total, which is used just when the queue count is
    // absent.
    return queueSearching.value_or(totalSearching.value_or(0));
}

} // namespace SearchingTexts

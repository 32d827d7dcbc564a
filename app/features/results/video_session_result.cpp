/*
 * Turns the raw facts of a finished call into text and answers for display and analytics. The
 * duration rules start from wholeSeconds(), so the printed time, the bucket and the partner
 * section agree on the same truncated second. The methods only read the result, so they can be
 * called in any order.
 */
#include "app/features/results/video_session_result.h"

QString sessionEndReasonName(SessionEndReason reason)
{
    switch (reason) {
    case SessionEndReason::completed:
        return QStringLiteral("completed");
    case SessionEndReason::leftEarly:
        return QStringLiteral("leftEarly");
    case SessionEndReason::extended:
        return QStringLiteral("extended");
    case SessionEndReason::disconnected:
        return QStringLiteral("disconnected");
    case SessionEndReason::error:
        return QStringLiteral("error");
    case SessionEndReason::safetyBan:
        return QStringLiteral("safetyBan");
    }
    // Reached only by a value outside the enum; with no default case, a compiler can warn when a
    // new member lacks a name.
    return {};
}

QString VideoSessionResult::durationFormatted() const
{
    const qint64 total = wholeSeconds();
    const qint64 h = total / 3600;
    // For 3,725,999 ms the total is 3725 s, so h is 1, m is 62 % 60 = 2 and s is 5: "1h 2m 5s".
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    if (h == 0 && m == 0)
        return QStringLiteral("%1s").arg(s);
    if (h == 0)
        return QStringLiteral("%1m %2s").arg(m).arg(s);
    return QStringLiteral("%1h %2m %3s").arg(h).arg(m).arg(s);
}

QString VideoSessionResult::durationBucket() const
{
    const qint64 s = wholeSeconds();
    // A bound belongs to the bucket above it: 30 s is "30s_1m" and 300 s is "5m_15m".
    if (s < 30)
        return QStringLiteral("under_30s");
    if (s < 60)
        return QStringLiteral("30s_1m");
    if (s < 300)
        return QStringLiteral("1m_5m");
    if (s < 900)
        return QStringLiteral("5m_15m");
    return QStringLiteral("15m_plus");
}

std::optional<QString> VideoSessionResult::partnerUserId(const std::optional<QString>& selfId) const
{
    if (partnerId)
        return partnerId;
    if (participants.isEmpty())
        return std::nullopt;
    // Rooms may list the user too, and not always first: the user is never their own partner.
    if (selfId && !selfId->isEmpty() && participants.contains(*selfId)) {
        for (const QString& id : participants) {
            if (id != *selfId)
                return id;
        }
        // The list held nobody but the user, so there is no partner to name.
        return std::nullopt;
    }
    return participants.size() == 1 ? participants.first() : participants.at(1);
}

bool VideoSessionResult::showsPartnerSection() const
{
    return partnerId && reason != SessionEndReason::safetyBan && reason != SessionEndReason::error
        && wholeSeconds() >= 30;
}

std::optional<QString> VideoSessionResult::knownPartnerName() const
{
    if (partnerName && !partnerName->isEmpty())
        return partnerName;
    return std::nullopt;
}

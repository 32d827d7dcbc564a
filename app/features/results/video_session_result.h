#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// How a call with a matched stranger ended. Only the member's name leaves the app (analytics).
enum class SessionEndReason { completed, leftEarly, extended, disconnected, error, safetyBan };

// "completed", "leftEarly", ...
QString sessionEndReasonName(SessionEndReason reason);

// What a room hands the results screen when its call ends.
struct VideoSessionResult {
    QString sessionId;
    QString roomId;
    // From the start of the call to its end; zero when it never started. Rules use whole seconds.
    qint64 durationMs = 0;
    SessionEndReason reason = SessionEndReason::completed;
    // The user ids the room knew; read only when partnerId is absent.
    QStringList participants;
    QDateTime endTime;
    std::optional<QString> partnerId;
    std::optional<QString> partnerName;

    qint64 wholeSeconds() const { return durationMs / 1000; }
    // "45s", "2m 5s", "1h 0m 12s".
    QString durationFormatted() const;
    // "under_30s", "30s_1m", "1m_5m", "5m_15m", "15m_plus".
    QString durationBucket() const;
    // partnerId; else, when the signed-in user (selfId) is among the participants, the first other
    // one; otherwise the only participant, or the second of several.
    std::optional<QString> partnerUserId(const std::optional<QString>& selfId) const;
    // A known partner, an ending other than a safety ban or an error, and at least 30 s.
    bool showsPartnerSection() const;
    // partnerName when it is present and not empty.
    std::optional<QString> knownPartnerName() const;
};

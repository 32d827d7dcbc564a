#include "app/features/results/call_results_by_hand.h"

#include "app/config/env_config.h"
#include "app/features/results/video_call_results_screen.h"
#include "packages/core/clock/clock.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

// Compares against sessionEndReasonName, so links use the same names as the rest of the app. A
// missing or unknown name counts as completed.
SessionEndReason reasonNamed(const QString& name)
{
    for (SessionEndReason reason :
        { SessionEndReason::completed, SessionEndReason::leftEarly, SessionEndReason::extended,
            SessionEndReason::disconnected, SessionEndReason::error, SessionEndReason::safetyBan }) {
        if (sessionEndReasonName(reason) == name)
            return reason;
    }
    return SessionEndReason::completed;
}

} // namespace

// The screen is created without a parent, so the caller takes ownership.
QWidget* CallResultsByHand::open(const QUrl& route)
{
    if (!EnvConfig::isDevelopment())
        return nullptr;
    const QUrlQuery query(route);
    const auto value
        = [&query](const char* key) { return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); };
    VideoSessionResult result;
    result.roomId
        = value("room").isEmpty() ? QStringLiteral("mock_room_%1").arg(Clock::instance().nowMs()) : value("room");
    result.sessionId = result.roomId;
    // Missing or non-numeric seconds convert to 0; seconds=95 gives 95000 ms.
    result.durationMs = value("seconds").toLongLong() * 1000;
    result.reason = reasonNamed(value("reason"));
    result.endTime = Clock::instance().now();
    if (!value("partner").isEmpty()) {
        result.partnerId = value("partner");
        result.participants = QStringList { *result.partnerId };
    }
    // Tests for presence, not content: "name=" sets an empty name, while leaving it out keeps the
    // field unset.
    if (query.hasQueryItem(QStringLiteral("name")))
        result.partnerName = value("name");
    return new VideoCallResultsScreen(std::move(result));
}

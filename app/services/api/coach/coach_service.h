#pragma once

#include "app/api/api_base_service.h"

#include <QCoro/QCoroTask>

#include <optional>

// The in-call coach's backend: the day's tip usage, a tip for the transcript so far, and when the
// coach starts and stops listening. The call's room id serves as the session id. Requests are
// sent once, after the connectivity check.
class CoachApiService : public ApiBaseService {
public:
    static constexpr qint64 kDefaultTipsUsedAtLimit = 4;

    // The reply object ("tips_used_today", "is_pro"). Raises AppException "Failed to fetch coach
    // usage: <status>" for any status but 200, and the request core's errors.
    static QCoro::Task<Json> getUsage(QString token);
    // The reply object ("tip" with "type" and "text", "tips_remaining"). Raises
    // CoachTipLimitException for 429, AppException "Failed to get tip: ..." for any other status
    // but 200, and the request core's errors.
    static QCoro::Task<Json> getTip(std::optional<QString> sessionId, QString token, QString transcript);
    // Sent in the background; a failure is only logged.
    static void reportListeningStarted(std::optional<QString> sessionId, QString token);
    static void reportListeningStopped(
        std::optional<QString> sessionId, QString token, std::optional<qint64> durationSeconds);

private:
    static QCoro::Task<> sendEvent(Json body, QString token);
};

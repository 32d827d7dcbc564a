/*
 * Fetches coach usage and tips, and reports listening events. getUsage and getTip give the reply
 * object of a 200 and raise for other statuses; getTip sorts its refusals between tipLimit and
 * tipFailure. The two report methods only build an event body and pass it to sendEvent, which
 * handles its own errors because nobody awaits it.
 */
#include "app/services/api/coach/coach_service.h"

#include "app/services/api/coach/coach_tip_limit_exception.h"
#include "app/utils/app_exception.h"
#include "app/utils/exception_text.h"

namespace {

void coachServiceLog(const QString& line)
{
    qDebug().noquote() << "[CoachApiService] " + line;
}

CoachTipLimitException tipLimit(const HttpResponse& response)
{
    const QString fallback = QStringLiteral("Daily tip limit reached");
    // The status alone has settled that the limit is reached, so an unreadable body still gives
    // the limit exception. A reply of {"error": "Come back later"} keeps that text and takes the
    // default count of 4.
    try {
        const Json reply = ApiBaseService::parseJsonResponse(response.bodyText());
        const JsonReader r(reply);
        return CoachTipLimitException(r.optString("error").value_or(fallback),
            r.optInteger("tips_used_today").value_or(CoachApiService::kDefaultTipsUsedAtLimit));
    } catch (const JsonFormatError&) {
        return CoachTipLimitException(fallback, CoachApiService::kDefaultTipsUsedAtLimit);
    }
}

AppException tipFailure(const HttpResponse& response)
{
    Json reply;
    try {
        reply = ApiBaseService::parseJsonResponse(response.bodyText());
    } catch (const JsonFormatError&) {
        // The status is told only when the body cannot be read: a 502 with an HTML page gives
        // "Failed to get tip: HTTP 502", while {"message": "busy"} gives "Failed to get tip:
        // busy".
        return AppException(QStringLiteral("Failed to get tip: HTTP %1").arg(response.statusCode));
    }
    return AppException(QStringLiteral("Failed to get tip: ")
        + WireJson::textOr(reply, { "error", "message" }, QStringLiteral("unknown_error")));
}

} // namespace

QCoro::Task<Json> CoachApiService::getUsage(QString token)
{
    // A named local of the parameter's type, so the awaited call below needs no converted
    // temporary.
    const std::optional<QString> authToken = token;
    const HttpResponse response = co_await makeGetRequest(QStringLiteral("/coach/usage"), authToken);
    if (response.statusCode != 200)
        throw AppException(QStringLiteral("Failed to fetch coach usage: %1").arg(response.statusCode));
    co_return parseJsonResponse(response.bodyText());
}

QCoro::Task<Json> CoachApiService::getTip(std::optional<QString> sessionId, QString token, QString transcript)
{
    Json body = { { "transcript", transcript } };
    if (sessionId)
        body["session_id"] = *sessionId;
    const std::optional<QString> authToken = token;
    const std::optional<Json> payload = std::move(body);
    const HttpResponse response = co_await makePostRequest(QStringLiteral("/coach/getTip"), authToken, payload);
    if (response.statusCode == 200)
        co_return parseJsonResponse(response.bodyText());
    // Tested before the general failure so that callers can tell a used-up day by type; a handler
    // for AppException does not catch it.
    if (response.statusCode == 429)
        throw tipLimit(response);
    throw tipFailure(response);
}

void CoachApiService::reportListeningStarted(std::optional<QString> sessionId, QString token)
{
    Json body = { { "event", "listening_started" } };
    if (sessionId)
        body["session_id"] = *sessionId;
    // The task is dropped on purpose: a QCoro coroutine starts at once and runs on without its
    // Task object.
    sendEvent(std::move(body), std::move(token));
}

void CoachApiService::reportListeningStopped(
    std::optional<QString> sessionId, QString token, std::optional<qint64> durationSeconds)
{
    Json body = { { "event", "listening_stopped" } };
    if (sessionId)
        body["session_id"] = *sessionId;
    // A duration of zero is still sent; only an absent one is left out.
    if (durationSeconds)
        body["duration_seconds"] = *durationSeconds;
    sendEvent(std::move(body), std::move(token));
}

// Takes its arguments by value because it outlives the report method that called it.
QCoro::Task<> CoachApiService::sendEvent(Json body, QString token)
{
    // Covers the whole body, as an exception stored in a dropped task would reach nobody.
    try {
        const std::optional<QString> authToken = token;
        const std::optional<Json> payload = body;
        const HttpResponse response = co_await makePostRequest(QStringLiteral("/coach/event"), authToken, payload);
        if (response.statusCode != 200)
            coachServiceLog(QStringLiteral("Event answered %1").arg(response.statusCode));
    } catch (...) {
        coachServiceLog(QStringLiteral("Event failed: ") + exceptionText(std::current_exception()));
    }
}

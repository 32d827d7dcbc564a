#include "app/services/api/safety_api.h"

#include "app/api/direct_request.h"
#include "app/api/http_errors.h"
#include "app/utils/exception_text.h"

#include <QDebug>

namespace {

const QString kSafetyApiTag = QStringLiteral("SafetyApi");

} // namespace

SafetyApi::SafetyApi(QString baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
}

QCoro::Task<SafetyApiResponse<Json>> SafetyApi::reportUser(std::optional<QString> description, ReportType reportType,
    QString reportedUserId, QString token, std::optional<QString> roomId, std::optional<QString> sessionId,
    std::optional<QString> context) const
{
    Json body = Json::object();
    body["reported_user_id"] = reportedUserId;
    body["room_id"] = roomId.value_or(context.value_or(QStringLiteral("general_report")));
    body["report_type"] = reportTypeValue(reportType);
    body["description"]
        = description.value_or(QStringLiteral("User reported for ") + reportTypeDisplayName(reportType));
    if (sessionId)
        body["session_id"] = *sessionId;
    return submit(DirectRequest::jsonRequest(
                      "POST", DirectRequest::url(m_baseUrl, QStringLiteral("/safety/report")), token, body),
        QStringLiteral("You have already reported this user"), QStringLiteral("Failed to submit report"));
}

QCoro::Task<SafetyApiResponse<Json>> SafetyApi::submitFeedbackV2(QString roomId, QString partnerUserId,
    QString response, QStringList attributions, QStringList concerns, std::optional<QString> details,
    QString submissionStage, bool isFinal, QString token) const
{
    Json body = Json::object();
    body["room_id"] = roomId;
    body["partner_user_id"] = partnerUserId;
    body["response"] = response;
    body["attributions"] = attributions;
    if (!concerns.isEmpty())
        body["concerns"] = concerns;
    if (details)
        body["details"] = *details;
    body["submission_stage"] = submissionStage;
    body["is_final"] = isFinal;
    body["feedback_schema_version"] = 2;
    return submit(DirectRequest::jsonRequest(
                      "POST", DirectRequest::url(m_baseUrl, QStringLiteral("/video/session/feedback-v2")), token, body),
        QStringLiteral("Feedback already submitted for this session"), QStringLiteral("Failed to submit feedback"));
}

QCoro::Task<SafetyApiResponse<Json>> SafetyApi::submit(HttpRequest request, QString conflictText, QString failedText)
{
    try {
        const HttpResponse response = co_await DirectRequest::send(kSafetyApiTag, std::move(request));
        switch (response.statusCode) {
        case 200:
        case 201:
            co_return SafetyApiResponse<Json>::success(DirectRequest::object(response));
        case 400: {
            // An answer that cannot be read, or an "error" that is not text, fails as a lost answer does.
            const Json body = DirectRequest::object(response);
            const JsonReader reader(body);
            co_return SafetyApiResponse<Json>::error(
                reader.optString("error").value_or(QStringLiteral("Invalid request")));
        }
        case 409:
            co_return SafetyApiResponse<Json>::error(conflictText);
        default:
            co_return SafetyApiResponse<Json>::error(failedText);
        }
    } catch (...) {
        const QString text = exceptionText(std::current_exception());
        qDebug().noquote() << QStringLiteral("[%1] Request failed: %2").arg(kSafetyApiTag, text);
        co_return SafetyApiResponse<Json>::error(QStringLiteral("Network error: ") + text);
    }
}

QCoro::Task<SafetyApiResponse<FrameAnalysisResult>> SafetyApi::analyzeFrame(
    QString frameBase64, QString roomId, double timestamp, QString token, QString userId) const
{
    Json body = Json::object();
    body["room_id"] = roomId;
    body["user_id"] = userId;
    body["frame_base64"] = frameBase64;
    body["timestamp"] = timestamp;
    HttpRequest request = DirectRequest::jsonRequest(
        "POST", DirectRequest::url(m_baseUrl, QStringLiteral("/safety/analyze-frame")), token, body);
    request.timeoutMs = kFrameAnalysisTimeoutMs;
    return sendFrame(std::move(request));
}

QCoro::Task<SafetyApiResponse<FrameAnalysisResult>> SafetyApi::sendFrame(HttpRequest request)
{
    using Response = SafetyApiResponse<FrameAnalysisResult>;
    // No answer (or none in time): the safe default, marked as made up so that a caller does not
    // take it for the service's verdict.
    FrameAnalysisResult fallback = FrameAnalysisResult::safeDefault();
    fallback.isFallback = true;
    try {
        const HttpResponse response = co_await DirectRequest::send(kSafetyApiTag, std::move(request));
        if (response.statusCode == 200 || response.statusCode == 403)
            co_return Response::success(FrameAnalysisResult::fromJson(DirectRequest::object(response)));
        co_return Response::error(QStringLiteral("Frame analysis failed"));
    } catch (const TimeoutException&) {
        qDebug().noquote() << QStringLiteral("[%1] Frame analysis timed out").arg(kSafetyApiTag);
    } catch (...) {
        DirectRequest::logFailure(kSafetyApiTag, QStringLiteral("Frame analysis"));
    }
    co_return Response::success(fallback);
}

#pragma once

#include "app/api/http_client.h"
#include "app/models/frame_analysis_result.h"
#include "app/models/report_type.h"
#include "app/services/api/safety_api_response.h"
#include "app/utils/wire_json.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// Safety calls: reporting a user, moderating a video frame and the feedback after a call. Every
// result is a SafetyApiResponse; nothing is raised and nothing is shown to the user. No
// connectivity check: a call made offline fails like any other request.
class SafetyApi {
public:
    // The frame analysis gives up after this long.
    static constexpr qint64 kFrameAnalysisTimeoutMs = 10'000;

    // baseUrl: the backend's base address, without a trailing slash.
    explicit SafetyApi(QString baseUrl);

    const QString& baseUrl() const { return m_baseUrl; }

    // The room sent is roomId, else context (the in-call report sends "video_room"), else
    // "general_report"; the description is the given one (even empty), else "User reported for "
    // and the reason's display name. Success with the answer's object; errors: the answer's
    // "error" or "Invalid request" (400), "You have already reported this user" (409), "Failed to
    // submit report", "Network error: ..." (no answer, or one that cannot be read).
    QCoro::Task<SafetyApiResponse<Json>> reportUser(std::optional<QString> description, ReportType reportType,
        QString reportedUserId, QString token, std::optional<QString> roomId = std::nullopt,
        std::optional<QString> sessionId = std::nullopt, std::optional<QString> context = std::nullopt) const;

    // timestamp: seconds since the call started. Success with the verdict on 200 and on 403 (a
    // removal comes as 403); "Frame analysis failed" for another status. No answer within
    // kFrameAnalysisTimeoutMs, or none at all, or one that cannot be read: success with the safe
    // default, marked isFallback, which a caller must not take for a verdict.
    QCoro::Task<SafetyApiResponse<FrameAnalysisResult>> analyzeFrame(
        QString frameBase64, QString roomId, double timestamp, QString token, QString userId) const;

    // submissionStage: "primary" or "final"; response: the answer chosen after the call. Concerns
    // are sent only when there are some, details only when given. Success with the answer's
    // object; errors: the answer's "error" or "Invalid request" (400), "Feedback already submitted
    // for this session" (409), "Failed to submit feedback", "Network error: ...".
    QCoro::Task<SafetyApiResponse<Json>> submitFeedbackV2(QString roomId, QString partnerUserId, QString response,
        QStringList attributions, QStringList concerns, std::optional<QString> details, QString submissionStage,
        bool isFinal, QString token) const;

private:
    // The outcomes shared by the report and the feedback.
    static QCoro::Task<SafetyApiResponse<Json>> submit(HttpRequest request, QString conflictText, QString failedText);
    static QCoro::Task<SafetyApiResponse<FrameAnalysisResult>> sendFrame(HttpRequest request);

    QString m_baseUrl;
};

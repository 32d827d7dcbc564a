/*
 * Fetches a finished call's transcript with one GET request, and can repeat that request until the
 * transcript is final. Both public calls read the stored session token and hand it to the same
 * private fetch, which turns every failure into none, so the poll only has to tell an answer from
 * no answer. The poll keeps its account, start time and current wait in its own coroutine, so
 * polls for several rooms do not disturb each other.
 */
#include "app/services/api/video_session_service.h"

#include "app/api/direct_request.h"
#include "app/api/session_refresh.h"
#include "app/core/session/user_session.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"

#include <QDebug>

#include <algorithm>

namespace {

void videoSessionServiceLog(const QString& line)
{
    qDebug().noquote() << "VideoSessionService: " + line;
}

// The session token now; none when it cannot be read.
QCoro::Task<std::optional<QString>> videoSessionToken()
{
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        co_return token;
    } catch (...) {
        videoSessionServiceLog(
            QStringLiteral("Reading the session token failed: ") + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace

QCoro::Task<std::optional<VideoTranscriptData>> VideoSessionService::getTranscript(QString roomId)
{
    const std::optional<QString> token = co_await videoSessionToken();
    const std::optional<VideoTranscriptData> transcript = co_await transcriptWith(roomId, token);
    co_return transcript;
}

QCoro::Task<std::optional<VideoTranscriptData>> VideoSessionService::transcriptWith(
    QString roomId, std::optional<QString> token)
{
    try {
        // An empty token counts as no token: the request is not sent at all.
        if (!token || token->isEmpty()) {
            qDebug().noquote() << "VideoSessionService: No auth token available";
            co_return std::nullopt;
        }
        const QString endpoint = QStringLiteral("video/transcript/") + DirectRequest::segment(roomId);
        const HttpResponse response = co_await makeGetRequest(endpoint, token);
        // Parsing runs inside the try, so an unreadable body is logged below and ends as none like
        // a refused request.
        if (response.statusCode == 200)
            co_return VideoTranscriptData::fromJson(parseJsonResponse(response.bodyText()));
        if (response.statusCode == 403)
            videoSessionServiceLog("The transcript of room " + roomId + " is not the user's to see");
        else
            videoSessionServiceLog(
                QStringLiteral("Transcript of room %1: status %2").arg(roomId).arg(response.statusCode));
    } catch (...) {
        videoSessionServiceLog(
            "Fetching the transcript of room " + roomId + " failed: " + exceptionText(std::current_exception()));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<VideoTranscriptData>> VideoSessionService::pollForTranscript(
    QString roomId, OnUpdate onUpdate)
{
    // Monotonic time is used, so a change of the wall clock neither shortens nor prolongs the
    // poll.
    const qint64 startedMs = Clock::instance().monotonicMs();
    qint64 waitSeconds = kFirstWaitSeconds;
    // The poll asks for the user whose token its first round with one found: once another user is
    // signed in, that user's token would ask for this room, so the poll ends there.
    QString account;
    // The limit is tested only between rounds: one that begins at 179 s still fetches and waits,
    // so the poll can return somewhat later than 180 s.
    while ((Clock::instance().monotonicMs() - startedMs) / 1000 < kPollLimitSeconds) {
        // Read anew in each round, so a token refreshed during the poll is picked up.
        const std::optional<QString> token = co_await videoSessionToken();
        if (account.isEmpty())
            account = token.value_or(QString());
        if (SessionRefresh::namesAnotherUser(account, token.value_or(QString()))) {
            videoSessionServiceLog(QStringLiteral("Another account is signed in; the transcript poll stops"));
            co_return std::nullopt;
        }
        const std::optional<VideoTranscriptData> answer = co_await transcriptWith(roomId, token);
        if (answer) {
            // An empty onUpdate is allowed; calling an empty std::function would throw.
            if (onUpdate)
                onUpdate(*answer);
            if (answer->isFinal())
                co_return answer;
        } else {
            qDebug().noquote() << "VideoSessionService: Poll failed, waiting to retry...";
        }
        co_await Clock::delay(waitSeconds * 1000);
        // Only an answer lengthens the wait. Integer arithmetic rounds down, 5 * 3 / 2 = 7, and 22
        // * 3 / 2 = 33 is cut to 30.
        if (answer)
            waitSeconds = std::clamp(waitSeconds * 3 / 2, kFirstWaitSeconds, kLongestWaitSeconds);
    }
    qDebug().noquote() << "VideoSessionService: Transcript polling timed out after 180 seconds";
    co_return std::nullopt;
}

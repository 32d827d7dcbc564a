/*
 * Holds the state behind the page after a call and turns its taps into requests, analytics events
 * and signals. start() sets off the transcript wait, the clip list and the friend status, and each
 * result is stored before changed() tells the view to read it again. The requests are coroutines
 * that may outlive the page, so they hold a QPointer to the controller and test it after every
 * co_await before touching a member. Connect to the signals before calling start(), as changed()
 * can be emitted during that call.
 */
#include "app/features/results/video_call_results_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/session/user_session.h"
#include "app/features/results/call_results_text.h"
#include "app/features/results/transcript_watch.h"
#include "app/services/api/clip_service.h"
#include "app/services/api/friend_request_service.h"

#include <QDebug>
#include <QPointer>

namespace {

void resultsLog(const QString& line)
{
    qDebug().noquote() << "[VideoCallResults]" << line;
}

// An empty token is turned into no token, so callers have a single case to test.
QCoro::Task<std::optional<QString>> resultsToken()
{
    auto token = co_await UserSession::instance().token();
    if (token && token->isEmpty())
        token.reset();
    co_return token;
}

} // namespace

VideoCallResultsController::VideoCallResultsController(VideoSessionResult result, QObject* parent)
    : QObject(parent)
    , m_result(std::move(result))
    , m_transcript(new TranscriptWatch(this))
{
    // Passes the watch's changes on, so the view listens to one signal for everything it draws.
    connect(m_transcript, &TranscriptWatch::changed, this, &VideoCallResultsController::changed);
}

void VideoCallResultsController::start()
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("results_screen_viewed"),
        QVariantMap { { "session_id", m_result.sessionId }, { "room_id", m_result.roomId },
            { "duration_seconds", m_result.wholeSeconds() }, { "duration_bucket", m_result.durationBucket() },
            { "end_reason", sessionEndReasonName(m_result.reason) },
            { "has_partner", m_result.partnerId.has_value() } });
    // For a call below the watch's minimum length this emits changed() before it returns.
    m_transcript->start(m_result.roomId, m_result.wholeSeconds());
    loadHighlights();
    checkExistingFriendStatus();
}

bool VideoCallResultsController::offersTalvio() const
{
    const auto& data = m_transcript->transcriptData();
    return data && (data->insights || data->isCompleted());
}

// Without a token the list stays empty and nothing is emitted. A failed request is logged and
// leaves the list as it was, so the page just offers no clips.
QCoro::Task<> VideoCallResultsController::loadHighlights()
{
    QPointer<VideoCallResultsController> self(this);
    const auto token = co_await resultsToken();
    if (!self || !token)
        co_return;
    const QString roomId = m_result.roomId;
    const QString tokenText = *token;
    const auto clips = co_await ClipService::instance().getClipsForRoom(roomId, tokenText);
    if (!self)
        co_return;
    if (!clips.success()) {
        resultsLog(QStringLiteral("Failed to load highlights: ") + clips.error().value_or(QString()));
        co_return;
    }
    m_highlights = clips.data().value_or(QList<ClipItem>());
    emit changed();
}

// Learns whether a request is pending or already accepted, so that the page does not offer to send
// another. Any other status, a failure or a missing partner leaves both flags alone and emits
// nothing.
QCoro::Task<> VideoCallResultsController::checkExistingFriendStatus()
{
    if (!m_result.partnerId)
        co_return;
    QPointer<VideoCallResultsController> self(this);
    const auto token = co_await resultsToken();
    if (!self || !token)
        co_return;
    const QString partnerId = *m_result.partnerId;
    const QString tokenText = *token;
    const auto status = co_await FriendRequestService::instance().getRequestStatus(partnerId, tokenText);
    if (!self || !status.success() || !status.data())
        co_return;
    if (*status.data() == FriendRequestStatus::pending)
        m_friendRequestSent = true;
    else if (*status.data() == FriendRequestStatus::accepted)
        m_isFriend = true;
    else
        co_return;
    emit changed();
}

// Refuses a tap when there is no partner, when the two are friends, or when a request is sent or
// on its way. A failed request is not in the list, which is what lets the user try again.
void VideoCallResultsController::sendFriendRequest()
{
    if (m_friendRequestSent || m_isSendingFriendRequest || m_isFriend || !m_result.partnerId)
        return;
    doSendFriendRequest();
}

QCoro::Task<> VideoCallResultsController::doSendFriendRequest()
{
    QPointer<VideoCallResultsController> self(this);
    const auto token = co_await resultsToken();
    // A second tap while the token was read finds the first send under way.
    if (!self || !token || m_friendRequestSent || m_isSendingFriendRequest || m_isFriend)
        co_return;
    // sendFriendRequest() has already turned away a call without a partner, so the optional holds
    // a value here.
    const QString partner = *m_result.partnerId;
    // The sending flag goes up before the request is awaited, which is what stops a second tap.
    // The earlier failure is cleared at the same time, so the view draws this attempt and not the
    // last one.
    m_isSendingFriendRequest = true;
    m_friendRequestFailed = false;
    emit changed();
    MixpanelAnalyticsService::instance().track(QStringLiteral("friend_request_tapped"),
        QVariantMap { { "session_id", m_result.sessionId }, { "partner_id", partner },
            { "duration_bucket", m_result.durationBucket() },
            { "end_reason", sessionEndReasonName(m_result.reason) } });
    // Named values, not temporaries inside the co_await (GCC 12 may destroy those twice).
    const QString tokenText = *token;
    const std::optional<QString> source = QString::fromLatin1(kFriendSource);
    const auto sent = co_await FriendRequestService::instance().sendRequest(partner, tokenText, source);
    if (!self)
        co_return;
    // Lowered on both outcomes; left up, it would block every later attempt.
    m_isSendingFriendRequest = false;
    if (sent.success()) {
        m_friendRequestSent = true;
        MixpanelAnalyticsService::instance().track(QStringLiteral("friend_request_success"),
            QVariantMap { { "session_id", m_result.sessionId }, { "partner_id", partner },
                { "duration_bucket", m_result.durationBucket() } });
    } else {
        m_friendRequestFailed = true;
        MixpanelAnalyticsService::instance().track(QStringLiteral("friend_request_fail"),
            QVariantMap { { "session_id", m_result.sessionId }, { "partner_id", partner },
                { "error", sent.error().value_or(QString()) } });
    }
    emit changed();
}

void VideoCallResultsController::findSomeoneNew()
{
    // The event records whether a friend request had gone through by the time the user moved on.
    MixpanelAnalyticsService::instance().track(QStringLiteral("find_new_tapped"),
        QVariantMap { { "session_id", m_result.sessionId }, { "duration_bucket", m_result.durationBucket() },
            { "end_reason", sessionEndReasonName(m_result.reason) }, { "sent_friend_request", m_friendRequestSent } });
    emit closeRequested(QString::fromLatin1(kFindNew));
}

void VideoCallResultsController::talkToTalvio()
{
    // The transcript may still be missing or unfinished, so the optional itself is handed to the
    // context text, and the event counts just a completed one.
    const auto& data = m_transcript->transcriptData();
    MixpanelAnalyticsService::instance().track(QStringLiteral("talk_to_talvio_about_conversation"),
        QVariantMap { { "session_id", m_result.sessionId }, { "room_id", m_result.roomId },
            { "has_transcript", data.has_value() && data->isCompleted() } });
    emit talvioRequested(CallResultsText::talvioContext(m_result, data));
}

// clip is taken by value, so it stays valid during the waits whatever becomes of the picker row it
// came from.
QCoro::Task<> VideoCallResultsController::shareClip(ClipItem clip)
{
    QPointer<VideoCallResultsController> self(this);
    const auto selfId = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    // The partner is worked out relative to the signed-in user, which is why the user id is
    // awaited first.
    const auto partner = m_result.partnerUserId(selfId);
    if (!partner)
        co_return;
    const auto token = co_await resultsToken();
    if (!self || !token)
        co_return;
    const QString name = clipRequesterName();
    // Emitted after the last check that can end the share early, so a share that cannot start
    // leaves the picker open.
    emit pickerCloseRequested();
    const QString partnerId = *partner;
    const QString tokenText = *token;
    const QPointer<QObject> caller(self.data());
    const auto snack = co_await postClipShareRequest(std::move(clip), partnerId, tokenText, name, caller);
    // No snack, or a page closed in the meantime, ends the share silently.
    if (self && snack)
        emit snackRequested(*snack);
}

// How a call of the native room ends: with results, straight home, after the end-of-round
// dialog, or back into matchmaking; the refund of a paid extension whose partner left early.

#include "app/features/call/native_room/video_room_screen_v2.h"

#include "app/config/feature_flags.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/async/completion.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/call/native_room/connection_success_modal.h"
#include "app/features/call/native_room/end_call_modal.h"
#include "app/features/call/native_room/grace_period_refund_dialog.h"
#include "app/features/call/native_room/partner_disconnected_modal.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/mock_participants.h"
#include "app/features/coins/get_coins_modal.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/call/chime_service.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>

#include <cmath>
#include <memory>

namespace {

// Without noquote, QDebug would print quotation marks around each QString.
void roomEndingLog(const QString& line)
{
    qDebug().noquote() << line;
}

// The one factory shared by all rooms, created on first use. It is empty until
// setWaitingScreenFactory fills it, and requeueForMatchmaking tests for that before calling it.
// The reference is mutable because the setter assigns through it.
VideoRoomScreenV2::WaitingScreenFactory& roomWaitingScreenFactory()
{
    static VideoRoomScreenV2::WaitingScreenFactory factory;
    return factory;
}

// The log lines of leaving the meeting, for an ending or a requeue.
struct RoomLeaveLines {
    QString left;
    QString backendLeave;
};

// Both sets are built once and live until the program ends, so the returned reference stays valid
// across the waits of the coroutines that use it.
const RoomLeaveLines& roomLeaveLines(bool forRequeue)
{
    static const RoomLeaveLines ending { QStringLiteral("📞 VideoRoomV2: Left Chime room successfully"),
        QStringLiteral("📞 VideoRoomV2: Backend leave notification: ") };
    static const RoomLeaveLines requeue { QStringLiteral("🔄 VideoRoomV2: Left Chime room successfully"),
        QStringLiteral("🔄 VideoRoomV2: Backend leave notification: ") };
    return forRequeue ? requeue : ending;
}

// Tells the backend the user left the room; the caller does not wait.
QCoro::Task<> roomNotifyBackendLeave(bool forRequeue, QString roomId, QString token)
{
    QString error;
    try {
        // The id and token are this coroutine's own copies and nothing of the room is touched, so
        // the request can finish after the room is gone. A false answer is logged as "failed"; an
        // exception takes the path below.
        const bool left = co_await VideoChatApi::leaveRoom(roomId, token);
        roomEndingLog(
            roomLeaveLines(forRequeue).backendLeave + (left ? QStringLiteral("success") : QStringLiteral("failed")));
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!error.isEmpty())
        roomEndingLog(QStringLiteral("⚠️ VideoRoomV2: Error notifying backend of leave: ") + error);
}

// Shared between the request and endBackendSession. No answer together with no error text means
// that the request returned without throwing but gave nothing back.
struct RoomSessionEndOutcome {
    std::optional<Json> answer;
};

QCoro::Task<> roomRequestSessionEnd(
    Completion done, std::shared_ptr<RoomSessionEndOutcome> outcome, qint64 seconds, QString roomId, QString token)
{
    QString error;
    try {
        // The answer is stored before done is completed, so whoever wakes on done finds it in
        // place.
        outcome->answer = co_await VideoChatApi::endSession(seconds, roomId, token);
    } catch (...) {
        error = exceptionText(std::current_exception());
        // An empty text means success to endBackendSession, so an exception without a message must
        // be given one or it would pass as a request that went through.
        if (error.isEmpty())
            error = QStringLiteral("unknown error");
    }
    done.complete(error);
}

} // namespace

void VideoRoomScreenV2::setWaitingScreenFactory(WaitingScreenFactory factory)
{
    // Has to be called before a room requeues; without a factory, requeueForMatchmaking falls back
    // to the results. A later call replaces the earlier factory for all rooms.
    roomWaitingScreenFactory() = std::move(factory);
}

// ---- the steps an ending shares ----

QCoro::Task<> VideoRoomScreenV2::leaveMeeting(bool forRequeue)
{
    QPointer<VideoRoomScreenV2> self(this);
    // The id and token are copied out first because the room may be destroyed while the engine is
    // leaving.
    const QString roomId = m_args.roomId.value_or(QString());
    const QString token = m_args.token.value_or(QString());
    // Without an engine there is no meeting to leave, but the backend is still told.
    if (const QPointer<ChimeService> engine = m_controller->chimeService()) {
        co_await engine->leaveRoom();
        roomEndingLog(roomLeaveLines(forRequeue).left);
    }
    // The backend hears of it alongside; nobody waits for its answer.
    if (self)
        roomNotifyBackendLeave(forRequeue, roomId, token);
}

QCoro::Task<> VideoRoomScreenV2::endBackendSession()
{
    // The length is fixed here, before any waiting, so a slow request does not lengthen the
    // session it reports.
    const qint64 seconds = m_controller->callStartTime.secsTo(Clock::instance().now());
    Completion done;
    // Shared ownership is needed because of the time limit: when the timer ends the wait, this
    // coroutine finishes while the request may still be running and later write its answer.
    const auto outcome = std::make_shared<RoomSessionEndOutcome>();
    roomRequestSessionEnd(done, outcome, seconds, m_args.roomId.value_or(QString()), m_args.token.value_or(QString()));
    // Given up after 15 s; the request may still answer later, to no one.
    Clock::instance().schedule(kSessionEndLimitMs, nullptr, [done]() mutable {
        done.complete(QStringLiteral("TimeoutException after 0:00:15.000000: Future not completed"));
    });
    // Resumes as soon as either the request or the timer completes done. From here on only locals
    // are used, so the room may already be gone; callers must test their own guarded pointer
    // before touching members again.
    const QString error = co_await done;
    if (!error.isEmpty())
        roomEndingLog(QStringLiteral("⚠️ VideoRoomV2: Error ending session: ") + error);
    else if (outcome->answer)
        roomEndingLog(QStringLiteral("📞 VideoRoomV2: Session ended - transcript job submitted"));
    else
        roomEndingLog(QStringLiteral("⚠️ VideoRoomV2: Failed to end session / trigger transcription"));
}

// ---- the full ending ----

QCoro::Task<> VideoRoomScreenV2::endCall(SessionEndReason reason)
{
    // The flag is shared with exitToHome and requeueForMatchmaking, and none of the endings clears
    // it. Whichever starts first wins and the room ends once, even if a dialog button and the end
    // button are pressed close together.
    if (m_isEndingCall) {
        roomEndingLog(QStringLiteral("📞 VideoRoomV2: _endCall already in progress, skipping duplicate call"));
        co_return;
    }
    m_isEndingCall = true;
    // The work sits in finishEnding, apart from the guard, because a requeue that falls back has
    // already set the flag and would be turned away by this method.
    co_await finishEnding(reason, false);
}

QCoro::Task<> VideoRoomScreenV2::finishEnding(SessionEndReason reason, bool meetingAlreadyLeft)
{
    QPointer<VideoRoomScreenV2> self(this);
    // Measured before the notification, the leave and the session request, so none of those waits
    // counts towards the call. Integer division drops the rest: 61,900 ms gives 61.
    const qint64 elapsedSeconds = m_controller->callStartTime.msecsTo(Clock::instance().now()) / 1000;
    MixpanelAnalyticsService::instance().track(QStringLiteral("video_call_ended"),
        QVariantMap {
            { QStringLiteral("duration_seconds"), elapsedSeconds },
            { QStringLiteral("end_reason"), sessionEndReasonName(reason) },
            { QStringLiteral("extension_count"), m_controller->extensionCount },
            { QStringLiteral("was_extended"), m_controller->wasExtended },
            { QStringLiteral("room_id"), m_args.roomId.value_or(QString()) },
            { QStringLiteral("is_private_room"), false },
            { QStringLiteral("is_bible_study"), false },
            { QStringLiteral("is_group_room"), false },
            { QStringLiteral("is_dm_call"), m_args.isDMCall },
            { QStringLiteral("partner_name"), m_args.partnerName.value_or(QString()) },
        });
    // Stopped before the first wait, so that the countdown does not run on while the call is being
    // wound up.
    m_controller->cancelCallTimer();

    // A mock room, or a real one without an engine, skips the meeting and the backend and goes
    // straight to navigation.
    if (m_isRealMode && m_controller->chimeService()) {
        // True only when a requeue left the meeting and then could not go on. The partner is then
        // not notified and the meeting is not left a second time, but the backend session is still
        // ended below.
        if (!meetingAlreadyLeft) {
            roomEndingLog(QStringLiteral("📞 VideoRoomV2: Ending call - leaving Chime room..."));
            const QPointer<ChimeService> engine = m_controller->chimeService();
            // Sent while the meeting is still joined, hence before leaveMeeting. A failed notice
            // is only logged and does not hold up the ending; the pause applies only after one
            // that was sent.
            const bool sent = co_await engine->sendEndCallNotification();
            if (sent) {
                co_await Clock::delay(kEndCallPauseMs);
                roomEndingLog(QStringLiteral("📞 VideoRoomV2: End call notification sent to partner"));
            } else {
                roomEndingLog(QStringLiteral("⚠️ VideoRoomV2: Error sending end call notification: not sent"));
            }
            // The room may have been destroyed during either wait above. This test has to come
            // before leaveMeeting, which reads members at once.
            if (!self)
                co_return;
            co_await leaveMeeting(false);
            if (!self)
                co_return;
        }
        // Calls between friends end without a backend session request, here and in exitToHome.
        if (!m_args.isDMCall) {
            co_await endBackendSession();
            if (!self)
                co_return;
        }
    }
    // Stricter than the tests above: a room that still exists but is no longer shown must not
    // navigate.
    if (!stillShown(self))
        co_return;

    // No result is built and no connection is counted for these calls; the user returns to the
    // first route.
    if (m_args.isDMCall) {
        roomEndingLog(QStringLiteral("📞 VideoRoomV2: DM call ended - popping back"));
        popToFirstRoute();
        co_return;
    }
    VideoSessionResult result = buildSessionResult(reason);
    // A call of exactly the minimum length counts. Reasons such as disconnected or leftEarly do
    // not count, however long the call was. This step reads the session id, so it must come before
    // the result is moved into the results screen.
    if (elapsedSeconds >= kMinCountedSeconds
        && (reason == SessionEndReason::completed || reason == SessionEndReason::extended))
        countSuccessfulConnection(result.sessionId);
    replaceRoomWith(new VideoCallResultsScreen(std::move(result)));
}

VideoSessionResult VideoRoomScreenV2::buildSessionResult(SessionEndReason reason) const
{
    const QDateTime now = Clock::instance().now();
    const QString stamp = QString::number(now.toMSecsSinceEpoch());
    VideoSessionResult result;
    // In real mode the room id must be set, since the optional is dereferenced without a test. A
    // mock room builds both ids from the same time stamp, so their endings match.
    result.sessionId = m_isRealMode ? *m_args.roomId : QStringLiteral("mock_session_") + stamp;
    result.roomId = m_isRealMode ? *m_args.roomId : QStringLiteral("mock_room_") + stamp;
    result.durationMs = m_controller->callStartTime.msecsTo(now);
    result.reason = reason;
    ChimeService* engine = m_controller->chimeService();
    // Names come from the engine only for a real call that still has one; otherwise the room's own
    // list supplies them. A missing name becomes "Unknown" in the first case and an empty string
    // in the second.
    if (!m_isRealMode || !engine) {
        for (const QVariantMap& participant : m_participants)
            result.participants << participant.value(QStringLiteral("name")).toString();
    } else {
        for (const VideoParticipant& participant : engine->participants())
            result.participants << participant.username.value_or(QStringLiteral("Unknown"));
    }
    result.endTime = now;
    result.partnerName = m_args.partnerName;
    return result;
}

// Counts each session once per user on this device. With no count stored, the first session gives
// 0 + 1 = 1, and a second call with the same id changes nothing. Errors are caught and logged, so
// that a storage problem cannot keep finishEnding from showing the results.
void VideoRoomScreenV2::countSuccessfulConnection(const QString& sessionId)
{
    try {
        const std::optional<QString> userId = UserSession::instance().heldUserId();
        // Without a user id there is no key to count under, and without a session id a repeat
        // could not be recognised.
        if (!userId || userId->isEmpty() || sessionId.isEmpty())
            return;
        Preferences& preferences = Preferences::instance();
        const QString countedKey = QStringLiteral("counted_sessions_") + *userId;
        QStringList counted = preferences.getStringList(countedKey).value_or(QStringList());
        if (counted.contains(sessionId)) {
            roomEndingLog(
                QStringLiteral("📊 VideoRoomV2: Session ") + sessionId + QStringLiteral(" already counted, skipping"));
            return;
        }
        // The session is recorded before the count is raised, so a failure between the two writes
        // cannot lead to the same session being counted twice.
        counted << sessionId;
        preferences.setStringList(countedKey, counted);
        const QString countKey = QStringLiteral("successful_connects_") + *userId;
        const qint64 count = preferences.getInt(countKey).value_or(0) + 1;
        preferences.setInt(countKey, count);
        roomEndingLog(QStringLiteral("📊 VideoRoomV2: Successful connection count: ") + QString::number(count));
    } catch (...) {
        roomEndingLog(QStringLiteral("⚠️ VideoRoomV2: Error tracking successful connection: ")
            + exceptionText(std::current_exception()));
    }
}

// Takes ownership of the screen: it goes to the navigator or is deleted here, so the caller must
// not use it afterwards.
void VideoRoomScreenV2::replaceRoomWith(QWidget* screen)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete screen;
        return;
    }
    // A dialog or sheet still open above the room goes with it.
    navigator->popUntil([this](const NavigatorRoute& route) { return route.widget() == this; });
    // Looked at again after the popping, because pushReplacement replaces whatever is on top; if
    // that is not this room, the new screen is dropped.
    if (navigator->currentScreen() == this)
        navigator->pushReplacement(screen);
    else
        delete screen;
}

// Closes everything above the first route, this room included. Without a navigator nothing
// happens.
void VideoRoomScreenV2::popToFirstRoute()
{
    if (Navigator* navigator = Navigator::of(this))
        navigator->popUntil([navigator](const NavigatorRoute& route) { return navigator->isFirst(route); });
}

// ---- home without results ----

QCoro::Task<> VideoRoomScreenV2::exitToHome()
{
    // Uses the same one-ending guard as endCall, but this way out sends the partner no notice,
    // reports no analytics event and builds no results.
    if (m_isEndingCall) {
        roomEndingLog(QStringLiteral("📞 VideoRoomV2: _exitToHome skipped - call already ending"));
        co_return;
    }
    m_isEndingCall = true;
    QPointer<VideoRoomScreenV2> self(this);
    m_controller->cancelCallTimer();
    if (m_isRealMode && m_controller->chimeService()) {
        roomEndingLog(QStringLiteral("📞 VideoRoomV2: Exiting to home - leaving Chime room..."));
        co_await leaveMeeting(false);
        if (!self)
            co_return;
        if (!m_args.isDMCall) {
            co_await endBackendSession();
            if (!self)
                co_return;
        }
    }
    // Tested after the waits, since the user may have moved to another screen in the meantime.
    if (stillShown(self))
        popToFirstRoute();
}

// ---- the end button ----

QCoro::Task<> VideoRoomScreenV2::handleEndCall(bool skipConfirmation)
{
    // Once an ending runs, the end button asks nothing more.
    if (m_isEndingCall || m_isShowingEndCallModal)
        co_return;
    // These calls end without a question, and the heavier haptic marks that the press has taken
    // effect.
    if (m_args.isDMCall || skipConfirmation) {
        HapticFeedback::heavyImpact();
        co_await endCall(SessionEndReason::completed);
        co_return;
    }
    HapticFeedback::lightImpact();
    // Set before the dialog is awaited, so a second press meanwhile opens no second dialog. It is
    // cleared as soon as the dialog returns, whatever the choice, so that the button works again
    // if the call goes on.
    m_isShowingEndCallModal = true;
    QPointer<VideoRoomScreenV2> self(this);
    QString partner = QStringLiteral("Unknown");
    // The partner is the first entry whose name differs from the local persona.
    const QString ownPersona = MockParticipants::localPersonaName();
    for (const QVariantMap& participant : m_participants) {
        const QString name = participant.value(QStringLiteral("name")).toString();
        if (name != ownPersona) {
            if (!name.isEmpty())
                partner = name;
            // The search stops at that first entry even when its name is empty: a list of the
            // local persona, a nameless entry and a named one still gives "Unknown".
            break;
        }
    }
    std::optional<EndCallResult> choice;
    try {
        // The duration is passed as finished text, so it is the value at the moment of opening.
        choice = co_await EndCallModal::show(this, formatDuration(m_controller->callDuration()), partner);
    } catch (...) {
        // A dialog that fails is treated like one closed without a choice: the call simply
        // continues.
        choice.reset();
    }
    if (!self)
        co_return;
    m_isShowingEndCallModal = false;
    if (!mounted() || !choice)
        co_return;
    // This choice runs the full ending and leads to the results screen; it does not call
    // requeueForMatchmaking. The other choice goes home without results.
    if (*choice == EndCallResult::nextMatch)
        co_await endCall(SessionEndReason::completed);
    else if (*choice == EndCallResult::exitHome)
        co_await exitToHome();
}

// ---- back into matchmaking ----

QCoro::Task<> VideoRoomScreenV2::requeueForMatchmaking(bool showPartnerNoShowMessage)
{
    // A friend is never put into the strangers' queue: the call ends as any call between friends.
    if (m_args.isDMCall) {
        co_await endCall(SessionEndReason::completed);
        co_return;
    }
    // The guard is set first, so that nothing else ends or navigates while this waits.
    if (m_isEndingCall)
        co_return;
    m_isEndingCall = true;
    QPointer<VideoRoomScreenV2> self(this);
    m_controller->cancelCallTimer();
    // Remembered for the two fallbacks to finishEnding below, which must not notify the partner or
    // leave again once the meeting has been left.
    const bool leftMeeting = m_isRealMode && m_controller->chimeService();
    if (leftMeeting) {
        roomEndingLog(QStringLiteral("🔄 VideoRoomV2: Leaving Chime room for requeue..."));
        co_await leaveMeeting(true);
        if (!self)
            co_return;
    }
    // Tested even when no meeting was left, because what follows navigates or starts a search on
    // behalf of this room.
    if (!stillShown(self))
        co_return;
    const QString token = m_args.token.value_or(QString());
    if (token.isEmpty() || !roomWaitingScreenFactory()) {
        roomEndingLog(QStringLiteral("⚠️ VideoRoomV2: No token available, falling back to end call"));
        // Calls finishEnding directly: the ending flag is already set, so endCall would return at
        // once and leave the user in a dead room.
        co_await finishEnding(SessionEndReason::completed, leftMeeting);
        co_return;
    }
    roomEndingLog(QStringLiteral("🔄 VideoRoomV2: Creating matchmaking service for requeue..."));
    // Created without a parent, so it belongs to this coroutine until the factory receives it. The
    // exits between here and there have to dispose of it and delete it themselves.
    auto* service = new MatchmakingService;
    MatchmakingJoinResult joined = MatchmakingJoinResult::failed;
    try {
        joined = co_await service->startMatchmaking(QStringList(), token);
    } catch (...) {
        // An exception counts as a refused join, so both take the same path to the results.
        joined = MatchmakingJoinResult::failed;
    }
    // The user left while the search was starting. The service is held in a local, so it can be
    // shut down even if the room no longer exists.
    if (!stillShown(self)) {
        service->dispose();
        service->deleteLater();
        co_return;
    }
    if (joined != MatchmakingJoinResult::success) {
        roomEndingLog(QStringLiteral("⚠️ VideoRoomV2: Failed to start matchmaking, going to results"));
        service->dispose();
        service->deleteLater();
        co_await finishEnding(SessionEndReason::completed, leftMeeting);
        co_return;
    }
    roomEndingLog(QStringLiteral("🔄 VideoRoomV2: Matchmaking started, navigating to waiting screen"));
    Navigator* navigator = Navigator::of(this);
    // The running service is handed to the waiting screen, so the search started here carries on
    // there instead of being joined again.
    QWidget* waiting = roomWaitingScreenFactory()(token, showPartnerNoShowMessage, service);
    if (!navigator || !waiting) {
        delete waiting;
        co_return;
    }
    // Removes this room and whatever lies between it and the first route, so going back from the
    // waiting screen cannot return to the ended call.
    navigator->pushAndRemoveUntil(
        waiting, [navigator](const NavigatorRoute& route) { return navigator->isFirst(route); });
}

// ---- refunds ----

QCoro::Task<> VideoRoomScreenV2::processGracePeriodRefund(std::chrono::milliseconds elapsed)
{
    if (!mounted())
        co_return;
    QPointer<VideoRoomScreenV2> self(this);
    // Copied before the record is cleared below; the request and the dialog both need the amount
    // afterwards.
    const double amount = m_controller->extensionCoinsPaid;
    const qint64 seconds = elapsed.count() / 1000;
    roomEndingLog(QStringLiteral("💰 Processing grace period refund: %1 coins (partner left after %2s)")
                      .arg(formatCoinAmount(amount))
                      .arg(seconds));
    // One paid extension, one refund: the record is cleared before anything waits.
    m_controller->extensionConfirmedAt.reset();
    // With the amount at zero and the confirmation gone, a second pass during the wait finds no
    // paid extension left to refund.
    m_controller->extensionCoinsPaid = 0;
    m_controller->isInGracePeriod = false;
    bool accepted = false;
    try {
        accepted = co_await CoinsService::instance().requestGracePeriodRefund(m_args.roomId, amount);
    } catch (...) {
        // A failed request is handled like a refusal: the dialog still opens and is told that the
        // refund was not accepted.
        accepted = false;
    }
    if (stillShown(self))
        showGracePeriodRefundModal(elapsed, accepted, amount);
}

// Offers two ways on after the partner left: back into matchmaking, or an ending as leftEarly,
// which finishEnding does not count as a successful connection. Both go through the shared ending
// guard, so pressing one after the other starts only one.
void VideoRoomScreenV2::showGracePeriodRefundModal(std::chrono::milliseconds elapsed, bool accepted, double amount)
{
    if (!mounted())
        return;
    // The dialog keeps both callbacks until the user answers, and the room may be gone by then.
    QPointer<VideoRoomScreenV2> self(this);
    GracePeriodRefundDialog::show(
        this,
        { .partnerName = m_args.partnerName.value_or(QString()),
            .elapsedSeconds = elapsed.count() / 1000,
            .accepted = accepted,
            .amount = amount },
        [self] {
            if (self)
                self->requeueForMatchmaking(false);
        },
        [self] {
            if (self)
                self->endCall(SessionEndReason::leftEarly);
        });
}

// ---- the debug dialogs ----

void VideoRoomScreenV2::showPartnerDisconnectedModal()
{
    // The first callback ends the call as disconnected. The second only shows a notice for two
    // seconds and leaves the call and its timer as they are.
    QPointer<VideoRoomScreenV2> self(this);
    PartnerDisconnectedModal::show(
        this,
        [self] {
            if (self)
                self->endCall(SessionEndReason::disconnected);
        },
        [self] {
            if (self)
                self->showNotice({ QStringLiteral("Waiting for ") + QString::fromLatin1(kSampleFirstName)
                        + QStringLiteral(" to reconnect..."),
                    Notice::Tone::plain, 2000 });
        });
}

void VideoRoomScreenV2::showConnectionSuccessModal()
{
    // The first callback lifts the time limit and keeps the user in the room; the second ends the
    // call as extended, which finishEnding counts as a successful connection once the call is long
    // enough.
    QPointer<VideoRoomScreenV2> self(this);
    ConnectionSuccessModal::show(
        this,
        [self] {
            if (!stillShown(self))
                return;
            // The same three steps as switching on the permanent connection in the debug menu; a
            // change to one probably belongs in the other.
            self->m_controller->isUnlimited = true;
            self->m_controller->cancelCallTimer();
            self->rebuild();
            self->showNotice(
                { QStringLiteral("You're now connected! Chat as long as you want."), Notice::Tone::success, 3000 });
        },
        [self] {
            if (!stillShown(self))
                return;
            // Shown before the ending starts, while the room is still the current screen.
            self->showNotice(
                { QStringLiteral("Opening chat with ") + QString::fromLatin1(kSampleFirstName) + QStringLiteral("..."),
                    Notice::Tone::plain, 2000 });
            self->endCall(SessionEndReason::extended);
        });
}

// Does nothing while the monetization interface is switched off. Otherwise the sheet starts from
// the current balance and reports a new one through the callback, which is ignored once the room
// is no longer shown.
void VideoRoomScreenV2::showGetHeartsScreen()
{
    if (!FeatureFlags::isMonetizationFullUiEnabled())
        return;
    QPointer<VideoRoomScreenV2> self(this);
    GetCoinsModal::show(
        this, m_args.token,
        [self](double balance) {
            if (stillShown(self))
                self->setHeartsBalance(balance);
        },
        m_heartsBalance);
}

// ---- formatting ----

QString VideoRoomScreenV2::formatDuration(std::chrono::milliseconds duration)
{
    // Fractions of a second are dropped: 125,900 ms becomes 125 s and reads "02:05". Minutes are
    // not carried into hours, so a full hour reads "60:00"; two digits are the minimum width, not
    // a limit.
    const qint64 seconds = duration.count() / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Shows at most two decimals and no trailing zeros: 5.0 gives "5", 2.5 gives "2.5" and 1.25 stays
// "1.25".
QString VideoRoomScreenV2::formatCoinAmount(double amount)
{
    if (amount == std::floor(amount))
        return QString::number(qint64(amount));
    QString text = QString::number(amount, 'f', 2);
    // The decimal point stops this loop before it reaches the whole part: 9.999 is rounded to
    // "10.00" and shrinks to "10.", never to "1".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    // Needed for amounts that become whole only through rounding, like the "10." above; amounts
    // that were whole from the start have already returned.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

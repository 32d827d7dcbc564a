/*
 * Ties the in-call features to one desktop room. The features get closures that read the room's
 * current state whenever they need it, incoming data messages are handed to them by type, and
 * captured frames go to the safety service, whose answer sets the strikes and the capture cadence
 * or removes the user. Changes to what is shown are announced through changed(). Once disposed,
 * the object ignores messages and frames; work that resumes after a wait checks first that the
 * object still exists and then that it is not disposed. The room is held by reference and has to
 * outlive this object.
 */
#include "app/features/call/desktop_room/desktop_room_features.h"

#include "app/api/api_config.h"
#include "app/core/session/user_session.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/call/desktop_room/desktop_video_room_controller.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/models/frame_analysis_result.h"
#include "app/services/api/icebreaker/icebreaker_service.h"
#include "app/services/api/safety_api.h"
#include "app/services/call/in_call_message.h"
#include "app/utils/log_redaction.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QPointer>

namespace {

// Writes the line as it is, so callers must redact identifiers and leave out message contents
// themselves.
void featuresLog(const QString& line)
{
    qDebug().noquote() << line;
}

} // namespace

// The features are children of this object and are deleted with it, so their closures can capture
// this. They read the room at each call rather than keep copies, so changed inputs are picked up.
DesktopRoomFeatures::DesktopRoomFeatures(DesktopVideoRoomController& room, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_room(room)
    , m_hooks(std::move(hooks))
{
    auto messenger = [this] { return m_room.getMessenger(); };
    // The this-> is needed: inside its own initializer, a plain rebuild would name the local
    // variable, not the method.
    auto rebuild = [this] { this->rebuild(); };
    auto mounted = [this] { return !m_disposed; };
    auto partnerName = [this] { return m_room.inputs().partnerName; };
    // Features that ask for participants get an empty list in this room; the partner is given by
    // name and user id instead.
    auto noParticipants = [] { return QList<QVariantMap>(); };
    // Hooks are optional, so each is tested before it is called.
    auto notice = [this](const InCallNotice& shown) {
        if (m_hooks.showNotice)
            m_hooks.showNotice(shown);
    };

    m_chat = new ChatFeature({ .getMessenger = messenger,
                                 .isMounted = mounted,
                                 .getLocalName = [this] { return m_room.localUserName(); },
                                 .getPartnerName = partnerName,
                                 .getParticipants = noParticipants,
                                 .getCallElapsed = [this] { return std::chrono::milliseconds(m_room.callElapsedMs()); },
                                 .formatDuration =
                                     [](std::chrono::milliseconds elapsed) {
                                         return DesktopVideoRoomController::formatDuration(elapsed.count());
                                     },
                                 .onChanged = rebuild },
        this);
    // Until the call has a start time the present moment stands in for it, so the time since the
    // start comes out as about zero.
    m_icebreakers = new IcebreakerFeature(
        { .getMessenger = messenger,
            .getCallStartTime = [this] { return m_room.callStartTime().value_or(Clock::instance().now()); },
            .onChanged = rebuild },
        IcebreakerService::instance(), this);
    m_icebreakers->loadQuestions();
    m_reportBlock = new ReportBlockFeature(
        { .getPartnerUserId = [this] { return m_room.inputs().matchedUserId; },
            .getSessionToken = [this] { return std::optional<QString>(m_room.inputs().token); },
            .getRoomId = [this] { return std::optional<QString>(m_room.inputs().roomId); },
            .onEndCall = [this] { m_room.endCall(SessionEndReason::leftEarly); },
            .getHost = [this] { return m_hooks.getHost ? m_hooks.getHost() : nullptr; },
            .getParticipants = noParticipants,
            .getPartnerName = partnerName,
            .onStateChanged = rebuild,
            .showNotice = notice,
            .hideNotice =
                [this] {
                    if (m_hooks.hideNotice)
                        m_hooks.hideNotice();
                } },
        this);
    m_photo
        = new PhotoFeature({ .getMessenger = messenger,
                               .getRoomId = [this] { return std::optional<QString>(m_room.inputs().roomId); },
                               .getPartnerUserId = [this] { return m_room.inputs().matchedUserId; },
                               .getCaptureBoundary
                               = [this] { return m_hooks.getCaptureBoundary ? m_hooks.getCaptureBoundary() : nullptr; },
                               .isMounted = mounted,
                               .onStateChanged = rebuild,
                               .showNotice = notice },
            // The web view's picture cannot be captured: the photo answers with its desktop notice.
            false, this);
}

DesktopRoomFeatures::~DesktopRoomFeatures()
{
    dispose();
}

// The feature closures report here instead of emitting directly, so a callback that comes after
// dispose() causes no signal.
void DesktopRoomFeatures::rebuild()
{
    if (!m_disposed)
        emit changed();
}

// Can be called before destruction and again by the destructor; the flag makes the second call do
// nothing.
void DesktopRoomFeatures::dispose()
{
    if (m_disposed)
        return;
    // Set before the features are stopped, so what they report while stopping finds the room
    // unmounted and rebuild() stays silent.
    m_disposed = true;
    TalvioCoachService::instance().forceStop();
    // The chat's typing timer may still fire: it finds the room unmounted and sends nothing.
    m_icebreakers->reset();
    m_photo->dispose();
}

// Sorts one message by its type. A message without a type is dropped, one with an unknown type is
// logged and then ignored, and a malformed one ends in the catch below without affecting later
// messages.
void DesktopRoomFeatures::onDataMessage(const QString& senderId, const QString& text)
{
    if (m_disposed)
        return;
    try {
        const InCallMessage::Envelope envelope = InCallMessage::read(text);
        if (!envelope.type)
            return;
        const QString& type = *envelope.type;
        featuresLog(QStringLiteral("DesktopVideo: Received %1 from %2").arg(type, LogRedaction::identifier(senderId)));
        if (type == QLatin1String(InCallMessage::kExtension)) {
            m_room.handleExtensionMessage(envelope.data);
        } else if (type == QLatin1String(InCallMessage::kEndCall)) {
            m_room.handleEndCallMessage();
        } else if (type == QLatin1String(InCallMessage::kChat)) {
            m_chat->handleChatMessage(envelope.data);
        } else if (type == QLatin1String(InCallMessage::kTyping)) {
            m_chat->handleTypingMessage(envelope.data);
        } else if (type == QLatin1String(InCallMessage::kIcebreaker)) {
            // Without an index there is nothing to move to, so nothing is scheduled.
            if (const std::optional<int> index = m_icebreakers->handleMessage(envelope.data)) {
                // After the frame, so the deck the message opened is laid out.
                Clock::instance().schedule(0, this, [this, index] {
                    // The timer is bound to this object's life, but dispose() can come before
                    // destruction, so the flag is tested again.
                    if (m_disposed)
                        return;
                    if (m_hooks.onIcebreakerIndex)
                        m_hooks.onIcebreakerIndex(*index);
                    // Comes after the hook, so the flag still stands while the hook moves the
                    // deck; it is reset even when no hook is set.
                    m_icebreakers->resetSyncFlag();
                });
            }
        } else if (type == QLatin1String(InCallMessage::kPhotoRequest)) {
            m_photo->handlePhotoRequest(senderId);
        } else if (type == QLatin1String(InCallMessage::kPhotoResponse)) {
            m_photo->handlePhotoResponse(envelope.data);
        } else if (type == QLatin1String(InCallMessage::kPhotoCountdown)) {
            m_photo->handlePhotoCountdownReceived();
        }
    } catch (const JsonFormatError& error) {
        featuresLog(QStringLiteral("DesktopVideo: Error parsing data message: ") + error.message());
    }
}

void DesktopRoomFeatures::onFrameCaptured(const QString& frame)
{
    if (m_disposed || !m_room.isInCall() || frame.isEmpty())
        return;
    // The task is not awaited: the analysis goes on by itself after this method returns.
    analyzeFrame(frame);
}

// The frame is taken by value because the coroutine goes on after the caller's reference may have
// ended.
QCoro::Task<> DesktopRoomFeatures::analyzeFrame(QString frame)
{
    // One analysis at a time; frames that come meanwhile are dropped, not queued.
    if (m_isAnalyzingFrame)
        co_return;
    // Set before the first wait, so a frame that arrives while this one is suspended is turned
    // away. The returns below that find the object alive come after a reset; a new one must do so
    // too, or no further frame is analysed.
    m_isAnalyzingFrame = true;
    // The object may be deleted during a wait, so no member may be touched after a co_await until
    // this pointer has been tested.
    QPointer<DesktopRoomFeatures> self(this);
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    if (!userId || userId->isEmpty() || m_disposed) {
        m_isAnalyzingFrame = false;
        co_return;
    }
    // The integer division drops the fraction before the conversion: 12,999 ms gives 12.0 seconds.
    const double callSeconds = double(m_room.callElapsedMs() / 1000);
    const SafetyApi safety(ApiConfig::dynamicBaseUrl());
    const SafetyApiResponse<FrameAnalysisResult> reply
        = co_await safety.analyzeFrame(frame, m_room.inputs().roomId, callSeconds, m_room.inputs().token, *userId);
    if (!self)
        co_return;
    // Released before the answer is looked at, so a failed analysis does not block the next frame.
    m_isAnalyzingFrame = false;
    if (m_disposed)
        co_return;
    // No verdict (a failure status, or the default made up for a lost answer) changes nothing:
    // the strikes and the cadence stay as the service last set them.
    if (!reply.success() || !reply.data() || reply.data()->isFallback) {
        featuresLog(QStringLiteral("DesktopVideo: Frame analysis error: ")
            + reply.error().value_or(QStringLiteral("no answer from the safety service")));
        co_return;
    }
    const FrameAnalysisResult& result = *reply.data();
    // The service sends the total, so it replaces the count here instead of adding to it.
    m_strikeCount = result.strikeCount;
    m_maxStrikes = result.maxStrikes;
    emit changed();
    // A cadence below one second means stop: 0 runs stopModeration(), while 5 runs
    // updateCadence(5).
    if (result.cadenceSeconds < 1)
        m_room.runJs(QStringLiteral("stopModeration()"));
    else
        m_room.runJs(QStringLiteral("updateCadence(%1)").arg(result.cadenceSeconds));
    // Returns after the removal, so a ban's message goes to the room and is not shown as a strike
    // as well.
    if (result.banApplied) {
        m_room.removeForViolations(result.message.value_or(QStringLiteral("Removed due to repeated violations")));
        co_return;
    }
    if (result.message && !result.message->isEmpty()) {
        m_strikeMessage = result.message;
        emit changed();
        // Clears through rebuild() rather than a direct signal, since the room may have been
        // disposed before the timer fires.
        Clock::instance().schedule(kStrikeMessageMs, this, [this] {
            m_strikeMessage.reset();
            rebuild();
        });
    }
}

// Fetches the count before the coach is switched on, so it can be shown early. It is -1 for pro
// users.
QCoro::Task<> DesktopRoomFeatures::initializeCoach()
{
    QPointer<DesktopRoomFeatures> self(this);
    co_await TalvioCoachService::instance().initialize();
    if (!self || m_disposed)
        co_return;
    m_tipsRemaining = TalvioCoachService::instance().tipsRemaining();
    emit changed();
}

void DesktopRoomFeatures::toggleAICoach()
{
    // Kept before the flip, because the listeners of changed() run before the coach is started or
    // stopped.
    const bool wasActive = m_isAICoachActive;
    m_isAICoachActive = !m_isAICoachActive;
    emit changed();
    if (wasActive)
        stopAICoach();
    else
        startAICoach();
}

// The callbacks are set before listening starts, so a refusal or the first change of state already
// reaches this room.
void DesktopRoomFeatures::startAICoach()
{
    TalvioCoachService& coach = TalvioCoachService::instance();
    coach.setCallbacks(this,
        { .onTipReceived =
                [this](const CoachTip& tip) {
                    m_currentCoachTip = tip;
                    rebuild();
                },
            .onTipsRemainingChanged =
                [this](int remaining) {
                    m_tipsRemaining = remaining;
                    // True only for a free user at 0. A count of 3 turns the prompt off again, and
                    // so does the -1 of a pro user.
                    m_showCoachUpgradePrompt = remaining == 0 && !TalvioCoachService::instance().isPro();
                    rebuild();
                },
            .onError = [](const QString& text) { featuresLog(QStringLiteral("[DesktopCoach] Error: ") + text); },
            .onListeningStateChanged =
                [this](bool listening) {
                    m_isCoachListening = listening;
                    rebuild();
                } });
    // A refusal comes through onError and is only logged; the switch stays on.
    coach.startListening(m_room.inputs().roomId);
}

// The stop is not awaited, so the tip and the listening flag are cleared here at once. The
// callbacks stay set, and a report from the coach can still arrive afterwards.
void DesktopRoomFeatures::stopAICoach()
{
    TalvioCoachService::instance().stopListening();
    m_currentCoachTip.reset();
    m_isCoachListening = false;
    emit changed();
}

/*
 * Sets up, runs and tears down a call's room, and answers what arrives during the call. The
 * constructor wires the controller's callbacks, creates the in-call features, builds the views and
 * only then joins the meeting; teardown() undoes this once, views first. Messages from the partner
 * go through handleDataMessage() to the feature or handler for their type, while the controller
 * reports departures, reconnections and speakers through its own callbacks. Changes of state end
 * in rebuild(). Work that can outlive the room holds a QPointer and asks stillShown() before it
 * touches a member.
 */
#include "app/features/call/native_room/video_room_screen_v2.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/icebreaker_feature.h"
#include "app/features/call/in_call/icebreaker_overlay.h"
#include "app/features/call/in_call/in_call_notice.h"
#include "app/features/call/in_call/notice_pill.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/native_room/native_room_layers.h"
#include "app/features/call/native_room/native_room_style.h"
#include "app/features/call/native_room/partner_left_modal.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/mock_participants.h"
#include "app/platform/meeting_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/wake_lock_plugin.h"
#include "app/services/api/icebreaker/icebreaker_service.h"
#include "app/services/api/subscription/subscription_service.h"
#include "app/services/call/chime_in_call_messenger.h"
#include "app/services/call/chime_service.h"
#include "app/services/call/in_call_message.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/services/keyboard_shortcut_manager.h"
#include "app/services/screenshot_prevention_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/brand_colors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>

#include <algorithm>

namespace {

// Without noquote() QDebug would put the text in quotation marks and escape it.
void nativeRoomLog(const QString& line)
{
    qDebug().noquote() << line;
}

// The addresses exempt from screenshot prevention: the e-mail addresses, lower-cased and
// separated by commas, in TALVIO_TEST_ACCOUNTS; read at run time, in development builds only.
bool nativeRoomIsTestAccount(const std::optional<QString>& email)
{
    // The build is checked first, so outside development the variable is not even read and nobody
    // is exempt.
    if (!EnvConfig::isDevelopment() || !email || email->isEmpty())
        return false;
    const QString wanted = email->toLower();
    // Entries are trimmed and lower-cased, so a list written "a, B" matches both "a" and "b".
    // Empty entries from stray commas match nothing, because the wanted address is known to be
    // non-empty here.
    for (const QString& entry : qEnvironmentVariable("TALVIO_TEST_ACCOUNTS").split(QLatin1Char(','))) {
        if (entry.trimmed().toLower() == wanted)
            return true;
    }
    return false;
}

} // namespace

VideoRoomScreenV2::VideoRoomScreenV2(QWidget* parent)
    : VideoRoomScreenV2(Args {}, parent)
{
}

// m_isRealMode reads m_args, not the moved-from parameter, so m_args must stay declared before it
// in the class. A room id without a token, or either one empty, gives mock mode.
VideoRoomScreenV2::VideoRoomScreenV2(Args args, QWidget* parent)
    : QWidget(parent)
    , m_args(std::move(args))
    , m_isRealMode(m_args.roomId && !m_args.roomId->isEmpty() && m_args.token && !m_args.token->isEmpty())
{
    setObjectName(QStringLiteral("videoRoomScreenV2"));
    setFocusPolicy(Qt::StrongFocus);
    // Escape is the room's own key; the back action never pops the call.
    Navigator::setClosesOnEscape(this, false);
    // This count sizes the mock list below as well as the controller's input and the analytics
    // event, so the three agree.
    const int participantCount = 2;

    // 1. The controller, with the room's answers to its callbacks.
    QPointer<VideoRoomScreenV2> self(this);
    // In mock mode the controller gets neither room nor token, even if one of them was passed.
    // isMounted goes through the QPointer, so it answers false both after teardown() and after the
    // widget is gone.
    m_controller = new VideoRoomController(
        VideoRoomController::Inputs {
            .roomId = m_isRealMode ? m_args.roomId : std::nullopt,
            .token = m_isRealMode ? m_args.token : std::nullopt,
            .isGroupRoom = false,
            .isDMCall = m_args.isDMCall,
            .isAudioOnly = m_args.isAudioOnly,
            .participantCount = participantCount,
            .onDataMessage = [this](const QString& type, const Json& data,
                                 const QString& senderId) { handleDataMessage(type, data, senderId); },
            .onCallTimerStart = [this] { startCallTimer(); },
            .onPartnerLeft = [this] { onControllerPartnerLeft(); },
            .onPartnerJoinTimeout = [this] { requeueForMatchmaking(true); },
            .onConnectionRestored = [this] { onControllerConnectionRestored(); },
            .isMounted = [self] { return stillShown(self); },
        },
        this);
    // 2. Every change of the controller is shown.
    connect(m_controller, &VideoRoomController::changed, this, &VideoRoomScreenV2::rebuild);
    // A call that joined without a microphone says so once.
    connect(m_controller, &VideoRoomController::changed, this, [this] {
        // The missing microphone is reported only once an engine exists and joining is over;
        // before that its absence says nothing yet. The flag is set before the notice, so a change
        // raised while showing it cannot repeat it.
        if (!m_micNoticeShown && m_controller->chimeService() && !m_controller->isJoiningChime()
            && !m_controller->isMicAvailable()) {
            m_micNoticeShown = true;
            showMicrophoneMissing();
        }
    });
    // 3.
    m_controller->onActiveSpeakerChanged = [this](const QString& id) { onControllerActiveSpeakerChanged(id); };
    // The countdown is cancelled while the connection is down; onControllerConnectionRestored()
    // starts it again unless the call is unlimited.
    m_controller->onReconnecting = [this] { m_controller->cancelCallTimer(); };
    m_controller->onTimesUp = [this] { showTimesUpModal(); };
    // 4.
    setVideoChatFlowActive(true);
    nativeRoomLog(QStringLiteral("🎥 VideoRoomV2: set video chat flow active"));
    // 5.
    enableScreenshotPrevention();
    // 6.
    createFeatures();
    // 7. "mock_mode" is true in every mode, as the product reports it.
    MixpanelAnalyticsService::instance().track(QStringLiteral("video_call_started"),
        QVariantMap { { QStringLiteral("mock_mode"), true }, { QStringLiteral("is_group_room"), false },
            { QStringLiteral("participant_count"), participantCount } });
    // 8.
    m_controller->callStartTime = Clock::instance().now();
    // 9.
    loadLocalUserName();
    // 10.
    const QList<QVariantMap>& table = MockParticipants::table();
    // With a count of 2 this takes entries 0 and 1 of the table. Real calls get them too: the
    // list's size decides isGroupLayout(), and its length bounds the focus index.
    for (int i = 0; i < std::clamp(participantCount, 2, 8); ++i)
        m_participants.append(table[i]);
    // 11.
    installKeyHandler();
    nativeRoomLog(QStringLiteral("🎥 VideoRoomV2: Hardware keyboard handler added"));
    // 12.
    KeyboardShortcutManager::instance().suspendShortcuts();
    // 13. After the first frame.
    Clock::instance().schedule(0, this, [this] {
        // The room may have been torn down between scheduling and this call.
        if (mounted())
            setFocus();
    });
    // 14.
    setWakeLock(true);
    // 15.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The connection names this room as receiver, which is what lets teardown() cut it with a
        // single disconnect() on the application.
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (mounted())
                m_controller->handleAppLifecycleChange(appLifecycleStateOf(state));
        });
    }
    // 16.
    if (!m_isRealMode)
        startCallTimer();
    // 17. The audio-only friend call counts its seconds.
    if (m_args.isAudioOnly && m_args.isDMCall) {
        // hasAudioCallTimer() reports on this pointer, so it is created only for calls that are
        // both audio-only and between friends.
        m_audioCallTimer = new ClockTimer(this);
        m_audioCallTimer->setInterval(1000);
        connect(m_audioCallTimer, &ClockTimer::timeout, this, [this] {
            if (!mounted())
                return;
            // The time is a count of ticks, not a difference of clock readings: 65 ticks make 65
            // seconds.
            m_audioCallElapsed += std::chrono::seconds(1);
            rebuild();
        });
        m_audioCallTimer->start();
    }
    // 18.
    if (!m_args.isDMCall)
        m_icebreakerFeature->loadQuestions();
    // 19.
    loadSubscriptionTier();
    // 20.
    initializeCoach();

    // The views come after the features and the participant list and before the join in the last
    // step, so changes reported while joining find them in place.
    buildView();
    rebuild();

    // 21.
    if (m_isRealMode)
        m_controller->initializeChime();
}

VideoRoomScreenV2::~VideoRoomScreenV2()
{
    teardown();
}

// The order matters: the timer and extension are stopped through the controller before the
// controller itself is disposed near the end. The controller is a child of the room, so it is
// disposed here but deleted later by QObject.
void VideoRoomScreenV2::teardown()
{
    // The flag goes up before anything else, so a second call returns at once and mounted() is
    // already false for every callback that fires during the steps below.
    if (std::exchange(m_disposed, true))
        return;
    // The views go first: stopping the meeting below reports its attendees once more, and the
    // live tiles must not build anything while the window around the room is being torn down.
    delete std::exchange(m_layers, nullptr);
    // 1.
    setVideoChatFlowActive(false);
    nativeRoomLog(QStringLiteral("🎥 VideoRoomV2: dispose - cleared video chat flow active"));
    // 2.
    ScreenshotPreventionService::instance().disable();
    // 3.
    m_photoFeature->dispose();
    // 5. Stopped without a report.
    TalvioCoachService::instance().forceStop();
    // 6.
    delete std::exchange(m_chatFeature, nullptr);
    // 7.
    m_controller->disposeTimerAndExtension();
    // 8.
    removeKeyHandler();
    nativeRoomLog(QStringLiteral("🎥 VideoRoomV2: Hardware keyboard handler removed"));
    // 9.
    KeyboardShortcutManager::instance().resumeShortcuts();
    // 10.
    if (QCoreApplication::instance())
        disconnect(QCoreApplication::instance(), nullptr, this, nullptr);
    // 11.
    setWakeLock(false);
    // 12.
    m_controller->dispose();
    // 13.
    if (m_audioCallTimer)
        m_audioCallTimer->stop();
    if (m_manualPinTimer)
        m_manualPinTimer->stop();
}

// Called with true by the constructor and with false by teardown(). Where no wake lock plugin is
// registered the call goes on without one and only a log line tells.
void VideoRoomScreenV2::setWakeLock(bool on)
{
    auto* lock = PluginRegistry::instance().find<WakeLockPlugin>();
    if (!lock) {
        nativeRoomLog(QStringLiteral("⚠️ VideoRoomV2: No wake lock to switch"));
        return;
    }
    if (on)
        lock->enable();
    else
        lock->disable();
}

// Builds the features around small hooks instead of handing them the room. Hooks are evaluated
// when called, so a feature sees the current name, participants and engine rather than those of
// construction time.
void VideoRoomScreenV2::createFeatures()
{
    // Hooks that act on the room go through this pointer, since a feature's late answer may arrive
    // after teardown. Those that capture this directly rely on the features being the room's
    // children.
    QPointer<VideoRoomScreenV2> self(this);
    const auto isShown = [self] { return stillShown(self); };
    const auto rebuildHook = [self] {
        if (stillShown(self))
            self->rebuild();
    };
    const auto noticeHook = [self](const InCallNotice& notice) {
        if (!stillShown(self))
            return;
        // Success and failure keep their tone; any other tone is shown as plain. The notice gets
        // no icon, as the field keeps its default.
        const Notice::Tone tone = notice.tone == InCallNotice::Tone::success ? Notice::Tone::success
            : notice.tone == InCallNotice::Tone::failure                     ? Notice::Tone::failure
                                                                             : Notice::Tone::plain;
        self->showNotice({ notice.text, tone, notice.durationMs });
    };
    // Only the pointer is checked here, because messenger() itself tests for teardown and returns
    // an empty pointer.
    const auto messengerHook = [self] { return self ? self->messenger() : std::shared_ptr<InCallMessenger>(); };
    const auto partnerIdHook = [self] { return self ? self->partnerUserId() : std::nullopt; };
    const auto roomIdHook = [this] { return m_args.roomId; };
    const auto participantsHook = [this] { return m_participants; };
    const auto partnerNameHook = [this] { return m_args.partnerName; };

    // The photo is saved without the partner's id; report and block need it to reach anyone.
    m_photoFeature = new PhotoFeature({ .getMessenger = messengerHook,
                                          .getRoomId = roomIdHook,
                                          .getPartnerUserId = [] { return std::optional<QString>(); },
                                          .getCaptureBoundary = [this] { return captureBoundary(); },
                                          .isMounted = isShown,
                                          .onStateChanged = rebuildHook,
                                          .showNotice = noticeHook },
        true, this);
    m_chatFeature = new ChatFeature(
        { .getMessenger = messengerHook,
            .isMounted = isShown,
            .getLocalName = [this] { return m_localUserName; },
            .getPartnerName = partnerNameHook,
            .getParticipants = participantsHook,
            .getCallElapsed =
                [this] {
                    // Measured from the controller's start time at the moment of asking: a call
                    // begun at 12:00:00 and asked at 12:02:05 gives 125000 ms, which
                    // formatDuration() writes as "02:05".
                    return std::chrono::milliseconds(m_controller->callStartTime.msecsTo(Clock::instance().now()));
                },
            .formatDuration = [](std::chrono::milliseconds elapsed) { return formatDuration(elapsed); },
            .onChanged = rebuildHook },
        this);
    m_icebreakerFeature = new IcebreakerFeature({ .getMessenger = messengerHook,
                                                    .getCallStartTime = [this] { return m_controller->callStartTime; },
                                                    .onChanged = rebuildHook },
        IcebreakerService::instance(), this);
    // Takes the real partner lookup, unlike the photo feature above; in mock mode that lookup
    // yields no id.
    m_reportBlockFeature = new ReportBlockFeature({ .getPartnerUserId = partnerIdHook,
                                                      .getSessionToken = [this] { return m_args.token; },
                                                      .getRoomId = roomIdHook,
                                                      .onEndCall =
                                                          [self] {
                                                              // The ending is started and not waited for.
                                                              // Reporting or blocking counts as leaving early, not
                                                              // as a completed call.
                                                              if (self)
                                                                  self->endCall(SessionEndReason::leftEarly);
                                                          },
                                                      .getHost = [this] { return static_cast<QWidget*>(this); },
                                                      .getParticipants = participantsHook,
                                                      .getPartnerName = partnerNameHook,
                                                      .onStateChanged = rebuildHook,
                                                      .showNotice = noticeHook,
                                                      .hideNotice =
                                                          [self] {
                                                              if (self)
                                                                  self->m_noticeLabel->hide();
                                                          } },
        this);
}

std::shared_ptr<InCallMessenger> VideoRoomScreenV2::messenger() const
{
    // Callers must expect an empty pointer: mock mode, a room torn down and a controller without
    // an engine all lead here.
    if (!m_isRealMode || m_disposed || !m_controller->chimeService())
        return {};
    // A new messenger is made on each call around the engine the controller has now, so ask again
    // rather than keep one.
    return std::make_shared<ChimeInCallMessenger>(m_controller->chimeService());
}

std::optional<QString> VideoRoomScreenV2::partnerUserId() const
{
    ChimeService* engine = m_controller ? m_controller->chimeService() : nullptr;
    if (!m_isRealMode || !engine)
        return std::nullopt;
    const auto* meeting = PluginRegistry::instance().find<MeetingClientPlugin>();
    const QString localId = meeting ? meeting->localAttendeeId() : QString();
    for (const ParticipantInfo& info : engine->participantInfo()) {
        // Attendees without a user id are passed over. With local attendee a1 and the list a1/u1,
        // a2/(empty), a3/u3, the answer is u3.
        if (info.attendeeId != localId && !info.externalUserId.isEmpty())
            return info.externalUserId;
    }
    return std::nullopt;
}

// Nothing in here is awaited, so the whole body runs within the constructor's call although it is
// a coroutine.
QCoro::Task<> VideoRoomScreenV2::enableScreenshotPrevention()
{
    std::optional<QString> email;
    try {
        email = Preferences::instance().getEmail();
    } catch (...) {
        // Failing to read the address counts as having none, which leaves prevention switched on.
        email.reset();
    }
    if (nativeRoomIsTestAccount(email)) {
        nativeRoomLog(QStringLiteral("📸 Screenshot prevention skipped: test account"));
        co_return;
    }
    ScreenshotPreventionService& prevention = ScreenshotPreventionService::instance();
    prevention.enable();
    // Dereferencing is allowed because real mode implies a non-empty room id. The value is copied
    // into the callbacks below.
    const QString roomId = m_isRealMode ? *m_args.roomId : QStringLiteral("mock");
    prevention.setOnScreenshotTaken(this, [this, roomId] {
        if (!mounted())
            return;
        MixpanelAnalyticsService::instance().track(
            QStringLiteral("screenshot_attempted_during_video"), QVariantMap { { QStringLiteral("room_id"), roomId } });
        showNotice({ QStringLiteral("Screenshots are not allowed during video calls"), Notice::Tone::failure, 2000 });
    });
    // A recording is only tracked, whereas a screenshot also shows the user a notice.
    prevention.setOnScreenRecordingStarted(this, [this, roomId] {
        if (mounted())
            MixpanelAnalyticsService::instance().track(QStringLiteral("screen_recording_attempted_during_video"),
                QVariantMap { { QStringLiteral("room_id"), roomId } });
    });
}

QCoro::Task<> VideoRoomScreenV2::loadSubscriptionTier()
{
    // The room can be closed while the request is under way. After the co_await, this may dangle,
    // so self is checked before any member is used.
    QPointer<VideoRoomScreenV2> self(this);
    const std::optional<QString> userId = UserSession::instance().heldUserId();
    const std::optional<QString> token = UserSession::instance().heldToken();
    // Leaving early keeps the tier at its initial SubscriptionTier::none; the same holds for an
    // inactive plan or an error.
    if (!userId || userId->isEmpty() || !token || token->isEmpty()) {
        nativeRoomLog(QStringLiteral("⭐ Subscription: No user ID or token, defaulting to free tier"));
        co_return;
    }
    QString error;
    try {
        const Json answer = co_await SubscriptionService::checkSubscription(token, *userId);
        if (!stillShown(self))
            co_return;
        const auto active = answer.find("active");
        // Only a JSON true counts as active. A missing field, the number 1 or the string "true"
        // all end as the free tier.
        if (active == answer.end() || !active->is_boolean() || !active->get<bool>()) {
            nativeRoomLog(QStringLiteral("⭐ Subscription: User is on free tier"));
            co_return;
        }
        QString plan;
        if (const auto type = answer.find("plan_type"); type != answer.end() && type->is_string())
            plan = type->get<QString>().toLower();
        // An active plan is worth at least basic, so an absent or unfamiliar type still gets it.
        // The basic test comes first: "pro_monthly" gives pro, but a name holding both words gives
        // basic.
        SubscriptionTier tier = SubscriptionTier::basic;
        if (plan.contains(QLatin1String("basic")))
            tier = SubscriptionTier::basic;
        else if (plan.contains(QLatin1String("pro")) || plan.contains(QLatin1String("unlimited")))
            tier = SubscriptionTier::pro;
        m_userTier = tier;
        rebuild();
        TalvioCoachService::instance().updateSubscriptionTier(tier);
    } catch (...) {
        // From here on no member is touched, as the exception may arrive after the room is gone.
        error = exceptionText(std::current_exception());
    }
    if (!error.isEmpty())
        nativeRoomLog(QStringLiteral("⭐ Subscription: Error loading tier: ") + error);
}

void VideoRoomScreenV2::loadLocalUserName()
{
    const std::optional<QString> name = Preferences::instance().getName();
    if (mounted() && name && !name->isEmpty()) {
        m_localUserName = *name;
        // The constructor gets here before buildView(), so rebuild() must cope with views that do
        // not exist yet.
        rebuild();
    }
}

QCoro::Task<> VideoRoomScreenV2::initializeCoach()
{
    QPointer<VideoRoomScreenV2> self(this);
    co_await TalvioCoachService::instance().initialize();
    // Initialising may outlast the room, so the tips are stored only while it is still shown.
    if (!stillShown(self))
        co_return;
    m_tipsRemaining = TalvioCoachService::instance().tipsRemaining();
    rebuild();
}

void VideoRoomScreenV2::setHeartsBalance(double balance)
{
    m_heartsBalance = balance;
    rebuild();
}

// ---- received messages and controller callbacks ----

void VideoRoomScreenV2::handleDataMessage(const QString& type, const Json& data, const QString& senderId)
{
    nativeRoomLog(QStringLiteral("📨 VideoRoomV2: Received ") + type + QStringLiteral(" message from ") + senderId);
    // Each message goes to exactly one branch. An unknown type is logged and dropped, so a new
    // message type needs a branch here to have an effect.
    if (type == QLatin1String(InCallMessage::kChat))
        m_chatFeature->handleChatMessage(data);
    else if (type == QLatin1String(InCallMessage::kIcebreaker))
        handleIcebreakerMessage(data);
    else if (type == QLatin1String(InCallMessage::kTyping))
        m_chatFeature->handleTypingMessage(data);
    else if (type == QLatin1String(InCallMessage::kExtension))
        handleExtensionMessage(data);
    else if (type == QLatin1String(InCallMessage::kPhotoRequest))
        m_photoFeature->handlePhotoRequest(senderId);
    else if (type == QLatin1String(InCallMessage::kPhotoResponse))
        m_photoFeature->handlePhotoResponse(data);
    else if (type == QLatin1String(InCallMessage::kPhotoCountdown))
        m_photoFeature->handlePhotoCountdownReceived();
    else if (type == QLatin1String(InCallMessage::kEndCall))
        handleEndCallMessage(senderId);
    else
        nativeRoomLog(QStringLiteral("📨 VideoRoomV2: Unknown message type: ") + type);
}

void VideoRoomScreenV2::handleEndCallMessage(const QString& senderId)
{
    const QString ignoring = QStringLiteral("📞 VideoRoomV2: Ignoring endCall from ") + senderId;
    // Both sides may hang up at nearly the same moment; an ending already under way keeps its own
    // reason and course.
    if (m_isEndingCall) {
        nativeRoomLog(ignoring + QStringLiteral(" - already ending call"));
        return;
    }
    if (m_controller->isJoiningChime()) {
        nativeRoomLog(ignoring + QStringLiteral(" - still joining Chime"));
        return;
    }
    ChimeService* engine = m_controller->chimeService();
    // Without an engine there is no list to check against, so the sender is accepted. With
    // participants u1 and u2, a message from u9 is ignored and the call goes on.
    const bool fromParticipant = !engine
        || std::any_of(engine->participants().begin(), engine->participants().end(),
            [&](const VideoParticipant& participant) { return participant.userId == senderId; });
    if (!fromParticipant) {
        nativeRoomLog(QStringLiteral("📞 VideoRoomV2: Ignoring endCall from non-participant ") + senderId);
        return;
    }
    nativeRoomLog(QStringLiteral("📞 VideoRoomV2: Partner ") + senderId
        + QStringLiteral(" sent end call notification - navigating to results"));
    // The departure is recorded before endCall(), which starts running within this call, so the
    // ending sees it from its first step.
    m_controller->markPartnerLeft();
    endCall(SessionEndReason::completed);
}

void VideoRoomScreenV2::handleIcebreakerMessage(const Json& data)
{
    if (!mounted())
        return;
    // No index means there is no page to turn to, and nothing is scheduled.
    const std::optional<int> index = m_icebreakerFeature->handleMessage(data);
    if (!index)
        return;
    // After the next frame the pager turns to the partner's question while it is on screen; the
    // sync flag is reset either way.
    QPointer<IcebreakerFeature> feature = m_icebreakerFeature;
    // Overlay and feature are held by QPointer because teardown() deletes the layers, and the call
    // below runs only later.
    QPointer<IcebreakerOverlay> pages = m_layers ? m_layers->icebreakerOverlay() : nullptr;
    const int shared = *index;
    Clock::instance().schedule(0, this, [this, feature, pages, shared] {
        if (mounted() && pages && pages->isVisible())
            pages->jumpTo(shared);
        // This stands outside the visibility test, since a closed overlay must not leave the flag
        // set.
        if (feature)
            feature->resetSyncFlag();
    });
}

void VideoRoomScreenV2::onControllerPartnerLeft()
{
    const VideoRoomController& c = *m_controller;
    // A refund needs an extension that was confirmed and paid for; one granted free has a coin
    // count of zero and falls through to the dialog.
    if (c.isInGracePeriod && c.extensionConfirmedAt && c.extensionCoinsPaid > 0) {
        const qint64 elapsedMs = c.extensionConfirmedAt->msecsTo(Clock::instance().now());
        // The limit is exclusive: at 119999 ms the refund runs and the log says 119s, while at
        // 120000 ms it does not. The return below keeps the partner-left dialog from opening on
        // top of the refund.
        if (elapsedMs < qint64(kGracePeriodSeconds) * 1000) {
            nativeRoomLog(
                QStringLiteral("💰 Partner left within grace period (%1s) - processing refund").arg(elapsedMs / 1000));
            processGracePeriodRefund(std::chrono::milliseconds(elapsedMs));
            return;
        }
    }
    // An ending already under way shows no dialog of its own.
    if (mounted() && !m_isEndingCall && !m_isShowingEndCallModal && !c.isExtensionModalOpen)
        showPartnerLeftModal();
}

std::optional<QString> VideoRoomScreenV2::dialogPartnerName() const
{
    if (m_isRealMode)
        return m_args.partnerName;
    // Two entries are required even though only the first is read. Without a usable name the
    // result is empty, and PartnerLeftModal then writes "Partner".
    if (m_participants.size() >= 2) {
        const QString name = m_participants.first().value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            return name;
    }
    return std::nullopt;
}

void VideoRoomScreenV2::showPartnerLeftModal()
{
    // The user may answer after the room has gone, so both buttons go through this pointer. The
    // dialog is not waited for.
    QPointer<VideoRoomScreenV2> self(this);
    PartnerLeftModal::show(
        this,
        [self] {
            // False, because this partner did come; only the join timeout requeues with the
            // no-show message.
            if (self)
                self->requeueForMatchmaking(false);
        },
        [self] {
            if (self)
                self->endCall(SessionEndReason::leftEarly);
        },
        dialogPartnerName());
}

void VideoRoomScreenV2::onControllerConnectionRestored()
{
    // An unlimited call has no countdown to bring back after the reconnection.
    if (!m_controller->isUnlimited)
        startCallTimer();
    if (mounted())
        showNotice({ .text = QStringLiteral("Connection restored"),
            .tone = Notice::Tone::success,
            .durationMs = 2000,
            .icon = Notice::Icon::check });
}

void VideoRoomScreenV2::onControllerActiveSpeakerChanged(const QString& attendeeId)
{
    if (!mounted())
        return;
    // The speaker is remembered even while a tile is pinned by hand; pinning only stops the focus
    // from following.
    m_activeSpeakerId = attendeeId;
    if (!m_isManuallyPinned) {
        if (const auto* meeting = PluginRegistry::instance().find<MeetingClientPlugin>()) {
            // The meeting's attendees in their own order, the local one left out.
            QStringList ids;
            for (const MeetingAttendee& attendee : meeting->attendees()) {
                if (attendee.attendeeId != meeting->localAttendeeId())
                    ids << attendee.attendeeId;
            }
            // Attendee positions are used as participant positions. With the remote attendees a2
            // and a3, a3 speaking gives index 1. The local speaker is not in the list and gives
            // -1, so the focus stays where it was, as it does for an index beyond the
            // participants.
            const qsizetype index = ids.indexOf(attendeeId);
            if (index >= 0 && index < m_participants.size())
                m_focusedParticipantIndex = int(index);
        }
    }
    rebuild();
}

/*
 * Runs one call from joining to results. The constructor builds the views and starts joinRoom(),
 * which obtains credentials, enters the meeting, fetches the room's details and then starts the
 * countdown. The engine's changed signal, the timer and most of the buttons' handlers lead to
 * render(), which derives what each view shows from the members and the engine, then calls
 * place(). When the time is up, a sheet either extends the call or ends in navigateToResults().
 * Coroutines and sheet callbacks can outlast the widget, so they test a QPointer before touching
 * it.
 */
#include "app/features/call/older_room/video_room_screen.h"

#include "app/config/feature_flags.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/call/debug/debug_menu.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/in_call/in_call_notice.h"
#include "app/features/call/meeting_view/meeting_view.h"
#include "app/features/call/older_room/older_room_controls.h"
#include "app/features/call/older_room/older_room_style.h"
#include "app/features/call/older_room/older_room_top_bar.h"
#include "app/features/call/older_room/older_room_views.h"
#include "app/features/call/views/video_layout_manager.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/coins/subscription_paywall_screen.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/platform/meeting_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/wake_lock_plugin.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/call/chime_service.h"
#include "app/services/coins/coins_service.h"
#include "app/widgets/modals/base_dialog.h"
#include "app/widgets/modals/dialog_action.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

namespace {

void olderRoomLog(const QString& line)
{
    qDebug().noquote() << line;
}

// Does nothing where no wake lock plugin is registered.
void olderRoomWakeLock(bool on)
{
    auto* lock = PluginRegistry::instance().find<WakeLockPlugin>();
    if (!lock)
        return;
    if (on)
        lock->enable();
    else
        lock->disable();
}

// Leaves the meeting, then the backend room; errors are not reported. The engine goes after.
QCoro::Task<> olderRoomLeave(QPointer<ChimeService> engine, QString roomId, QString token)
{
    // A failed meeting leave is caught here so that the engine is still deleted and the backend is
    // still told below.
    try {
        co_await engine->leaveRoom();
    } catch (const std::exception& failure) {
        olderRoomLog(QStringLiteral("Error leaving room: ") + QString::fromUtf8(failure.what()));
    }
    // The engine may have been destroyed during the wait, hence the second look at the pointer. By
    // now it has no parent, so this is what frees it.
    if (engine)
        engine->deleteLater();
    co_await VideoChatApi::leaveRoom(roomId, token);
}

} // namespace

VideoRoomScreen::VideoRoomScreen(const QString& roomId, const QString& token, QWidget* parent)
    : QWidget(parent)
    , roomId(roomId)
    , token(token)
    , m_chimeService(new ChimeService(this))
{
    setObjectName(QStringLiteral("olderVideoRoom"));
    // The call ends through its own controls, never by the back action.
    Navigator::setClosesOnEscape(this, false);
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    // All views must exist before joinRoom() is called further down: it runs synchronously up to
    // its first co_await, and the render() in that stretch dereferences them.
    m_loadingView = new OlderRoomLoadingView(this);
    auto* error = DesktopRoomErrorView::leavingRoute(this);
    error->setBackground(style.errorPage);
    m_errorView = error;
    m_notConnected = new OlderRoomNotConnectedView(this);
    m_countPill = new OlderRoomCountPill(this);
    m_topBar = new OlderRoomTopBar(this);
    m_controls = new OlderRoomControls({ .onHeart = [this] { sendHeart(); },
                                           .onHeartLongPress = [this] { showExtensionModal(); },
                                           .onMic = [this] { toggleAudio(); },
                                           .onCamera = [this] { toggleVideo(); },
                                           .onEnd = [this] { endCall(); } },
        this);
    const bool debug = DebugMenu::isAvailable();
    // Without the debug menu the pill gets empty callbacks instead of handlers that do nothing.
    m_topBar->setPillGestures(debug ? std::function<void()>([this] { onTimerTap(); }) : nullptr,
        debug ? std::function<void()>([this] { showDebugMenu(); }) : nullptr);
    connect(m_chimeService, &ChimeService::changed, this, &VideoRoomScreen::render);

    // 1.
    joinRoom();
    // 2.
    MixpanelAnalyticsService::instance().track(
        QStringLiteral("video_call_started"), QVariantMap { { QStringLiteral("room_id"), roomId } });
    // 3.
    olderRoomWakeLock(true);
    // Skipped when the application object has no GUI, since only QGuiApplication reports state
    // changes.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (!m_disposed)
                m_chimeService->handleAppLifecycleChange(appLifecycleStateOf(state));
        });
    }
    // 4.
    CoinsService::instance().loadBalance();
    render();
}

VideoRoomScreen::~VideoRoomScreen()
{
    // Set before anything else, so that a render() or a callback reached during the teardown
    // returns at once instead of using views that are going away.
    m_disposed = true;
    // 1. and 2.
    if (m_callTimer)
        m_callTimer->stop();
    // QObject would drop these connections itself, but only after this body has run. Cut here,
    // neither the application nor the engine can call into the room while the steps below are
    // under way.
    if (QCoreApplication::instance())
        disconnect(QCoreApplication::instance(), nullptr, this, nullptr);
    disconnect(m_chimeService, nullptr, this, nullptr);
    // The meeting's views go before the meeting stops and reports its attendees once more.
    delete std::exchange(m_layout, nullptr);
    // 3. The engine outlives the room until its leave is done.
    m_chimeService->setParent(nullptr);
    // The coroutine starts at once and runs to its first suspension, so the leave is under way
    // before dispose() below. It takes its arguments by value and touches no member, which lets it
    // finish after the room is gone.
    olderRoomLeave(m_chimeService, roomId, token);
    // 4.
    olderRoomWakeLock(false);
    // 5. At once, without waiting for the leave.
    m_chimeService->dispose();
}

QCoro::Task<> VideoRoomScreen::joinRoom()
{
    // The room can be closed during each wait below. After every co_await this pointer and
    // m_disposed are tested before any member is used; a new await needs the same test.
    QPointer<VideoRoomScreen> self(this);
    // Resetting both fields puts the room into its loading state, whatever an earlier attempt left
    // behind.
    m_isLoading = true;
    m_error.reset();
    render();
    try {
        const std::optional<ChimeCredentials> credentials = co_await VideoChatApi::joinRoom(roomId, token);
        if (!self || m_disposed)
            co_return;
        if (!credentials) {
            m_error = QStringLiteral("Failed to join room");
            m_isLoading = false;
            render();
            co_return;
        }
        // Needs the credentials from the backend, so the two joins cannot run side by side. Each
        // has its own message, which tells the failing step apart on the error page.
        const bool joined = co_await m_chimeService->joinRoom(*credentials, roomId);
        if (!self || m_disposed)
            co_return;
        if (!joined) {
            m_error = QStringLiteral("Failed to connect to video");
            m_isLoading = false;
            render();
            co_return;
        }
        // Missing details do not fail the call: m_room stays empty and otherMembers() then returns
        // nobody.
        std::optional<VideoRoom> details = co_await VideoChatApi::getRoomDetails(roomId, token);
        if (!self || m_disposed)
            co_return;
        // Taken after all three requests, so the time spent joining counts neither in the reported
        // duration nor in the countdown. If joining fails it stays unset and the duration is 0.
        m_callStartTime = Clock::instance().now();
        startCallTimer();
        m_room = std::move(details);
        m_isLoading = false;
        render();
    } catch (const std::exception& failure) {
        // Logging uses no member, so it may come before the test that the room still exists.
        olderRoomLog(QStringLiteral("Error joining room: ") + QString::fromUtf8(failure.what()));
        if (!self || m_disposed)
            co_return;
        m_error = QStringLiteral("Error: ") + QString::fromUtf8(failure.what());
        m_isLoading = false;
        render();
    }
}

bool VideoRoomScreen::isCounting() const
{
    return m_callTimer && m_callTimer->isActive();
}

void VideoRoomScreen::startCallTimer()
{
    // Callers need not check for unlimited time themselves. It also means that m_isUnlimited has
    // to be cleared before a call here can restart the countdown.
    if (m_isUnlimited)
        return;
    // Created and connected once, then reused for each extension; a second connection would take
    // off two seconds per tick.
    if (!m_callTimer) {
        m_callTimer = new ClockTimer(this);
        m_callTimer->setInterval(1000);
        connect(m_callTimer, &ClockTimer::timeout, this, &VideoRoomScreen::tick);
    }
    m_callTimer->start();
}

// Counts down whatever the connection.
void VideoRoomScreen::tick()
{
    if (m_disposed) {
        m_callTimer->stop();
        return;
    }
    --m_remainingSeconds;
    // Drawn before the check, so the pill already reads 0:00 when the sheet opens. From 1 the
    // count drops to 0, is shown, and the timer stops, which keeps later ticks from asking for the
    // sheet again.
    render();
    if (m_remainingSeconds < 1) {
        m_callTimer->stop();
        showTimesUpModal();
    }
}

QString VideoRoomScreen::formatRemaining(int seconds)
{
    // Negative values read as 0:00. Seconds are padded to two digits and minutes are not: 65 gives
    // 1 and 5, shown as "1:05", and 900 gives "15:00".
    const int clamped = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(clamped / 60).arg(clamped % 60, 2, 10, QLatin1Char('0'));
}

void VideoRoomScreen::showTimesUpModal()
{
    // One times-up sheet at a time: a second request, for instance from the debug menu, is
    // dropped. Otherwise it would run the pause again over the first one.
    if (m_isExtensionModalOpen)
        return;
    m_isExtensionModalOpen = true;
    // Contains no co_await, so camera and microphone have been switched before the sheet is shown.
    pauseVideoForTimesUp();
    QPointer<VideoRoomScreen> self(this);
    ExtensionModalOptions options;
    options.userTier = SubscriptionTier::none;
    // The callbacks hold the guarded pointer instead of this, so a choice made after the room is
    // gone has no effect.
    options.onExtend = [self](ArcadeExtension choice, bool coverBoth) {
        if (self)
            self->handleArcadeExtension(choice, coverBoth);
    };
    options.onShowPaywall = [self] {
        if (self)
            self->showPaywall();
    };
    options.onTimeout = [self] {
        if (self)
            self->handleTimesUpTimeout();
    };
    // Every choice, paid or free, arrives at onExtend.
    [](QPointer<VideoRoomScreen> self, ExtensionModalOptions options) -> QCoro::Task<> {
        // The room and the options come in as parameters, which are kept in the coroutine's frame.
        // As captures they would live in the lambda object, which is destroyed at the end of this
        // statement, while the coroutine is still waiting.
        co_await ExtensionModal::show(self, self->m_extensionCount, self->m_wasExtended, std::move(options));
        if (!self || self->m_disposed)
            co_return;
        // Reached once the sheet has finished. If handleTimesUpTimeout() has already run, both
        // pause flags are false and the resume turns nothing on.
        self->m_isExtensionModalOpen = false;
        self->resumeVideoAfterTimesUp();
    }(self, std::move(options));
}

// Each flag is set only if its device was on. With the camera on and the microphone already muted,
// just the camera is switched off and remembered, so the user's own mute survives the sheet.
QCoro::Task<> VideoRoomScreen::pauseVideoForTimesUp()
{
    if (m_chimeService->isVideoEnabled()) {
        m_videoPausedForTimesUp = true;
        m_chimeService->toggleVideo();
    }
    if (m_chimeService->isAudioEnabled()) {
        m_audioMutedForTimesUp = true;
        m_chimeService->toggleAudio();
    }
    co_return;
}

QCoro::Task<> VideoRoomScreen::resumeVideoAfterTimesUp()
{
    // Only what the sheet itself turned off comes back.
    if (m_videoPausedForTimesUp && !m_chimeService->isVideoEnabled()) {
        // Because this is a toggle, the condition above also requires the camera to be off now. If
        // the user had turned it on in the meantime, toggling would switch it off again. The
        // microphone below follows the same rule.
        m_chimeService->toggleVideo();
        m_videoPausedForTimesUp = false;
    }
    if (m_audioMutedForTimesUp && !m_chimeService->isAudioEnabled()) {
        m_chimeService->toggleAudio();
        m_audioMutedForTimesUp = false;
    }
    co_return;
}

void VideoRoomScreen::handleTimesUpTimeout()
{
    // Clearing the flags first makes a later resumeVideoAfterTimesUp() do nothing, so camera and
    // microphone stay off while the results take over.
    m_videoPausedForTimesUp = false;
    m_audioMutedForTimesUp = false;
    m_isExtensionModalOpen = false;
    navigateToResults(SessionEndReason::completed);
}

// The sheet asked for while the call goes on. Unlike showTimesUpModal() it pauses neither camera
// nor microphone, leaves the countdown running and sets no timeout handler, so ignoring it does
// not end the call.
void VideoRoomScreen::showExtensionModal()
{
    QPointer<VideoRoomScreen> self(this);
    ExtensionModalOptions options;
    options.userTier = SubscriptionTier::none;
    options.onExtend = [self](ArcadeExtension choice, bool coverBoth) {
        if (self)
            self->handleArcadeExtension(choice, coverBoth);
    };
    options.onShowPaywall = [self] {
        if (self)
            self->showPaywall();
    };
    ExtensionModal::show(this, m_extensionCount, m_wasExtended, std::move(options));
}

// Applied at once, as the native room applies a confirmed choice: there is no store product
// here, and the sheet has already taken the coins of a paid one.
void VideoRoomScreen::handleArcadeExtension(ArcadeExtension choice, bool coverBoth)
{
    olderRoomLog(QStringLiteral("Extension chosen: %1 (cover both: %2)")
                     .arg(ExtensionModal::label(choice), coverBoth ? QStringLiteral("true") : QStringLiteral("false")));
    if (m_disposed)
        return;
    // Stays true for unlimited time alone; the timed branch sets it back to false before render()
    // passes it on to the bar and the controls.
    m_wasExtended = true;
    QString message;
    if (choice == ArcadeExtension::unlimited) {
        // Set along with stopping the timer, so that a later startCallTimer() does not bring the
        // countdown back.
        m_isUnlimited = true;
        if (m_callTimer)
            m_callTimer->stop();
        message = QStringLiteral("Connected! Enjoy unlimited time");
    } else {
        ++m_extensionCount;
        // The remaining time is replaced, not added to: with 40 seconds left the pill goes to
        // 15:00, not 15:40. The timer has to be started again because tick() stops it at zero.
        m_remainingSeconds = kExtendedSeconds;
        m_wasExtended = false;
        startCallTimer();
        // The 15 is kExtendedSeconds in minutes, 900 / 60, and has to change together with it.
        message = QStringLiteral("Extended by %1 minutes").arg(15);
    }
    render();
    CSnackBar::success(this, message);
}

void VideoRoomScreen::showPaywall()
{
    if (!FeatureFlags::isMonetizationFullUiEnabled())
        return;
    if (Navigator* navigator = Navigator::of(this))
        navigator->push(new SubscriptionPaywallScreen);
}

void VideoRoomScreen::sendHeart()
{
    HapticFeedback::lightImpact();
    m_heartHighlighted = true;
    render();
    // Each tap takes a new number, and only the latest one may end the highlight. With taps at 0
    // and 300 ms, the first callback at 500 ms finds 2 instead of its 1 and does nothing; the
    // second clears the heart at 800 ms.
    const quint64 serial = ++m_heartSerial;
    Clock::instance().schedule(kHeartHighlightMs, this, [this, serial] {
        if (m_disposed || serial != m_heartSerial)
            return;
        m_heartHighlighted = false;
        render();
    });
}

void VideoRoomScreen::endCall()
{
    QPointer<VideoRoomScreen> self(this);
    Navigator* navigator = Navigator::of(this);
    // The dialog's buttons are pressed later, when the navigator or the room may be gone, so both
    // are held through guarded pointers.
    QPointer<Navigator> guard(navigator);
    QList<DialogAction> actions;
    actions.append(DialogAction(QStringLiteral("Stay"), [guard] {
        if (guard)
            guard->pop();
    }));
    actions.append(DialogAction(
        QStringLiteral("Next Match"),
        [self, guard] {
            // The dialog is closed before the room moves on. "Stay" does just this first half and
            // leaves the call as it was.
            if (guard)
                guard->pop();
            if (self)
                self->navigateToResults(SessionEndReason::leftEarly);
        },
        true, true));
    BaseDialog::show(this, QStringLiteral("End Round?"),
        QStringLiteral("Are you sure you want to leave this video chat?"), nullptr, actions);
}

// The engine lists the user's own attendee as well: the name, the badges and the results are
// about the others, never the user.
QList<VideoParticipant> VideoRoomScreen::remoteParticipants() const
{
    const auto* meeting = PluginRegistry::instance().find<MeetingClientPlugin>();
    // Without the plugin or an own attendee id nobody can be told apart as the user, and the whole
    // list is returned.
    const QString self = meeting ? meeting->localAttendeeId() : QString();
    QList<VideoParticipant> others;
    for (const VideoParticipant& participant : m_chimeService->participants()) {
        if (self.isEmpty() || participant.chimeAttendeeId != self)
            others << participant;
    }
    return others;
}

// Works on the backend's member list, which is matched by user id, whereas remoteParticipants()
// matches the meeting's list by attendee id. Empty until the room's details have arrived, or if
// they carry no participants.
QList<VideoParticipant> VideoRoomScreen::otherMembers() const
{
    QList<VideoParticipant> others;
    if (!m_room || !m_room->participants)
        return others;
    const std::optional<QString> self = ownUserId();
    for (const VideoParticipant& member : *m_room->participants) {
        if (!self || member.userId != *self)
            others << member;
    }
    return others;
}

// Prefers the user id the meeting lists for the own attendee and falls back to the session's when
// the user is not in that list. May still be empty, in which case otherMembers() filters nobody
// out.
std::optional<QString> VideoRoomScreen::ownUserId() const
{
    const auto* meeting = PluginRegistry::instance().find<MeetingClientPlugin>();
    const QString self = meeting ? meeting->localAttendeeId() : QString();
    for (const VideoParticipant& participant : m_chimeService->participants()) {
        if (!self.isEmpty() && participant.chimeAttendeeId == self)
            return participant.userId;
    }
    return UserSession::instance().heldUserId();
}

std::optional<QString> VideoRoomScreen::partnerName() const
{
    // The first person of the call, even without a name; else the room's first member.
    const QList<VideoParticipant> others = remoteParticipants();
    if (!others.isEmpty())
        return others.first().username;
    const QList<VideoParticipant> members = otherMembers();
    if (!members.isEmpty())
        return members.first().username;
    return std::nullopt;
}

// Differs from partnerName() when the first other person has no name: with a first member called
// "Ana" the title is "Ana", while partnerName() stays empty. The title must have some text to
// show, the results can do without a name.
QString VideoRoomScreen::title() const
{
    const QList<VideoParticipant> others = remoteParticipants();
    if (!others.isEmpty() && others.first().username)
        return *others.first().username;
    const QList<VideoParticipant> members = otherMembers();
    if (!members.isEmpty())
        return members.first().username.value_or(QStringLiteral("Video Chat"));
    return QStringLiteral("Video Chat");
}

void VideoRoomScreen::navigateToResults(SessionEndReason reason)
{
    // The end can be reached from the dialog and from the timeout; the first one wins and its
    // reason is the one reported.
    if (m_resultsShown)
        return;
    const QDateTime end = Clock::instance().now();
    VideoSessionResult result;
    result.sessionId = roomId;
    result.roomId = roomId;
    // Both times come from the same Clock, so a call from 10:00:00 to 10:04:30 gives 270000.
    result.durationMs = m_callStartTime ? m_callStartTime->msecsTo(end) : 0;
    result.reason = reason;
    result.endTime = end;
    result.partnerName = partnerName();
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // Set only once a navigator is found, so an attempt without one does not block a later
    // attempt.
    m_resultsShown = true;
    // The results take the room's place; a dialog or sheet still open above the room goes with it.
    navigator->popUntil([this](const NavigatorRoute& route) { return route.widget() == this; });
    navigator->pushReplacement(new VideoCallResultsScreen(std::move(result)));
}

// Without a microphone the engine is left alone and the user gets a notice. Nothing is redrawn
// here: the controls read the engine's state in the next render(), which its changed signal
// triggers.
void VideoRoomScreen::toggleAudio()
{
    if (!m_chimeService->isMicrophoneAvailable()) {
        CSnackBar::warning(this, QString::fromLatin1(InCallNotice::kNoMicrophone));
        return;
    }
    m_chimeService->toggleAudio();
}

void VideoRoomScreen::toggleVideo()
{
    m_chimeService->toggleVideo();
}

// ---- debug gestures and the numbered sheet ----

void VideoRoomScreen::onTimerTap()
{
    if (!DebugMenu::isAvailable())
        return;
    // Sets the number without starting the timer. While counting, the times-up sheet follows five
    // ticks later; with the timer stopped only the display changes.
    m_remainingSeconds = 5;
    render();
}

void VideoRoomScreen::debugTogglePermanentConnection()
{
    // Flipped before the branches because startCallTimer() returns early while it is true. Going
    // back to limited time begins a full five minutes, not what was left before.
    m_isUnlimited = !m_isUnlimited;
    if (m_isUnlimited) {
        if (m_callTimer)
            m_callTimer->stop();
    } else {
        m_remainingSeconds = kCallSeconds;
        startCallTimer();
    }
    render();
}

// Shows the sheet with a handler that merely logs the choice, so no time is added and neither the
// count nor the extended flag changes.
void VideoRoomScreen::testExtensionModal()
{
    QPointer<VideoRoomScreen> self(this);
    ExtensionModalOptions options;
    options.userTier = SubscriptionTier::none;
    options.onShowPaywall = [self] {
        if (self)
            self->showPaywall();
    };
    options.onExtend = [](ArcadeExtension choice, bool coverBoth) {
        qDebug().noquote() << "🧪 Debug: Selected " + ExtensionModal::label(choice) << coverBoth;
    };
    ExtensionModal::show(this, m_extensionCount, false, std::move(options));
}

void VideoRoomScreen::showDebugMenu()
{
    if (!DebugMenu::isAvailable())
        return;
    QPointer<VideoRoomScreen> self(this);
    // Wraps an action so that it runs only while the room still exists, and hands it the room as a
    // reference.
    const auto on = [self](std::function<void(VideoRoomScreen&)> action) {
        return [self, action] {
            if (self && !self->m_disposed)
                action(*self);
        };
    };
    // Overwrites the room's real extension state before opening the sheet, and the values remain
    // after it closes. The entries below use 0, 1 and 2 extensions.
    const auto sheet = [](bool wasExtended, int count) {
        return [wasExtended, count](VideoRoomScreen& room) {
            room.m_wasExtended = wasExtended;
            room.m_extensionCount = count;
            room.showExtensionModal();
        };
    };
    const QList<DebugMenu::Section> sections {
        { QStringLiteral("Extension Modal:"),
            { { QStringLiteral("1. Extension Modal (fresh)"), on(sheet(false, 0)) },
                { QStringLiteral("2. Extension Modal (already extended)"), on(sheet(true, 1)) },
                { QStringLiteral("3. Extension Modal (max extensions)"), on(sheet(false, 2)) } } },
        { QStringLiteral("Extension Modal (Arcade):"),
            { { QStringLiteral("4. Show Extension Modal"),
                  on([](VideoRoomScreen& room) { room.testExtensionModal(); }) },
                { QStringLiteral("5. Trigger Time's Up"),
                    on([](VideoRoomScreen& room) { room.showTimesUpModal(); }) } } },
        { QStringLiteral("Other:"),
            { { QStringLiteral("8. Leave confirmation"), on([](VideoRoomScreen& room) { room.endCall(); }) },
                { QStringLiteral("9. Set timer to 5 sec"), on([](VideoRoomScreen& room) { room.onTimerTap(); }) },
                { QStringLiteral("10. Toggle permanent connection"),
                    on([](VideoRoomScreen& room) { room.debugTogglePermanentConnection(); }) } } },
    };
    DebugMenu::showSections(this, sections, QStringLiteral("Test all modal states"), QString(), false);
}

// ---- the view ----

void VideoRoomScreen::render()
{
    // Every view is refreshed from current state on each call, so callers change their fields and
    // call this without saying what changed.
    if (m_disposed)
        return;
    // Loading wins over an error, and the call's own views need neither. Within the call, the
    // connection then decides between the video and the not-connected page.
    const bool call = !m_isLoading && !m_error;
    m_loadingView->setVisible(m_isLoading);
    m_errorView->setVisible(!m_isLoading && m_error);
    if (m_error)
        static_cast<DesktopRoomErrorView*>(m_errorView)->setMessage(*m_error);
    const bool connected = m_chimeService->isConnected();
    m_notConnected->setVisible(call && !connected);
    const QList<VideoParticipant> others = remoteParticipants();
    // Everyone the grid shows: the others and the user.
    const int count = int(others.size()) + 1;
    // The video views are rebuilt only when the head count changes, so frequent renders such as
    // the one each second leave them in place. After a lost connection the hidden layout is shown
    // again if the count is the same.
    if (call && connected && (!m_layout || count != m_layoutCount)) {
        delete m_layout;
        m_layoutCount = count;
        m_layout = new VideoLayoutManager({ .participantCount = count,
                                              .localVideoView = new MeetingView(MeetingView::Shows::own),
                                              .remoteVideoView = new MeetingView(MeetingView::Shows::partner),
                                              .isViewSwapped = false },
            this);
    }
    // Also needed for a layout just built: a child added to a window already on screen stays
    // hidden until it is shown.
    if (m_layout)
        m_layout->setVisible(call && connected);
    // The people in the call, the user among them.
    const qsizetype people = m_chimeService->participants().size();
    // Taken from the engine's list and not from count, which is at least 1. With an empty list
    // count is 1 but people is 0, and the pill stays hidden.
    static_cast<OlderRoomCountPill*>(m_countPill)->setCount(int(people));
    m_countPill->setVisible(call && connected && people > 0);

    // Points into the local list, so it is valid only within this call. Null when nobody else is
    // there, which switches off the badges below.
    const VideoParticipant* first = others.isEmpty() ? nullptr : &others.first();
    m_topBar->setVisible(call);
    m_topBar->setState({ .title = title(),
        .isVerified = FeatureFlags::isVerificationEnabled() && first && first->isVerified,
        .isMuted = first && first->isMuted,
        .isVideoOff = first && !first->isVideoEnabled,
        .isReconnecting = m_chimeService->isReconnecting(),
        .quality = m_chimeService->connectionQuality(),
        .remaining = formatRemaining(m_remainingSeconds),
        .isUnlimited = m_isUnlimited,
        .wasExtended = m_wasExtended });
    m_controls->setVisible(call);
    m_controls->setState({ .showHeart = FeatureFlags::isHeartsEnabled(),
        .heartHighlighted = m_heartHighlighted,
        .wasExtended = m_wasExtended,
        .isMicOn = m_chimeService->isAudioEnabled(),
        .isCameraOn = m_chimeService->isVideoEnabled(),
        .isMicAvailable = m_chimeService->isMicrophoneAvailable() });
    // Comes after the new states, because the pill's width follows its number. The signal goes
    // last, so listeners find views and fields already up to date.
    place();
    emit stateChanged();
}

void VideoRoomScreen::place()
{
    const OlderRoomStyle& style = OlderRoomStyle::standard();
    for (QWidget* page : { m_loadingView, m_errorView, m_notConnected })
        page->setGeometry(rect());
    if (m_layout)
        m_layout->setGeometry(rect());
    const int barHeight = m_topBar->sizeHint().height();
    m_topBar->setGeometry(0, 0, width(), barHeight);
    const QSize pill = m_countPill->sizeHint();
    // Not in a Qt layout, so a wider number has to be placed anew: the pill keeps its right edge
    // and grows to the left, just under the top bar.
    m_countPill->setGeometry(
        width() - style.edgeInset - pill.width(), barHeight + style.edgeInset, pill.width(), pill.height());
    const int controls = m_controls->sizeHint().height();
    m_controls->setGeometry(0, height() - controls, width(), controls);
    // Each raise() puts a widget above those before it, so this list runs from bottom to top, with
    // the error page last. It is repeated on every call because a rebuilt layout is a new child
    // and would otherwise cover the bars.
    for (QWidget* layer : { static_cast<QWidget*>(m_layout), m_notConnected, m_countPill,
             static_cast<QWidget*>(m_topBar), static_cast<QWidget*>(m_controls), m_loadingView, m_errorView }) {
        // There is no layout until the call has first connected.
        if (layer)
            layer->raise();
    }
}

void VideoRoomScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), OlderRoomStyle::standard().page);
}

void VideoRoomScreen::resizeEvent(QResizeEvent*)
{
    // Children are positioned by hand, so a new size reaches them only through this call.
    place();
}

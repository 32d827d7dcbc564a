/*
 * Drives one matchmaking wait as a state machine: search, preview with a countdown, wait for the
 * partner's answer, match found, then the request to open a room. Service announcements, poll
 * timers and the user's taps move m_currentState, and the views hear of it through changed().
 * Coroutines that use members after a network answer first check that the controller still lives,
 * and often that the state and room are still the ones they asked about. Declines are sent without
 * waiting and gathered in m_declines; the next search awaits them before it asks the queue.
 * Nothing runs until start().
 */
#include "app/features/connect/matchmaking_waiting_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/async/exit_guard.h"
#include "app/core/session/user_session.h"
#include "app/features/connect/peep_web_view.h"
#include "app/platform/connectivity_plugin.h"
#include "app/platform/meeting_page_host.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/party_service.h"
#include "app/services/api/subscription/subscription_service.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/services/connect/video_chat_flow.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString kWaitingTag = QStringLiteral("[MatchmakingWaitingScreen]");

// The texts are plain C strings so that the table below can be constexpr;
// simulateMockMatchmaking() turns them into QString when a profile is picked.
struct MockProfile {
    const char* name;
    int age;
    const char* location;
    const char* imageUrl;
};

// Canned partners of mock matchmaking.
constexpr std::array kMockProfiles {
    MockProfile {
        "Sarah", 24, "Los Angeles, CA", "https://images.unsplash.com/photo-1494790108377-be9c29b29330?w=400" },
    MockProfile { "Michael", 28, "New York, NY", "https://images.unsplash.com/photo-1500648767791-00dcc994a43e?w=400" },
    MockProfile { "Emily", 22, "Chicago, IL", "https://images.unsplash.com/photo-1438761681033-6461ffad8d80?w=400" },
    MockProfile { "David", 26, "Austin, TX", "https://images.unsplash.com/photo-1507003211169-0a1dd7228f2b?w=400" },
};

// True only for a JSON true under the key. A null reply, a reply that is no object, a missing key,
// the number 1 or the text "true" count as false, so an odd answer is not taken for a step of the
// partner.
bool waitingFlag(const std::optional<Json>& reply, const char* key)
{
    if (!reply || !reply->is_object())
        return false;
    const auto it = reply->find(key);
    return it != reply->end() && it->is_boolean() && it->get<bool>();
}

// Yields an empty string for a failed reply, a missing key or a value of another type. Callers
// compare the result with known statuses, and such a reply then matches none of them.
QString waitingText(const std::optional<Json>& reply, const char* key)
{
    if (!reply || !reply->is_object())
        return {};
    const auto it = reply->find(key);
    return it != reply->end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// An empty result means "no usable number", so callers can keep an earlier count with value_or():
// 3 gives 3, while 3.0, "3" or a missing key gives nullopt.
std::optional<int> waitingCount(const std::optional<Json>& reply, const char* key)
{
    if (!reply || !reply->is_object())
        return std::nullopt;
    const auto it = reply->find(key);
    if (it == reply->end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<int>();
}

// An empty optional becomes an invalid QVariant, not a default value, so a reader of the match map
// can tell by isValid() that the field was not given.
QVariant optionalVariant(const auto& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// One result other than none is enough to be online. An empty list counts as offline, since any_of
// finds nothing in it.
bool waitingConnected(const QList<ConnectivityResult>& results)
{
    return std::any_of(
        results.begin(), results.end(), [](ConnectivityResult result) { return result != ConnectivityResult::none; });
}

// Leaves the queue once the declines under way are answered, so the queue no longer holds the
// declined match when it is left. The leave outlives the screen, and a quitting program waits.
QCoro::Task<> leaveAfterDeclines(MatchmakingService* service, QList<Completion> declines, QString token)
{
    // Called from the controller's destructor. This runs before the first suspension, so the
    // service is no longer a child when QObject's destructor deletes the children, and it can
    // still send the leave.
    service->setParent(nullptr);
    const ExitGuard::Hold hold;
    // Nothing here keeps the service alive through the waits below; the weak pointer tells whether
    // it is still there to be released.
    QPointer<MatchmakingService> owned(service);
    for (const Completion& declined : declines)
        co_await declined;
    if (owned)
        co_await MatchmakingService::release(owned, QStringLiteral("screen_disposed"), token);
}

} // namespace

// Only builds and wires: the timers are created stopped, and nothing is searched until start(). A
// given service becomes a child of the controller and stays one until the queue is left.
MatchmakingWaitingController::MatchmakingWaitingController(
    MatchmakingWaitingOptions options, MatchmakingService* service, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_matchmakingService(service)
    , m_peep(new PeepWebView(this))
{
    connect(m_peep, &PeepWebView::changed, this, &MatchmakingWaitingController::changed);
    connect(&ExitGuard::instance(), &ExitGuard::quitting, this, &MatchmakingWaitingController::onQuitting);
    if (service)
        service->setParent(this);
    m_searchingTips = buildSearchingTips();
    // The seconds are worked out from the start time, not counted tick by tick, so time spent with
    // the timer stopped in the background is included after a resume.
    m_elapsedTimer = periodic(1000, [this] {
        if (m_currentState != MatchmakingState::searching || !m_searchStartTime.isValid())
            return;
        m_waitTimeSeconds = int(m_searchStartTime.secsTo(Clock::instance().now()));
        emit changed();
    });
    // The index wraps: with four tips it runs 0, 1, 2, 3, 0. Every branch of buildSearchingTips()
    // returns four texts, so the modulus is not zero.
    m_tipRotationTimer = periodic(kTipRotationMs, [this] {
        if (m_currentState != MatchmakingState::searching)
            return;
        m_currentTipIndex = (m_currentTipIndex + 1) % int(m_searchingTips.size());
        emit changed();
    });
    // The tick counts down and announces the value before it acts: from 1 it goes to 0, the views
    // are told 0, and the timer stops before the automatic skip runs.
    m_countdownTimer = periodic(1000, [this] {
        --m_countdownRemaining;
        emit changed();
        if (m_countdownRemaining <= 0) {
            m_countdownTimer->stop();
            handleAutoSkip();
        }
    });
    m_ringtoneTimer = periodic(kRingtoneMs, [] { HapticFeedback::heavyImpact(); });
    // This timer and the two polls below get no tick yet, because their work depends on the room
    // or the kind of wait; restart() connects it when a match needs it.
    m_partnerResponseTimer = new ClockTimer(this);
    m_partnerResponseTimer->setSingleShot(true);
    m_partnerResponseTimer->setInterval(kPartnerResponseMs);
    m_confirmationPollTimer = new ClockTimer(this);
    m_confirmationPollTimer->setInterval(kConfirmationPollMs);
    m_previewPollTimer = new ClockTimer(this);
    m_previewPollTimer->setInterval(kPreviewPollMs);
}

// Stops what still runs, then settles the flow flag and the queue. A destructor cannot wait for an
// answer, so the queue is left by a coroutine that no longer needs the controller.
MatchmakingWaitingController::~MatchmakingWaitingController()
{
    stopMatchRingtone();
    m_previewPollTimer->stop();
    disconnectPeep();
    // The handler sits in a static slot shared by the whole program and would otherwise outlast
    // the controller that filled it.
    EnhancedNotificationService::onMatchFoundPush = nullptr;
    for (ClockTimer* timer :
        { m_elapsedTimer, m_tipRotationTimer, m_countdownTimer, m_partnerResponseTimer, m_confirmationPollTimer })
        timer->stop();
    // After navigateToVideoRoom() has taken over, the flag stays up for the call; in other cases
    // the flow ends with the screen.
    if (!m_navigatedToRoom)
        setVideoChatFlowActive(false);
    // A screen that has not left yet leaves as it goes, unless it closed by its own decision (a
    // stale queue found on resume has nothing to leave). The leave outlives the screen, and a
    // closing window waits for it.
    if (!m_options.isMockMode && !m_isExiting && !isPartyMatch() && m_matchmakingService)
        leaveAfterDeclines(m_matchmakingService, m_declines, m_options.token);
}

// Runs while the program quits and the screen still stands. An exit already decided needs no
// second answer, hence the early return.
void MatchmakingWaitingController::onQuitting()
{
    if (m_options.isMockMode || m_isExiting)
        return;
    // A match still to be answered is declined first, as Cancel does; the screen's removal then
    // leaves the queue.
    stopMatchRingtone();
    m_partnerResponseTimer->stop();
    m_confirmationPollTimer->stop();
    m_previewPollTimer->stop();
    // A party's room comes from the options when they name one, otherwise from the match map. The
    // && binds tighter than ?:, so both conditions together choose the first.
    if (m_currentState == MatchmakingState::waitingForPartner || m_currentState == MatchmakingState::matchPreview)
        declineRoom(isPartyMatch() && m_options.roomId ? m_options.roomId : matchRoom());
}

// Returns at once for a mock or party wait and when the service is already handed over, so a
// second call sends no second leave.
QCoro::Task<> MatchmakingWaitingController::leaveQueue(QString reason)
{
    if (m_options.isMockMode || isPartyMatch() || !m_matchmakingService)
        co_return;
    MatchmakingService* service = m_matchmakingService;
    // Cleared before the await, so code that runs meanwhile, the destructor included, finds no
    // service to leave with again. Its signals are cut as well, so a last status cannot move the
    // state of a screen that is leaving.
    m_matchmakingService = nullptr;
    disconnect(service, nullptr, this, nullptr);
    co_await MatchmakingService::release(service, std::move(reason), m_options.token);
}

MatchmakingSearch MatchmakingWaitingController::searchAgainRequest() const
{
    // The screen's interests and a group of two, nothing else: the preferences of the first join
    // are not asked for again.
    MatchmakingSearch search { .interests = m_options.interests.value_or(QStringList()), .options = {} };
    search.options.maxGroupSizePreference = 2;
    return search;
}

// The timer comes back stopped, and the caller decides when it starts. With the controller as
// parent and receiver, neither the timer nor its tick outlives it.
ClockTimer* MatchmakingWaitingController::periodic(qint64 ms, std::function<void()> tick)
{
    auto* timer = new ClockTimer(this);
    timer->setInterval(ms);
    connect(timer, &ClockTimer::timeout, this, std::move(tick));
    return timer;
}

void MatchmakingWaitingController::track(const QString& event, const QVariantMap& properties)
{
    MixpanelAnalyticsService::instance().track(event, properties);
}

bool MatchmakingWaitingController::ringtoneRunning() const
{
    return m_ringtoneTimer->isActive();
}

// Begins the wait in one of three ways: a canned match after a few seconds, listening to the
// service, or, for a party whose room is already known, straight into the preview. A second call
// does nothing.
void MatchmakingWaitingController::start()
{
    if (std::exchange(m_started, true))
        return;
    startElapsedTimer();
    m_tipRotationTimer->start();
    initConnectivityMonitoring();
    loadSubscriptionTier();
    track(QStringLiteral("matchmaking_started"),
        { { QStringLiteral("interests"), m_options.interests.value_or(QStringList()) },
            { QStringLiteral("mock_mode"), m_options.isMockMode } });
    if (m_options.isMockMode) {
        simulateMockMatchmaking();
    } else if (!isPartyMatch() || !m_options.roomId) {
        listenForMatch();
    } else {
        // A party's map holds only the room and perhaps the group size. Fields such as the name
        // are absent, and their readers get invalid variants.
        QVariantMap match { { QStringLiteral("roomId"), *m_options.roomId } };
        if (m_options.groupSize)
            match.insert(QStringLiteral("groupSize"), *m_options.groupSize);
        onMatchFound(match);
    }
    if (m_options.showRequeueMessage)
        emit requeueNoticeRequested();
}

// ---- the search ----

void MatchmakingWaitingController::listenForMatch()
{
    QPointer<MatchmakingWaitingController> self(this);
    // There is one slot for the program, so the latest listener replaces an earlier one. The weak
    // pointer turns a push that comes after the controller's end into nothing.
    EnhancedNotificationService::onMatchFoundPush = [self](const QString&, const std::optional<QString>&) {
        if (self)
            self->onMatchFoundPush();
    };
    if (!m_matchmakingService)
        return;
    // The service may hold a status from before this moment; its figures are shown now rather than
    // at its next announcement.
    if (const auto& status = m_matchmakingService->currentStatus()) {
        if (!m_searchStartTime.isValid())
            m_searchStartTime = status->joinedAt.toDateTime().toLocalTime();
        copyQueueFigures(*status);
        emit changed();
    }
    connect(m_matchmakingService, &MatchmakingService::changed, this, &MatchmakingWaitingController::onServiceChanged);
}

// The push is only a hint to ask now: its contents are not used, and the match arrives through
// onServiceChanged() like a polled one. Outside the search the push is ignored.
void MatchmakingWaitingController::onMatchFoundPush()
{
    if (m_currentState == MatchmakingState::searching && m_matchmakingService)
        m_matchmakingService->checkStatusNow(m_options.token);
}

void MatchmakingWaitingController::copyQueueFigures(const MatchmakingStatus& status)
{
    m_estimatedWaitSeconds = status.estimatedWaitSeconds;
    m_hasWaitData = status.hasWaitData;
    m_waitEstimate = status.waitEstimate;
    m_totalChatting = status.totalChatting;
    m_totalSearching = status.totalSearching;
    m_queueSearching = status.queueSearching;
}

// Reads a status in two ways. While the partner's answer is awaited, only the confirmation counts;
// otherwise a new match, a removal from the queue or a timeout moves the screen on. A status that
// is none of these just refreshes the figures.
void MatchmakingWaitingController::onServiceChanged()
{
    if (!m_matchmakingService || !m_matchmakingService->currentStatus())
        return;
    // Copied, so the values read below stay the same even if a slot of changed() sets off a new
    // check.
    const MatchmakingStatus status = *m_matchmakingService->currentStatus();
    if (!m_searchStartTime.isValid())
        m_searchStartTime = status.joinedAt.toDateTime().toLocalTime();
    copyQueueFigures(status);
    emit changed();

    // This branch returns whatever the confirmation says, so a matched status repeated during the
    // wait cannot be taken for a new match.
    if (m_currentState == MatchmakingState::waitingForPartner && status.isMatched()) {
        const QString confirmation = status.confirmationStatus.value_or(QString());
        if (confirmation == QLatin1String("both_accepted")) {
            m_partnerResponseTimer->stop();
            m_currentState = MatchmakingState::matchFound;
            emit changed();
            startPhotoRevealAndNavigate();
        } else if (confirmation == QLatin1String("partner_declined")) {
            m_partnerResponseTimer->stop();
            emit toastRequested(QStringLiteral("Partner skipped. Finding another match..."));
            skipAndContinueSearching();
        }
        return;
    }
    // The check of a return to searching decides for itself what its answer means.
    if (m_searchingAgain)
        return;
    // A final status is announced twice (still searching, then not): react to it once.
    if (m_lastReacted == status)
        return;
    // Stored before the reaction, so the same status announced while the reaction runs is already
    // known.
    m_lastReacted = status;
    if (status.isMatched()) {
        // After a skip the service can still report the room just left; without this check the
        // skipped match would come straight back.
        if (status.roomId == m_leftRoomId)
            return;
        // The keys set here are read again by matchRoom(), onMatchFound() and
        // navigateToVideoRoom(), so a renamed key has to change there too. Missing optional fields
        // stay invalid, which those readers test for.
        onMatchFound({ { QStringLiteral("name"), status.partnerName.value_or(QStringLiteral("Someone")) },
            { QStringLiteral("age"), optionalVariant(status.partnerAge) },
            { QStringLiteral("location"), optionalVariant(status.partnerLocation) },
            { QStringLiteral("imageUrl"), optionalVariant(status.partnerImageUrl) },
            { QStringLiteral("roomId"), optionalVariant(status.roomId) },
            { QStringLiteral("matchedUserId"), optionalVariant(status.partnerUserId) },
            { QStringLiteral("isPrivateRoom"), status.isPrivateRoom() },
            { QStringLiteral("isVerified"), status.partnerIsVerified.value_or(false) },
            { QStringLiteral("peepsRemainingToday"), optionalVariant(status.peepsRemainingToday) } });
    } else if (status.isNotInQueue()) {
        stopPollingAndShowKickedMessage(status.reasonCode);
    } else if (status.isTimeout()) {
        onTimeout();
    }
}

// An absent or unknown reason keeps the general message. The state is left as it is, and the close
// is asked for kRemovalCloseMs after the toast.
void MatchmakingWaitingController::stopPollingAndShowKickedMessage(const std::optional<QString>& reasonCode)
{
    const QString reason = reasonCode.value_or(QString());
    QString message = QStringLiteral("You are no longer in the queue");
    if (reason == QLatin1String("replaced_by_other_device"))
        message = QStringLiteral("Your search was started on another device");
    else if (reason == QLatin1String("cancelled"))
        message = QStringLiteral("Your search was cancelled");
    else if (reason == QLatin1String("timed_out"))
        message = QStringLiteral("Your search timed out");
    emit toastRequested(message);
    // Not exiting by its own decision: the removal still leaves the queue.
    ClockTimer::singleShot(kRemovalCloseMs, this, [this] { emit closeRequested(); });
}

// The elapsed and tip timers go on running, but their ticks do nothing outside the searching
// state, so the shown wait stands still. retry() leads back into the search.
void MatchmakingWaitingController::onTimeout()
{
    HapticFeedback::mediumImpact();
    m_currentState = MatchmakingState::timeout;
    emit changed();
}

// A start time that is already set is kept, so a call after a resume goes on counting from the
// original start, not from zero.
void MatchmakingWaitingController::startElapsedTimer()
{
    if (!m_searchStartTime.isValid())
        m_searchStartTime = Clock::instance().now();
    m_elapsedTimer->start();
}

// Called by the constructor, so group mode is judged by the status the service held at that
// moment. The first interest alone is the intent: Bible study texts win over group texts, and
// group texts over the plain ones.
QStringList MatchmakingWaitingController::buildSearchingTips() const
{
    const QString intent
        = m_options.interests && !m_options.interests->isEmpty() ? m_options.interests->first() : QString();
    const bool local = m_options.isLocalMode;
    if (intent == QLatin1String("bible_study")) {
        if (local)
            return { QStringLiteral("Finding a study group near you..."),
                QStringLiteral("Gathering Believers in your area..."), QStringLiteral("Preparing your study circle..."),
                QStringLiteral("Connecting you with local groups...") };
        return { QStringLiteral("Finding a study group for you..."), QStringLiteral("Gathering Believers together..."),
            QStringLiteral("Preparing your study circle..."), QStringLiteral("Connecting you with others...") };
    }
    const bool groupMode = m_matchmakingService && m_matchmakingService->currentStatus()
        && m_matchmakingService->currentStatus()->groupMode;
    if (groupMode) {
        return { local ? QStringLiteral("Finding a group near you...") : QStringLiteral("Finding a group for you..."),
            local ? QStringLiteral("Gathering Believers in your area...")
                  : QStringLiteral("Gathering Believers together..."),
            QStringLiteral("Building your conversation circle..."), QStringLiteral("Almost there...") };
    }
    if (local)
        return { QStringLiteral("Finding a Believer near you..."), QStringLiteral("Connecting you locally..."),
            QStringLiteral("Searching your community..."), QStringLiteral("Almost there...") };
    return { QStringLiteral("Finding someone to connect with..."), QStringLiteral("Searching the community..."),
        QStringLiteral("Preparing your conversation..."), QStringLiteral("Almost there...") };
}

// The look-up only reports the plan in the log; nothing on the screen depends on it.
QCoro::Task<> MatchmakingWaitingController::loadSubscriptionTier()
{
    QPointer<MatchmakingWaitingController> self(this);
    const QString token = m_options.token;
    // The task is started without being awaited, so no caller would receive an exception; a
    // failure of either look-up, or of reading the answer, ends in the catch below.
    try {
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        if (!self || !userId || userId->isEmpty())
            co_return;
        const Json subscription = co_await SubscriptionService::checkSubscription(token, *userId);
        // An answer that is no object makes value() throw and ends in the catch; a missing
        // "active" becomes null, which is not true, and ends here.
        if (!self || subscription.value("active", Json()) != true)
            co_return;
        const auto plan = subscription.find("plan_type");
        const QString planType = plan != subscription.end() && plan->is_string()
            ? QString::fromStdString(plan->get<std::string>()).toLower()
            : QString();
        // "basic" outranks the other words: "pro_monthly" is pro, while "basic_pro" and an empty
        // plan type are basic.
        const bool pro = !planType.contains(QLatin1String("basic"))
            && (planType.contains(QLatin1String("pro")) || planType.contains(QLatin1String("unlimited")));
        qDebug().noquote() << kWaitingTag << "Subscription tier:" << (pro ? "pro" : "basic");
    } catch (...) {
        qDebug().noquote() << kWaitingTag << "Subscription look-up failed";
    }
}

void MatchmakingWaitingController::initConnectivityMonitoring()
{
    // Without the plugin m_isOnline keeps the value it had, so a missing plugin does not by itself
    // mean offline here.
    if (auto* plugin = PluginRegistry::instance().find<ConnectivityPlugin>())
        m_isOnline = waitingConnected(plugin->checkConnectivity());
    ClockTimer::singleShot(kConnectivityWatchDelayMs, this, [this] {
        if (auto* plugin = PluginRegistry::instance().find<ConnectivityPlugin>())
            connect(plugin, &ConnectivityPlugin::connectivityChanged, this,
                &MatchmakingWaitingController::onConnectivityChanged);
    });
}

// Here a missing plugin does count as offline: retry() then shows the error state instead of
// starting a search.
void MatchmakingWaitingController::retryNow()
{
    auto* plugin = PluginRegistry::instance().find<ConnectivityPlugin>();
    retry(plugin && waitingConnected(plugin->checkConnectivity()));
}

void MatchmakingWaitingController::onConnectivityChanged(const QList<ConnectivityResult>& results)
{
    // The plugin may announce the same list again; only a real change goes on to setOnline().
    if (m_lastConnectivity == results)
        return;
    m_lastConnectivity = results;
    setOnline(waitingConnected(results));
}

// A loss is noted only while searching: one that comes during a preview leaves m_isOnline true,
// and the later return then finds nothing to change. A return is accepted in any state.
void MatchmakingWaitingController::setOnline(bool online)
{
    if (m_isOnline && !online && m_currentState == MatchmakingState::searching) {
        m_isOnline = false;
        qDebug().noquote() << kWaitingTag << "Connection lost while searching";
    } else if (!m_isOnline && online) {
        m_isOnline = true;
        qDebug().noquote() << kWaitingTag << "Connection back";
    }
}

// Away from the foreground the clock and the polling rest, and a return takes up a search that is
// still on. A mock wait has no queue behind it, and an exiting screen is past caring, so both
// return first.
void MatchmakingWaitingController::didChangeAppLifecycleState(AppLifecycleState state)
{
    if (m_options.isMockMode || m_isExiting)
        return;
    switch (state) {
    case AppLifecycleState::paused:
    case AppLifecycleState::inactive:
    case AppLifecycleState::hidden:
        m_elapsedTimer->stop();
        if (m_matchmakingService)
            m_matchmakingService->pausePolling();
        return;
    case AppLifecycleState::resumed:
        if (m_currentState != MatchmakingState::searching)
            return;
        if (m_searchStartTime.isValid()) {
            // The views get the right time at once instead of a second later with the first tick:
            // a search begun at 12:00:00 and resumed at 12:01:30 shows 90.
            m_waitTimeSeconds = int(m_searchStartTime.secsTo(Clock::instance().now()));
            emit changed();
        }
        startElapsedTimer();
        resumeAndGuard();
        return;
    case AppLifecycleState::detached:
        return;
    }
}

QCoro::Task<> MatchmakingWaitingController::resumeAndGuard()
{
    // Only a search that was under way can have gone stale: the status a return to searching
    // checks before it joins again is not the screen's to act on.
    if (!m_matchmakingService || !m_matchmakingService->isSearching() || m_searchingAgain)
        co_return;
    QPointer<MatchmakingWaitingController> self(this);
    co_await m_matchmakingService->resumePolling(m_options.token);
    // leaveQueue() can clear m_matchmakingService during the await, so the member is tested again
    // and not just the controller.
    if (!self || !m_matchmakingService || !m_matchmakingService->currentStatus())
        co_return;
    const MatchmakingStatus& status = *m_matchmakingService->currentStatus();
    if (status.isNotInQueue() || status.isTimeout()) {
        m_elapsedTimer->stop();
        // Set before the close is asked for, because the destructor and systemBackAction() both
        // read it to learn that the exit is decided.
        m_isExiting = true;
        emit changed();
        emit closeRequested();
    }
}

// ---- leaving ----

void MatchmakingWaitingController::showIdleCheckPrompt()
{
    // The match stays in the preview state with its countdown stopped while the prompt stands.
    // confirmStillHere() leads back to the search; kIdleKickMs without an answer ends the wait.
    m_showIdlePrompt = true;
    emit changed();
    ClockTimer::singleShot(kIdleKickMs, this, [this] {
        if (m_showIdlePrompt)
            kickToHome();
    });
}

// Lowering the flag is what disarms the pending kick, as its timer is not stopped but finds the
// flag down. The count of automatic skips is kept.
void MatchmakingWaitingController::confirmStillHere()
{
    m_showIdlePrompt = false;
    emit changed();
    skipAndContinueSearching();
}

// The leave is not awaited: leaveQueue() detaches the service before it suspends, so the screen
// can close at once without the destructor leaving again.
void MatchmakingWaitingController::kickToHome()
{
    HapticFeedback::mediumImpact();
    track(QStringLiteral("matchmaking_idle_kicked"), { { QStringLiteral("consecutive_skips"), m_consecutiveSkips } });
    leaveQueue(QStringLiteral("idle_kicked"));
    setVideoChatFlowActive(false);
    exitScreen();
}

// The flag goes up before the signals, so a close that comes back through systemBackAction() pops,
// and the destructor sees that nothing is left to decide.
void MatchmakingWaitingController::exitScreen()
{
    m_isExiting = true;
    emit changed();
    emit closeRequested();
}

// Ends the whole wait in a fixed order: timers, the peep's meeting, the decline, the queue, then
// the screen. After each await the controller may be gone, and the destructor has then done the
// rest.
QCoro::Task<> MatchmakingWaitingController::cancelMatchmaking()
{
    // m_cancelling is not lowered again. The first Cancel wins, later taps return here, and a join
    // that fails meanwhile does not raise the error state.
    if (m_isExiting || std::exchange(m_cancelling, true))
        co_return;
    QPointer<MatchmakingWaitingController> self(this);
    stopMatchRingtone();
    // Stopped before the first await, so no poll or timeout can start another search while the
    // peep is being left.
    m_partnerResponseTimer->stop();
    m_confirmationPollTimer->stop();
    m_previewPollTimer->stop();
    co_await disconnectPeep();
    if (!self)
        co_return;
    HapticFeedback::lightImpact();
    const std::optional<QString> room = isPartyMatch() && m_options.roomId ? m_options.roomId : matchRoom();
    // Only a match that still awaits an answer is declined. The request goes out before the queue
    // is left, but its reply is not waited for.
    if (m_currentState == MatchmakingState::waitingForPartner || m_currentState == MatchmakingState::matchPreview)
        declineRoom(room);
    co_await leaveQueue(QStringLiteral("user_cancelled"));
    if (!self)
        co_return;
    setVideoChatFlowActive(false);
    exitScreen();
}

// Gives up this partner and not the search: unlike cancelMatchmaking() the screen stays open and
// looks for the next match. It works only during the wait and not while a return to searching is
// under way.
QCoro::Task<> MatchmakingWaitingController::cancelWaitForPartner()
{
    if (m_currentState != MatchmakingState::waitingForPartner || m_returningToSearch)
        co_return;
    // Not awaited: a slow answer must not hold the button; the next search waits for it.
    declineRoom(matchRoom());
    co_await skipAndContinueSearching();
}

// The std::exchange stands last in the condition below, so m_leftParty is raised only when a leave
// is really sent, and a second call sends none.
void MatchmakingWaitingController::leaveFinishedParty()
{
    if (!isPartyMatch() || m_currentState != MatchmakingState::matchFound)
        return;
    // The lobby is gone and the group cannot meet here: staying in the party, unseen, would keep
    // the user in its searches.
    if (m_options.partyId && !m_options.isMockMode && !std::exchange(m_leftParty, true))
        PartyService::leaveParty(*m_options.partyId, m_options.token);
    exitScreen();
}

// Decides without acting, so the answer can be asked for beforehand; onSystemBack() carries it
// out. An exit under way comes first, since then the close must not be held up by the state.
MatchmakingWaitingController::BackAction MatchmakingWaitingController::systemBackAction() const
{
    if (m_isExiting)
        return BackAction::pop;
    switch (m_currentState) {
    case MatchmakingState::searching:
    case MatchmakingState::waitingForPartner:
        return BackAction::cancel;
    // In a two-person preview the back gesture does nothing; the match ends by an answer or by the
    // countdown. A party's preview can be cancelled.
    case MatchmakingState::matchPreview:
        return isPartyMatch() ? BackAction::cancel : BackAction::ignore;
    case MatchmakingState::matchFound:
        // Group video is not available here: nothing opens, so the party match lets the user go.
        return isPartyMatch() ? BackAction::leaveParty : BackAction::ignore;
    case MatchmakingState::timeout:
    case MatchmakingState::error:
        return BackAction::ignore;
    }
    return BackAction::ignore;
}

void MatchmakingWaitingController::onSystemBack()
{
    switch (systemBackAction()) {
    case BackAction::pop:
        emit closeRequested();
        return;
    case BackAction::cancel:
        cancelMatchmaking();
        return;
    case BackAction::leaveParty:
        leaveFinishedParty();
        return;
    case BackAction::ignore:
        return;
    }
}

// Answers the match with a skip. The guards keep a second tap, or one that comes after the state
// has moved on, from declining twice.
QCoro::Task<> MatchmakingWaitingController::skipMatch()
{
    if (m_currentState != MatchmakingState::matchPreview || m_returningToSearch || m_isExiting)
        co_return;
    stopMatchRingtone();
    m_previewPollTimer->stop();
    HapticFeedback::lightImpact();
    // A party does not search on from here: its skip declines the room and closes the screen,
    // while a single user goes back to the queue.
    if (isPartyMatch()) {
        declineRoom(m_options.roomId ? m_options.roomId : matchRoom());
        exitScreen();
        co_return;
    }
    // Not awaited: the screen searches again at once; the next search waits for the answer.
    declineRoom(matchRoom());
    // A skip is the user's own answer: the automatic skips in a row start again.
    m_consecutiveSkips = 0;
    co_await skipAndContinueSearching();
}

// Leaves the timeout or error state. Offline it only sets the message; online it starts the wait
// afresh from zero seconds and joins the queue again, or simulates a match in mock mode.
void MatchmakingWaitingController::retry(bool online)
{
    if (!online) {
        m_currentState = MatchmakingState::error;
        m_errorMessage = QStringLiteral("No internet connection. Please check your network.");
        emit changed();
        return;
    }
    // The state is reset before the join is sent, since the answer is judged below by whether the
    // screen is still searching.
    m_currentState = MatchmakingState::searching;
    m_waitTimeSeconds = 0;
    m_searchStartTime = Clock::instance().now();
    m_errorMessage.reset();
    m_isOnline = true;
    emit changed();
    if (m_options.isMockMode) {
        simulateMockMatchmaking();
        return;
    }
    if (!m_matchmakingService)
        return;
    // The coroutine takes the pointer as a parameter, not as a capture: the lambda object dies at
    // the end of this statement, and captures would die with it, while parameters live in the
    // coroutine's frame.
    [](QPointer<MatchmakingWaitingController> self) -> QCoro::Task<> {
        MatchmakingSearch search = self->searchAgainRequest();
        const MatchmakingJoinResult result = co_await self->m_matchmakingService->startMatchmaking(
            search.interests, self->m_options.token, search.options);
        // A late refusal must not overwrite a match found meanwhile or a Cancel under way, so the
        // error shows only if the screen is still searching.
        if (self && result != MatchmakingJoinResult::success && self->m_currentState == MatchmakingState::searching
            && !self->m_cancelling) {
            self->m_currentState = MatchmakingState::error;
            self->m_errorMessage = QStringLiteral("Couldn't start a new search. Please try again.");
            emit self->changed();
        }
    }(this);
}

// ---- the return to searching ----

void MatchmakingWaitingController::resetPreviewFlags()
{
    // These belong to a single match. Left standing, m_partnerPeepHandled would keep the next
    // partner's video from being fetched, and m_peepBonusGiven would withhold the extra seconds.
    m_hasPeeped = false;
    m_partnerPeepHandled = false;
    m_peepInFlight = false;
    m_partnerAccepted = false;
    m_partnerPeepVideoShown = false;
    m_peepBonusGiven = false;
}

// Brings the screen from any kind of ended match back to the search: timers off, peep left, match
// data cleared, then searchAgain(). It sends no decline; callers that owe one send it before.
QCoro::Task<> MatchmakingWaitingController::skipAndContinueSearching()
{
    // One return at a time: a second tap while the peep is being left changes nothing.
    if (std::exchange(m_returningToSearch, true))
        co_return;
    QPointer<MatchmakingWaitingController> self(this);
    // Stopped before the await below, so no tick acts on the old match while its peep is being
    // left.
    m_countdownTimer->stop();
    m_partnerResponseTimer->stop();
    m_confirmationPollTimer->stop();
    m_previewPollTimer->stop();
    co_await disconnectPeep();
    if (!self)
        co_return;
    // Lowered before the new search begins, so the next match can be skipped in its turn;
    // m_isNavigating likewise, or the next match could not open its room.
    m_returningToSearch = false;
    m_isNavigating = false;
    // Must be read before m_matchData is cleared, which would lose the room. onServiceChanged()
    // and searchAgain() compare against it to tell a new match from the one just left.
    m_leftRoomId = matchRoom();
    m_currentState = MatchmakingState::searching;
    m_matchData.clear();
    m_countdownRemaining = kPreviewSeconds;
    resetPreviewFlags();
    emit changed();
    track(QStringLiteral("match_skipped"), { { QStringLiteral("was_auto_skip"), false } });
    if (m_options.isMockMode) {
        simulateMockMatchmaking();
        co_return;
    }
    co_await searchAgain();
}

// This desktop has no push to bring the next match: ask where the search stands, poll while
// still queued, else join again.
QCoro::Task<> MatchmakingWaitingController::searchAgain()
{
    // Comes to one of three ends: polling goes on, a new match is shown, or the queue is joined
    // again. Each await is followed by a fresh check, as a Cancel may have taken the service away.
    if (!m_matchmakingService)
        co_return;
    QPointer<MatchmakingWaitingController> self(this);
    // While this is up, onServiceChanged() refreshes the figures but reacts to no match, removal
    // or timeout: the check below may still report the old match.
    m_searchingAgain = true;
    // The queue must have taken the declines in before it is asked where the search stands.
    for (const Completion& declined : std::exchange(m_declines, {}))
        co_await declined;
    if (!self || !m_matchmakingService)
        co_return;
    co_await m_matchmakingService->checkStatusNow(m_options.token);
    if (!self || !m_matchmakingService)
        co_return;
    // Lowered before the answer is judged, because the call of onServiceChanged() below would
    // otherwise return without showing the match.
    m_searchingAgain = false;
    if (m_currentState != MatchmakingState::searching)
        co_return;
    const std::optional<MatchmakingStatus> status = m_matchmakingService->currentStatus();
    // A status that is not final means the search is still queued, so polling goes on and no
    // second join is sent.
    if (status && !MatchmakingService::isFinal(*status)) {
        m_matchmakingService->continuePolling(m_options.token);
        co_return;
    }
    // A match with another room than the one left is a new partner; it takes the same way as a
    // polled one.
    if (status && status->isMatched() && status->roomId != m_leftRoomId) {
        onServiceChanged();
        co_return;
    }
    // What remains is no status at all, a removal, a timeout or the old match: the user is no
    // longer queued and joins anew.
    MatchmakingSearch search = searchAgainRequest();
    const MatchmakingJoinResult result
        = co_await m_matchmakingService->startMatchmaking(search.interests, m_options.token, search.options);
    // The error is shown only if the join failed while the screen still waits for it; a match or a
    // Cancel in the meantime takes precedence.
    if (!self || result == MatchmakingJoinResult::success || m_currentState != MatchmakingState::searching
        || m_cancelling)
        co_return;
    m_currentState = MatchmakingState::error;
    m_errorMessage = QStringLiteral("Couldn't start a new search. Please try again.");
    emit changed();
}

// Both choices come from the clock's seconds. Started at second 44, the delay is 44 % 3 + 3 = 5
// seconds; it fires at second 49, and 49 % 4 = 1 picks the second profile. The delay lies between
// 3 and 5 seconds.
void MatchmakingWaitingController::simulateMockMatchmaking()
{
    const QDateTime now = Clock::instance().now();
    const int second = now.time().second();
    ClockTimer::singleShot((second % 3 + 3) * 1000, this, [this] {
        if (m_currentState != MatchmakingState::searching)
            return;
        const MockProfile& profile = kMockProfiles[std::size_t(Clock::instance().now().time().second() % 4)];
        // The canned match has no room, so matchRoom() is empty and an acceptance goes straight to
        // the match found state.
        onMatchFound({ { QStringLiteral("name"), QString::fromUtf8(profile.name) },
            { QStringLiteral("age"), profile.age }, { QStringLiteral("location"), QString::fromUtf8(profile.location) },
            { QStringLiteral("imageUrl"), QString::fromUtf8(profile.imageUrl) } });
    });
}

// ---- the match ----

std::optional<QString> MatchmakingWaitingController::matchRoom() const
{
    // A missing key, an invalid variant and an empty text all give an empty string here, so
    // callers have a single case to test.
    const QString room = m_matchData.value(QStringLiteral("roomId")).toString();
    if (room.isEmpty())
        return std::nullopt;
    return room;
}

// Sends the decline and returns at once. The answer is tracked in m_declines, so that a later
// search or the destructor's leave can wait until the queue knows of it.
void MatchmakingWaitingController::declineRoom(const std::optional<QString>& roomId)
{
    if (!roomId || m_options.isMockMode)
        return;
    // Answered declines are dropped here, so the list holds those still under way.
    m_declines.removeIf([](const Completion& declined) { return declined.isCompleted(); });
    // The list and the coroutine hold copies of one Completion: complete() in the coroutine lets
    // those who await the list's copy go on.
    Completion answered;
    m_declines.append(answered);
    // Started without captures: room, token and completion are parameters, so they stay valid in
    // the coroutine's frame after the lambda and even the controller are gone.
    [](QString room, QString token, Completion settled) -> QCoro::Task<> {
        // The answer still goes out when the program ends meanwhile.
        const ExitGuard::Hold hold;
        // The reply is not read. What counts for those who wait is that the request has been dealt
        // with, whatever its outcome.
        co_await VideoChatApi::respondToMatch(QStringLiteral("decline"), room, token);
        settled.complete();
    }(*roomId, m_options.token, answered);
}

// Puts a match on the screen, whether polled, canned or given by a party. A match that is already
// being handled is not replaced; from searching, timeout or error a new one is accepted.
void MatchmakingWaitingController::onMatchFound(const QVariantMap& match)
{
    if (m_currentState == MatchmakingState::matchPreview || m_currentState == MatchmakingState::waitingForPartner
        || m_currentState == MatchmakingState::matchFound)
        return;
    HapticFeedback::heavyImpact();
    track(QStringLiteral("match_found"),
        { { QStringLiteral("wait_time_seconds"), m_waitTimeSeconds },
            { QStringLiteral("mock_mode"), m_options.isMockMode },
            { QStringLiteral("is_party"), m_options.partyId.has_value() } });
    m_matchData = match;
    // The number is overwritten only when the match brings one, so an earlier count survives a
    // match that says nothing about peeps.
    const QVariant peeps = match.value(QStringLiteral("peepsRemainingToday"));
    if (peeps.isValid())
        m_peepsRemaining = peeps.toInt();
    startMatchRingtone();
    if (!isPartyMatch()) {
        resetPreviewFlags();
        m_currentState = MatchmakingState::matchPreview;
        m_countdownRemaining = kPreviewSeconds;
        emit changed();
        startMatchPreviewCountdown();
        // The poll learns of the partner's peep, acceptance or decline. It needs a room to ask
        // about, which a mock match lacks.
        if (const auto room = matchRoom(); room && !m_options.isMockMode)
            startMatchPreviewPolling(*room);
        return;
    }
    // Only a "make_friends" party answers against the clock. Other parties get 0 seconds and no
    // running timer, so handleAutoSkip() is not triggered for them.
    const bool makeFriends = m_options.partyIntent == QLatin1String("make_friends");
    m_currentState = MatchmakingState::matchPreview;
    m_countdownRemaining = makeFriends ? kPreviewSeconds : 0;
    emit changed();
    if (makeFriends)
        startMatchPreviewCountdown();
}

void MatchmakingWaitingController::startMatchRingtone()
{
    m_ringtoneTimer->start();
}

void MatchmakingWaitingController::stopMatchRingtone()
{
    m_ringtoneTimer->stop();
}

void MatchmakingWaitingController::startMatchPreviewCountdown()
{
    // Stopped first, so a countdown still running from before does not shorten the first second of
    // the new one.
    m_countdownTimer->stop();
    m_countdownTimer->start();
}

// Gives a reused timer a new tick. The old connection is cut first, or the tick of an earlier room
// would run beside the new one. A timer made by periodic() must not pass through here, as it would
// lose its fixed tick.
void MatchmakingWaitingController::restart(ClockTimer* timer, std::function<void()> tick)
{
    timer->stop();
    disconnect(timer, &ClockTimer::timeout, this, nullptr);
    connect(timer, &ClockTimer::timeout, this, std::move(tick));
    timer->start();
}

void MatchmakingWaitingController::startMatchPreviewPolling(const QString& roomId)
{
    restart(m_previewPollTimer, [this, roomId] { previewPollTick(roomId); });
}

// Takes the room by value, since the coroutine can still be waiting when restart() has already
// destroyed the lambda that held it.
QCoro::Task<> MatchmakingWaitingController::previewPollTick(QString roomId)
{
    // acceptMatch() and peepMatch() leave the preview without stopping this poll; the next tick
    // notices and stops it here.
    if (m_currentState != MatchmakingState::matchPreview) {
        m_previewPollTimer->stop();
        co_return;
    }
    QPointer<MatchmakingWaitingController> self(this);
    const std::optional<Json> reply = co_await VideoChatApi::matchPreviewStatus(roomId, m_options.token);
    // A late answer about a match that is over changes nothing.
    if (!self || !reply || matchRoom() != roomId || m_currentState != MatchmakingState::matchPreview)
        co_return;
    // Looked at first: when the partner has declined, a peep or acceptance in the same answer no
    // longer matters.
    if (waitingFlag(reply, "partner_declined")) {
        m_previewPollTimer->stop();
        stopMatchRingtone();
        co_await skipAndContinueSearching();
        co_return;
    }
    if (waitingFlag(reply, "partner_peeped") && !m_partnerPeepHandled) {
        // Raised before the await, because the next tick can come while the video is still being
        // set up and would subscribe a second time.
        m_partnerPeepHandled = true;
        co_await subscribeToPeepVideo(roomId);
        if (!self)
            co_return;
        // The extra seconds are given once for a match, also when the subscription brought no
        // video.
        if (!m_peepBonusGiven) {
            m_peepBonusGiven = true;
            m_countdownRemaining += kPeepBonusSeconds;
            emit changed();
        }
    }
    // This only tells the views. The state stays in the preview, as the user has yet to answer.
    if (waitingFlag(reply, "partner_accepted") && !m_partnerAccepted) {
        m_partnerAccepted = true;
        emit changed();
    }
}

// Runs when the countdown reaches zero without an answer and counts it as a decline. What follows
// depends on who waits: a party goes back, a single user searches on or is asked whether they are
// still there.
void MatchmakingWaitingController::handleAutoSkip()
{
    stopMatchRingtone();
    m_countdownTimer->stop();
    if (m_options.partyIntent == QLatin1String("make_friends")) {
        declineRoom(m_options.roomId ? m_options.roomId : matchRoom());
        emit toastRequested(QStringLiteral("Time expired. Returning to party..."));
        exitScreen();
        return;
    }
    ++m_consecutiveSkips;
    declineRoom(matchRoom());
    track(QStringLiteral("match_auto_skipped"), { { QStringLiteral("consecutive_skips"), m_consecutiveSkips } });
    // The count is not reset by the prompt, so with a threshold of N the question comes at the
    // Nth, 2Nth and 3Nth automatic skip in a row. An acceptance, a peep or a skip by hand starts
    // the count again.
    if (m_consecutiveSkips % kIdleSkipThreshold == 0) {
        showIdleCheckPrompt();
        return;
    }
    skipAndContinueSearching();
}

// Sends the acceptance and chooses the next state from the reply. It is also the fallback of a
// refused peep, and then starts from the waiting state instead of the preview.
QCoro::Task<> MatchmakingWaitingController::acceptMatch()
{
    if (m_acceptInFlight || m_isExiting)
        co_return;
    stopMatchRingtone();
    m_countdownTimer->stop();
    m_consecutiveSkips = 0;
    HapticFeedback::heavyImpact();
    track(QStringLiteral("match_accepted"), { { QStringLiteral("countdown_remaining"), m_countdownRemaining } });
    const std::optional<QString> room = matchRoom();
    // With nobody to ask, the match counts as found at once and the photo reveal runs.
    if (!room || m_options.isMockMode) {
        m_currentState = MatchmakingState::matchFound;
        emit changed();
        startPhotoRevealAndNavigate();
        co_return;
    }
    QPointer<MatchmakingWaitingController> self(this);
    m_acceptInFlight = true;
    const std::optional<Json> reply
        = co_await VideoChatApi::respondToMatch(QStringLiteral("accept"), *room, m_options.token);
    if (!self)
        co_return;
    m_acceptInFlight = false;
    // A skip or a new match during the await has changed the room, or emptied it, and the reply
    // then concerns a match that is over.
    if (matchRoom() != room)
        co_return;
    const QString status = waitingText(reply, "status");
    if (!isPartyMatch()) {
        if (status == QLatin1String("both_accepted")) {
            m_currentState = MatchmakingState::matchFound;
            emit changed();
            startPhotoRevealAndNavigate();
            co_return;
        }
        // Any other status lands here too, including the empty one of a failed reply. The poll
        // then finds out how the partner answered, and the response timer limits the wait.
        m_currentState = MatchmakingState::waitingForPartner;
        emit changed();
        startConfirmationPolling(*room);
        startPartnerResponseTimer(PartnerWait::accept);
        co_return;
    }
    if (status == QLatin1String("ready_to_join") || status == QLatin1String("all_accepted")) {
        m_currentState = MatchmakingState::matchFound;
        emit changed();
        startPhotoRevealAndNavigate();
    } else if (status == QLatin1String("match_failed")) {
        emit toastRequested(QStringLiteral("Someone declined. Returning to party..."));
        exitScreen();
    } else {
        m_currentState = MatchmakingState::waitingForPartner;
        // Without a count in the reply, the user's own acceptance makes 1, and the total falls
        // back to the size of the group: a bare reply in a group of 4 shows 1 of 4. An unknown
        // size gives 0.
        m_acceptedCount = waitingCount(reply, "accepted_count").value_or(1);
        m_totalParticipants = waitingCount(reply, "total_participants").value_or(m_options.groupSize.value_or(0));
        emit changed();
        startPartyConfirmationPolling(*room);
        // Only this kind of party has a limit on the wait; others wait until the poll reports an
        // end or the user cancels.
        if (m_options.partyIntent == QLatin1String("make_friends"))
            startPartnerResponseTimer(PartnerWait::party);
    }
}

// One timer serves the three kinds of wait, and restart() replaces the tick of an earlier one. On
// expiry a party closes the screen, while an accepted or peeped match goes back to the search.
void MatchmakingWaitingController::startPartnerResponseTimer(PartnerWait wait)
{
    restart(m_partnerResponseTimer, [this, wait] {
        // The shot may come after an answer has already moved the state on, and then has nothing
        // to do.
        if (m_currentState != MatchmakingState::waitingForPartner)
            return;
        if (wait == PartnerWait::party) {
            emit toastRequested(QStringLiteral("Not everyone accepted. Returning to party..."));
            exitScreen();
            return;
        }
        // A peep's wait is tracked as such, also when its page never ran.
        if (wait == PartnerWait::peep)
            track(QStringLiteral("peep_failure"),
                { { QStringLiteral("reason"), QStringLiteral("partner_timeout") },
                    { QStringLiteral("platform"), QStringLiteral("macOS") },
                    { QStringLiteral("room_id"), matchRoom().value_or(QString()) } });
        m_confirmationPollTimer->stop();
        emit toastRequested(QStringLiteral("Partner did not respond. Finding another match..."));
        skipAndContinueSearching();
    });
}

void MatchmakingWaitingController::startConfirmationPolling(const QString& roomId)
{
    restart(m_confirmationPollTimer, [this, roomId] { confirmationPollTick(roomId); });
}

// Asks for the partner's answer while the user waits. onServiceChanged() may report the same
// outcome, so the state is compared again after each await.
QCoro::Task<> MatchmakingWaitingController::confirmationPollTick(QString roomId)
{
    if (m_currentState != MatchmakingState::waitingForPartner) {
        m_confirmationPollTimer->stop();
        co_return;
    }
    QPointer<MatchmakingWaitingController> self(this);
    const std::optional<Json> reply = co_await VideoChatApi::matchPreviewStatus(roomId, m_options.token);
    if (!self || !reply || m_currentState != MatchmakingState::waitingForPartner || matchRoom() != roomId)
        co_return;
    // The flag is shared with previewPollTick(), so a peep already handled in the preview is not
    // subscribed to again.
    if (waitingFlag(reply, "partner_peeped") && !m_partnerPeepHandled) {
        m_partnerPeepHandled = true;
        co_await subscribeToPeepVideo(roomId);
        // Setting up the video takes time, in which the wait may have ended or another match
        // begun; the rest of this reply would then be out of date.
        if (!self || m_currentState != MatchmakingState::waitingForPartner || matchRoom() != roomId)
            co_return;
    }
    if (waitingFlag(reply, "partner_accepted")) {
        if (m_hasPeeped)
            track(QStringLiteral("peep_accept_transition"),
                { { QStringLiteral("room_id"), roomId }, { QStringLiteral("platform"), QStringLiteral("macOS") },
                    { QStringLiteral("immediate"), false } });
        m_confirmationPollTimer->stop();
        m_partnerResponseTimer->stop();
        m_currentState = MatchmakingState::matchFound;
        emit changed();
        // The room opens 1.5 seconds after the state change, a fixed pause instead of the reveal's
        // length used by startPhotoRevealAndNavigate().
        navigateAfter(1500);
    } else if (waitingFlag(reply, "partner_declined")) {
        m_confirmationPollTimer->stop();
        m_partnerResponseTimer->stop();
        emit toastRequested(QStringLiteral("Partner skipped. Finding another match..."));
        co_await skipAndContinueSearching();
    }
}

void MatchmakingWaitingController::startPartyConfirmationPolling(const QString& roomId)
{
    restart(m_confirmationPollTimer, [this, roomId] { partyConfirmationPollTick(roomId); });
}

// Unlike the poll of a two-person match, a failed reply is not sorted out first: its counts fall
// back to the present ones and its empty status matches nothing, so the next tick just tries
// again.
QCoro::Task<> MatchmakingWaitingController::partyConfirmationPollTick(QString roomId)
{
    if (m_currentState != MatchmakingState::waitingForPartner) {
        m_confirmationPollTimer->stop();
        co_return;
    }
    // The group's progress comes with the answer to the acceptance, given again.
    QPointer<MatchmakingWaitingController> self(this);
    const std::optional<Json> reply
        = co_await VideoChatApi::respondToMatch(QStringLiteral("accept"), roomId, m_options.token);
    if (!self || m_currentState != MatchmakingState::waitingForPartner)
        co_return;
    m_acceptedCount = waitingCount(reply, "accepted_count").value_or(m_acceptedCount);
    m_totalParticipants = waitingCount(reply, "total_participants").value_or(m_totalParticipants);
    emit changed();
    const QString status = waitingText(reply, "status");
    // Either status means the whole group is in. The timers stop before the state changes, so no
    // timeout can call the match off during the pause.
    if (status == QLatin1String("ready_to_join") || status == QLatin1String("all_accepted")) {
        m_confirmationPollTimer->stop();
        m_partnerResponseTimer->stop();
        m_currentState = MatchmakingState::matchFound;
        emit changed();
        navigateAfter(1500);
    } else if (status == QLatin1String("match_failed")) {
        m_confirmationPollTimer->stop();
        m_partnerResponseTimer->stop();
        emit toastRequested(QStringLiteral("Match didn't go through. Returning to party..."));
        exitScreen();
    }
}

// The photo reveal runs for its animation's length before the room opens; the views own the
// animation, so the controller waits for the same time.
void MatchmakingWaitingController::startPhotoRevealAndNavigate()
{
    navigateAfter(kPhotoRevealMs + kRevealPauseMs);
}

void MatchmakingWaitingController::navigateAfter(qint64 ms)
{
    ClockTimer::singleShot(ms, this, [this] {
        // A poll and the service can both report the acceptance and each schedule an opening; the
        // first to fire wins. The flag stays up until skipAndContinueSearching() lowers it for the
        // next match.
        if (m_isNavigating)
            return;
        m_isNavigating = true;
        navigateToVideoRoom();
    });
}

QCoro::Task<> MatchmakingWaitingController::navigateToVideoRoom()
{
    // Raised first, so a screen that closes from here on leaves the flow marked as active.
    m_navigatedToRoom = true;
    const qint64 startedMs = Clock::instance().monotonicMs();
    QPointer<MatchmakingWaitingController> self(this);
    // Read before disconnectPeep(), which ends the session and with it the answer.
    const bool hadPeep = m_peep->sessionActive();
    if (hadPeep)
        track(QStringLiteral("peep_leave_start"), { { QStringLiteral("platform"), QStringLiteral("macOS") } });
    // The peep's meeting is left before a room is asked for, so that the two do not run side by
    // side.
    co_await disconnectPeep();
    if (!self)
        co_return;
    track(QStringLiteral("video_room_navigate"),
        { { QStringLiteral("platform"), QStringLiteral("macOS") }, { QStringLiteral("had_peep"), hadPeep },
            { QStringLiteral("preconnected_handoff_eligible"), false },
            { QStringLiteral("peep_to_room_handoff_ms"), Clock::instance().monotonicMs() - startedMs },
            { QStringLiteral("room_id"), matchRoom().value_or(QString()) } });
    m_previewPollTimer->stop();
    if (m_options.isMockMode) {
        emit mockRoomRequested();
        co_return;
    }
    // A party's way ends here with a notice and the state stays at match found;
    // leaveFinishedParty() is then the way out.
    if (isPartyMatch()) {
        if (m_options.roomId || matchRoom())
            emit toastRequested(QStringLiteral("Group video is not yet available on this platform"));
        co_return;
    }
    const std::optional<QString> room = matchRoom();
    if (!room) {
        // Nothing to open: search again rather than stay on a match that leads nowhere.
        qDebug().noquote() << kWaitingTag << "Matched without a room";
        // No room opens after all, so the destructor must again be able to end the flow.
        m_navigatedToRoom = false;
        emit toastRequested(QStringLiteral("Couldn't open this match. Finding another match..."));
        co_await skipAndContinueSearching();
        co_return;
    }
    const QString name = m_matchData.value(QStringLiteral("name")).toString();
    // The first name is the text before the first space: "Anna Maria" gives "Anna". An empty name
    // and a missing user id are passed on as nullopt, not as empty strings.
    MatchedRoom matched { .roomId = *room,
        .token = m_options.token,
        .matchedUserId = m_matchData.value(QStringLiteral("matchedUserId")).isValid()
            ? std::optional<QString>(m_matchData.value(QStringLiteral("matchedUserId")).toString())
            : std::nullopt,
        .firstName = name.isEmpty() ? std::nullopt : std::optional<QString>(name.split(QLatin1Char(' ')).first()),
        .isVerified = m_matchData.value(QStringLiteral("isVerified")).toBool(),
        .isPrivateRoom = m_matchData.value(QStringLiteral("isPrivateRoom")).toBool() };
    // The service's search travels with the room; without a service the field keeps its default.
    if (m_matchmakingService)
        matched.search = m_matchmakingService->search();
    emit desktopRoomRequested(matched);
}

// ---- peeping ----

QString MatchmakingWaitingController::peepIdempotencyKey(
    const QString& roomId, const QString& userId, qint64 microseconds)
{
    // The time is written in base 36 to keep the key short. Room "r1", user "u1" and 1000
    // microseconds give "r1_u1_rs", as 1000 = 27 * 36 + 28 and these digits are r and s.
    return roomId + QLatin1Char('_') + userId + QLatin1Char('_') + QString::number(microseconds, 36);
}

// Records why the peep failed and turns the tap into a plain acceptance, so the user's interest in
// the match is not lost. A toast is shown only when the caller gives one.
QCoro::Task<> MatchmakingWaitingController::acceptInsteadOfPeep(
    const QString& reason, QVariantMap properties, std::optional<QString> toast)
{
    properties.insert(QStringLiteral("reason"), reason);
    properties.insert(QStringLiteral("platform"), QStringLiteral("macOS"));
    track(QStringLiteral("peep_failure"), properties);
    // acceptMatch() starts the poll again if the partner's answer is still due; until its reply is
    // in, no poll should decide the match.
    m_confirmationPollTimer->stop();
    if (toast)
        emit toastRequested(*toast);
    co_await acceptMatch();
}

// Shows the user's video to the partner while waiting for the answer. The steps are: enter the
// waiting state, send the request, sort out refusals, start the meeting page, and only then limit
// the wait.
QCoro::Task<> MatchmakingWaitingController::peepMatch()
{
    if (m_peepInFlight)
        co_return;
    m_peepInFlight = true;
    stopMatchRingtone();
    m_countdownTimer->stop();
    m_consecutiveSkips = 0;
    HapticFeedback::heavyImpact();
    const QString platform = QStringLiteral("macOS");
    track(QStringLiteral("peep_click"),
        { { QStringLiteral("countdown_remaining"), m_countdownRemaining }, { QStringLiteral("platform"), platform } });
    const std::optional<QString> room = matchRoom();
    // Without a room there is no partner to peep at, so the tap becomes an acceptance. The flag is
    // lowered first, as no request is under way.
    if (!room || m_options.isMockMode) {
        m_peepInFlight = false;
        co_await acceptMatch();
        co_return;
    }
    // The state changes before the request is sent, so the screen answers the tap at once, and the
    // poll can already pick up the partner's decision while the peep is being set up.
    m_hasPeeped = true;
    m_currentState = MatchmakingState::waitingForPartner;
    emit changed();
    startConfirmationPolling(*room);

    QPointer<MatchmakingWaitingController> self(this);
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    if (!self)
        co_return;
    // The clock gives milliseconds, so the last three digits are zero; two peeps get different
    // keys only if they start in different milliseconds.
    const qint64 micros = Clock::instance().now().toMSecsSinceEpoch() * 1000;
    const QString key = peepIdempotencyKey(*room, userId.value_or(QString()), micros);
    track(QStringLiteral("peep_request_sent"),
        { { QStringLiteral("room_id"), *room }, { QStringLiteral("platform"), platform } });
    const std::optional<Json> reply
        = co_await VideoChatApi::respondToMatch(QStringLiteral("peep"), *room, m_options.token, key);
    if (!self)
        co_return;
    m_peepInFlight = false;
    // The remaining count is taken before the status is sorted out, so an answer that refuses the
    // peep still updates it.
    if (reply && reply->is_object()) {
        const auto left = reply->find("peeps_remaining_today");
        if (left != reply->end() && left->is_number_integer()) {
            m_peepsRemaining = left->get<int>();
            emit changed();
        }
    }
    const QString status = waitingText(reply, "status");
    // Refused or failed: the reason, what goes with it, and what the user is told.
    QString refusal;
    QVariantMap refusalProperties;
    std::optional<QString> refusalToast;
    // An empty refusal means the peep went through or has another status handled further down. A
    // failed request counts as a refusal too, which is why reply can be used without a test after
    // this block.
    if (!reply) {
        refusal = QStringLiteral("api_null");
        refusalProperties.insert(QStringLiteral("room_id"), *room);
    } else if (status == QLatin1String("daily_peep_limit_reached")) {
        refusal = QStringLiteral("daily_limit");
        refusalToast = QStringLiteral("No peeps left today. Accepting the match instead.");
    } else if (status == QLatin1String("rate_limited")) {
        const QString reasonCode = waitingText(reply, "reason_code");
        refusal = QStringLiteral("rate_limited");
        refusalProperties.insert(
            QStringLiteral("reason_code"), reasonCode.isEmpty() ? QStringLiteral("unknown") : reasonCode);
        refusalToast = QStringLiteral("Too many peeps just now. Accepting the match instead.");
    }
    if (!refusal.isEmpty()) {
        co_await acceptInsteadOfPeep(refusal, refusalProperties, refusalToast);
        co_return;
    }
    // The match has already had an answer from the user. No new page is started, and the poll
    // begun above goes on watching for the partner.
    if (status == QLatin1String("duplicate_action") || status == QLatin1String("already_responded")) {
        track(QStringLiteral("peep_failure"),
            { { QStringLiteral("reason"), status }, { QStringLiteral("platform"), platform } });
        co_return;
    }
    // An expired match needs no decline; the screen goes straight back to the search.
    if (status == QLatin1String("match_expired")) {
        track(QStringLiteral("peep_failure"),
            { { QStringLiteral("reason"), status }, { QStringLiteral("platform"), platform } });
        m_confirmationPollTimer->stop();
        co_await skipAndContinueSearching();
        co_return;
    }

    // A null reply has returned above as "api_null". On a reply that is no object contains()
    // yields false, and no page is started.
    const bool hasCredentials = reply->contains("chime_credentials");
    track(QStringLiteral("peep_attendee_created"),
        { { QStringLiteral("room_id"), *room }, { QStringLiteral("platform"), platform },
            { QStringLiteral("has_credentials"), hasCredentials } });
    if (hasCredentials) {
        co_await initPeepChime((*reply)["chime_credentials"]);
        if (!self)
            co_return;
    }
    // Without a running session the views must not show the user as peeping. The wait for the
    // partner goes on as after a plain acceptance.
    if (!m_peep->sessionActive()) {
        track(QStringLiteral("peep_failure"),
            { { QStringLiteral("reason"), QStringLiteral("init_no_session") }, { QStringLiteral("room_id"), *room },
                { QStringLiteral("platform"), platform } });
        m_hasPeeped = false;
        emit changed();
    }
    // The partner had accepted before the peep, so there is nothing to wait for and the reveal
    // starts directly.
    if (status == QLatin1String("both_accepted")) {
        track(QStringLiteral("peep_accept_transition"),
            { { QStringLiteral("room_id"), *room }, { QStringLiteral("platform"), platform },
                { QStringLiteral("immediate"), true } });
        m_confirmationPollTimer->stop();
        m_currentState = MatchmakingState::matchFound;
        emit changed();
        startPhotoRevealAndNavigate();
        co_return;
    }
    // Started only now, so the time taken to set up the meeting page is not taken from the
    // partner's time to answer.
    startPartnerResponseTimer(PartnerWait::peep);
}

QCoro::Task<> MatchmakingWaitingController::initPeepChime(Json credentials)
{
    // One page at a time: the partner's video, if it ran, ends as the user's own camera starts.
    m_partnerPeepVideoShown = false;
    // Measured with the monotonic clock, so a change of the system time does not distort the
    // duration.
    const qint64 started = Clock::instance().monotonicMs();
    QPointer<MatchmakingWaitingController> self(this);
    co_await initPeepWebView(std::move(credentials), true);
    if (!self)
        co_return;
    track(QStringLiteral("peep_stream_connected"),
        { { QStringLiteral("platform"), QStringLiteral("macOS") },
            { QStringLiteral("mode"), QStringLiteral("publish") },
            { QStringLiteral("peep_connected_ms"), Clock::instance().monotonicMs() - started } });
    emit changed();
}

// Fetches the partner's video in two steps: ask for the credentials of the meeting, then start the
// page in receiving mode.
QCoro::Task<> MatchmakingWaitingController::subscribeToPeepVideo(QString roomId)
{
    const qint64 started = Clock::instance().monotonicMs();
    QPointer<MatchmakingWaitingController> self(this);
    const std::optional<Json> reply = co_await VideoChatApi::peepSubscribe(roomId, m_options.token);
    // Ends quietly without credentials. Both callers have marked the peep as handled beforehand,
    // so it is not asked for again for this match.
    if (!self || !reply || !reply->is_object() || !reply->contains("chime_credentials"))
        co_return;
    co_await initPeepWebView((*reply)["chime_credentials"], false);
    if (!self)
        co_return;
    track(QStringLiteral("peep_subscribe_connected"),
        { { QStringLiteral("platform"), QStringLiteral("macOS") },
            { QStringLiteral("mode"), QStringLiteral("subscribe") },
            { QStringLiteral("peep_connected_ms"), Clock::instance().monotonicMs() - started } });
    m_partnerPeepVideoShown = true;
    emit changed();
}

// Serves both directions through the single page: with publishVideo the user's camera is sent,
// without it the partner's video is received. The mode also labels the tracked event.
QCoro::Task<bool> MatchmakingWaitingController::initPeepWebView(Json credentials, bool publishVideo)
{
    const QString mode = publishVideo ? QStringLiteral("publish") : QStringLiteral("subscribe");
    QPointer<MatchmakingWaitingController> self(this);
    const bool started = co_await m_peep->start(std::move(credentials), publishVideo);
    // The page was started for a controller that is gone; false tells the caller not to count on
    // it.
    if (!self)
        co_return false;
    if (started)
        track(QStringLiteral("peep_stream_connected"),
            { { QStringLiteral("platform"), QStringLiteral("macOS") }, { QStringLiteral("mode"), mode } });
    else
        track(QStringLiteral("peep_failure"),
            { { QStringLiteral("reason"), QStringLiteral("webview_init_exhausted") },
                { QStringLiteral("platform"), QStringLiteral("macOS") }, { QStringLiteral("mode"), mode } });
    co_return started;
}

// Gathers what the views need about the page, which may be absent; the view is then null.
PeepViewState MatchmakingWaitingController::peepViewState() const
{
    MeetingPageHost* page = m_peep->page();
    // What the one page shows decides whose video it is.
    const bool publishing = m_peep->publishing();
    // Both flags depend on the publishing mode in opposite ways, so at most one of them is true,
    // even if m_hasPeeped and m_partnerPeepVideoShown are both set.
    return { .view = page ? page->view() : nullptr,
        .running = m_peep->sessionActive(),
        .ownPeep = m_hasPeeped && publishing,
        .partnerPeep = m_partnerPeepVideoShown && !publishing };
}

QCoro::Task<> MatchmakingWaitingController::disconnectPeep()
{
    // Lowered before the await, so the next match can be peeped at even if the answer to the last
    // peep is still due.
    m_peepInFlight = false;
    co_await m_peep->disconnect();
}

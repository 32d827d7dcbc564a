#include "app/main/my_app_state.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/features/coins/credits_wallet_screen.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/connect/rooms/room_browser_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/wake_lock_plugin.h"
#include "app/services/consolidated_analytics.h"
#include "app/services/links/deep_link_service.h"
#include "app/services/notification_service.h"
#include "app/services/notifications/enhanced_notification_service.h"
#include "app/services/update_checker_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"
#include "packages/core/clock/clock_timer.h"

#include <QGuiApplication>
#include <QInputEvent>
#include <QScrollBar>
#include <QWidget>

#include <optional>
#include <utility>

namespace {

// Pushes the screen that make builds on the root navigator; nothing when there is none yet.
void pushOnRoot(const std::function<QWidget*()>& make)
{
    if (Navigator* navigator = AppNavigator::navigatorKey().currentState())
        navigator->push(make());
}

// One switch at a time: a wish made while the platform is still answering the previous one is
// applied after it, so the last wish always wins (an enable still under way must not undo a
// disable that came after it).
struct WakelockSwitch {
    bool busy = false;
    std::optional<bool> wanted;
    // A platform that refuses keeps refusing: say so once, not on every tap.
    bool lastFailed = false;
};

WakelockSwitch& wakelockSwitch()
{
    static WakelockSwitch state;
    return state;
}

QCoro::Task<> switchWakelock(bool enabled)
{
    WakelockSwitch& state = wakelockSwitch();
    state.wanted = enabled;
    if (state.busy)
        co_return;
    state.busy = true;
    while (state.wanted) {
        const bool target = *std::exchange(state.wanted, std::nullopt);
        try {
            const QString method = target ? QStringLiteral("enable") : QStringLiteral("disable");
            WakeLockPlugin& lock = PluginRegistry::instance().require<WakeLockPlugin>(method);
            if (target)
                co_await lock.enable();
            else
                co_await lock.disable();
            state.lastFailed = false;
        } catch (...) {
            if (!state.lastFailed)
                qDebug().noquote() << "⚠️ Wakelock not switched: " + exceptionText(std::current_exception());
            state.lastFailed = true;
        }
    }
    state.busy = false;
}

void trackLifecycle(const QString& action)
{
    MixpanelAnalyticsService::instance().track(
        QStringLiteral("app_lifecycle"), QVariantMap { { QStringLiteral("action"), action } });
}

} // namespace

MyAppState::MyAppState(QWidget* root)
    : QObject(root)
    , m_root(root)
    , m_wakelockTimer(new ClockTimer(this))
{
    m_wakelockTimer->setSingleShot(true);
    m_wakelockTimer->setInterval(kWakelockTimeoutMs);
    connect(m_wakelockTimer, &ClockTimer::timeout, this, [] {
        qDebug() << "Wakelock timeout reached after 10 minutes of inactivity";
        setWakelock(false);
    });

    // Each service runs up to its first wait; none waits for another.
    initializeAnalytics();
    initializeAdjust();
    initializeMetaSdk();
    initializeNotificationService();
    initializeUpdateChecker();
    routeIncomingCallPushes();
    installLinkRoutes();
    DeepLinkService::instance().init();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
        [this](Qt::ApplicationState state) { didChangeAppLifecycleState(appLifecycleStateOf(state)); });
    qApp->installEventFilter(this);
    // Scroll bars met later are watched when they are polished.
    for (QScrollBar* bar : root->findChildren<QScrollBar*>())
        watchScrolling(bar);
    resetWakelockTimer();
}

MyAppState::~MyAppState()
{
    cancelWakelockTimer();
    DeepLinkService::instance().dispose();
}

void MyAppState::initializeAnalytics()
{
    qDebug() << "📊 Skipping Mixpanel initialization on macOS platform";
}

void MyAppState::initializeAdjust()
{
    qDebug() << "📊 Skipping Adjust initialization on macOS platform";
}

void MyAppState::initializeMetaSdk()
{
    // Nothing to start on macOS.
}

QCoro::Task<> MyAppState::initializeNotificationService()
{
    try {
        co_await EnhancedNotificationService::instance().initialize();
        installNotificationTapCallbacks();
        // The navigator the callbacks push on is built after the services start: the push that
        // launched the app is routed on the next turn of the event loop.
        QMetaObject::invokeMethod(
            this, [] { EnhancedNotificationService::instance().routeLaunchNotification(); }, Qt::QueuedConnection);
        co_await EnhancedNotificationService::instance().initializeFirebaseMessaging();
        co_await NotificationService::init();
        qDebug() << "Notification services initialized";
    } catch (...) {
        qDebug().noquote() << "Error initializing notification service: " + exceptionText(std::current_exception());
    }
}

QCoro::Task<> MyAppState::initializeUpdateChecker()
{
    QPointer<MyAppState> self(this);
    try {
        co_await UpdateCheckerService::instance().initialize();
    } catch (...) {
        qDebug().noquote() << "Error initializing update checker: " + exceptionText(std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    // Dropped with the root view.
    ClockTimer::singleShot(kUpdateCheckDelayMs, this, [this] { checkForUpdates(); });
}

QCoro::Task<> MyAppState::checkForUpdates()
{
    QPointer<MyAppState> self(this);
    try {
        const UpdateCheckResult result = co_await UpdateCheckerService::instance().forceCheckForUpdates();
        if (result.hasUpdate && self)
            qDebug() << "✅ Update available, stored for display when app is ready";
    } catch (...) {
        qDebug().noquote() << "Error checking for updates: " + exceptionText(std::current_exception());
    }
}

void MyAppState::routeIncomingCallPushes()
{
    // As on macOS the call service is not started (no incoming-call screen listens here), but an
    // incoming-call push still reaches it, which records the call and logs the failed show.
    EnhancedNotificationService::onIncomingCallPush
        = [](QVariantMap data) { return CallService::instance().handleIncomingCallPush(std::move(data)); };
}

void MyAppState::installNotificationTapCallbacks()
{
    using Service = EnhancedNotificationService;
    Service::onDmNotificationTap = [](const QString& channelId, const QString& senderId, const QString& senderName) {
        qDebug().noquote() << "📩 Navigating to DM chat - channel: " + LogRedaction::identifier(channelId)
                + ", sender: " + LogRedaction::identifier(senderId);
        pushOnRoot([&]() -> QWidget* {
            DmChatScreen::Args args;
            args.channelId = senderId;
            args.contactName = senderName.isEmpty() ? QStringLiteral("Message") : senderName;
            if (channelId.contains(QLatin1String("arn:")))
                args.channelArn = channelId;
            args.recipientUserId = senderId;
            return new DmChatScreen(args);
        });
    };
    Service::onPartyInviteTap = [](const QString& partyId) {
        qDebug().noquote() << "🎉 Navigating to Party Lobby - party: " + LogRedaction::identifier(partyId);
        pushOnRoot([&] { return new PartyLobbyScreen(QStringLiteral("make_friends"), partyId); });
    };
    Service::onFriendRequestTap = [] {
        qDebug() << "👥 Navigating to Friends Screen (requests)";
        pushOnRoot([] { return new FriendsScreen(1); });
    };
    Service::onFriendAcceptedTap = [](const QString& friendUserId) {
        qDebug().noquote() << "🤝 Navigating to DM Chat - friend: " + LogRedaction::identifier(friendUserId);
        pushOnRoot([&]() -> QWidget* {
            DmChatScreen::Args args;
            args.channelId = friendUserId;
            args.recipientUserId = friendUserId;
            return new DmChatScreen(args);
        });
    };
    Service::onCoinsNotificationTap = [] {
        qDebug() << "💰 Navigating to Credits Wallet";
        pushOnRoot([] { return new CreditsWalletScreen; });
    };
    Service::onEngagementTap = [](const QString& screenName) {
        qDebug().noquote() << "🚀 Navigating to engagement screen: " + screenName;
        Navigator* navigator = AppNavigator::navigatorKey().currentState();
        if (!navigator)
            return;
        if (screenName == QLatin1String("chat_home"))
            navigator->push(new ChatHomeWrapper);
        else if (screenName == QLatin1String("connect_home"))
            navigator->push(new ConnectHomeScreenV2(false));
        else if (screenName == QLatin1String("room_browser"))
            navigator->push(new RoomBrowserScreen);
        else
            navigator->popUntil([navigator](const NavigatorRoute& route) { return navigator->isFirst(route); });
    };
    Service::onMissedCallTap = [](const QString& callerUserId, const QString& callerName) {
        qDebug().noquote() << "📞 Navigating to DM Chat for missed call - caller: " + LogRedaction::personal(callerName);
        pushOnRoot([&]() -> QWidget* {
            DmChatScreen::Args args;
            args.channelId = callerUserId;
            args.contactName = callerName.isEmpty() ? QStringLiteral("Missed Call") : callerName;
            args.recipientUserId = callerUserId;
            return new DmChatScreen(args);
        });
    };
    Service::onSurgeOnlineTap = [] {
        qDebug() << "🔥 Navigating to Connect Home for surge";
        pushOnRoot([] { return new ConnectHomeScreenV2(false); });
    };
}

void MyAppState::installLinkRoutes()
{
    DeepLinkService::openRoute = [](const QString& routeName) {
        Navigator* navigator = AppNavigator::navigatorKey().currentState();
        if (!navigator)
            return false;
        navigator->pushNamed(routeName);
        return true;
    };
}

void MyAppState::didChangeAppLifecycleState(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::resumed:
        consolidatedAnalytics().trackAppForeground();
        trackLifecycle(QStringLiteral("foreground"));
        setWakelock(true);
        resetWakelockTimer();
        break;
    case AppLifecycleState::inactive:
    case AppLifecycleState::paused:
        consolidatedAnalytics().trackAppBackground();
        trackLifecycle(QStringLiteral("background"));
        cancelWakelockTimer();
        setWakelock(false);
        break;
    case AppLifecycleState::detached:
    case AppLifecycleState::hidden:
        cancelWakelockTimer();
        setWakelock(false);
        break;
    }
}

bool MyAppState::isWakelockTimerActive() const
{
    return m_wakelockTimer->isActive();
}

bool MyAppState::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Polish:
        if (auto* bar = qobject_cast<QScrollBar*>(watched))
            watchScrolling(bar);
        return false;
    case QEvent::MouseButtonRelease: // a tap
    case QEvent::TouchUpdate: // a pan or a pinch
    case QEvent::NativeGesture: // a trackpad pinch
    case QEvent::Wheel: // a scroll
        break;
    case QEvent::MouseMove: // a pan with the button held
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            return false;
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_root || (widget != m_root && !m_root->isAncestorOf(widget)))
        return false;
    const quint64 timestamp = static_cast<QInputEvent*>(event)->timestamp();
    if (event == m_lastActivityEvent && timestamp == m_lastActivityTimestamp)
        return false;
    m_lastActivityEvent = event;
    m_lastActivityTimestamp = timestamp;
    onUserActivity();
    return false;
}

void MyAppState::watchScrolling(QScrollBar* bar)
{
    // Every scroll moves a scroll bar, whatever moved the view: a wheel, a drag, a key, or the
    // view itself (the chat following a reply).
    connect(bar, &QScrollBar::valueChanged, this, &MyAppState::onScrolled, Qt::UniqueConnection);
}

void MyAppState::onScrolled()
{
    const auto* bar = qobject_cast<QScrollBar*>(sender());
    if (bar && m_root && m_root->isAncestorOf(bar))
        onUserActivity();
}

void MyAppState::onUserActivity()
{
    setWakelock(true);
    resetWakelockTimer();
}

void MyAppState::resetWakelockTimer()
{
    m_wakelockTimer->start();
}

void MyAppState::cancelWakelockTimer()
{
    m_wakelockTimer->stop();
}

void MyAppState::setWakelock(bool enabled)
{
    switchWakelock(enabled);
}

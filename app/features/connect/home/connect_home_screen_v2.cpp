/*
 * Builds the Connect tab out of a controller, a camera with its preview, a verse and an overlay,
 * and wires them together. The controller reaches dialogs, routes and the camera through hooks set
 * here, while taps in the overlay come back as callbacks that push screens or open sheets. Work
 * that waits for a sheet or route runs in the coroutines of the anonymous namespace. Camera use is
 * decided in two layers: mayRunCamera, handed to the camera, looks at whether the tab is shown,
 * and startCameraIfFree adds the checks for a running search or video chat. The navigator is
 * looked up when the tab is shown, not in the constructor.
 */
#include "app/features/connect/home/connect_home_screen_v2.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/notices/app_notices.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_dialogs.h"
#include "app/features/connect/home/connect_home_overlay.h"
#include "app/features/connect/home/connect_home_routes.h"
#include "app/features/connect/home/connect_selfie_camera.h"
#include "app/features/connect/home/connect_selfie_preview.h"
#include "app/features/connect/home/connect_sheet_frame.h"
#include "app/features/connect/home/connect_verse.h"
#include "app/features/connect/home/how_it_works_sheet.h"
#include "app/features/connect/home/match_mode_sheet.h"
#include "app/features/connect/home/match_preferences_flow.h"
#include "app/features/connect/home/profile_photo_gate_sheet.h"
#include "app/features/connect/home/verse_explain_sheet.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/connect/party_ping.h"
#include "app/features/connect/rooms/create_room_screen.h"
#include "app/features/connect/rooms/room_browser_screen.h"
#include "app/features/history/match_history_screen.h"
#include "app/services/connect/video_chat_flow.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#include <memory>

namespace {

QCoro::Task<bool> pushIntakeGate(QWidget* context, int phase)
{
    const QVariant finished
        = co_await appNavigator().pushNamed(context, QString::fromLatin1(ConnectHomeRoutes::kIntakeGateRoute), phase);
    // An empty QVariant converts to false, so a route that ends without a result counts as an
    // unfinished intake.
    co_return finished.toBool();
}

QCoro::Task<> pushAndWait(QWidget* context, QWidget* screen)
{
    co_await appNavigator().push(context, screen);
}

QCoro::Task<> expireSession(QWidget* context)
{
    // The context can be destroyed while the dialog is open; the guard then turns null and the
    // lost session is not reported from here.
    QPointer<QWidget> guard(context);
    co_await ConnectHomeDialogs::showSessionExpired(context);
    // The app's notice routing leaves the sign-in screen as the only route.
    if (guard)
        AppNotices::instance().reportSessionLost();
}

void showSnackBar(QWidget* context, const QString& text, qint64 durationMs)
{
    // Without a messenger around the context the text is dropped silently. The current snack bar
    // is hidden first so that the new message takes its place.
    if (ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(context)) {
        messenger->hideCurrentSnackBar();
        ScaffoldMessenger::SnackBar snackBar;
        snackBar.message = text;
        snackBar.durationMs = durationMs;
        messenger->showSnackBar(snackBar);
    }
}

// The match-mode sheet's choice starts a solo search in that mode.
QCoro::Task<> chooseMatchMode(QWidget* context, ConnectHomeController* controller)
{
    // The sheet stays open for as long as the user likes, so the controller and its category are
    // checked again afterwards. A sheet that ends without a mode starts nothing, and neither does
    // a category cleared in the meantime, which would otherwise be dereferenced below.
    QPointer<ConnectHomeController> guard(controller);
    const std::optional<QString> mode = co_await MatchModeSheet::show(context);
    if (!guard || !mode || !controller->selectedCategory())
        co_return;
    ConnectHomeController::saveLastMode(*controller->selectedCategory(), *mode);
    controller->startMatchFlow(true, *mode);
}

QCoro::Task<> explainVerse(QWidget* context, BibleVerse verse)
{
    // The verse is taken by value, so the coroutine and the button's callback keep their own copy
    // even if the tab moves on to another verse while the sheet is open.
    QPointer<QWidget> guard(context);
    // The sheet's button closes the sheet it sits in, known once it is made.
    auto shown = std::make_shared<QPointer<QWidget>>();
    auto* sheet = new VerseExplainSheet(
        verse,
        [shown, guard, verse] {
            // The sheet goes before the chat is pushed, so the chat is not opened with the sheet
            // still up. Both pointers are weak: a sheet already gone is skipped, and without the
            // tab there is no context to push from.
            if (*shown)
                ConnectSheetFrame::close(*shown);
            if (guard)
                appNavigator().pushNamed(
                    guard, QString::fromLatin1(AppNavigator::kChatHomeRoute), ConnectVerse::discussMessage(verse));
        },
        verse.verseId);
    *shown = sheet;
    co_await ConnectSheetFrame::show(context, sheet, QStringLiteral("verse_explain_sheet"));
}

} // namespace

ConnectHomeScreenV2::ConnectHomeScreenV2(bool isActive, QWidget* parent)
    : QWidget(parent)
    , isActive(isActive)
{
    setFocusPolicy(Qt::StrongFocus);
    MixpanelAnalyticsService::instance().trackScreen(QStringLiteral("connect_home"));

    // Each hook hands its work to a coroutine that holds what it needs by value: a hook may
    // outlive nothing of the lambda that started it.
    ConnectHomeUi ui;
    ui.pushIntakeWizard = [this](int phase) { return pushIntakeGate(this, phase); };
    ui.showProfilePhotoGate = [this] { return ProfilePhotoGateSheet::show(this); };
    ui.showGuidelines = [this] { return ConnectHomeDialogs::showGuidelines(this); };
    ui.showPermissionsDialog = [this] { ConnectHomeDialogs::showPermissions(this); };
    ui.showSnackBar = [this](const QString& text, qint64 durationMs) { showSnackBar(this, text, durationMs); };
    ui.playPing = [] { return PartyPing::play(); };
    ui.pushWaitingScreen = [this](MatchmakingWaitingOptions options, MatchmakingService* service) {
        return pushAndWait(this, new MatchmakingWaitingScreen(std::move(options), service));
    };
    ui.pushPartyLobby = [this](QString intent) { return pushAndWait(this, new PartyLobbyScreen(std::move(intent))); };
    ui.showMatchmakingUnavailable = [this] { return ConnectHomeDialogs::showMatchmakingUnavailable(this); };
    ui.askAlreadySearching = [this] { return ConnectHomeDialogs::askAlreadySearching(this); };
    ui.showSessionExpired = [this] { return expireSession(this); };
    // The camera hooks read m_camera when they are called, not when they are set. It is still null
    // while the controller is being constructed, so the controller must not call them from its
    // constructor.
    ui.releaseCamera = [this] { m_camera->disposeCamera(); };
    ui.startCamera = [this] { m_camera->initCameraIfPermitted(); };
    ui.setCameraStarting = [this](bool starting) { m_camera->setStarting(starting); };

    m_controller = new ConnectHomeController(std::move(ui), this);
    m_camera = new ConnectSelfieCamera([this] { return mayRunCamera(); }, this);
    // Created before the overlay, so among these sibling widgets the preview lies underneath and
    // the controls are painted over it.
    m_preview = new ConnectSelfiePreview(m_camera, this);
    m_verse = new ConnectVerse(
        [this](const QString& text, qint64 durationMs) { showSnackBar(this, text, durationMs); }, this);
    m_overlay = new ConnectHomeOverlay(m_controller, m_verse,
        { .createRoom =
                [this] {
                    HapticFeedback::lightImpact();
                    appNavigator().push(this, new CreateRoomScreen);
                },
            .joinRoom =
                [this] {
                    HapticFeedback::lightImpact();
                    appNavigator().push(this, new RoomBrowserScreen);
                },
            .showPreferences = [this] { MatchPreferencesFlow::showPreferencesSheet(this, m_controller); },
            .showHowItWorks = [this] { HowItWorksSheet::show(this); },
            .openHistory = [this] { appNavigator().push(this, new MatchHistoryScreen); },
            .whyThisVerse =
                [this] {
                    m_verse->onWhyThisVerseTapped();
                    // A QCoro task starts at once and runs on when the returned Task is dropped,
                    // so the callback can return while the sheet is still open.
                    explainVerse(this, m_verse->verse());
                },
            .showMatchModeSheet = [this] { chooseMatchMode(this, m_controller); } },
        this);
    // The camera's placeholder shows between the controls, never under them.
    connect(m_overlay, &ConnectHomeOverlay::freeAreaChanged, m_preview, &ConnectSelfiePreview::setPlaceholderArea);
    // The connection only brings later changes; the area the overlay may already have worked out
    // in its constructor has to be fetched once.
    m_preview->setPlaceholderArea(m_overlay->freeArea());

    // Only the end of a video chat matters here: it is the moment the camera may be wanted by the
    // tab again.
    connect(&VideoChatFlow::instance(), &VideoChatFlow::changed, this, [this](bool active) {
        if (!active)
            startCameraIfFree();
    });
    // The cast gives null under a plain QCoreApplication, which has no application state to watch.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            switch (appLifecycleStateOf(state)) {
            case AppLifecycleState::resumed:
                startCameraIfFree();
                break;
            // Inactive is treated like paused, so losing the foreground is enough to let the
            // camera go; resumed takes it back through the usual checks.
            case AppLifecycleState::paused:
            case AppLifecycleState::inactive:
                m_camera->disposeCamera();
                break;
            default:
                break;
            }
        });
    }

    m_controller->loadPreferences();
    m_verse->loadPersonalizedVerse();
    m_camera->initCameraIfPermitted();
    // A tab built as active gets no help from setActive(true), which returns early when nothing
    // changes, so the first focus request is made here.
    if (isActive)
        scheduleFocusRequest();
}

ConnectHomeScreenV2::~ConnectHomeScreenV2() = default;

void ConnectHomeScreenV2::setActive(bool active)
{
    // A repeated call with the same value must not reload the preferences or touch the camera.
    if (active == isActive)
        return;
    // Set before the camera is started below, because mayRunCamera reads it; in the other order a
    // tab just shown could still be refused.
    isActive = active;
    if (active) {
        scheduleFocusRequest();
        m_controller->loadPreferences();
        startCameraIfFree();
    } else {
        clearFocus();
        m_camera->disposeCamera();
    }
}

bool ConnectHomeScreenV2::handleGlobalKey(int key)
{
    // The controller is also told whether the tab's route is on top, so that it can tell a key
    // pressed on the tab from one pressed under a dialog.
    return m_controller->handleGlobalKey(key, isRouteCurrent());
}

bool ConnectHomeScreenV2::isRouteCurrent() const
{
    const Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return true;
    const NavigatorRoute* top = navigator->topRoute();
    // Two cases count as current: the tab is itself the top route's widget, or it sits inside that
    // widget, as it does in the shell. A top route without a widget counts as covering the tab.
    return top && top->widget() && (top->widget() == this || top->widget()->isAncestorOf(this));
}

bool ConnectHomeScreenV2::mayRunCamera() const
{
    if (m_covered)
        return false;
    if (isActive)
        return true;
    // Pushed on its own (from a notification) the tab is its route's screen, and shown.
    const Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return false;
    // The route's widget must be the tab itself, not an ancestor. For an inactive tab in the shell
    // at depth 1, routeAt(0) holds the shell, so the loop finds nothing and the answer is false;
    // accepting ancestors would let a hidden tab hold the camera.
    for (int i = 0; i < navigator->depth(); ++i) {
        if (navigator->routeAt(i)->widget() == this)
            return true;
    }
    return false;
}

void ConnectHomeScreenV2::startCameraIfFree()
{
    // A running search restarts the camera itself when it ends.
    if (!m_controller->isMatchFlowRunning() && !isVideoChatFlowActive())
        m_camera->initCameraIfPermitted();
}

void ConnectHomeScreenV2::watchNavigator()
{
    // The navigator depends on where the tab sits in the widget tree, so it is looked up at each
    // show. The old one is disconnected first, otherwise its route changes would still reach this
    // tab.
    Navigator* navigator = Navigator::of(this);
    if (navigator == m_navigator)
        return;
    if (m_navigator)
        disconnect(m_navigator, nullptr, this, nullptr);
    m_navigator = navigator;
    if (navigator)
        connect(navigator, &Navigator::routesChanged, this, &ConnectHomeScreenV2::onCoverChanged);
    // Routes may have changed before the connection was made, so the covered state is worked out
    // once right away.
    onCoverChanged();
}

void ConnectHomeScreenV2::onCoverChanged()
{
    const bool covered = !isRouteCurrent();
    // routesChanged also fires for changes that leave the tab as covered as it was; these must not
    // stop or restart the camera.
    if (covered == m_covered)
        return;
    // Stored before startCameraIfFree runs, since mayRunCamera refuses while m_covered is true.
    m_covered = covered;
    // The camera serves one reader: whatever covers the tab may need it.
    if (covered)
        m_camera->disposeCamera();
    else
        startCameraIfFree();
}

void ConnectHomeScreenV2::scheduleFocusRequest()
{
    QPointer<ConnectHomeScreenV2> self(this);
    // Queued so that focus is requested after the current event is done. The tab may have been
    // switched away by then, so isActive is checked again when the call runs.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->isActive)
                self->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void ConnectHomeScreenV2::keyPressEvent(QKeyEvent* event)
{
    // A key the controller does not use goes to QWidget, which ignores it and so lets it travel on
    // to the parent.
    if (handleGlobalKey(event->key()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void ConnectHomeScreenV2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchNavigator();
    // Pushed on its own, the tab is seen only from now on.
    startCameraIfFree();
}

void ConnectHomeScreenV2::resizeEvent(QResizeEvent*)
{
    m_preview->setGeometry(rect());
    m_overlay->setGeometry(rect());
}

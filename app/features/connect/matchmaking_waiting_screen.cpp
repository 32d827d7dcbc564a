/*
 * Shows one child view at a time, chosen by the controller's state, and moves the user on when
 * matching ends. Each controller change runs the same path: a key is derived from the state, the
 * view is replaced if the key differs, the peep widgets are stacked around it, and a view that
 * supports it is refreshed. Button callbacks go the other way, from the views into the controller,
 * whose signals then redraw the screen, open a room or close it. A replaced view survives only as
 * a fading picture, and route changes go through the Navigator found from this widget.
 */
#include "app/features/connect/matchmaking_waiting_screen.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/core/random/random_source.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/connect/match_preview_views.h"
#include "app/features/connect/match_state_views.h"
#include "app/features/connect/matchmaking_waiting_style.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/connect/peep/peep_views.h"
#include "app/features/connect/requeue_notice.h"
#include "app/features/connect/searching_backdrop.h"
#include "app/features/connect/searching_view.h"
#include "app/features/connect/waiting_prompt_view.h"
#include "app/widgets/common_functions.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/animation_controller.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QTimer>

namespace {

// The picture of the view that goes, over the one that comes, fading out.
class WaitingViewFadeOut : public QWidget {
public:
    // The picture is taken by value and moved in, so it stays valid after the view it was grabbed
    // from is deleted.
    WaitingViewFadeOut(QPixmap picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture))
    {
        // Clicks pass through to the new view while the picture is still fading above it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    // Takes 1.0 for opaque down to 0.0 for invisible. It only schedules a repaint, so several
    // calls before the next paint cost one drawing.
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        // Drawn from the top left at the size it was grabbed: a resize during the fade does not
        // stretch it.
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    // Opaque until the first animation step, so the swap of the views begins without a jump.
    double m_opacity = 1.0;
};

} // namespace

// Connects the controller before the first render but does not start it: matching begins in
// showEvent(), so a screen that is built and never shown does not search.
MatchmakingWaitingScreen::MatchmakingWaitingScreen(
    MatchmakingWaitingOptions options, MatchmakingService* service, QWidget* parent)
    : QWidget(parent)
    , m_controller(new MatchmakingWaitingController(std::move(options), service, this))
{
    // Made once per screen, so a return to searching keeps the same particles.
    m_particles = SearchingBackdrop::generateParticles(*RandomSource::system());
    setObjectName(QStringLiteral("MatchmakingWaitingScreen"));
    // Without a focus policy the screen could not take the keyboard by click or tab, and Escape is
    // handled in keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    // Qt fills the widget with the palette's Window colour before paintEvent(), which gives the
    // translucent glows and scrim a base to blend with.
    setAutoFillBackground(true);
    QPalette page = palette();
    page.setColor(QPalette::Window, style.page);
    setPalette(page);
    m_fade = new AnimationController(style.crossFadeMs, this);
    // The picture's opacity runs against the animation: at t = 0.25 it is 0.75. The pointer is
    // checked at each step because showView() may delete the picture while the animation still
    // runs. The static cast holds because fadeOut() is the one place that stores a widget in
    // m_fadeOut, and it stores this type.
    connect(m_fade, &AnimationController::valueChanged, this, [this](double t) {
        if (auto* picture = static_cast<WaitingViewFadeOut*>(m_fadeOut.data()))
            picture->setOpacity(1.0 - t);
        // The picture is a child widget, so it would stay in the tree unseen if it were not
        // removed at the end. The QPointer then turns null by itself.
        if (t >= 1.0)
            delete m_fadeOut;
    });
    // Must exist before the render() that ends this constructor, which uses it without a null
    // check.
    m_peepMount = new PeepViewMount(this);

    connect(m_controller, &MatchmakingWaitingController::changed, this, &MatchmakingWaitingScreen::render);
    connect(m_controller, &MatchmakingWaitingController::toastRequested, this,
        [](const QString& message) { CommonFunction::showToast(message); });
    connect(m_controller, &MatchmakingWaitingController::closeRequested, this, &MatchmakingWaitingScreen::close);
    connect(m_controller, &MatchmakingWaitingController::desktopRoomRequested, this,
        &MatchmakingWaitingScreen::openDesktopRoom);
    connect(
        m_controller, &MatchmakingWaitingController::mockRoomRequested, this, &MatchmakingWaitingScreen::openMockRoom);
    connect(m_controller, &MatchmakingWaitingController::requeueNoticeRequested, this,
        &MatchmakingWaitingScreen::showRequeueMessage);
    // The signal belongs to QGuiApplication, so a plain core application skips this. The
    // controller is the connection's context: once it is destroyed the lambda can no longer be
    // called.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(
            application, &QGuiApplication::applicationStateChanged, m_controller, [this](Qt::ApplicationState state) {
                m_controller->didChangeAppLifecycleState(appLifecycleStateOf(state));
            });
    }
    // Builds the first view now, so currentView() is not null once the constructor returns. With
    // no earlier view there is nothing to fade.
    render();
}

MatchmakingWaitingScreen::~MatchmakingWaitingScreen() = default;

// Qt sends a show event each time a hidden widget is shown again, so m_started lets only the first
// one start the controller. The flag is set before the timer is queued, and the timer has the
// controller as context, so it is dropped if the screen is destroyed first.
void MatchmakingWaitingScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // After the first frame, as the party screen's match and the requeue notice expect.
    QTimer::singleShot(0, m_controller, [this] { m_controller->start(); });
}

// Turns the controller's state into the name that buildView() understands and showView() compares.
// A key added here needs its own branch in buildView(), which otherwise answers with the match
// found view.
QString MatchmakingWaitingScreen::contentKey() const
{
    const MatchmakingWaitingController& logic = *m_controller;
    // Searching shows the searching view alone: an idle prompt still raised waits for the next
    // preview.
    if (logic.currentState() == MatchmakingState::searching)
        return QStringLiteral("searching");
    // The prompt goes before the remaining states: with a match preview and the prompt both due,
    // the key is "idleCheck" until the prompt is lowered.
    if (logic.showIdlePrompt())
        return QStringLiteral("idleCheck");
    switch (logic.currentState()) {
    case MatchmakingState::error:
        return QStringLiteral("error");
    case MatchmakingState::timeout:
        return QStringLiteral("timeout");
    case MatchmakingState::matchFound:
        return QStringLiteral("matchFound");
    case MatchmakingState::waitingForPartner:
        return logic.isPartyMatch() ? QStringLiteral("party_waiting") : QStringLiteral("waitingForPartner");
    case MatchmakingState::matchPreview:
        return logic.isPartyMatch() ? QStringLiteral("party_match_preview") : QStringLiteral("matchPreview");
    // Answered by the first test already, and listed so that the switch covers this state too.
    case MatchmakingState::searching:
        return QStringLiteral("searching");
    }
    return QStringLiteral("searching");
}

// Creates the view for a key but neither sizes nor shows it, which showView() does. It never
// returns null, because the last return serves whatever key no branch has taken.
QWidget* MatchmakingWaitingScreen::buildView(const QString& key)
{
    MatchmakingWaitingController& logic = *m_controller;
    // The one branch that sets m_searchingView. render() and paintEvent() take that pointer as the
    // sign that searching is on screen.
    if (key == QLatin1String("searching")) {
        // Made anew each time searching starts again, so its avatar rows start from rest.
        m_searchingView = new SearchingView(logic, m_particles, this);
        return m_searchingView;
    }
    const auto retry = [this] { m_controller->retryNow(); };
    const auto goBack = [this] { m_controller->goBack(); };
    if (key == QLatin1String("timeout")) {
        return new WaitingPromptView(
            { .glyph = WaitingPromptView::Glyph::hourglass,
                .title = QStringLiteral("No Match Found"),
                .body = QStringLiteral("Everyone seems busy right now.\nTry again in a moment!"),
                .primary = QStringLiteral("Try Again"),
                .onPrimary = retry,
                .secondary = QStringLiteral("Go Back"),
                .onSecondary = goBack },
            this);
    }
    if (key == QLatin1String("error")) {
        // The controller's message wins over the general text. The fallback is used when there is
        // no message at all, so one that is present but empty would be shown as it is.
        return new WaitingPromptView({ .glyph = WaitingPromptView::Glyph::wifiOff,
                                         .alarm = true,
                                         .title = QStringLiteral("Connection Error"),
                                         .body = logic.errorMessage().value_or(
                                             QStringLiteral("Something went wrong.\nPlease check your connection.")),
                                         .primary = QStringLiteral("Retry"),
                                         .onPrimary = retry,
                                         .secondary = QStringLiteral("Go Back"),
                                         .onSecondary = goBack },
            this);
    }
    // Leaving from here calls kickToHome(), not the goBack() that the timeout and error prompts
    // use.
    if (key == QLatin1String("idleCheck")) {
        return new WaitingPromptView({ .glyph = WaitingPromptView::Glyph::question,
                                         .title = QStringLiteral("Are you still there?"),
                                         .body = QStringLiteral("Tap below to continue matching"),
                                         .primary = QStringLiteral("I'm here!"),
                                         .onPrimary = [this] { m_controller->confirmStillHere(); },
                                         .secondary = QStringLiteral("Exit Matching"),
                                         .onSecondary = [this] { m_controller->kickToHome(); } },
            this);
    }
    if (key == QLatin1String("matchPreview")) {
        return new SoloPreviewView(logic,
            { .skip = [this] { m_controller->skipMatch(); },
                .peep = [this] { m_controller->peepMatch(); },
                .accept = [this] { m_controller->acceptMatch(); } },
            this);
    }
    if (key == QLatin1String("party_match_preview")) {
        return new GroupPreviewView(
            logic, [this] { m_controller->skipMatch(); }, [this] { m_controller->acceptMatch(); }, this);
    }
    // Both flags need a running peep. They are the same two facts that showView() packs into
    // peepLook: if this view is given another input at construction, peepLook must cover it too,
    // or a change of it will not rebuild the view.
    if (key == QLatin1String("waitingForPartner")) {
        const PeepViewState peep = logic.peepViewState();
        return new PartnerWaitingView(
            logic, { .peeped = peep.ownPeep && peep.running, .partnerShown = peep.partnerPeep && peep.running },
            [this] { m_controller->cancelWaitForPartner(); }, this);
    }
    if (key == QLatin1String("party_waiting"))
        return new PartyWaitingView(
            logic, [this] { m_controller->cancelMatchmaking(); }, this);
    return new MatchFoundView(
        logic, [this] { m_controller->leaveFinishedParty(); }, this);
}

void MatchmakingWaitingScreen::showView(const QString& key)
{
    // The wait for the partner is drawn for whose peep video runs: a change of it draws the view
    // again, in place.
    const PeepViewState peep = m_controller->peepViewState();
    // Two bits, counted only while the peep runs: own peep alone gives 1, the partner's alone 2,
    // both 3. For other keys it stays 0, so a peep change does not rebuild them.
    const int peepLook = key == QLatin1String("waitingForPartner")
        ? (peep.running && peep.ownPeep ? 1 : 0) | (peep.running && peep.partnerPeep ? 2 : 0)
        : 0;
    // Most controller changes may leave both values alone; the view is then kept, along with its
    // running animations, and render() goes on to refresh it.
    if (key == m_viewKey && peepLook == m_peepLook)
        return;
    // Has to be worked out before m_viewKey is overwritten on the next line.
    const bool sameView = key == m_viewKey;
    m_viewKey = key;
    m_peepLook = peepLook;
    // Cleared before the old view is deleted, since both pointers may name the same widget.
    // buildView() sets it again if the new view is the searching one.
    m_searchingView = nullptr;
    // The searching view comes alone, with no picture of the view before it fading over it.
    const bool searching = key == QLatin1String("searching");
    // A picture left from an earlier change would otherwise be raised over the searching view
    // below.
    if (searching)
        delete m_fadeOut;
    // With the same key only the peep look has changed, and a fade between two nearly equal views
    // is skipped. Either way the old view is gone after this, so m_view must not be used until it
    // is assigned again.
    if (m_view && (sameView || searching))
        delete m_view;
    else if (m_view)
        fadeOut(m_view);
    m_view = buildView(key);
    m_view->setObjectName(key);
    m_view->setGeometry(rect());
    m_view->show();
    // A new child is stacked on top of its siblings, so the fading picture has to be lifted above
    // it again.
    if (m_fadeOut)
        m_fadeOut->raise();
    // The backdrop depends on whether searching is shown, so the screen itself needs a repaint as
    // well as its child.
    update();
}

// The view that goes is kept as a picture that fades out over the new one; the view itself goes
// at once, so its timers and animations stop with it.
void MatchmakingWaitingScreen::fadeOut(QWidget* leaving)
{
    // Only one picture exists at a time: if views change twice within a fade, the older picture is
    // dropped and the fade starts over with the newer one.
    delete m_fadeOut;
    // A hidden or empty screen has nothing worth fading, so the views are swapped outright.
    // Otherwise the grab must come before the view is deleted at the end.
    if (isVisible() && !size().isEmpty()) {
        auto* picture = new WaitingViewFadeOut(leaving->grab(), this);
        picture->setObjectName(QStringLiteral("fadingView"));
        picture->setGeometry(rect());
        picture->show();
        m_fadeOut = picture;
        m_fade->forward(0.0);
    }
    delete leaving;
}

// No layout manages these children, so the view and the picture over it are fitted to the window
// by hand.
void MatchmakingWaitingScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_view)
        m_view->setGeometry(rect());
    if (m_fadeOut)
        m_fadeOut->setGeometry(rect());
}

// Behind every view but the searching one: a brand glow from the upper right and a dark magenta
// one from the lower left, then the theme's scrim.
void MatchmakingWaitingScreen::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The backdrop is skipped while the searching view is up.
    if (m_searchingView)
        return;
    const MatchmakingWaitingStyle style = MatchmakingWaitingStyle::current();
    QPainter painter(this);
    // The radius follows the longer side: a 1200 by 800 window gives 960.
    const double reach = std::max(width(), height()) * 0.8;
    // The colour is a copy, so changing its alpha leaves the style alone. The gradient ends in the
    // same colour at zero alpha, which makes it thin out without shifting in hue.
    const auto glow = [&](QPointF centre, QColor color, double opacity) {
        QRadialGradient gradient(centre, reach);
        color.setAlphaF(opacity);
        gradient.setColorAt(0, color);
        color.setAlphaF(0);
        gradient.setColorAt(1, color);
        painter.fillRect(rect(), gradient);
    };
    glow(QPointF(width(), 0), style.brand, style.glowTopRight);
    glow(QPointF(0, height()), style.darkMagenta, style.glowBottomLeft);
    painter.fillRect(rect(), style.scrim);
}

// Other keys go to QWidget, which ignores them so that a parent may handle them. Escape stays
// accepted and ends here.
void MatchmakingWaitingScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape)
        return QWidget::keyPressEvent(event);
    m_controller->onSystemBack();
}

void MatchmakingWaitingScreen::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::BackButton)
        return QWidget::mousePressEvent(event);
    m_controller->onSystemBack();
}

// The order matters: showView() settles m_view and m_searchingView, the peep mount is synced next,
// and only then can its widgets be stacked against the current view.
void MatchmakingWaitingScreen::render()
{
    showView(contentKey());
    PeepViewState peep = m_controller->peepViewState();
    // Nothing of a peep shows beside the searching view, not even a page held out of sight.
    if (m_searchingView)
        peep.running = false;
    m_peepMount->sync(peep);
    m_peepMount->hiddenSlot()->setVisible(!m_searchingView);
    // The partner's peep video lies over the solo preview's photo, and under the other views; the
    // user's own peep frame stands over them.
    if (auto* solo = qobject_cast<SoloPreviewView*>(m_view); solo && !m_peepMount->videoBackground()->isHidden())
        solo->holdPeepVideo(m_peepMount->videoBackground());
    else
        m_peepMount->videoBackground()->lower();
    // Centred across the width, 72 pixels from the top: a frame 200 wide in a window 1000 wide
    // starts at x = 400. It is raised on each render because a newly built view would otherwise
    // cover it.
    if (QWidget* selfie = m_peepMount->selfieIndicator(); selfie->isVisible()) {
        const QSize size = selfie->sizeHint();
        selfie->setGeometry((width() - size.width()) / 2, 72, size.width(), size.height());
        selfie->raise();
    }
    // The prompts, the wait for the partner and the match found view are not refreshed from here.
    if (m_searchingView)
        m_searchingView->refresh();
    else if (auto* solo = qobject_cast<SoloPreviewView*>(m_view))
        solo->refresh();
    else if (auto* group = qobject_cast<GroupPreviewView*>(m_view))
        group->refresh();
    else if (auto* party = qobject_cast<PartyWaitingView*>(m_view))
        party->refresh();
}

QWidget* MatchmakingWaitingScreen::peepSlot() const
{
    return m_peepMount->hiddenSlot();
}

void MatchmakingWaitingScreen::close()
{
    // The notice goes first, so that it is neither the current route nor the one popped below.
    dismissRequeueNotice();
    Navigator* navigator = Navigator::of(this);
    // If another screen has already taken over, a pop would remove that one and not this.
    if (!navigator || navigator->currentScreen() != this)
        return;
    // The lobby gave its place to this screen: popping would drop the user past it while still in
    // the party, so the party's lobby comes back in this screen's place.
    if (m_controller->returnsToLobby()) {
        // partyIntent is dereferenced unchecked, so returnsToLobby() may be true only when an
        // intent is set.
        const MatchmakingWaitingOptions& options = m_controller->options();
        navigator->pushReplacement(new PartyLobbyScreen(*options.partyIntent, options.partyId));
        return;
    }
    navigator->pop();
}

void MatchmakingWaitingScreen::openDesktopRoom(const MatchedRoom& room)
{
    dismissRequeueNotice();
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        return;
    // The room takes this screen's place in the stack, so leaving the call does not lead back to a
    // finished search.
    navigator->pushReplacement(new DesktopVideoRoomScreen(
        room.roomId, room.token, room.matchedUserId, room.firstName, room.isVerified, room.isPrivateRoom, room.search));
}

void MatchmakingWaitingScreen::openMockRoom()
{
    dismissRequeueNotice();
    if (Navigator* navigator = Navigator::of(this))
        navigator->pushReplacement(new VideoRoomScreenV2);
}

// Over the searching screen after a call whose partner never came.
void MatchmakingWaitingScreen::showRequeueMessage()
{
    // One notice at a time: a request made while one is open is ignored. The QPointer clears when
    // the notice is destroyed, so a later request can open a new one.
    Navigator* navigator = Navigator::of(this);
    if (!navigator || m_requeueNotice)
        return;
    auto* notice = new RequeueNotice;
    m_requeueNotice = notice;
    navigator->pushPopup(notice, PopupRouteOptions { .barrierLabel = QStringLiteral("Dismiss") });
    // The notice may outlive the screen when the stack is cut beneath it.
    ClockTimer::singleShot(kRequeueNoticeMs, notice, [screen = QPointer(this)] {
        if (screen)
            screen->dismissRequeueNotice();
    });
}

RequeueNotice* MatchmakingWaitingScreen::requeueNotice() const
{
    return m_requeueNotice;
}

// Pops only when the notice is the top route, since pop() takes whatever is on top. With no
// notice, no navigator or something else above it this does nothing, so callers need not check
// first.
void MatchmakingWaitingScreen::dismissRequeueNotice()
{
    Navigator* navigator = Navigator::of(this);
    if (m_requeueNotice && navigator && navigator->topRoute() && navigator->topRoute()->widget() == m_requeueNotice)
        navigator->pop();
}

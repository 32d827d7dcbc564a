/*
 * Builds the sign-in screen from three layers that fill it, a background, a scrolling column and a
 * loading overlay, and swaps the column's lower part between the initial view and the e-mail flow.
 * A mode change is parked in m_pendingMode while the lower area fades out; once the fade is
 * dismissed the new part is built and faded in. The steps of the SignInController run as
 * coroutines through perform, which goes on to PostAuthGate when a step answers handOver. The
 * screen can be destroyed while a step or timer is outstanding, so the code that resumes later
 * checks a QPointer before it touches members.
 */
#include "app/features/auth/unified_auth_screen.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/features/auth/auth_loading_overlay.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_toast.h"
#include "app/features/auth/post_auth_gate.h"
#include "app/features/auth/sign_in_initial_view.h"
#include "app/features/auth/sign_in_logo_group.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/auth/unified_auth_flow.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/utils/exception_text.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/cyberpunk_background.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

void unifiedAuthScreenLog(const QString& line)
{
    qDebug().noquote() << "[UnifiedAuth] " + line;
}

} // namespace

UnifiedAuthScreen::UnifiedAuthScreen(QWidget* parent)
    : QWidget(parent)
    , m_controller(new SignInController(this))
    , m_fadeController(new AnimationController(kFadeDurationMs, this))
    , m_overlayController(new AnimationController(kOverlayFadeMs, this))
{
    setObjectName(QStringLiteral("unifiedAuthScreen"));
    // The screen's state comes to life once its route is built, on the next turn
    // of the event loop; auth failures until then must not start a second
    // redirect. Cleared even if the screen is gone by then, so a later failure
    // can redirect again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { AppNotices::instance().endAuthRedirect(); }, Qt::QueuedConnection);

    m_background
        = new CyberpunkBackground(argb(AuthStyle::page), argb(AuthStyle::pageGlow), AuthStyle::pageGlowOpacity, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authScroll"));
    // Not a Tab stop: it cannot act on a key, and focusing a control inside scrolls it into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(0);
    std::function<void()> onLogoTap;
    // The hidden developer login exists only in development builds.
    if (EnvConfig::isDevelopment())
        onLogoTap = [this] { handleMockAuthentication(); };
    m_logoGroup = new SignInLogoGroup(std::move(onLogoTap), m_content);
    m_contentLayout->addWidget(m_logoGroup);
    m_lowerArea = new QWidget(m_content);
    m_lowerArea->setObjectName(QStringLiteral("authLowerArea"));
    auto* lowerLayout = new QVBoxLayout(m_lowerArea);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch factor gives the lower area the height that the logo group leaves over.
    m_contentLayout->addWidget(m_lowerArea, 1);
    setClearScrollContent(m_scroll, m_content);

    m_overlay = new AuthLoadingOverlay(this);
    m_overlay->hide();
    connect(m_overlayController, &AnimationController::valueChanged, m_overlay, &AuthLoadingOverlay::setLevel);
    connect(m_controller, &SignInController::loadingChanged, this, &UnifiedAuthScreen::setLoading);
    connect(m_controller, &SignInController::notice, this,
        [this](AppNotices::Kind kind, const QString& text) { AuthToast::show(this, kind, text); });

    // Nothing fades in yet: m_lowerOpacity is still 0.0 and the first forward() waits for a timer,
    // so the view built next starts out transparent.
    initializeAnimations();
    buildLowerArea();

    // Comes after the connections and the overlay's creation, because the step may report loading
    // or a notice before it first suspends. The returned task is dropped: a QCoro task starts at
    // once and runs on without its handle.
    perform(m_controller->checkAuthStatus());
    MixpanelAnalyticsService::instance().trackScreen(
        QStringLiteral("unified_auth"), { { QStringLiteral("auth_mode"), QStringLiteral("initial") } });
}

UnifiedAuthScreen::~UnifiedAuthScreen() = default;

void UnifiedAuthScreen::initializeAnimations()
{
    // The eased value is kept in m_lowerOpacity, not just passed on, so that a view created
    // between two ticks can start at the current opacity.
    connect(m_fadeController, &AnimationController::valueChanged, this, [this](double value) {
        m_lowerOpacity = Curves::easeOutCubic.transform(value);
        applyLowerOpacity();
    });
    connect(m_fadeController, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        // A fade-out can also end with no change waiting, and then there is nothing to swap.
        if (status != AnimationController::Status::dismissed || !m_pendingMode)
            return;
        // Applied after the event that finished the fade: the flow that
        // asked may still be on the stack.
        QPointer<UnifiedAuthScreen> self = this;
        // The mode is read when the timer fires, not captured here, so a request that arrives in
        // between still wins.
        ClockTimer::singleShot(0, this, [self] {
            if (self)
                self->applyPendingMode();
        });
    });
    QPointer<UnifiedAuthScreen> self = this;
    ClockTimer::singleShot(kFadeStartDelayMs, this, [self] {
        if (self)
            self->m_fadeController->forward();
    });
}

bool UnifiedAuthScreen::isLoading() const
{
    return m_controller->isLoading();
}

UnifiedAuthFlow* UnifiedAuthScreen::authFlow() const
{
    return m_flow;
}

double UnifiedAuthScreen::lowerAreaOpacity() const
{
    return m_lowerOpacity;
}

const EntranceMotion* UnifiedAuthScreen::entrance(const QString& element) const
{
    return m_initialView ? m_initialView->entrance(element) : nullptr;
}

// The lower area fades through its elements' own effects: an effect on the area itself would nest
// with theirs.
void UnifiedAuthScreen::applyLowerOpacity()
{
    // Either view may be absent. Both builders call this right after creating theirs, so a new
    // view doesn't flash at full opacity before the next animation tick.
    if (m_initialView)
        m_initialView->setFade(m_lowerOpacity);
    if (m_flowFade) {
        m_flowFade->setOpacity(m_lowerOpacity);
        // At full opacity the effect is switched off, so the settled flow paints directly instead
        // of through the effect.
        m_flowFade->setEnabled(m_lowerOpacity < 1.0);
    }
}

// Works from m_mode, which must be set before the call. The logo shows in the initial mode only,
// and the margins are recomputed because they depend on the mode as well as on the width.
void UnifiedAuthScreen::buildLowerArea()
{
    const bool initial = m_mode == AuthMode::initial;
    m_logoGroup->setVisible(initial);
    applyColumnMargins();
    if (initial)
        showInitialView();
    else
        showFlow();
}

void UnifiedAuthScreen::showInitialView()
{
    if (m_flow) {
        // The keyboard stays with the screen, for its keys, rather than move to a choice unasked.
        if (QWidget* focused = QApplication::focusWidget(); focused && m_flow->isAncestorOf(focused))
            setFocus(Qt::OtherFocusReason);
        // Deletion waits for the event loop, so the flow is hidden first; otherwise it would share
        // the layout with the new view until then.
        m_flow->hide();
        // The flow may be the one that asked for this change.
        m_flow->deleteLater();
        // The QPointer would clear itself only on deletion. Clearing it now makes authFlow() and
        // applyLowerOpacity() forget the outgoing flow at once.
        m_flow = nullptr;
        m_flowFade = nullptr;
    }
    if (m_initialView)
        return;
    m_initialView = new SignInInitialView(m_logoGroup, m_lowerArea);
    connect(m_initialView, &SignInInitialView::socialSignInRequested, this, &UnifiedAuthScreen::handleSocialSignIn);
    connect(m_initialView, &SignInInitialView::emailRequested, this, [this] { updateAuthMode(AuthMode::email); });
    connect(m_initialView, &SignInInitialView::cancelRequested, this, &UnifiedAuthScreen::cancel);
    connect(m_initialView, &SignInInitialView::termsRequested, this, &UnifiedAuthScreen::openTermsScreen);
    connect(m_initialView, &SignInInitialView::privacyRequested, this, &UnifiedAuthScreen::openPrivacyPolicy);
    applyLowerOpacity();
    static_cast<QVBoxLayout*>(m_lowerArea->layout())->addWidget(m_initialView, 1);
    // resizeEvent passes the narrow setting on only while an initial view exists, so a width
    // change made during the flow is caught up here.
    applyNarrowLayout();
    m_initialView->startEntrance();
}

void UnifiedAuthScreen::showFlow()
{
    if (m_initialView) {
        m_initialView->hide();
        m_initialView->deleteLater();
        // A plain pointer, unlike m_flow, so it must be nulled by hand: applyLowerOpacity,
        // entrance and resizeEvent test it before use.
        m_initialView = nullptr;
        // The logo group outlives the initial view it was lent to, so effects left on it from that
        // view are removed here.
        m_logoGroup->clearEffects();
    }
    // A change between two flow modes, such as e-mail to password, keeps the same widget and its
    // fade effect and only tells it the new mode and address.
    if (m_flow) {
        m_flow->setAuthMode(m_mode, m_email);
        return;
    }
    // Both callbacks hold a guarded pointer and test it on each call, so one that arrives after
    // the screen is gone does nothing.
    QPointer<UnifiedAuthScreen> self = this;
    m_flow = new UnifiedAuthFlow(
        m_mode, m_email,
        [self](AuthMode mode, std::optional<QString> email) {
            if (self)
                self->updateAuthMode(mode, std::move(email));
        },
        [self] {
            if (!self)
                return;
            // Not waited for.
            self->perform(self->m_controller->completeSignIn());
        },
        m_lowerArea);
    // The flow takes ownership of the effect and deletes it with itself, which is why m_flowFade
    // is a QPointer.
    m_flowFade = new QGraphicsOpacityEffect(m_flow);
    m_flow->setGraphicsEffect(m_flowFade);
    applyLowerOpacity();
    static_cast<QVBoxLayout*>(m_lowerArea->layout())->addWidget(m_flow, 1);
    m_flow->show();
}

void UnifiedAuthScreen::updateAuthMode(AuthMode mode, std::optional<QString> email)
{
    // Tracked for each request, even one that a later request replaces before the fade ends. This
    // has to precede the move of email below, since has_value() is read from it.
    MixpanelAnalyticsService::instance().track(QStringLiteral("auth_mode_changed"),
        QVariantMap {
            { QStringLiteral("new_mode"), authModeName(mode) }, { QStringLiteral("has_email"), email.has_value() } });
    // Overwrites any change still waiting; the dismissed status of the fade-out started below
    // leads to applyPendingMode.
    m_pendingMode = std::make_pair(mode, std::move(email));
    m_fadeController->reverse();
}

void UnifiedAuthScreen::applyPendingMode()
{
    if (!m_pendingMode)
        return;
    // The slot is emptied before anything is built, so a second timer queued for the same change
    // stops at the check above, and a request made during the build is kept as a new one.
    const auto [mode, email] = *std::exchange(m_pendingMode, std::nullopt);
    m_mode = mode;
    // A change without an address keeps the earlier one: going from e-mail to password with no
    // address given still passes on the address entered before.
    if (email)
        m_email = email;
    buildLowerArea();
    m_fadeController->forward();
}

void UnifiedAuthScreen::applyNarrowLayout()
{
    // The limit itself counts as narrow: a width of 380 gives the smaller texts, 381 the normal
    // ones.
    const bool narrow = width() <= kNarrowWidth;
    if (m_initialView)
        m_initialView->setNarrow(narrow);
    m_logoGroup->setNarrow(narrow);
}

void UnifiedAuthScreen::applyColumnMargins()
{
    const QMargins own = m_mode == AuthMode::initial ? AuthStyle::initialPadding : QMargins();
    // At a width of 800 each side gets (800 - 560) / 2 = 120. At 400 the result would be -80,
    // which the maximum turns into 0, so the column then uses the full width.
    const int side = std::max(0, (width() - kColumnMaxWidth) / 2);
    m_contentLayout->setContentsMargins(own + QMargins(side, 0, side, 0));
}

void UnifiedAuthScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyColumnMargins();
    // These three layers are in no layout, so they follow the window's size only through this
    // handler.
    m_background->setGeometry(rect());
    m_scroll->setGeometry(rect());
    m_overlay->setGeometry(rect());
    m_overlay->raise();
    if (m_initialView)
        applyNarrowLayout();
}

void UnifiedAuthScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), argb(AuthStyle::page));
}

void UnifiedAuthScreen::mousePressEvent(QMouseEvent* event)
{
    // A press that no child accepts ends up here, so a click on empty space takes the focus out of
    // the text field being edited.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void UnifiedAuthScreen::setLoading(bool loading)
{
    if (loading) {
        // Size and stacking are set again on each start, since widgets created in the meantime
        // could lie above the overlay.
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
        m_overlayController->forward(0.0);
    } else {
        // The animation is stopped along with hiding: the overlay vanishes at once, with no
        // fade-out.
        m_overlayController->stop();
        m_overlay->hide();
    }
}

// ---- the controller's steps, and where they lead ----

QCoro::Task<> UnifiedAuthScreen::perform(QCoro::Task<SignInController::Next> step)
{
    // Taken before the first suspension. The screen may be destroyed during the wait, and after it
    // this may be used only once self has been found set.
    QPointer<UnifiedAuthScreen> self = this;
    const SignInController::Next next = co_await std::move(step);
    if (!self || next != SignInController::Next::handOver)
        co_return;
    co_await PostAuthGate::navigate(this);
    // A step that answers handOver may leave the loading state on, which keeps the overlay up
    // during navigation. If the screen survives the hand-over, the state is ended here.
    if (self && self->m_controller->isLoading())
        self->m_controller->setLoading(false);
}

QCoro::Task<> UnifiedAuthScreen::handleSocialSignIn(AuthProvider provider)
{
    return perform(m_controller->handleSocialSignIn(provider));
}

void UnifiedAuthScreen::handleMockAuthentication()
{
    // The screen and the login task are parameters, not captures: parameters are copied or moved
    // into the coroutine's frame, while captures would die with this temporary lambda at the first
    // suspension.
    [](QPointer<UnifiedAuthScreen> screen, QCoro::Task<bool> login) -> QCoro::Task<> {
        const bool signedIn = co_await std::move(login);
        if (!signedIn || !screen)
            co_return;
        Navigator* navigator = Navigator::of(screen);
        if (!navigator)
            co_return;
        // Alone on the stack, the screen gives way to the shell.
        if (navigator->canPop())
            navigator->pop();
        else
            appNavigator().pushAndRemoveUntil(screen, new ChatHomeWrapper);
    }(this, m_controller->signInAsDeveloper());
}

void UnifiedAuthScreen::cancel()
{
    MixpanelAnalyticsService::instance().track(QStringLiteral("auth_cancelled"),
        QVariantMap { { QStringLiteral("source"), QStringLiteral("cancel_button") } });
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->canPop()) {
        navigator->pop();
        return;
    }
    // With no route below to return to, the gate chooses where to go. Its task is not waited for.
    PostAuthGate::navigate(this);
}

void UnifiedAuthScreen::openTermsScreen()
{
    appNavigator().push(this, new TermsAndPrivacy({}, false));
}

QCoro::Task<> UnifiedAuthScreen::openPrivacyPolicy()
{
    // Nothing of the screen is touched once the browser is asked: it may be gone by then.
    try {
        // The lookup is inside the try as well, so a failure to get the launcher is logged just
        // like a failed launch and does not leave the coroutine as an exception.
        UrlLauncher& launcher = PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("launchUrl"));
        const bool opened = co_await launcher.launch(TermsAndPrivacy::privacyPolicyUrl());
        if (!opened)
            unifiedAuthScreenLog(QStringLiteral("Could not open the privacy policy"));
    } catch (...) {
        unifiedAuthScreenLog("Could not open the privacy policy: " + exceptionText(std::current_exception()));
    }
}

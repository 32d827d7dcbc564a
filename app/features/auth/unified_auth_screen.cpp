#include "app/features/auth/unified_auth_screen.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/entrance_effect.h"
#include "app/features/auth/invite_referral.h"
#include "app/features/auth/post_auth_gate.h"
#include "app/features/auth/social_sign_in_button.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/auth/unified_auth_flow.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/screens/chat_home_wrapper.h"
#include "app/services/api/intake/intake_service.h"
#include "app/services/api/user_service.h"
#include "app/services/storage_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/name_utils.h"
#include "app/utils/preferences.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/cyberpunk_background.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/molecules/feedback/app_toast.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString kSignInFailed = QStringLiteral("Sign in failed. Please try again.");

void log(const QString& line)
{
    qDebug().noquote() << "[UnifiedAuth] " + line;
}

void unifiedAuthScreenTrack(const QString& event, const QVariantMap& properties = {})
{
    MixpanelAnalyticsService::instance().track(event, properties);
}

QString providerName(AuthProvider provider)
{
    return provider == AuthProvider::google ? QStringLiteral("google") : QStringLiteral("apple");
}

AuthClientPlugin& unifiedAuthScreenAuthClient(const char* method)
{
    return PluginRegistry::instance().require<AuthClientPlugin>(QString::fromLatin1(method));
}

// Signs the client out, ignoring whatever goes wrong.
QCoro::Task<> signOutQuietly()
{
    try {
        AuthClientPlugin& client = unifiedAuthScreenAuthClient("signOut");
        co_await client.signOut();
    } catch (...) {
        log("Sign-out failed: " + exceptionText(std::current_exception()));
    }
}

std::optional<QString> nonEmpty(const std::optional<QString>& text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

QString joinedName(const std::optional<QString>& first, const std::optional<QString>& last)
{
    return (first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString())).trimmed();
}

bool nameLockedByUser()
{
    return Preferences::instance().getBool(QStringLiteral("name_locked_by_user")).value_or(false);
}

QString now()
{
    return IsoDateTime::now().toString();
}

// The blocking layer of a social sign-in: a dimmed screen with a spinner,
// taking every tap.
class LoadingOverlay : public QWidget {
public:
    explicit LoadingOverlay(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("authLoadingOverlay"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new CircularProgressIndicator(Qt::white), 0, Qt::AlignCenter);
    }
    void setLevel(double level)
    {
        m_level = level;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(128 * m_level)));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    double m_level = 0.0;
};

// "OR" between two thin lines.
QWidget* orDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    auto* row = new QHBoxLayout(divider);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    const auto line = [divider] {
        auto* rule = new QWidget(divider);
        rule->setFixedHeight(1);
        rule->setAttribute(Qt::WA_StyledBackground);
        rule->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 77);"));
        return rule;
    };
    row->addWidget(line(), 1);
    auto* word = new StyledText(QStringLiteral("OR"), AuthTextStyles::poppins(13, 500, argb(0xB3FFFFFF)), divider);
    word->setWordWrap(false);
    row->addWidget(word);
    row->addWidget(line(), 1);
    return divider;
}

} // namespace

UnifiedAuthScreen::UnifiedAuthScreen(QWidget* parent)
    : QWidget(parent)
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

    m_background = new CyberpunkBackground(argb(BrandColors::magenta), argb(BrandColors::pink), 0.12, this);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("authScroll"));
    m_content = new QWidget;
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(0);
    m_logoGroup = buildLogoGroup();
    m_contentLayout->addWidget(m_logoGroup);
    m_lowerArea = new QWidget(m_content);
    m_lowerArea->setObjectName(QStringLiteral("authLowerArea"));
    auto* lowerLayout = new QVBoxLayout(m_lowerArea);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->addWidget(m_lowerArea, 1);
    setClearScrollContent(m_scroll, m_content);

    auto* overlay = new LoadingOverlay(this);
    overlay->hide();
    m_overlay = overlay;
    connect(m_overlayController, &AnimationController::valueChanged, this,
        [overlay](double value) { overlay->setLevel(value); });

    initializeAnimations();
    buildLowerArea();

    checkAuthStatus();
    MixpanelAnalyticsService::instance().trackScreen(
        QStringLiteral("unified_auth"), { { QStringLiteral("auth_mode"), QStringLiteral("initial") } });
}

UnifiedAuthScreen::~UnifiedAuthScreen() = default;

void UnifiedAuthScreen::initializeAnimations()
{
    connect(m_fadeController, &AnimationController::valueChanged, this, [this](double value) {
        m_lowerOpacity = Curves::easeOutCubic.transform(value);
        applyLowerOpacity();
    });
    connect(m_fadeController, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status != AnimationController::Status::dismissed || !m_pendingMode)
            return;
        // Applied after the event that finished the fade: the flow that
        // asked may still be on the stack.
        QPointer<UnifiedAuthScreen> self = this;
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
    return m_initialView ? m_entrances.value(element) : nullptr;
}

// The lower area fades through its elements' own effects: an effect on the area itself would nest
// with theirs.
void UnifiedAuthScreen::applyLowerOpacity()
{
    for (EntranceEffect* effect : std::as_const(m_fadedEffects)) {
        if (effect)
            effect->setFade(m_lowerOpacity);
    }
    if (m_flowFade) {
        m_flowFade->setOpacity(m_lowerOpacity);
        m_flowFade->setEnabled(m_lowerOpacity < 1.0);
    }
}

QWidget* UnifiedAuthScreen::buildLogoGroup()
{
    auto* group = new QWidget(m_content);
    group->setObjectName(QStringLiteral("logoGroup"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 24, 0, 24);
    column->setSpacing(8);
    std::function<void()> onTap;
    // The hidden developer login exists only in development builds.
    if (EnvConfig::isDevelopment())
        onTap = [this] { handleMockAuthentication(); };
    m_logo = new TalvioLogoWidget(
        96, true, Qt::white, argb(BrandColors::magenta), false, onTap, RandomSource::system(), group);
    m_logo->setObjectName(QStringLiteral("authLogo"));
    if (onTap)
        m_logo->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    TextStyle wordmarkStyle = AuthTextStyles::poppins(34, 600, Qt::white);
    wordmarkStyle.fontFamily = FontFamilies::chillax;
    wordmarkStyle.letterSpacing = 1.0;
    m_wordmark = new StyledText(QStringLiteral("talvio"), wordmarkStyle, group);
    m_wordmark->setObjectName(QStringLiteral("authWordmark"));
    m_wordmark->setWordWrap(false);
    column->addWidget(m_wordmark, 0, Qt::AlignHCenter);
    return group;
}

QWidget* UnifiedAuthScreen::buildInitialView()
{
    auto* view = new QWidget(m_lowerArea);
    view->setObjectName(QStringLiteral("authInitialView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_entrances.clear();
    m_fadedEffects.clear();
    // Every element of the view takes the mode fade; most also have an entrance.
    const auto faded = [this](QWidget* widget) {
        auto* effect = new EntranceEffect(widget);
        m_fadedEffects.append(effect);
        return effect;
    };
    const auto animate
        = [this, view, faded](QWidget* widget, const QString& name, const EntranceMotion::Motion& motion) {
              auto* entrance = new EntranceMotion(motion, view);
              faded(widget)->addMotion(entrance);
              m_entrances.insert(name, entrance);
          };

    m_heading = new StyledText(
        QStringLiteral("Sign In or Create Account"), AuthTextStyles::poppins(22, 600, Qt::white), view);
    m_heading->setObjectName(QStringLiteral("authHeading"));
    m_heading->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    animate(m_heading, QStringLiteral("heading"), { 800, 0.4, 1.0, 1.0, 8 });
    column->addWidget(m_heading);
    column->addSpacing(28);

    QPointer<UnifiedAuthScreen> self = this;
    m_methodButtons.clear();
    // One sign-in method: its button, entrance and place in the column.
    const auto method = [&](SocialSignInButton::Mark mark, const QString& label, const QString& name,
                            const EntranceMotion::Motion& motion, std::function<void(UnifiedAuthScreen&)> action) {
        auto* button = new SocialSignInButton(
            mark, label,
            [self, action] {
                if (self)
                    action(*self);
            },
            view);
        button->setObjectName(name);
        animate(button, name, motion);
        column->addWidget(button);
        m_methodButtons.append(button);
    };
    const EntranceMotion::Motion social { 950, 0.5, 1.0, 1.0, 15, Curves::easeOutCubic, 0.93, Curves::easeOutCubic };
    method(SocialSignInButton::Mark::google, QStringLiteral("Continue with Google"), QStringLiteral("googleButton"),
        social, [](UnifiedAuthScreen& screen) { screen.handleSocialSignIn(AuthProvider::google); });
    column->addSpacing(14);
    EntranceMotion::Motion appleMotion = social;
    appleMotion.begin = 0.58;
    method(SocialSignInButton::Mark::apple, QStringLiteral("Continue with Apple"), QStringLiteral("appleButton"),
        appleMotion, [](UnifiedAuthScreen& screen) { screen.handleSocialSignIn(AuthProvider::apple); });
    column->addSpacing(22);
    QWidget* divider = orDivider(view);
    divider->setObjectName(QStringLiteral("orDivider"));
    animate(divider, QStringLiteral("orDivider"), { 900, 0.65, 1.0, 1.0, 0 });
    column->addWidget(divider);
    column->addSpacing(22);
    method(SocialSignInButton::Mark::person, QStringLiteral("Continue with Email"), QStringLiteral("emailButton"),
        { 1000, 0.7, 1.0, 1.0, 12, Curves::easeOutCubic, 0.95, Curves::easeOutCubic },
        [](UnifiedAuthScreen& screen) { screen.updateAuthMode(AuthMode::email); });
    column->addSpacing(12);

    auto* cancel = new AppTextButton(
        QStringLiteral("Cancel"),
        [self] {
            if (self)
                self->cancel();
        },
        false, ButtonSize::medium, QColor(Qt::white), view);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    animate(cancel, QStringLiteral("cancelButton"), { 900, 0.75, 1.0, 0.9, 0 });
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    column->addStretch(1);
    column->addSpacing(16);

    auto* legal = new QLabel(view);
    legal->setObjectName(QStringLiteral("legalLine"));
    legal->setWordWrap(true);
    legal->setAlignment(Qt::AlignCenter);
    legal->setTextFormat(Qt::RichText);
    legal->setText(QStringLiteral("<span style=\"color: rgba(255,255,255,0.75);\">By continuing, you agree "
                                  "to our </span>"
                                  "<a href=\"terms\" style=\"color: white; font-weight: 600;\">Terms of "
                                  "Service</a>"
                                  "<span style=\"color: rgba(255,255,255,0.75);\"> and </span>"
                                  "<a href=\"privacy\" style=\"color: white; font-weight: 600;\">Privacy "
                                  "Policy</a>"));
    legal->setStyleSheet(QStringLiteral("QLabel { font-size: 12px; }"));
    connect(legal, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link == QLatin1String("terms"))
            openTermsScreen();
        else
            openPrivacyPolicy();
    });
    column->addWidget(legal);
    faded(legal);

    // The logo group's own motion is carried by the logo and the wordmark, about the group's centre.
    auto* group = new EntranceMotion({ 1200, 0.0, 1.0, 1.0, 30, Curves::easeOutQuart, 0.9, Curves::easeOutBack }, view);
    m_entrances.insert(QStringLiteral("logoGroup"), group);
    const auto inGroup
        = [this, view, group](QWidget* widget, const QString& name, const EntranceMotion::Motion& motion) {
              auto* entrance = new EntranceMotion(motion, view);
              auto* effect = new EntranceEffect(widget);
              effect->addMotion(group, m_logoGroup);
              effect->addMotion(entrance);
              m_entrances.insert(name, entrance);
          };
    inGroup(m_logo, QStringLiteral("logo"), { 1000, 0.0, 1.0, 1.0, 0, Curves::easeOutCubic, 0.85 });
    inGroup(m_wordmark, QStringLiteral("wordmark"), { 900, 0.3, 1.0, 1.0, 10 });
    applyLowerOpacity();
    return view;
}

void UnifiedAuthScreen::startEntrance()
{
    for (EntranceMotion* motion : std::as_const(m_entrances))
        motion->start();
}

void UnifiedAuthScreen::buildLowerArea()
{
    auto* layout = static_cast<QVBoxLayout*>(m_lowerArea->layout());
    const bool initial = m_mode == AuthMode::initial;
    m_logoGroup->setVisible(initial);
    m_contentLayout->setContentsMargins(initial ? QMargins(28, 24, 28, 24) : QMargins());
    if (initial) {
        if (m_flow) {
            m_flow->hide();
            // The flow may be the one that asked for this change.
            m_flow->deleteLater();
            m_flow = nullptr;
            m_flowFade = nullptr;
        }
        if (!m_initialView) {
            m_initialView = buildInitialView();
            layout->addWidget(m_initialView, 1);
            applyNarrowLayout();
            startEntrance();
        }
        return;
    }
    if (m_initialView) {
        m_initialView->hide();
        m_initialView->deleteLater();
        m_initialView = nullptr;
        m_entrances.clear();
        m_fadedEffects.clear();
        m_logo->setGraphicsEffect(nullptr);
        m_wordmark->setGraphicsEffect(nullptr);
    }
    if (m_flow) {
        m_flow->setAuthMode(m_mode, m_email);
        return;
    }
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
            self->completeSignIn();
        },
        m_lowerArea);
    m_flowFade = new QGraphicsOpacityEffect(m_flow);
    m_flow->setGraphicsEffect(m_flowFade);
    applyLowerOpacity();
    layout->addWidget(m_flow, 1);
    m_flow->show();
}

void UnifiedAuthScreen::updateAuthMode(AuthMode mode, std::optional<QString> email)
{
    unifiedAuthScreenTrack(QStringLiteral("auth_mode_changed"),
        { { QStringLiteral("new_mode"), authModeName(mode) }, { QStringLiteral("has_email"), email.has_value() } });
    m_pendingMode = std::make_pair(mode, std::move(email));
    m_fadeController->reverse();
}

void UnifiedAuthScreen::applyPendingMode()
{
    if (!m_pendingMode)
        return;
    const auto [mode, email] = *std::exchange(m_pendingMode, std::nullopt);
    m_mode = mode;
    if (email)
        m_email = email;
    buildLowerArea();
    m_fadeController->forward();
}

void UnifiedAuthScreen::applyNarrowLayout()
{
    const bool narrow = width() <= kNarrowWidth;
    if (m_heading)
        m_heading->setStyle(m_heading->style().withSize(narrow ? 19 : 22));
    for (SocialSignInButton* button : std::as_const(m_methodButtons))
        button->setLabelSize(narrow ? 14 : 16);
    m_wordmark->setStyle(m_wordmark->style().withSize(narrow ? 28 : 34));
}

void UnifiedAuthScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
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
    painter.fillRect(rect(), argb(BrandColors::magenta));
}

void UnifiedAuthScreen::mousePressEvent(QMouseEvent* event)
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void UnifiedAuthScreen::setLoading(bool loading)
{
    m_loading = loading;
    if (loading) {
        m_overlay->setGeometry(rect());
        m_overlay->show();
        m_overlay->raise();
        m_overlayController->forward(0.0);
    } else {
        m_overlayController->stop();
        m_overlay->hide();
    }
}

QCoro::Task<> UnifiedAuthScreen::checkAuthStatus()
{
    QPointer<UnifiedAuthScreen> self = this;
    try {
        Preferences& preferences = Preferences::instance();
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        const std::optional<QString> token = co_await UserSession::instance().token();
        AuthClientPlugin& client = authClient("fetchAuthSession");
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        if (!session.isSignedIn)
            co_return;
        if (nonEmpty(userId) && nonEmpty(token)) {
            unifiedAuthScreenTrack(
                QStringLiteral("auth_auto_login"), { { QStringLiteral("method"), QStringLiteral("session_check") } });
            if (self)
                co_await self->completeSignIn();
            co_return;
        }

        // A live session without local credentials: take them from the session.
        bool restoreFailed = false;
        try {
            const std::optional<QString> idToken = session.requireUserPoolTokens().idToken;
            co_await UserSession::instance().saveToken(idToken);
            const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
            const QString sub = requireAttribute(attributes, u"sub");
            const QString email = requireAttribute(attributes, u"email");
            UserSession::instance().saveUserId(sub);
            preferences.saveEmail(email);
            const bool isSocial = nonEmpty(findAttribute(attributes, u"identities")).has_value();
            unifiedAuthScreenTrack(QStringLiteral("auth_auto_login"),
                { { QStringLiteral("method"), QStringLiteral("session_restore") },
                    { QStringLiteral("is_social_signin"), isSocial } });
            if (self)
                co_await navigateToMainAppOrPhoneVerification();
        } catch (...) {
            log("Session restore failed: " + exceptionText(std::current_exception()));
            restoreFailed = true;
        }
        if (restoreFailed)
            co_await signOutQuietly();
    } catch (...) {
        log("Session check failed: " + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> UnifiedAuthScreen::handleSocialSignIn(AuthProvider provider)
{
    // The overlay stops the mouse; this stops the keyboard.
    if (m_loading)
        co_return;
    QPointer<UnifiedAuthScreen> self = this;
    const QString name = providerName(provider);
    // Whoever was stored before this sign-in: once the new session is live, storing its token
    // syncs the stored id to the new user.
    const std::optional<QString> storedUserId = Preferences::instance().getString(QStringLiteral("user_id"));
    setLoading(true);
    unifiedAuthScreenTrack(QStringLiteral("social_auth_attempt"), { { QStringLiteral("provider"), name } });

    // The hosted pages themselves: a cancelled or refused page ends here.
    try {
        co_await signOutQuietly();
        co_await Clock::delay(kSignOutPauseMs);
        AuthClientPlugin& client = unifiedAuthScreenAuthClient("signInWithWebUI");
        const SignInResult result = co_await client.signInWithWebUI(provider);
        if (!result.isSignedIn)
            throw std::runtime_error("Hosted sign-in ended without a signed-in user");
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        log("Social sign-in failed: " + error);
        if (self)
            setLoading(false);
        CommonFunction::showToast(kSignInFailed);
        unifiedAuthScreenTrack(QStringLiteral("social_auth_error"),
            { { QStringLiteral("provider"), name }, { QStringLiteral("error"), error } });
        co_return;
    }

    bool completionFailed = false;
    try {
        unifiedAuthScreenTrack(QStringLiteral("social_auth_success"), { { QStringLiteral("provider"), name } });
        Preferences& preferences = Preferences::instance();
        AuthClientPlugin& client = authClient("fetchAuthSession");
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        const std::optional<QString> idToken = session.requireUserPoolTokens().idToken;
        co_await UserSession::instance().saveToken(idToken);
        const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
        const QString sub = requireAttribute(attributes, u"sub");
        const QString email = requireAttribute(attributes, u"email");

        if (storedUserId && !storedUserId->isEmpty() && *storedUserId != sub)
            preferences.saveInTakeStatus(false);
        UserSession::instance().saveUserId(sub);
        preferences.saveEmail(email);

        const QPair<QString, QString> resolved
            = NameUtils::resolveProviderName(findAttribute(attributes, u"given_name"),
                findAttribute(attributes, u"family_name"), findAttribute(attributes, u"name"));
        std::optional<QString> firstName = nonEmpty(resolved.first);
        std::optional<QString> lastName = nonEmpty(resolved.second);
        const bool locked = nameLockedByUser();
        if (firstName && !locked) {
            preferences.saveName(joinedName(firstName, lastName));
            preferences.setString(QStringLiteral("name_source"), name);
            preferences.setString(QStringLiteral("name_updated_at"), now());
        }

        bool isExistingUser = false;
        try {
            const UserModel user = co_await UserService::getUserData(sub, idToken);
            isExistingUser = true;
            StorageService::saveUserData(user);
            if (nonEmpty(user.firstName)) {
                firstName = user.firstName;
                lastName = nonEmpty(user.lastName);
                if (!locked)
                    preferences.saveName(joinedName(firstName, lastName));
            }
        } catch (...) {
            log("User probe: " + QString(isExistingUser ? "record kept" : "new user"));
        }

        if (!self)
            co_return;
        const bool isSocialSignIn = true;
        co_await checkAndNavigateUser(isSocialSignIn, isExistingUser, firstName, lastName, name);
    } catch (...) {
        log("Completing the social sign-in failed: " + exceptionText(std::current_exception()));
        if (self) {
            setLoading(false);
            AppToast::error(self, kSignInFailed);
        }
        completionFailed = true;
    }
    if (completionFailed)
        co_await signOutQuietly();
}

QCoro::Task<> UnifiedAuthScreen::completeSignIn()
{
    const bool isSocialSignIn = false;
    const bool isExistingUser = false;
    const std::optional<QString> noName;
    const QString nameSource = QStringLiteral("default");
    try {
        co_await checkAndNavigateUser(isSocialSignIn, isExistingUser, noName, noName, nameSource);
    } catch (...) {
        log("Completing the sign-in failed: " + exceptionText(std::current_exception()));
    }
}

QCoro::Task<> UnifiedAuthScreen::checkAndNavigateUser(bool isSocialSignIn, bool isExistingUser,
    std::optional<QString> firstName, std::optional<QString> lastName, QString nameSource)
{
    QPointer<UnifiedAuthScreen> self = this;
    Preferences& preferences = Preferences::instance();
    const std::optional<QString> userId = co_await UserSession::instance().userId();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!userId || !token) {
        if (self)
            setLoading(false);
        co_return;
    }
    try {
        const QString user = *userId;
        const bool onboarded = co_await checkIfUserHasSeenOnboarding(user);
        if (onboarded) {
            if (!isSocialSignIn || isExistingUser) {
                if (firstName)
                    preferences.setString(QStringLiteral("first_name"), *firstName);
                if (lastName)
                    preferences.setString(QStringLiteral("last_name"), *lastName);
                if (firstName || lastName) {
                    if (const QString joined = joinedName(firstName, lastName); !joined.isEmpty())
                        preferences.saveName(joined);
                }
            } else {
                try {
                    const QString first = firstName.value_or(QString());
                    const QString last = lastName.value_or(QString());
                    co_await createUserRecord(first, last, *token, user);
                    co_await InviteReferral::complete(*userId);
                    const QString normalizedFirst = NameUtils::normalizeName(firstName);
                    const QString normalizedLast = NameUtils::normalizeName(lastName);
                    preferences.setString(QStringLiteral("first_name"), normalizedFirst);
                    preferences.setString(QStringLiteral("last_name"), normalizedLast);
                    preferences.setString(QStringLiteral("name_source"), nameSource);
                    preferences.setString(QStringLiteral("name_updated_at"), now());
                    if (const QString joined = joinedName(normalizedFirst, normalizedLast); !joined.isEmpty())
                        preferences.saveName(joined);
                    preferences.saveInTakeStatus(false);
                } catch (...) {
                    log("New social user: " + exceptionText(std::current_exception()));
                    preferences.setBool(QStringLiteral("needs_user_record_sync"), true);
                }
            }
        } else if (!isSocialSignIn) {
            try {
                const UserModel record = co_await UserService::getUserData(user, token);
                if (!nameLockedByUser()) {
                    const QString first = record.firstName.value_or(QString());
                    const QString last = record.lastName.value_or(QString());
                    preferences.setString(QStringLiteral("first_name"), first);
                    preferences.setString(QStringLiteral("last_name"), last);
                    if (const QString joined = joinedName(first, last); !joined.isEmpty())
                        preferences.saveName(joined);
                }
            } catch (...) {
                log("Fetching the user's names failed: " + exceptionText(std::current_exception()));
            }
        }

        if (self)
            co_await navigateToMainAppOrPhoneVerification();
        if (self)
            setLoading(false);
    } catch (...) {
        if (self)
            setLoading(false);
        throw;
    }
}

QCoro::Task<bool> UnifiedAuthScreen::checkIfUserHasSeenOnboarding(QString userId)
{
    try {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!token || token->isEmpty())
            co_return false;
        const QString bearer = *token;
        const IntakeResponseDataModel intake = co_await IntakeService::getInTake(userId, bearer);
        const std::optional<GetInTakeResponseModel>& document = intake.getInTakeResponseModel;
        bool done = false;
        if (document) {
            if (document->progress && document->progress->completed && document->progress->total)
                done = *document->progress->completed >= *document->progress->total;
            if (document->intakeData) {
                const IntakeData& data = *document->intakeData;
                done = done || nonEmpty(data.gender) || nonEmpty(data.dob) || nonEmpty(data.ethnicity);
            }
        }
        if (!done)
            co_return false;
        Preferences::instance().saveInTakeStatus(true);
        Preferences::instance().setBool(QStringLiteral("has_seen_onboarding_") + userId, true);
        co_return true;
    } catch (...) {
        const QString error = exceptionText(std::current_exception());
        log(error.contains(QLatin1String("Not Found")) ? QStringLiteral("New user without intake data")
                                                       : "Onboarding check failed: " + error);
    }
    co_return false;
}

QCoro::Task<> UnifiedAuthScreen::createUserRecord(QString firstName, QString lastName, QString token, QString userId)
{
    const std::optional<QString> bearer = token;
    for (int attempt = 1; attempt <= kUserRecordAttempts; ++attempt) {
        try {
            co_await UserService::createUserWithTimezone(firstName, lastName, bearer, userId);
            co_return;
        } catch (...) {
            log(QStringLiteral("Creating the user record failed (attempt %1): ").arg(attempt)
                + exceptionText(std::current_exception()));
        }
        if (attempt < kUserRecordAttempts)
            co_await Clock::delay(kUserRecordRetryDelayMs);
    }
    // The inbox creates it later.
    Preferences::instance().setBool(QStringLiteral("needs_user_record_sync"), true);
}

QCoro::Task<> UnifiedAuthScreen::navigateToMainAppOrPhoneVerification()
{
    // Every sign-in here accepts the terms, as the initial view's legal line
    // says.
    Preferences& preferences = Preferences::instance();
    preferences.saveTermsAccepted();
    preferences.setTermsAcceptedDate(now());
    co_await PostAuthGate::navigate(this);
}

void UnifiedAuthScreen::handleMockAuthentication()
{
    if (!EnvConfig::isDevelopment())
        return;
    QPointer<UnifiedAuthScreen> self = this;
    [](QPointer<UnifiedAuthScreen> screen) -> QCoro::Task<> {
        try {
            Preferences& preferences = Preferences::instance();
            const std::optional<QString> token = EnvConfig::developmentMockToken();
            co_await UserSession::instance().saveToken(token);
            const QString userId = EnvConfig::developerUserId();
            UserSession::instance().saveUserId(userId);
            preferences.saveEmail(EnvConfig::developerEmail());
            preferences.saveName(QStringLiteral("Dev User"));
            preferences.setString(QStringLiteral("first_name"), QStringLiteral("Dev"));
            preferences.setString(QStringLiteral("last_name"), QStringLiteral("User"));
            if (!screen)
                co_return;
            Navigator* navigator = Navigator::of(screen);
            if (!navigator)
                co_return;
            // Alone on the stack, the screen gives way to the shell.
            if (navigator->canPop())
                navigator->pop();
            else
                appNavigator().pushAndRemoveUntil(screen, new ChatHomeWrapper);
        } catch (...) {
            log("Developer login failed: " + exceptionText(std::current_exception()));
        }
    }(self);
}

void UnifiedAuthScreen::cancel()
{
    unifiedAuthScreenTrack(
        QStringLiteral("auth_cancelled"), { { QStringLiteral("source"), QStringLiteral("cancel_button") } });
    Navigator* navigator = Navigator::of(this);
    if (navigator && navigator->canPop()) {
        navigator->pop();
        return;
    }
    PostAuthGate::navigate(this);
}

void UnifiedAuthScreen::openTermsScreen()
{
    appNavigator().push(this, new TermsAndPrivacy({}, false));
}

void UnifiedAuthScreen::openPrivacyPolicy()
{
    try {
        UrlLauncher& launcher = PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("launchUrl"));
        if (!launcher.launch(TermsAndPrivacy::privacyPolicyUrl()))
            log(QStringLiteral("Could not open the privacy policy"));
    } catch (...) {
        log("Could not open the privacy policy: " + exceptionText(std::current_exception()));
    }
}

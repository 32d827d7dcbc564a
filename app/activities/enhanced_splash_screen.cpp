/*
 * Plays the opening animation, then decides where the user goes. The constructor starts two
 * animation controllers, whose ticks both end in layoutContent, and a timer that leads through
 * getData and nextScreen to checkAndHandOver. That step awaits validateAuthSession and either
 * opens the next screen or calls showOffline, which starts a timer and, where the plugin is found,
 * a network watch; both come back through checkAgain. m_checking and the hidden state of the
 * offline label decide together whether such a repeat may start. The session checks are static and
 * use no widget state.
 */
#include "app/activities/enhanced_splash_screen.h"

#include "app/activities/splash_style.h"

#include "app/api/auth_api.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/post_auth_gate.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/platform/auth_client_plugin.h"
#include "app/platform/connectivity_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/links/deep_link_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"
#include "app/utils/preferences.h"
#include "app/widgets/cyberpunk_background.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"

#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QPointer>

#include <algorithm>

namespace {

// Space between logo and wordmark; layoutContent puts twice this much between the column and the
// offline line.
constexpr double kSplashGap = 24.0;

double logoSizeFor(double width)
{
    // A width of 390 gives 156; widths up to 350 stay at 140 and widths from 500 up stay at 200.
    return std::clamp(width * 0.4, 140.0, 200.0);
}

TextStyle wordmarkStyle(double width)
{
    TextStyle style;
    style.fontFamily = FontFamilies::chillax;
    // A width of 400 gives 44; the limits take over below about 291 and above about 436.
    style.fontSize = std::clamp(width * 0.11, 32.0, 48.0);
    style.fontWeight = 500;
    style.height = 1.0;
    style.letterSpacing = -1.2;
    style.color = SplashStyle::standard().foreground;
    return style;
}

TextStyle splashOfflineStyle()
{
    TextStyle style;
    style.fontFamily = FontFamilies::poppins;
    style.fontSize = 14;
    style.fontWeight = 500;
    return style;
}

void splashLog(const QString& line)
{
    // Without noquote, QDebug would wrap the string in quotes and escape its inner quotes and line
    // breaks.
    qDebug().noquote() << line;
}

} // namespace

const QStringList EnhancedSplashScreen::kPrecachedImages = {
    QStringLiteral("assets/img_bg_new.png"),
    QStringLiteral("assets/img_login_glass_new.png"),
    QStringLiteral("assets/login_tab_overlay.png"),
};

// Each child has this screen or another child as its parent, so Qt deletes it with the screen.
// Sizes taken from width() here are provisional: resizeEvent and layoutContent set them again for
// the real width.
EnhancedSplashScreen::EnhancedSplashScreen(QWidget* parent)
    : QWidget(parent)
    , m_controller(new AnimationController(kLogoDurationMs, this))
    , m_controllerText(new AnimationController(kTextDurationMs, this))
    , m_background(new CyberpunkBackground(SplashStyle::standard().background, SplashStyle::standard().glow,
          SplashStyle::standard().backdropIntensity, this))
    , m_logo(new TalvioLogoWidget(logoSizeFor(width()), true, SplashStyle::standard().foreground,
          SplashStyle::standard().background, false, {}, RandomSource::system(), this))
    , m_logoOpacity(new QGraphicsOpacityEffect(m_logo))
    , m_wordmark(new StyledText(QStringLiteral("talvio"), wordmarkStyle(width()), this))
    , m_wordmarkOpacity(new QGraphicsOpacityEffect(m_wordmark))
    , m_offline(new QLabel(QString::fromLatin1(kOfflineText), this))
    , m_retry(new ClockTimer(this))
{
    setObjectName(QStringLiteral("enhancedSplashScreen"));
    m_logo->setObjectName(QStringLiteral("splashLogo"));
    m_wordmark->setObjectName(QStringLiteral("splashWordmark"));
    m_wordmark->setWordWrap(false);
    m_wordmark->setAlignment(Qt::AlignCenter);
    // The splash sizes the logo itself: with the screen's width and its entrance scale.
    m_logo->setMinimumSize(0, 0);
    m_logo->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Qt lets an effect serve one widget at a time, so logo and wordmark each need their own.
    m_logo->setGraphicsEffect(m_logoOpacity);
    m_wordmark->setGraphicsEffect(m_wordmarkOpacity);
    // The backdrop and the wordmark are pictures: taps go to the screen.
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wordmark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_offline->setObjectName(QStringLiteral("splashOffline"));
    m_offline->setTextFormat(Qt::PlainText);
    m_offline->setAlignment(Qt::AlignCenter);
    m_offline->setWordWrap(true);
    m_offline->setFont(splashOfflineStyle().font());
    QPalette offlinePalette = m_offline->palette();
    offlinePalette.setColor(QPalette::WindowText, SplashStyle::standard().foreground);
    m_offline->setPalette(offlinePalette);
    m_offline->hide();
    m_retry->setInterval(kOfflineRetryMs);
    connect(m_retry, &ClockTimer::timeout, this, &EnhancedSplashScreen::checkAgain);

    // Either tick lays out everything, since layoutContent reads both controllers. The connections
    // come before forward() so that no value is missed.
    connect(m_controller, &AnimationController::valueChanged, this, &EnhancedSplashScreen::layoutContent);
    connect(m_controllerText, &AnimationController::valueChanged, this, &EnhancedSplashScreen::layoutContent);
    precacheImages();
    m_controller->forward();
    m_controllerText->forward();
    // Puts everything at its starting place without waiting for the first tick.
    layoutContent();
    // Dropped when the screen goes first.
    ClockTimer::singleShot(kGetDataDelayMs, this, [this] { getData(); });
}

// Nothing to delete by hand: the pointers are children that Qt's parent chain owns.
EnhancedSplashScreen::~EnhancedSplashScreen() = default;

double EnhancedSplashScreen::logoOpacity() const
{
    return m_controller->value();
}

double EnhancedSplashScreen::logoScale() const
{
    // easeOutBack overshoots, so the logo grows from 0.85 to slightly beyond full size and settles
    // at 1.0. The clamp keeps the input of the curve within 0 to 1.
    return 0.85 + 0.15 * Curves::easeOutBack.transform(std::clamp(m_controller->value(), 0.0, 1.0));
}

double EnhancedSplashScreen::logoOffset() const
{
    return lerp(40.0, 0.0, Curves::easeOutQuart.transform(m_controller->value()));
}

double EnhancedSplashScreen::textOpacity() const
{
    return m_controllerText->value();
}

double EnhancedSplashScreen::textOffset() const
{
    // The wordmark stays 20 down until its controller passes 0.3 and rises to 0 over the remaining
    // 0.7, so it starts to move later than it starts to fade in.
    return lerp(20.0, 0.0, intervalCurve(0.3, 1.0, Curves::easeOutCubic, m_controllerText->value()));
}

void EnhancedSplashScreen::precacheImages()
{
    for (const QString& path : kPrecachedImages) {
        const QString resource = QStringLiteral(":/") + path;
        QPixmap image;
        // A missing resource is skipped without an error, and a picture still in the cache is not
        // decoded again when another splash is built.
        if (!QFile::exists(resource) || QPixmapCache::find(path, &image))
            continue;
        // A failed load inserts nothing, so the cache does not end up holding a null pixmap under
        // this path.
        if (image.load(resource))
            QPixmapCache::insert(path, image);
    }
}

void EnhancedSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), SplashStyle::standard().background);
}

void EnhancedSplashScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_background->setGeometry(rect());
    // The new font must be in place before layoutContent runs, as that reads the wordmark's
    // sizeHint.
    m_wordmark->setStyle(wordmarkStyle(width()));
    layoutContent();
}

// Recomputes every position from the current size and both controllers, keeping no state between
// calls, so it can run on each tick, on a resize and after a change of text.
void EnhancedSplashScreen::layoutContent()
{
    const double logoSize = logoSizeFor(width());
    const QSize textSize = m_wordmark->sizeHint();
    // In a 400 by 800 window the logo is 160; with a wordmark 44 high the column is 160 + 24 + 44
    // = 228 and starts at (800 - 228) / 2 = 286.
    const double columnHeight = logoSize + kSplashGap + textSize.height();
    const double top = (height() - columnHeight) / 2.0;

    // Opacity, scale about the logo's centre and offset are painting only: the column stays put.
    const int scaled = qRound(logoSize * logoScale());
    // In the same window the centre rests at 286 + 80 = 366. At the start of the animation it is
    // 406 and the side is 160 * 0.85 = 136, so the logo's top edge is at 338.
    const QPointF logoCentre(width() / 2.0, top + logoSize / 2.0 + logoOffset());
    m_logo->setGeometry(qRound(logoCentre.x() - scaled / 2.0), qRound(logoCentre.y() - scaled / 2.0), scaled, scaled);
    m_logoOpacity->setOpacity(logoOpacity());
    // At full opacity the effect changes nothing, and switching it off lets Qt paint the widget
    // directly instead of through an off-screen pixmap.
    m_logoOpacity->setEnabled(logoOpacity() < 1.0);

    const double textTop = top + logoSize + kSplashGap + textOffset();
    m_wordmark->setGeometry(
        qRound((width() - textSize.width()) / 2.0), qRound(textTop), textSize.width(), textSize.height());
    m_wordmarkOpacity->setOpacity(textOpacity());
    m_wordmarkOpacity->setEnabled(textOpacity() < 1.0);

    // Leaves 24 on each side until the line reaches its greatest width: 400 gives 352, 800 gives
    // 360.
    const int offlineWidth = std::min(width() - 48, 360);
    // The height of the wrapped text at that width; when the label reports none, the geometry
    // below falls back to its size hint.
    const int offlineHeight = m_offline->heightForWidth(offlineWidth);
    m_offline->setGeometry((width() - offlineWidth) / 2, qRound(top + columnHeight + kSplashGap * 2), offlineWidth,
        offlineHeight > 0 ? offlineHeight : m_offline->sizeHint().height());
}

bool EnhancedSplashScreen::isOffline() const
{
    // isHidden tells whether the label itself was hidden, whereas isVisible would also be false
    // while the whole screen is not shown.
    return !m_offline->isHidden();
}

void EnhancedSplashScreen::getData()
{
    // Starts the coroutine without waiting for it, so nextScreen has to catch its own exceptions:
    // no caller is left to receive them.
    nextScreen();
}

QCoro::Task<> EnhancedSplashScreen::nextScreen()
{
    // The screen can be deleted while the coroutine is suspended; the guarded pointer turns null
    // then, and the members must not be touched.
    QPointer<EnhancedSplashScreen> self(this);
    try {
        // Together with kGetDataDelayMs this makes 2500 + 500 = 3000 ms from construction to the
        // first check.
        co_await Clock::delay(kNextScreenDelayMs);
        if (!self)
            co_return;
        co_await checkAndHandOver();
    } catch (...) {
        splashLog(QStringLiteral("❌ [Splash] Hand-over failed: ") + exceptionText(std::current_exception()));
    }
}

// Runs one round of check and hand-over, first from nextScreen and later from checkAgain.
// m_checking is true while the round waits for the session and the link, which makes checkAgain
// drop its calls meanwhile. m_linkProcessed makes later rounds skip the launch link.
QCoro::Task<> EnhancedSplashScreen::checkAndHandOver()
{
    QPointer<EnhancedSplashScreen> self(this);
    m_checking = true;
    splashLog(QStringLiteral("🔍 [Splash] Checking authentication status..."));
    const SessionCheck check = co_await validateAuthSession();
    // A launch link is acted on whatever the answer: a signed-out user's party join waits for
    // the gate after sign-in.
    if (!std::exchange(m_linkProcessed, true))
        co_await DeepLinkService::instance().processPendingInitialLink();
    if (!self) {
        splashLog(QStringLiteral("[Splash] Closed before the hand-over"));
        co_return;
    }
    // Has to be cleared before showOffline, or the retry timer and the network watch would be
    // turned away by checkAgain.
    m_checking = false;
    switch (check) {
    case SessionCheck::valid: {
        splashLog(QStringLiteral("✅ [Splash] Valid session - running PostAuthGate..."));
        QWidget* context = self.data();
        co_await PostAuthGate::navigate(context);
        break;
    }
    case SessionCheck::invalid:
        splashLog(QStringLiteral("❌ [Splash] No valid session - navigating to UnifiedAuthScreen"));
        if (Navigator* navigator = Navigator::of(self))
            navigator->pushReplacement(new UnifiedAuthScreen);
        break;
    case SessionCheck::unreachable:
    case SessionCheck::serviceTrouble:
        // Both outcomes keep the session and wait in the same way; the cause only selects the log
        // line and the text shown.
        showOffline(check);
        break;
    }
}

void EnhancedSplashScreen::showOffline(SessionCheck cause)
{
    if (cause == SessionCheck::unreachable) {
        splashLog(QStringLiteral("📴 [Splash] Offline - the session is kept; checking again when the network is back"));
        m_offline->setText(QString::fromLatin1(kOfflineText));
    } else {
        splashLog(QStringLiteral("📴 [Splash] Sign-in service unavailable - the session is kept; checking again later"));
        m_offline->setText(QString::fromLatin1(kServiceTroubleText));
    }
    m_offline->show();
    // The two texts can wrap to different heights, so the label is measured again.
    layoutContent();
    // checkAgain stops this timer, so each round that ends here has to start it again.
    m_retry->start();
    auto* connectivity = PluginRegistry::instance().find<ConnectivityPlugin>();
    // showOffline can run many times on one screen. Without the flag each run would add another
    // connection, and one network change would call checkAgain once for each of them.
    if (connectivity && !m_watchingNetwork) {
        m_watchingNetwork = true;
        connect(connectivity, &ConnectivityPlugin::connectivityChanged, this,
            [this](const QList<ConnectivityResult>& results) {
                // One live connection is enough. An empty list, or one holding nothing but none,
                // starts no check.
                if (std::any_of(results.begin(), results.end(),
                        [](ConnectivityResult result) { return result != ConnectivityResult::none; }))
                    checkAgain();
            });
    }
}

void EnhancedSplashScreen::checkAgain()
{
    // The timer and the network signal can arrive close together: the first starts a round, which
    // sets m_checking before it suspends, and the second is dropped here. Before the offline line
    // has been shown, the first round belongs to nextScreen.
    if (m_checking || !isOffline())
        return;
    // Stopped so that it does not fire during the round; showOffline starts it again if the
    // service is still not answering.
    m_retry->stop();
    checkAndHandOver();
}

namespace {

// Where the session stands when the sign-in service's answer is missing or says nothing of it
// (no answer, a throttling or failing service); none when the error ends the session.
std::optional<EnhancedSplashScreen::SessionCheck> sessionKeptFor(const AuthException& error)
{
    // The empty result makes validateAuthSession sign out, and makes restoreSessionFromCognito
    // answer false instead of rethrowing.
    if (!AuthApi::keepsSession(error))
        return std::nullopt;
    return AuthApi::isUnreachable(error) ? EnhancedSplashScreen::SessionCheck::unreachable
                                         : EnhancedSplashScreen::SessionCheck::serviceTrouble;
}

} // namespace

// Goes from the cheapest question to the decisive one: is the client signed in, are token and user
// id stored (restoring them if not), and does the service accept a refresh. The two early invalid
// answers return without the local sign-out at the end, which is for errors only.
QCoro::Task<EnhancedSplashScreen::SessionCheck> EnhancedSplashScreen::validateAuthSession()
{
    // C++ does not allow co_await inside a catch block, so the handlers only record the error and
    // the awaited sign-out comes after them.
    QString failure;
    std::optional<SessionCheck> kept;
    try {
        const bool signedIn = co_await AuthApi::isLoggedIn();
        if (!signedIn) {
            splashLog(QStringLiteral("🔍 [Splash] Cognito session: not signed in"));
            co_return SessionCheck::invalid;
        }
        const std::optional<QString> token = co_await UserSession::instance().token();
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        // An empty string counts as missing, and one missing value is enough to restore the whole
        // set.
        if (!token || token->isEmpty() || !userId || userId->isEmpty()) {
            splashLog(
                QStringLiteral("⚠️ [Splash] Stored token or user id missing - restoring from the Cognito session"));
            const bool restored = co_await restoreSessionFromCognito();
            if (!restored) {
                splashLog(QStringLiteral("❌ [Splash] Could not restore the credentials from the Cognito session"));
                co_return SessionCheck::invalid;
            }
            splashLog(QStringLiteral("✅ [Splash] Credentials restored from the Cognito session"));
        }
        splashLog(QStringLiteral("🔍 [Splash] Attempting token refresh to validate session..."));
        // Stored values show only that something was saved earlier. The refresh puts the session
        // to the test, and its failure lands in the handlers below.
        co_await AuthApi::refreshToken();
        splashLog(QStringLiteral("✅ [Splash] Token refresh successful - session is valid"));
        co_return SessionCheck::valid;
    } catch (const AuthException& e) {
        kept = sessionKeptFor(e);
        failure = exceptionText(std::current_exception());
    } catch (...) {
        // kept stays empty for errors of other types, so they end in the local sign-out.
        failure = exceptionText(std::current_exception());
    }
    // Only a sign-in service that gave no answer, or answered that it is throttling or failing,
    // leaves the session to be checked again later; every other error ends it.
    if (kept) {
        splashLog(QStringLiteral("📴 [Splash] The session could not be checked now: ") + failure);
        co_return *kept;
    }
    splashLog(QStringLiteral("❌ [Splash] Session validation failed: ") + failure);
    try {
        // A sign-out that fails is logged and the answer is still invalid, so the user reaches the
        // sign-in screen either way.
        co_await UserSession::instance().signOut();
    } catch (...) {
        splashLog(QStringLiteral("❌ [Splash] Local sign-out failed: ") + exceptionText(std::current_exception()));
    }
    co_return SessionCheck::invalid;
}

// An error that keeps the session is rethrown for validateAuthSession to sort into its two waiting
// states. Other failures are logged and become false, which the caller turns into invalid.
QCoro::Task<bool> EnhancedSplashScreen::restoreSessionFromCognito()
{
    try {
        const QString fetchSession = QStringLiteral("fetchAuthSession");
        AuthClientPlugin& client = PluginRegistry::instance().require<AuthClientPlugin>(fetchSession);
        const AuthSession session = co_await UserSession::instance().fetchSession(false);
        if (!session.isSignedIn)
            co_return false;
        const std::optional<QString> token = session.requireUserPoolTokens().idToken;
        Preferences& preferences = Preferences::instance();
        // Stored before the attributes are fetched, so a failure further down leaves the new token
        // in place while the stored user id and e-mail stay as they were.
        co_await UserSession::instance().saveToken(token);
        const QList<AuthUserAttribute> attributes = co_await client.fetchUserAttributes();
        // Both attributes are looked up before either is stored, so an exception from the second
        // lookup cannot leave a new user id beside an old e-mail.
        const QString userId = requireAttribute(attributes, QStringLiteral("sub"));
        const QString email = requireAttribute(attributes, QStringLiteral("email"));
        UserSession::instance().saveUserId(userId);
        preferences.saveEmail(email);
        splashLog(QStringLiteral("✅ [Splash] Restored user id ") + LogRedaction::identifier(userId)
            + QStringLiteral(" and e-mail ") + LogRedaction::personal(email));
        co_return true;
    } catch (const AuthException& e) {
        // The service out of reach, throttling or failing: the session is kept for a later check.
        if (sessionKeptFor(e))
            throw;
        splashLog(QStringLiteral("❌ [Splash] Restore from the Cognito session failed: ")
            + exceptionText(std::current_exception()));
    } catch (...) {
        splashLog(QStringLiteral("❌ [Splash] Restore from the Cognito session failed: ")
            + exceptionText(std::current_exception()));
    }
    co_return false;
}

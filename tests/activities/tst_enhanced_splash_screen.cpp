#include "app/activities/enhanced_splash_screen.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/phone_verification_screen.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/services/links/deep_link_service.h"
#include "app/utils/preferences.h"
#include "app/widgets/talvio_logo_widget.h"
#include "host/plugins/cognito_auth_client.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_app_links.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fault_area.h"

#include <QLabel>
#include <QTest>

#include <stdexcept>

namespace {

const QString kLaunchLink = QStringLiteral("https://talvio.app/join/PARTY1");

enum class Session { signedOut, checkFails, valid, expired };

// The lines of the splash's decision and of the launch link, in the order they were logged.
QStringList decisionLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("[Splash]")) || line.startsWith(QLatin1String("[DeepLink] Party lookup")))
            out << line;
    }
    return out;
}

// A signed-in session whose client breaks (a plain error, no authentication error) from its
// failingFetch-th fetch on.
class BrokenAuthClient final : public AuthClientPlugin {
public:
    BrokenAuthClient(QString idToken, int failingFetch)
        : AuthClientPlugin(QString::fromLatin1(kChannel))
        , m_idToken(std::move(idToken))
        , m_failingFetch(failingFetch)
    {
    }

    QCoro::Task<AuthSession> fetchAuthSession(bool) override
    {
        if (++m_fetches >= m_failingFetch)
            throw std::logic_error("a bug");
        CognitoUserPoolTokens tokens;
        tokens.idToken = m_idToken;
        tokens.accessToken = m_idToken;
        tokens.refreshToken = QStringLiteral("refresh");
        co_return AuthSession { true, tokens, std::nullopt };
    }

private:
    QString m_idToken;
    int m_failingFetch;
    int m_fetches = 0;
};

} // namespace

Q_DECLARE_METATYPE(Session)

class TestEnhancedSplashScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_fixture;
    FakeAppLinks* m_links = nullptr;
    std::unique_ptr<Navigator> m_navigator;
    QPointer<EnhancedSplashScreen> m_splash;

    FakeAuthClient& auth() { return *m_fixture->auth; }
    VirtualClock& clock() { return m_fixture->clock; }

    void openSplash()
    {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->resize(480, 860);
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        m_splash = new EnhancedSplashScreen;
        m_navigator->push(m_splash, RouteSettings { QStringLiteral("/"), {} });
    }

    std::optional<QString> storedToken() { return m_fixture->env.secureStore().values.value("user_token"); }
    std::optional<QString> stored(const QString& key)
    {
        const std::optional<PrefValue> value = m_fixture->env.preferences().value(key);
        return value ? std::optional<QString>(std::get<QString>(*value)) : std::nullopt;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ApiTestFixture>();
        m_links = FakeAppLinks::install();
        m_links->initialLink = kLaunchLink;
        DeepLinkService::instance().init();
    }
    void cleanup()
    {
        DeepLinkService::instance().dispose();
        m_navigator.reset();
        m_fixture.reset();
    }

    // Every row of the hand-over: what the Cognito session says, what was stored, whether the
    // restore and the refresh run, what stays stored and where the user goes. The launch link is
    // handed to the deep-link service after the check, whatever its answer, before the hand-over.
    void theHandOverTable()
    {
        QFETCH(Session, session);
        QFETCH(bool, tokenCarriesSub);
        QFETCH(QString, storedUserId);
        QFETCH(QStringList, attributes);
        QFETCH(bool, expiresAfterRestore);
        QFETCH(bool, toGate);
        QFETCH(QString, userIdAfter);
        QFETCH(QString, emailAfter);
        QFETCH(bool, tokenKept);
        QFETCH(QStringList, lines);

        const QString idToken = tokenCarriesSub
            ? FakeAuthClient::idTokenExpiringIn(3600)
            : FakeAuthClient::idTokenWithPayload(QByteArray(R"({"exp":4102444800})"));
        const AuthException expired(
            QStringLiteral("NotAuthorizedException"), QStringLiteral("Refresh Token has expired"));
        switch (session) {
        case Session::signedOut:
            auth().signOutLocally();
            break;
        case Session::checkFails:
            auth().fetchError = AuthException(QStringLiteral("NetworkException"), QStringLiteral("offline"));
            break;
        case Session::valid:
            auth().signIn(idToken);
            break;
        case Session::expired:
            auth().session = AuthSession { true, std::nullopt, expired };
            break;
        }
        for (const QString& attribute : attributes)
            auth().attributes << AuthUserAttribute { attribute.section('=', 0, 0), attribute.section('=', 1) };
        if (expiresAfterRestore)
            auth().afterAttributes = [&] { auth().session = AuthSession { true, std::nullopt, expired }; };
        // What was stored before this start: the session's own token, or an older one.
        const QString storedTokenBefore = session == Session::valid ? idToken : QStringLiteral("old-token");
        if (!storedUserId.isEmpty()) {
            m_fixture->env.secureStore().values.insert("user_token", storedTokenBefore);
            m_fixture->env.preferences().setValue("user_id", storedUserId);
        }
        TaskTest::waitForTask(UserSession::instance().loadStoredToken());

        LogCapture log;
        openSplash();
        clock().advance(EnhancedSplashScreen::kGetDataDelayMs + EnhancedSplashScreen::kNextScreenDelayMs + 100);
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return !m_splash; }, 5000));

        const QStringList logged = decisionLines(log.lines());
        QVERIFY2(logged.size() == lines.size(), qPrintable(logged.join('\n')));
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(logged[i].startsWith(lines[i]), qPrintable(logged[i] + " vs " + lines[i]));

        QWidget* next = m_navigator->currentScreen();
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(dynamic_cast<UnifiedAuthScreen*>(next) != nullptr, !toGate);

        QCOMPARE(stored("user_id").value_or(""), userIdAfter);
        QCOMPARE(stored("user_email").value_or(""), emailAfter);
        // A signed-in session's token is stored as soon as it is read.
        QString tokenBefore = storedUserId.isEmpty() ? QString() : storedTokenBefore;
        if (session == Session::valid)
            tokenBefore = idToken;
        QCOMPARE(storedToken().value_or(""), tokenKept ? tokenBefore : QString());
    }
    void theHandOverTable_data()
    {
        QTest::addColumn<Session>("session");
        QTest::addColumn<bool>("tokenCarriesSub");
        QTest::addColumn<QString>("storedUserId");
        QTest::addColumn<QStringList>("attributes");
        QTest::addColumn<bool>("expiresAfterRestore");
        QTest::addColumn<bool>("toGate");
        QTest::addColumn<QString>("userIdAfter");
        QTest::addColumn<QString>("emailAfter");
        QTest::addColumn<bool>("tokenKept");
        QTest::addColumn<QStringList>("lines");

        const QString checking = "🔍 [Splash] Checking authentication status...";
        const QString notSignedIn = "🔍 [Splash] Cognito session: not signed in";
        const QString missing = "⚠️ [Splash] Stored token or user id missing";
        // A development build keeps only the start of the e-mail address.
        const QString restored = "✅ [Splash] Restored user id u-9 and e-mail mira@exa…";
        const QString restoredAll = "✅ [Splash] Credentials restored";
        const QString restoreFailed = "❌ [Splash] Restore from the Cognito session failed: ";
        const QString notRestored = "❌ [Splash] Could not restore";
        const QString refreshing = "🔍 [Splash] Attempting token refresh to validate session...";
        const QString refreshed = "✅ [Splash] Token refresh successful - session is valid";
        const QString failed = "❌ [Splash] Session validation failed: ";
        // The launch party link is looked up (the test server knows no party) before the hand-over.
        const QString link = "[DeepLink] Party lookup failed for share code: PARTY1";
        const QString toGate = "✅ [Splash] Valid session - running PostAuthGate...";
        const QString toSignIn = "❌ [Splash] No valid session - navigating to UnifiedAuthScreen";
        const QStringList restoreAttributes { "sub=u-9", "email=mira@example.com" };

        QTest::newRow("first start: no session, nothing stored")
            << Session::signedOut << true << "" << QStringList {} << false << false << ""
            << "" << true << QStringList { checking, notSignedIn, link, toSignIn };
        QTest::newRow("not signed in: stored session left as it is")
            << Session::signedOut << true << "u-1" << QStringList {} << false << false << "u-1"
            << "" << true << QStringList { checking, notSignedIn, link, toSignIn };
        QTest::newRow("the check fails") << Session::checkFails << true << "u-1" << QStringList {} << false << false
                                         << "u-1"
                                         << "" << true << QStringList { checking, notSignedIn, link, toSignIn };
        QTest::newRow("signed in, both stored, refresh succeeds")
            << Session::valid << true << "u-1" << QStringList {} << false << true << "u-1"
            << "" << true << QStringList { checking, refreshing, refreshed, link, toGate };
        QTest::newRow("signed in, both stored, refresh raises")
            << Session::expired << true << "u-1" << QStringList {} << false << false << ""
            << "" << false << QStringList { checking, refreshing, failed, link, toSignIn };
        QTest::newRow("user id lost: restored, refresh succeeds")
            << Session::valid << false << "" << restoreAttributes << false << true << "u-9"
            << "mira@example.com" << true
            << QStringList { checking, missing, restored, restoredAll, refreshing, refreshed, link, toGate };
        QTest::newRow("user id lost: restore fails (no e-mail)")
            << Session::valid << false << "" << QStringList { "sub=u-9" } << false << false << ""
            << "" << true << QStringList { checking, missing, restoreFailed, notRestored, link, toSignIn };
        QTest::newRow("user id lost: restored, refresh raises")
            << Session::valid << false << "" << restoreAttributes << true << false << ""
            << "" << false
            << QStringList { checking, missing, restored, restoredAll, refreshing, failed, link, toSignIn };
    }

    // Starting without an answer from the sign-in service keeps the session: with it out of reach
    // (an expired ID token that cannot be refreshed) nothing is signed out, the splash says it is
    // offline, and it checks again when the network comes back, or after a while, and hands over
    // to the gate. A service that answers that it throttles (429) or fails (5xx) keeps the session
    // alike, and the splash says the sign-in service is not available.
    void anUnansweredStartKeepsTheSession_data()
    {
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("kind"); // the sign-in service's error
        QTest::addColumn<int>("status"); // of its answer; 0: none came
        QTest::addColumn<QString>("text");
        const QString offline = QString::fromLatin1(EnhancedSplashScreen::kOfflineText);
        const QString trouble = QString::fromLatin1(EnhancedSplashScreen::kServiceTroubleText);
        QTest::newRow("no answer, the network comes back") << "network"
                                                           << "NetworkException" << 0 << offline;
        QTest::newRow("no answer, checked again later") << "later"
                                                        << "NetworkException" << 0 << offline;
        QTest::newRow("no answer in time") << "later"
                                           << "TimeoutException" << 0 << offline;
        QTest::newRow("429 without a name") << "later"
                                            << "NetworkException" << 429 << trouble;
        QTest::newRow("the service throttles") << "later"
                                               << "TooManyRequestsException" << 400 << trouble;
        QTest::newRow("a 503 page") << "later"
                                    << "NetworkException" << 503 << trouble;
        QTest::newRow("the service fails") << "network"
                                           << "InternalErrorException" << 500 << trouble;
    }
    void anUnansweredStartKeepsTheSession()
    {
        QFETCH(QString, back);
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, text);
        const QString idToken = FakeAuthClient::idTokenExpiringIn(3600);
        auth().session = AuthSession { true, std::nullopt,
            AuthException(kind, QStringLiteral("The user pool says no now"), status) };
        m_fixture->env.secureStore().values.insert("user_token", idToken);
        m_fixture->env.preferences().setValue("user_id", QStringLiteral("u-1"));
        TaskTest::waitForTask(UserSession::instance().loadStoredToken());

        openSplash();
        clock().advance(EnhancedSplashScreen::kGetDataDelayMs + EnhancedSplashScreen::kNextScreenDelayMs);
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return m_splash && m_splash->isOffline(); }, 5000));
        QCOMPARE(m_navigator->currentScreen(), m_splash.data());
        auto* line = m_splash->findChild<QLabel*>(QStringLiteral("splashOffline"));
        QVERIFY(line && !line->isHidden());
        QCOMPARE(line->text(), text);
        QCOMPARE(storedToken(), std::optional<QString>(idToken));
        QCOMPARE(stored("user_id"), std::optional<QString>("u-1"));
        QCOMPARE(auth().signOutCount, 0);
        // Still without an answer a while later: still waiting, still signed in.
        clock().advance(EnhancedSplashScreen::kOfflineRetryMs * 2);
        QVERIFY(m_splash && m_splash->isOffline());

        auth().signIn(idToken);
        if (back == "network")
            m_fixture->connectivity->change({ ConnectivityResult::wifi });
        else
            clock().advance(EnhancedSplashScreen::kOfflineRetryMs);
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return !m_splash; }, 5000));
        // The gate: the test server knows no phone status, so phone verification follows.
        QVERIFY(!dynamic_cast<UnifiedAuthScreen*>(m_navigator->currentScreen()));
        QCOMPARE(stored("user_id"), std::optional<QString>("u-1"));
    }

    // Any other error of the check ends the session: the local session is cleared and the sign-in
    // screen opens, as after a refusal; the splash never waits for it.
    void anyOtherErrorSignsOut_data()
    {
        QTest::addColumn<QString>("kind"); // the error of the session's tokens; empty: a bug
        QTest::addColumn<int>("status");
        QTest::newRow("an unreadable answer") << "NetworkException" << 200;
        QTest::newRow("a 400 the app cannot name") << "NetworkException" << 400;
        QTest::newRow("a pool error that is no refusal") << "InvalidParameterException" << 400;
        QTest::newRow("the client's configuration") << "ConfigurationException" << 0;
        QTest::newRow("a bug") << "" << 0;
    }
    void anyOtherErrorSignsOut()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        const QString idToken = FakeAuthClient::idTokenExpiringIn(3600);
        if (kind.isEmpty()) {
            // Signed in, until the refresh that validates the session: the fourth fetch, after the
            // check, the stored token and the stored user id.
            auto broken = std::make_unique<BrokenAuthClient>(idToken, 4);
            PluginRegistry::instance().registerPlugin(std::move(broken));
        } else {
            auth().session = AuthSession { true, std::nullopt, AuthException(kind, QStringLiteral("no"), status) };
        }
        m_fixture->env.secureStore().values.insert("user_token", idToken);
        m_fixture->env.preferences().setValue("user_id", QStringLiteral("u-1"));
        TaskTest::waitForTask(UserSession::instance().loadStoredToken());

        LogCapture log;
        openSplash();
        clock().advance(EnhancedSplashScreen::kGetDataDelayMs + EnhancedSplashScreen::kNextScreenDelayMs);
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return !m_splash; }, 5000));
        QVERIFY(dynamic_cast<UnifiedAuthScreen*>(m_navigator->currentScreen()));
        QCOMPARE(m_navigator->depth(), 1);
        QCOMPARE(storedToken().value_or(QString()), QString());
        QCOMPARE(stored("user_id"), std::nullopt);
        const QStringList logged = decisionLines(log.lines());
        QVERIFY2(
            logged.filter(QStringLiteral("🔍 [Splash] Attempting token refresh to validate session...")).size() == 1,
            qPrintable(logged.join('\n')));
        QVERIFY2(logged.filter(QStringLiteral("❌ [Splash] Session validation failed: ")).size() == 1,
            qPrintable(logged.join('\n')));
    }

    // The same with the desktop's own sign-in client against the fake backend, whose user pool
    // gives no answer, answers 503 or 429, or answers with a body that is not JSON when the
    // expired ID token is refreshed at start: only the last signs out.
    void theRealSignInClientAtStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("text"); // empty: signed out, the sign-in screen opens
        QTest::newRow("no answer") << "refuse" << QString::fromLatin1(EnhancedSplashScreen::kOfflineText);
        QTest::newRow("503") << "503" << QString::fromLatin1(EnhancedSplashScreen::kServiceTroubleText);
        QTest::newRow("429") << "429" << QString::fromLatin1(EnhancedSplashScreen::kServiceTroubleText);
        QTest::newRow("garbage") << "garbage" << QString();
    }
    void theRealSignInClientAtStart()
    {
        QFETCH(QString, fault);
        QFETCH(QString, text);
        FakeBackend backend;
        QVERIFY(backend.listen());
        auto* client = new CognitoAuthClient;
        client->configure(backend.area<CognitoArea>().clientConfiguration(0));
        PluginRegistry::instance().registerPlugin(std::unique_ptr<PlatformPlugin>(client));
        QVERIFY(TaskTest::waitForTask(client->signIn(QString::fromLatin1(CognitoArea::kDemoEmail),
                                          QString::fromLatin1(CognitoArea::kDemoPassword)))
                    .isSignedIn);
        const QString idToken = TaskTest::waitForTask(client->fetchAuthSession(false)).requireUserPoolTokens().idToken;
        TaskTest::waitForTask(UserSession::instance().saveToken(idToken));
        UserSession::instance().saveUserId(QStringLiteral("u-1"));
        // The ID token has expired: the start's check must renew it.
        clock().advance(CognitoArea::kTokenLifetimeSeconds * 1000 + 1000);
        FaultArea& faults = backend.area<FaultArea>();
        if (fault == "refuse")
            faults.refuse(3'600'000);
        else if (fault == "garbage")
            faults.answerEverything(FakeResponse::text("<html>\x01", 200, "application/json"), 3'600'000);
        else
            faults.answerEverything(FakeResponse::reply(fault.toInt(), "{}"), 3'600'000);

        openSplash();
        clock().advance(EnhancedSplashScreen::kGetDataDelayMs + EnhancedSplashScreen::kNextScreenDelayMs);
        // Real answers over the loopback, and the clock moving on meanwhile.
        const auto settles = [&](const std::function<bool()>& done) {
            return WidgetTest::waitFor([&] {
                clock().advance(10);
                return done();
            });
        };
        QVERIFY(settles([&] { return !m_splash || m_splash->isOffline(); }));
        if (text.isEmpty()) {
            QVERIFY(settles([&] { return !m_splash; }));
            QVERIFY(dynamic_cast<UnifiedAuthScreen*>(m_navigator->currentScreen()));
            QCOMPARE(stored("user_id"), std::nullopt);
            QCOMPARE(storedToken().value_or(QString()), QString());
        } else {
            QCOMPARE(m_navigator->currentScreen(), m_splash.data());
            QCOMPARE(m_splash->findChild<QLabel*>(QStringLiteral("splashOffline"))->text(), text);
            QCOMPARE(stored("user_id"), std::optional<QString>("u-1"));
            QCOMPARE(storedToken(), std::optional<QString>(idToken));
        }
        // The session fetches still under way (the sign-in screen's own check makes several, one
        // after the other) end while their client is there: the user pool now refuses at once,
        // and the test joins each fetch in turn.
        m_navigator.reset();
        faults.refuse(3'600'000);
        for (int round = 0; round < 10; ++round) {
            try {
                TaskTest::waitForTask(UserSession::instance().fetchSession(false));
            } catch (const AuthException&) {
            }
            QCoreApplication::processEvents();
        }
    }

    // With the backend out of reach (the gate's phone check gets no answer) the gate still
    // decides: phone verification, the session kept.
    void anUnreachableBackendLeadsToPhoneVerification()
    {
        const QString idToken = FakeAuthClient::idTokenExpiringIn(3600);
        auth().signIn(idToken);
        m_fixture->pointAtClosedPort();
        m_fixture->env.secureStore().values.insert("user_token", idToken);
        m_fixture->env.preferences().setValue("user_id", QStringLiteral("u-1"));
        TaskTest::waitForTask(UserSession::instance().loadStoredToken());

        openSplash();
        clock().advance(EnhancedSplashScreen::kGetDataDelayMs + EnhancedSplashScreen::kNextScreenDelayMs);
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return !m_splash; }, 5000));
        QCOMPARE(m_navigator->depth(), 1);
        auto* phone = qobject_cast<PhoneVerificationScreen*>(m_navigator->currentScreen());
        QVERIFY(phone);
        QCOMPARE(phone->userId, QStringLiteral("u-1"));
        QCOMPARE(storedToken(), std::optional<QString>(idToken));
        QCOMPARE(auth().signOutCount, 0);
    }

    // The logo rises, grows and fades in over 1.2 s; the wordmark waits for the first 30 % of its
    // second before it rises, and fades in over 1 s.
    void theEntranceAnimation()
    {
        openSplash();
        EnhancedSplashScreen& splash = *m_splash;
        QCOMPARE(splash.logoOpacity(), 0.0);
        QCOMPARE(splash.logoOffset(), 40.0);
        QCOMPARE(splash.logoScale(), 0.85);
        QCOMPARE(splash.textOpacity(), 0.0);
        QCOMPARE(splash.textOffset(), 20.0);

        clock().advance(288);
        QCOMPARE(splash.textOffset(), 20.0);
        QVERIFY(splash.textOpacity() > 0.2 && splash.textOpacity() < 0.35);
        QVERIFY(splash.logoOffset() < 40.0);
        clock().advance(400);
        QVERIFY(splash.textOffset() < 20.0);
        // The logo overshoots its size before it settles.
        QVERIFY(splash.logoScale() > 1.0);

        clock().advance(EnhancedSplashScreen::kLogoDurationMs);
        QCOMPARE(splash.logoOpacity(), 1.0);
        QCOMPARE(splash.logoOffset(), 0.0);
        QCOMPARE(splash.logoScale(), 1.0);
        QCOMPARE(splash.textOpacity(), 1.0);
        QCOMPARE(splash.textOffset(), 0.0);
    }

    // The logo is 40 % of the width within 140 to 200; the wordmark 11 % within 32 to 48; both
    // stand centred in one column.
    void theLogoAndWordmarkFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, logoSize);
        openSplash();
        m_navigator->resize(width, 800);
        m_navigator->show();
        clock().advance(EnhancedSplashScreen::kLogoDurationMs + 16);
        auto* logo = WidgetTest::find<TalvioLogoWidget>(m_splash, "splashLogo");
        auto* wordmark = WidgetTest::find<QWidget>(m_splash, "splashWordmark");
        QCOMPARE(logo->size(), QSize(logoSize, logoSize));
        QCOMPARE(logo->geometry().center().x(), m_splash->rect().center().x());
        QCOMPARE(wordmark->y(), logo->geometry().bottom() + 1 + 24);
        const int columnHeight = wordmark->geometry().bottom() + 1 - logo->y();
        QVERIFY(std::abs((800 - columnHeight) / 2 - logo->y()) <= 1);
    }
    void theLogoAndWordmarkFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("logoSize");
        QTest::newRow("narrow") << 300 << 140;
        QTest::newRow("phone") << 400 << 160;
        QTest::newRow("wide") << 900 << 200;
    }

    // Closing the splash before its three seconds are up starts no check and no navigation.
    void closingEarlyStartsNothing()
    {
        QFETCH(qint64, closeAfterMs);
        openSplash();
        LogCapture log;
        clock().advance(closeAfterMs);
        m_navigator->pushReplacement(new QWidget);
        clock().advance(5000);
        QVERIFY(!m_splash);
        QCOMPARE(auth().fetchCount, 0);
        QVERIFY(decisionLines(log.lines()).isEmpty());
        QCOMPARE(m_navigator->depth(), 1);
        QVERIFY(!dynamic_cast<UnifiedAuthScreen*>(m_navigator->currentScreen()));
    }
    void closingEarlyStartsNothing_data()
    {
        QTest::addColumn<qint64>("closeAfterMs");
        QTest::newRow("during the animation") << qint64(1000);
        QTest::newRow("during the last 500 ms") << qint64(2700);
    }

    // A splash closed while its check runs hands over to nothing.
    void closingDuringTheCheckNavigatesNowhere()
    {
        DeepLinkService::instance().dispose();
        m_links->hold = Completion();
        DeepLinkService::instance().init();
        LogCapture log;
        openSplash();
        clock().advance(EnhancedSplashScreen::kGetDataDelayMs + EnhancedSplashScreen::kNextScreenDelayMs);
        QVERIFY(log.lines().contains("🔍 [Splash] Checking authentication status..."));
        m_navigator->pushReplacement(new QLabel("elsewhere"));
        m_links->hold->complete();
        // The launch party link is looked up first.
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return log.lines().contains("[Splash] Closed before the hand-over"); }, 5000));
        QCOMPARE(m_navigator->depth(), 1);
        QVERIFY(qobject_cast<QLabel*>(m_navigator->currentScreen()));
    }

    // The check starts at 3 s; the hand-over waits for the launch link to be captured.
    void theHandOverWaitsForTheLaunchLink()
    {
        DeepLinkService::instance().dispose();
        m_links->hold = Completion();
        DeepLinkService::instance().init();
        LogCapture log;
        openSplash();
        clock().advance(2999);
        QVERIFY(decisionLines(log.lines()).isEmpty());
        clock().advance(1);
        QCOMPARE(decisionLines(log.lines()).value(0), QString("🔍 [Splash] Checking authentication status..."));
        clock().advance(5000);
        QVERIFY(m_splash);
        QVERIFY(!log.lines().contains("❌ [Splash] No valid session - navigating to UnifiedAuthScreen"));

        m_links->hold->complete();
        QVERIFY(ServerTime::runUntil(
            clock(), [&] { return !m_splash; }, 1000));
        QVERIFY(dynamic_cast<UnifiedAuthScreen*>(m_navigator->currentScreen()));
        // Handed over once: a second call finds no launch link.
        QVERIFY(!TaskTest::waitForTask(DeepLinkService::instance().processPendingInitialLink()));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestEnhancedSplashScreen)
#include "tst_enhanced_splash_screen.moc"

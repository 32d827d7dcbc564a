/*
 * Drives AuthenticationService's expiry check, refresh and forced token creation against a fake
 * sign-in client, and checks what a lost session does to the screen stack. Each case builds its
 * own ApiTestFixture before calling the service, then sets the fake's session or errors, runs the
 * returned task to its end and compares the result. Cases that check navigation add a
 * RootNavigator after the fixture. The redirect can finish later than the task that caused it, so
 * its effects are polled for. AppNotices holds the redirect flag that these cases watch.
 */
#include "app/api/authentication_service.h"
#include "app/config/env_config.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QLabel>
#include <QTest>

class TestAuthenticationService : public QObject {
    Q_OBJECT

private slots:
    void tokenExpiry()
    {
        // The type here must match the one given to addColumn exactly, so a change to the column
        // type has to be made in both places.
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, expired);
        ApiTestFixture f;
        QCOMPARE(AuthenticationService::isTokenExpired(token), expired);
    }
    void tokenExpiry_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("expired");
        VirtualClock clock; // the rows are built on the same instant the cases run at
        // The exp claim of a JWT counts seconds, so the clock's milliseconds are cut to whole
        // seconds: 1000999 becomes 1000.
        const qint64 now = clock.nowMs() / 1000;
        const auto withPayload = [](const QString& payload) {
            return std::optional<QString>(FakeAuthClient::idTokenWithPayload(payload.toUtf8()));
        };
        QTest::newRow("valid") << withPayload(QStringLiteral(R"({"exp":%1})").arg(now + 60)) << false;
        // The boundary second still counts as valid. With now at 1000, exp 1000 is accepted and
        // exp 999, the next row, is expired.
        QTest::newRow("expires now") << withPayload(QStringLiteral(R"({"exp":%1})").arg(now)) << false;
        QTest::newRow("expired") << withPayload(QStringLiteral(R"({"exp":%1})").arg(now - 1)) << true;
        // The time lies a minute ahead, but as a JSON string. A claim of the wrong type counts as
        // expired and is not converted.
        QTest::newRow("exp as text") << withPayload(QStringLiteral(R"({"exp":"%1"})").arg(now + 60)) << true;
        // With now at 1000 this gives 1060.5, which is in the future yet refused, because a
        // fraction is not accepted as an expiry time.
        QTest::newRow("exp as double") << withPayload(QStringLiteral(R"({"exp":%1.5})").arg(now + 60)) << true;
        QTest::newRow("no exp") << withPayload(R"({"sub":"u"})") << true;
        // This value fits a signed 64-bit integer, even multiplied by 1000 for milliseconds, so an
        // overflow check alone would not refuse it.
        QTest::newRow("exp beyond dates") << withPayload(R"({"exp":9000000000000})") << true;
        // This is 2^64 - 1, above the signed 64-bit maximum. Wrapped into a qint64 it would turn
        // into -1.
        QTest::newRow("exp beyond 64 bits") << withPayload(R"({"exp":18446744073709551615})") << true;
        // Two dot-separated parts, where a signed JWT has three.
        QTest::newRow("not a JWT") << std::optional<QString>("abc.def") << true;
        QTest::newRow("empty") << std::optional<QString>("") << true;
        QTest::newRow("absent") << std::optional<QString>() << true;
        // Without a mock token this row would repeat the empty input of the row above with the
        // opposite expectation, so it is added only when there is one.
        if (!EnvConfig::developmentMockToken().isEmpty())
            QTest::newRow("development token") << std::optional<QString>(EnvConfig::developmentMockToken()) << false;
    }

    void aValidTokenIsReturnedAsGiven()
    {
        ApiTestFixture f;
        RootNavigator root;
        const QString token = FakeAuthClient::idTokenExpiringIn(300);
        QCOMPARE(TaskTest::waitForTask(AuthenticationService::validateAndRefreshToken(token)), token);
        // The matching string alone would not rule out a needless refresh; the count does.
        QCOMPARE(f.auth->forcedRefreshCount, 0);
    }

    // An expired token is replaced by the client's refreshed ID token, which is stored.
    void anExpiredTokenIsRefreshedAndStored()
    {
        ApiTestFixture f;
        RootNavigator root;
        const QString fresh = FakeAuthClient::idTokenExpiringIn(3600);
        f.auth->refreshedIdToken = fresh;
        const QString result = TaskTest::waitForTask(
            AuthenticationService::validateAndRefreshToken(FakeAuthClient::idTokenExpiringIn(-5)));
        QCOMPARE(result, fresh);
        QCOMPARE(f.auth->forcedRefreshCount, 1);
        QCOMPARE(f.env.secureStore().values.value("user_token"), fresh);
        QCOMPARE(root.top(), QStringLiteral("home"));
    }

    // A session that cannot be refreshed: "" and the sign-in screen replaces the whole stack.
    void aLostSessionRedirectsToSignIn()
    {
        QFETCH(bool, clientFails);
        ApiTestFixture f;
        RootNavigator root;
        // A second route makes the depth check below meaningful: replacing just the top screen
        // would leave two routes and pushing sign-in would leave three.
        root.navigator.push(new QLabel(QStringLiteral("details")));
        if (clientFails)
            f.auth->fetchError = AuthException("NotAuthorizedException", "Refresh Token has been revoked");

        const QString result = TaskTest::waitForTask(
            AuthenticationService::validateAndRefreshToken(FakeAuthClient::idTokenExpiringIn(-5)));
        // QString's equality treats null and empty alike, so this accepts either form of the empty
        // answer.
        QCOMPARE(result, QString());
        QTRY_COMPARE(root.navigator.depth(), 1);
        QVERIFY(qobject_cast<UnifiedAuthScreen*>(root.navigator.currentScreen()));
        const auto events = f.events.take("authentication_error_handled");
        QCOMPARE(events.size(), 1);
        // The whole map is compared, so an added property fails the case just as a changed one
        // does.
        QCOMPARE(events[0].properties,
            (QVariantMap { { "error_type", "authentication_failed" }, { "recovery_action", "redirect_to_login" },
                { "screen_navigated_to", "UnifiedAuthScreen" } }));
        // The sign-in screen ends the redirect once it is up.
        QTRY_VERIFY(!AppNotices::instance().isAuthRedirectInProgress());
    }
    void aLostSessionRedirectsToSignIn_data()
    {
        QTest::addColumn<bool>("clientFails");
        QTest::newRow("signed out") << false;
        QTest::newRow("refused by the client") << true;
    }

    // A sign-in service out of reach is no lost session: the expired token comes back as it is
    // (its request then fails as requests fail offline) and nothing navigates.
    void anUnreachableSignInServiceKeepsTheSession()
    {
        ApiTestFixture f;
        RootNavigator root;
        const QString expired = FakeAuthClient::idTokenExpiringIn(-5);
        // The fetch itself succeeds here, and the session carries the network error in place of
        // its tokens. That differs from setting fetchError, which makes the fetch fail.
        f.auth->session = AuthSession { true, std::nullopt,
            AuthException(QStringLiteral("NetworkException"), QStringLiteral("The user pool is out of reach")) };
        QCOMPARE(TaskTest::waitForTask(AuthenticationService::validateAndRefreshToken(expired)), expired);
        // The checks below are about things that must not happen, which cannot be polled for, so
        // pending work gets its chance to run first.
        QVERIFY(ServerTime::settle());
        QCOMPARE(root.top(), QStringLiteral("home"));
        QVERIFY(!AppNotices::instance().isAuthRedirectInProgress());
        QCOMPARE(f.events.take("authentication_error_handled").size(), 0);
    }

    // Failures that arrive while a redirect is on its way cause no second navigation; once the
    // sign-in screen is up, a new failure redirects again.
    void oneRedirectAtATime()
    {
        ApiTestFixture f;
        RootNavigator root;
        // routesChanged may fire more than once for the same screen; a set of pointers counts
        // distinct screens, not signals.
        QSet<QWidget*> signInScreens;
        connect(&root.navigator, &Navigator::routesChanged, this, [&] {
            if (auto* screen = qobject_cast<UnifiedAuthScreen*>(root.navigator.currentScreen()))
                signInScreens.insert(screen);
        });
        const QString expired = FakeAuthClient::idTokenExpiringIn(-5);
        // Both tasks are started before either is waited for, so that their failures can overlap.
        // Two waitForTask calls in a row would run them one after the other.
        TaskTest::Running<QString> first(AuthenticationService::validateAndRefreshToken(expired));
        TaskTest::Running<QString> second(AuthenticationService::validateAndRefreshToken(expired));
        QTRY_VERIFY(first.done() && second.done());
        QTRY_VERIFY(!AppNotices::instance().isAuthRedirectInProgress());
        QCOMPARE(signInScreens.size(), 1);
        // The second failure is left out of the event log as well as the navigation.
        QCOMPARE(f.events.take("authentication_error_handled").size(), 1);

        QCOMPARE(TaskTest::waitForTask(AuthenticationService::validateAndRefreshToken(expired)), QString());
        QTRY_COMPARE(signInScreens.size(), 2);
        QCOMPARE(root.navigator.depth(), 1);
    }

    // The request core holds no screen: a lost session brings up sign-in whatever screen asked,
    // and before the navigator exists it is only logged and leaves the flag clear.
    void aLostSessionNeedsNoScreen()
    {
        ApiTestFixture f;
        {
            // The capture is limited to this block, which ends before any navigator is created.
            LogCapture logs;
            QCOMPARE(TaskTest::waitForTask(
                         AuthenticationService::validateAndRefreshToken(FakeAuthClient::idTokenExpiringIn(-5))),
                QString());
            QTRY_VERIFY(
                !logs.linesStartingWith(QStringLiteral("[AppNotices] Session lost before the navigator")).isEmpty());
            // A flag left set here would hold back the redirect expected below, since failures
            // during a redirect do not navigate.
            QVERIFY(!AppNotices::instance().isAuthRedirectInProgress());
        }
        RootNavigator root;
        QCOMPARE(TaskTest::waitForTask(
                     AuthenticationService::validateAndRefreshToken(FakeAuthClient::idTokenExpiringIn(-5))),
            QString());
        QTRY_VERIFY(qobject_cast<UnifiedAuthScreen*>(root.navigator.currentScreen()));
        QCOMPARE(root.navigator.depth(), 1);
        // One event for each lost session, including the one that had no navigator to show a
        // screen.
        QCOMPARE(f.events.take("authentication_error_handled").size(), 2);
    }

    // The developer login's session never expires, is never refreshed and never redirects.
    void theDevelopmentSessionStays()
    {
        const QString mock = EnvConfig::developmentMockToken();
        if (mock.isEmpty())
            QSKIP("no development session in this build");
        ApiTestFixture f;
        RootNavigator root;
        // createNewToken and handleAuthError take no token argument, so the mock is stored in the
        // session before they are called.
        TaskTest::waitForTask(UserSession::instance().saveToken(mock));
        QCOMPARE(TaskTest::waitForTask(AuthenticationService::validateAndRefreshToken(mock)), mock);
        QCOMPARE(TaskTest::waitForTask(AuthenticationService::createNewToken()), mock);
        QCOMPARE(f.auth->forcedRefreshCount, 0);

        TaskTest::waitForTask(ApiBaseService::handleAuthError());
        // Lets a queued navigation run, so that the checks below would notice it.
        QCoreApplication::processEvents();
        QCOMPARE(root.top(), QStringLiteral("home"));
        QVERIFY(!AppNotices::instance().isAuthRedirectInProgress());
    }

    // Outside development builds an empty token is not the development session.
    void anEmptyTokenIsNeverTheDevelopmentSession()
    {
        ApiTestFixture f;
        // Where the mock token is itself empty, a bare equality test would match an empty token
        // and report it as not expired.
        QVERIFY(AuthenticationService::isTokenExpired(QString()));
    }

    // createNewToken answers the ID token of a forced refresh, or "" for every failure.
    void createNewToken()
    {
        QFETCH(int, situation);
        QFETCH(QString, expected);
        ApiTestFixture f;
        switch (situation) {
        case 0:
            f.auth->refreshedIdToken = QStringLiteral("id-token");
            break;
        case 1:
            break; // signed out
        case 2:
            // Signing in first and then swapping the tokens for an error gives a session that
            // exists but has no usable token.
            f.auth->signIn(QStringLiteral("id-token"));
            f.auth->session.userPoolTokens.reset();
            f.auth->session.userPoolTokensError = AuthException("SessionExpiredException", "Session expired");
            break;
        case 3:
            // Here the client call fails outright, while the case above returns a session with the
            // error inside it.
            f.auth->fetchError = AuthException("NetworkException", "offline");
            break;
        }
        QCOMPARE(TaskTest::waitForTask(AuthenticationService::createNewToken()), expected);
        // Not stored here.
        QVERIFY(!f.env.secureStore().values.contains("user_token"));
    }
    void createNewToken_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<QString>("expected");
        // The numbers in this column select the switch branches in createNewToken, so both must
        // change together. This token is no JWT, yet it is expected back unchanged.
        QTest::newRow("refreshed") << 0 << "id-token";
        QTest::newRow("signed out") << 1 << "";
        QTest::newRow("token error") << 2 << "";
        QTest::newRow("client error") << 3 << "";
    }
};

#include "tests/support/test_registration.h"
// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after the class
// definition, as the last line does.
TALVIO_TEST_MAIN(TestAuthenticationService)
#include "tst_authentication_service.moc"

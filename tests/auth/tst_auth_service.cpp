#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/shared_preferences.h"
#include "app/services/auth_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/task_helpers.h"

#include <QTest>

class TestAuthService : public QObject {
    Q_OBJECT

private slots:
    // A refresh answers the session's ID token, stored as the session token before the answer;
    // every failure is a result with the text the caller shows or logs.
    void refreshToken()
    {
        QFETCH(int, situation);
        QFETCH(bool, success);
        QFETCH(QString, text);
        ApiTestFixture f;
        const QString idToken = FakeAuthClient::idTokenExpiringIn(3600);
        switch (situation) {
        case 0:
            f.auth->signIn(idToken);
            break;
        case 1:
            break; // no one is signed in
        case 2:
            f.auth->fetchError = AuthException(QStringLiteral("NetworkException"), QStringLiteral("offline"));
            break;
        case 3:
            f.auth->signIn(idToken);
            f.auth->session.userPoolTokens.reset();
            f.auth->session.userPoolTokensError
                = AuthException(QStringLiteral("SessionExpiredException"), QStringLiteral("Refresh token expired"));
            break;
        case 4:
            PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AuthClientPlugin::kChannel));
            break;
        case 5:
            f.auth->signIn(idToken);
            f.auth->session.userPoolTokens.reset();
            f.auth->session.userPoolTokensError
                = AuthException(QStringLiteral("TooManyRequestsException"), QStringLiteral("Rate exceeded"));
            break;
        }

        // What an earlier sign-in stored.
        f.env.secureStore().values.insert(QStringLiteral("user_token"), QStringLiteral("earlier-token"));
        UserSession::instance().saveUserId(QStringLiteral("user-earlier"));

        const ChatServiceResult<QString> result = TaskTest::waitForTask(AuthService::instance().refreshToken());
        QCOMPARE(result.isSuccess(), success);
        if (success) {
            QCOMPARE(result.data(), std::optional<QString>(idToken));
            QVERIFY(!result.errorMessage());
            QCOMPARE(f.env.secureStore().values.value("user_token"), idToken);
        } else {
            QCOMPARE(result.errorMessage(), std::optional<QString>(text));
            QVERIFY(!result.data());
            // Nobody is signed out: the stored session stays as it was.
            QCOMPARE(f.env.secureStore().values.value("user_token"), QStringLiteral("earlier-token"));
            QCOMPARE(SharedPreferences::instance().getString(QStringLiteral("user_id")),
                std::optional<QString>("user-earlier"));
        }
        // A refresh reads the session as it is; it never forces one.
        if (situation != 4)
            QCOMPARE(f.auth->forcedRefreshCount, 0);
    }
    void refreshToken_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        const QString expired = QStringLiteral("Session expired. Please login again.");
        QTest::newRow("signed in") << 0 << true << QString();
        QTest::newRow("signed out") << 1 << false << expired;
        // Every error of the authentication client, no network among them, says the same.
        QTest::newRow("network failure in the client") << 2 << false << expired;
        QTest::newRow("session cannot be refreshed") << 3 << false << expired;
        QTest::newRow("no authentication client") << 4 << false << "Failed to refresh session";
        QTest::newRow("throttled by the sign-in service") << 5 << false << expired;
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestAuthService)
#include "tst_auth_service.moc"

/*
 * Checks how the session shares token fetches between callers, passes on failures and announces
 * changes. UserSession is a singleton that outlives each test, so init() registers a new fake
 * client and clears the saved token before every one. The fake client counts its fetches and can
 * delay or fail them. A test starts calls, advances the clock past the delay, and compares the
 * results with those counts.
 */
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_secure_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QSignalSpy>
#include <QTest>

class TestUserSession : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<VirtualClock> m_clock;
    // Borrowed: the registry owns the client once init() has moved it in. The pointer is taken
    // before the move and replaced for each test.
    FakeAuthClient* m_auth = nullptr;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_clock = std::make_unique<VirtualClock>();
        auto auth = std::make_unique<FakeAuthClient>();
        m_auth = auth.get();
        PluginRegistry::instance().registerPlugin(std::move(auth));
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the clock goes while the environment still
        // stands.
        m_clock.reset();
        m_env.reset();
    }

    // Callers that ask while the client is still answering share its one answer; a later caller
    // asks again. The same holds for a forced refresh, apart from a plain fetch.
    void callersAtTheSameTimeShareOneFetch_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::newRow("plain") << false;
        QTest::newRow("forced refresh") << true;
    }
    void callersAtTheSameTimeShareOneFetch()
    {
        QFETCH(bool, forced);
        const QString idToken = FakeAuthClient::idTokenExpiringIn(3600);
        m_auth->signIn(idToken);
        m_auth->fetchDelayMs = 500;
        UserSession& session = UserSession::instance();
        // The three calls are started without waiting, so they overlap during the 500 ms delay.
        // The count of 1 is checked before the clock moves.
        TaskTest::Running<AuthSession> first(session.fetchSession(forced));
        TaskTest::Running<AuthSession> second(session.fetchSession(forced));
        TaskTest::Running<AuthSession> third(session.fetchSession(forced));
        QCOMPARE(m_auth->fetchCount, 1);
        m_clock->advance(500);
        // Advancing the clock releases the answer; QTRY_VERIFY then keeps the event loop running
        // until the callers have received it.
        QTRY_VERIFY(first.done() && second.done() && third.done());
        for (auto* running : { &first, &second, &third })
            QCOMPARE(running->result().requireUserPoolTokens().idToken, idToken);
        QCOMPARE(m_auth->forcedRefreshCount, forced ? 1 : 0);

        TaskTest::Running<AuthSession> later(session.fetchSession(forced));
        // The finished fetch is not kept as an answer, so a call after it raises the count to 2.
        QCOMPARE(m_auth->fetchCount, 2);
        m_clock->advance(500);
        QTRY_VERIFY(later.done());
    }

    // A failed fetch fails every caller that shared it, and the next caller asks afresh.
    void aFailedFetchFailsEverySharer()
    {
        m_auth->fetchDelayMs = 100;
        m_auth->fetchError = AuthException("NetworkException", "offline");
        UserSession& session = UserSession::instance();
        TaskTest::Running<std::optional<QString>> first(session.token());
        TaskTest::Running<std::optional<QString>> second(session.token());
        m_clock->advance(100);
        QTRY_VERIFY(first.done() && second.done());
        // token() turns the failed fetch into an empty optional and does not throw it at the
        // caller.
        QCOMPARE(first.result(), std::nullopt);
        QCOMPARE(second.result(), std::nullopt);
        QCOMPARE(m_auth->fetchCount, 1);

        m_auth->fetchError.reset();
        m_auth->fetchDelayMs = 0;
        const QString idToken = FakeAuthClient::idTokenExpiringIn(3600);
        m_auth->signIn(idToken);
        QCOMPARE(TaskTest::waitForTask(session.token()), std::optional<QString>(idToken));
        QCOMPARE(m_auth->fetchCount, 2);
    }

    // Watchers hear of a new token, a new user id and the sign-out; not of a value saved again.
    void changesAreAnnounced()
    {
        UserSession& session = UserSession::instance();
        // init() clears the token but not the user id. Saving a known id before the spy exists
        // makes u-1 a real change and keeps this save out of the count.
        session.saveUserId(QStringLiteral("u-0"));
        QSignalSpy changed(&session, &UserSession::changed);
        TaskTest::waitForTask(session.saveToken(QStringLiteral("tok-1")));
        QCOMPARE(changed.count(), 1);
        TaskTest::waitForTask(session.saveToken(QStringLiteral("tok-1")));
        QCOMPARE(changed.count(), 1);
        session.saveUserId(QStringLiteral("u-1"));
        QCOMPARE(changed.count(), 2);
        session.saveUserId(QStringLiteral("u-1"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(session.heldToken(), std::optional<QString>("tok-1"));
        QCOMPARE(session.heldUserId(), std::optional<QString>("u-1"));

        TaskTest::waitForTask(session.signOut());
        // Two changes came before, so signing out must add at least one; how many it sends is left
        // open.
        QVERIFY(changed.count() >= 3);
        QCOMPARE(session.heldToken(), std::nullopt);
        QCOMPARE(session.heldUserId(), std::nullopt);
        // Signing out has to clear the stored token as well as the one held in memory.
        QVERIFY(!m_env->secureStore().values.contains("user_token"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestUserSession)
#include "tst_user_session.moc"

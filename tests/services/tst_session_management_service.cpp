/*
 * Runs the session service against scripted backend replies and checks what it returns, holds,
 * caches and signals. A case builds an ApiTestFixture, calls startFrom to set the user and empty
 * the cached session, then waits for the service's tasks to end. The service, user session and
 * preferences are reached through instance(), so a case that relies on a held session sets it
 * itself after startFrom.
 */
#include "app/core/session/user_session.h"
#include "app/services/session_management_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"

#include <QSignalSpy>
#include <QTest>

namespace {

SessionManagementService& sessions()
{
    return SessionManagementService::instance();
}

// No user is stored as an empty id. The token is saved either way, so in the cases without a user
// only the id is absent. Only the cached copy in the preferences is cleared here, not the session
// the service holds.
void startFrom(const std::optional<QString>& userId)
{
    UserSession::instance().saveUserId(userId.value_or(QString()));
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
    Preferences::instance().clearActiveSession();
}

// The id s-known appears in no scripted reply, so finding it after a call shows that the held
// session was kept.
ActiveSession knownSession()
{
    ActiveSession session;
    session.sessionId = QStringLiteral("s-known");
    session.userId = QStringLiteral("u 1");
    // The parse result is dereferenced unchecked, so this text must stay a valid date.
    session.createdAt = *IsoDateTime::parse(QStringLiteral("2026-01-02T03:04:05Z"));
    return session;
}

} // namespace

class TestSessionManagementService : public QObject {
    Q_OBJECT

private slots:
    void withoutAUserIdNothingIsAsked()
    {
        ApiTestFixture f;
        startFrom(std::nullopt);
        QVERIFY(!TaskTest::waitForTask(sessions().createSession(QStringLiteral("hi"))));
        QVERIFY(!TaskTest::waitForTask(sessions().getActiveSessionFromBackend()));
        QCOMPARE(f.server.requestCount(), 0);
    }

    // The create reply's shapes: a session object wins, a bare id makes one, an error gives none.
    void createReplies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("sessionId");
        QTest::newRow("session") << QByteArray(R"({"session":{"session_id":"s-9","user_id":"u 1","is_active":true}})")
                                 << "s-9";
        // The two ids differ so that the result shows which one was used.
        QTest::newRow("both") << QByteArray(
            R"({"session":{"session_id":"s-9","user_id":"u 1"},"session_id":"s-other"})")
                              << "s-9";
        // This reply has neither a user id nor an active flag, yet the created session must have
        // "u 1" and be active.
        QTest::newRow("bare id") << QByteArray(R"({"session_id":"s-bare"})") << "s-bare";
        // An empty expected id marks the rows where no session may be created.
        QTest::newRow("error") << QByteArray(R"({"error":"no quota"})") << "";
        QTest::newRow("unexpected") << QByteArray(R"({"ok":true})") << "";
    }
    void createReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, sessionId);
        ApiTestFixture f;
        startFrom(QStringLiteral("u 1"));
        // Set before the spy exists, so a signal from this call is not counted.
        sessions().setActiveSession(knownSession());
        f.server.on("POST", "/createDailySession", FakeResponse::rawJson(reply));
        QSignalSpy changed(&sessions(), &SessionManagementService::changed);

        const std::optional<ActiveSession> created
            = TaskTest::waitForTask(sessions().createSession(QStringLiteral("hello")));
        const Json body = f.server.requestsTo("/createDailySession").first().json();
        QCOMPARE(WireJson::text(body["user_id"]), QStringLiteral("u 1"));
        QCOMPARE(WireJson::text(body["initial_message_text"]), QStringLiteral("hello"));
        if (sessionId.isEmpty()) {
            QVERIFY(!created);
            QCOMPARE(changed.size(), 0);
            QCOMPARE(sessions().activeSession()->sessionId, QStringLiteral("s-known"));
            return;
        }
        QVERIFY(created);
        QCOMPARE(created->sessionId, sessionId);
        QCOMPARE(created->userId, QStringLiteral("u 1"));
        QVERIFY(created->isActive);
        QCOMPARE(changed.size(), 1);
        // The cache holds JSON text, so it is parsed back to compare the id that was saved.
        const ActiveSession cached
            = ActiveSession::fromJson(WireJson::parse(*Preferences::instance().getActiveSession()));
        QCOMPARE(cached.sessionId, sessionId);
    }

    // The active-session request encodes the user id; no session in the reply clears the cache.
    void activeSessionAndItsAbsence()
    {
        ApiTestFixture f;
        // Sent unencoded, this id would split at the & into user_id "u 1" and a second parameter
        // x, and the comparison below would fail.
        startFrom(QStringLiteral("u 1&x=2"));
        f.server.onSequence("GET", "/getActiveSession",
            { FakeResponse::rawJson(R"({"session":{"session_id":"s-a"}})"),
                FakeResponse::rawJson(R"({"session":null})") });
        QCOMPARE(TaskTest::waitForTask(sessions().getActiveSessionFromBackend())->sessionId, QStringLiteral("s-a"));
        const RecordedRequest request = f.server.requestsTo("/getActiveSession").first();
        QCOMPARE(request.queryValue("user_id"), QStringLiteral("u 1&x=2"));
        QVERIFY(request.header("Authorization").startsWith("Bearer "));

        // Created after the first request, so the one signal counted belongs to the reply that
        // clears the session.
        QSignalSpy changed(&sessions(), &SessionManagementService::changed);
        QVERIFY(!TaskTest::waitForTask(sessions().getActiveSessionFromBackend()));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!sessions().activeSession());
        QVERIFY(!Preferences::instance().getActiveSession());
    }

    // A request that times out after 10 s keeps the session held before and tells no one.
    void aTimeOutKeepsTheSession()
    {
        ApiTestFixture f;
        startFrom(QStringLiteral("u 1"));
        sessions().setActiveSession(knownSession());
        // If this reply were accepted it would clear the session, so its 60 s delay puts it well
        // behind the timeout.
        f.server.on("GET", "/getActiveSession", FakeResponse::rawJson(R"({"session":null})").after(60'000));
        QSignalSpy changed(&sessions(), &SessionManagementService::changed);
        TaskTest::Running<std::optional<ActiveSession>> asking(sessions().getActiveSessionFromBackend());
        // The clock moves only once the request has arrived; otherwise the time could pass before
        // the request is under way.
        QVERIFY(f.server.waitForRequests(1));
        // 9,999 ms leaves the task waiting, and 1 ms more reaches 10,000 and ends it.
        f.clock.advance(9'999);
        QVERIFY(!asking.done());
        f.clock.advance(1);
        QCOMPARE(asking.finish()->sessionId, QStringLiteral("s-known"));
        QCOMPARE(changed.size(), 0);
    }

    // An unreadable cached session counts as none.
    void anUnreadableCacheIsNone()
    {
        ApiTestFixture f;
        startFrom(std::nullopt);
        sessions().setActiveSession(knownSession());
        // Written after the session is set, so this text is what the cache holds when initialize()
        // runs.
        Preferences::instance().saveActiveSession(QStringLiteral("{not json"));
        TaskTest::waitForTask(sessions().initialize());
        // Without a user id the backend is not asked and the held session stays.
        QCOMPARE(f.server.requestCount(), 0);
        QCOMPARE(sessions().activeSession()->sessionId, QStringLiteral("s-known"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestSessionManagementService)
#include "tst_session_management_service.moc"

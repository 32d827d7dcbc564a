/*
 * Drives ChatApi's intake, session list and streak queries through the real ApiClient against
 * local HTTP servers, and checks the request sent, the record read and the exception raised. A
 * query is a coroutine that TaskTest::waitForTask runs to its end. ApiTestFixture is constructed
 * first, then a token goes into the UserSession singleton, then the query runs, because the client
 * takes its token from there. The table-driven tests use canned replies, while the last test
 * points the client at a FakeBackend whose state it changes between queries. The test of the
 * intake reader calls the record directly and needs no server.
 */
#include "app/api/api_client.h"
#include "app/api/chat/chat_api.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/daily_session_area.h"
#include "tools/fake-backend/intake_area.h"

#include <QTest>
#include <QTimeZone>

#include <functional>

namespace {

// Blocks until the save has finished, so a query started on the next line already finds the token.
// A later call replaces the token, which is how the backend test switches to another sign-in.
void chatApiStoreToken(const QString& token)
{
    const std::optional<QString> stored = token;
    TaskTest::waitForTask(UserSession::instance().saveToken(stored));
}

// Comparing text rather than JSON values makes key order, written nulls and number form part of
// what is checked.
QString chatApiShow(const Json& json)
{
    return WireJson::dump(json);
}

// One query of ChatApi, run to its end, as the JSON its record writes back.
using Query = std::function<QCoro::Task<Json>(const ChatApi&, QString userId, QString token)>;

// The api reference is still used while the coroutine is suspended, so the caller must keep the
// ChatApi alive until the task ends. The id and the token are passed by value and live in the
// coroutine's frame.
QCoro::Task<Json> intakeQuery(const ChatApi& api, QString userId, QString token)
{
    const IntakeResponseDataModel read = co_await api.getInTake(userId, token);
    co_return read.toJson();
}

// An exception from the awaited call passes through co_await with its type intact, so the failure
// test can tell the client's errors apart.
QCoro::Task<Json> sessionsQuery(const ChatApi& api, QString userId, QString token)
{
    const SessionsResponse read = co_await api.getSessionList(userId, token);
    co_return read.toJson();
}

// Shares its signature with the two queries above, so one table column can hold any of the three
// as a Query.
QCoro::Task<Json> streakQuery(const ChatApi& api, QString userId, QString token)
{
    const StreakResponse read = co_await api.getStreak(userId, token);
    co_return read.toJson();
}

} // namespace

// QTest stores column values by meta type, so addColumn and QFETCH need this for Query. The macro
// specialises a Qt template and must therefore stand at global scope, outside the namespace above.
Q_DECLARE_METATYPE(Query)

class TestChatApi : public QObject {
    Q_OBJECT

private slots:
    // Each query is a GET of its path with the user id percent-encoded in the query; the client
    // sends the stored token in place of the caller's; the body is read by the query's record.
    void eachQueryReadsItsRecord()
    {
        QFETCH(Query, query);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, read);
        ApiTestFixture f;
        // Differs from the "caller-token" passed to the query, so the Authorization check can tell
        // which of the two was sent.
        const QString stored = FakeAuthClient::idTokenExpiringIn(600);
        chatApiStoreToken(stored);
        f.server.on("GET", path, FakeResponse::rawJson(body));

        // The id holds a space, a slash and an ampersand; an unescaped ampersand would split it
        // into two query parameters. The temporary ChatApi lives to the end of this statement, by
        // which time waitForTask has finished the coroutine that refers to it.
        const Json json = TaskTest::waitForTask(query(ChatApi(ApiClient::instance()), "u 1/&2", "caller-token"));
        QCOMPARE(chatApiShow(json), read);
        // Exactly one request means the query was not repeated and made no other call to this
        // server.
        QCOMPARE(f.server.requestCount(), 1);
        const RecordedRequest request = f.server.requests().last();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, path);
        // The space becomes %20 and not a plus sign, the slash %2F, and the ampersand %26 followed
        // by the plain 2.
        QCOMPARE(request.rawQuery, QByteArray("user_id=u%201%2F%262"));
        QCOMPARE(request.header("Authorization"), "Bearer " + stored.toUtf8());
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }
    void eachQueryReadsItsRecord_data()
    {
        QTest::addColumn<Query>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("read");
        // The body has no nested document, so progress is taken from the top level. The message
        // then appears twice, once for the reply and once inside the document.
        QTest::newRow("intake")
            << Query(intakeQuery) << "/getIntake"
            << QByteArray(R"({"message":"ok","progress":{"completed":3,"total":18}})")
            << R"({"message":"ok","status":null,"getInTakeResponseModel":{"progress":{"completed":3,"total":18},"message":"ok"}})";
        // ISO text becomes seconds since the epoch: 00:00:12.250 on the first day is 12.25.
        QTest::newRow("past sessions")
            << Query(sessionsQuery) << "/getPastSessions"
            << QByteArray(
                   R"({"sessions":[{"session_id":"s-1","timestamp":"1970-01-01T00:00:12.250Z","title":"Hi"}],"count":1})")
            << R"({"sessions":[{"session_id":"s-1","timestamp":12.25,"title":"Hi"}],"error":null,"count":1})";
        // A list as the whole body reaches the reader under "data": no sessions.
        QTest::newRow("past sessions as a bare list")
            << Query(sessionsQuery) << "/getPastSessions" << QByteArray(R"([{"session_id":"s-1"}])")
            << R"({"error":null,"count":null})";
        // The output follows the writer's key order, not the body's, and the message missing from
        // the body is written as null.
        QTest::newRow("streak") << Query(streakQuery) << "/getCurrentStreak"
                                << QByteArray(R"({"current_streak":4,"all_time_high_streak":9,"user_id":"u-1"})")
                                << R"({"message":null,"user_id":"u-1","current_streak":4,"all_time_high_streak":9})";
    }

    // The client's typed errors reach the caller unchanged, and so does a body its record cannot
    // read.
    void failuresAreTheClientsTypedErrors()
    {
        QFETCH(Query, query);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        ApiTestFixture f;
        chatApiStoreToken(FakeAuthClient::idTokenExpiringIn(600));
        f.server.on("GET", path, FakeResponse::reply(status, body));
        QString raised;
        // Handlers are tried in order, so the general ApiException stands last and the prefix
        // names the type that was caught. If nothing is thrown, raised stays empty and matches no
        // row.
        try {
            TaskTest::waitForTask(query(ChatApi(ApiClient::instance()), "u-1", "t"));
        } catch (const NotFoundException& e) {
            raised = "NotFoundException " + e.toString();
        } catch (const ServerException& e) {
            raised = "ServerException " + e.toString();
        } catch (const ApiException& e) {
            raised = "ApiException " + e.toString();
        }
        // Only the start is compared, because parse failures carry further detail after the fixed
        // text.
        QVERIFY2(raised.startsWith(failure), qPrintable(raised));
    }
    void failuresAreTheClientsTypedErrors_data()
    {
        QTest::addColumn<Query>("query");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        // The exception text comes from the body's "message"; in the next row it comes from
        // "error".
        QTest::newRow("streak not found")
            << Query(streakQuery) << "/getCurrentStreak" << 404 << QByteArray(R"({"message":"No streak yet"})")
            << "NotFoundException ApiException: No streak yet";
        QTest::newRow("sessions server error")
            << Query(sessionsQuery) << "/getPastSessions" << 503 << QByteArray(R"({"error":"Down"})")
            << "ServerException ApiException: Down";
        // A 200 reply can still fail: 3.0 is a JSON double, and the progress counts accept
        // integers only, so the 3 of the earlier intake row passes and this does not.
        QTest::newRow("intake progress with a decimal point")
            << Query(intakeQuery) << "/getIntake" << 200 << QByteArray(R"({"progress":{"completed":3.0,"total":18}})")
            << "ApiException ApiException: Failed to parse response: ";
        QTest::newRow("session time of the wrong kind")
            << Query(sessionsQuery) << "/getPastSessions" << 200 << QByteArray(R"({"sessions":[{"timestamp":true}]})")
            << "ApiException ApiException: Failed to parse response: ";
        QTest::newRow("session entry that is no object")
            << Query(sessionsQuery) << "/getPastSessions" << 200 << QByteArray(R"({"sessions":["s-1"]})")
            << "ApiException ApiException: Failed to parse response: ";
    }

    // Where the intake reader finds the stored intake, and what it refuses.
    void intakeReplyFindsItsDocument()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, read);
        // A row without expected text is one the reader must refuse. The error is the bare
        // JsonFormatError here, since no client is involved to turn it into an ApiException.
        if (read.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, IntakeResponseDataModel::fromJson(WireJson::parse(reply)));
            return;
        }
        const IntakeResponseDataModel model = IntakeResponseDataModel::fromJson(WireJson::parse(reply));
        QCOMPARE(chatApiShow(model.toJson()), read);
        // What the writer produces reads back the same.
        QCOMPARE(IntakeResponseDataModel::fromJson(model.toJson()), model);
    }
    void intakeReplyFindsItsDocument_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("read");
        // The nested completed of 2 is kept and the outer 9 ignored. The missing total is written
        // as null.
        QTest::newRow("nested document wins over the top level")
            << QByteArray(
                   R"({"status":"true","getInTakeResponseModel":{"progress":{"completed":2}},"progress":{"completed":9}})")
            << R"({"message":null,"status":"true","getInTakeResponseModel":{"progress":{"completed":2,"total":null}}})";
        // One answer is enough for the writer to list all 18 intake keys, with null for the
        // unanswered ones.
        QTest::newRow("top level, with the reply's message")
            << QByteArray(R"({"message":"hi","intake_data":{"gender":"female","dob":null}})")
            << R"({"message":"hi","status":null,"getInTakeResponseModel":{"intake_data":{"gender":"female","symptoms":null,"self_harm":null,"past_therapy_experience":null,"current_past_diagnoses":null,"medications":null,"family_mental_history":null,"trauma_history":null,"coping_strategies":null,"support_system":null,"sleep_appetite_energy":null,"current_therapy_motive":null,"substance_use":null,"nationality":null,"religion":null,"dob":null,"ethnicity":null,"physical_activity":null},"message":"hi"}})";
        QTest::newRow("null document falls back to the top level")
            << QByteArray(R"({"getInTakeResponseModel":null,"progress":{"total":18}})")
            << R"({"message":null,"status":null,"getInTakeResponseModel":{"progress":{"completed":null,"total":18}}})";
        // A null intake_data counts as absent, so no document is built and its key is left out
        // rather than written as null.
        QTest::newRow("neither") << QByteArray(R"({"message":"none","intake_data":null})")
                                 << R"({"message":"none","status":null})";
        QTest::newRow("answer that is no text") << QByteArray(R"({"intake_data":{"dob":19900101}})") << "";
        QTest::newRow("progress that is no object") << QByteArray(R"({"progress":[3,18]})") << "";
        QTest::newRow("document that is no object") << QByteArray(R"({"getInTakeResponseModel":"x"})") << "";
    }

    // Against the fake backend: the demo account's past days are listed newest first, the streak
    // counts them, and the intake starts unanswered.
    void theFakeBackendAnswersTheQueries()
    {
        ApiTestFixture f;
        // Time is fixed before the backend is constructed, as the dates expected below count from
        // 10 March 2026, 09:00 UTC.
        f.clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc()));
        FakeBackend backend;
        QVERIFY(backend.listen());
        // From here the client talks to the backend instead of the fixture's own server. The
        // address is read only once the backend is listening.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        const QString userId = backend.area<CognitoArea>().accountState(email)->userId;
        QString token = backend.area<CognitoArea>().signInIdToken(email);
        chatApiStoreToken(token);
        const ChatApi api(ApiClient::instance());

        const SessionsResponse past = TaskTest::waitForTask(api.getSessionList(userId, token));
        QCOMPARE(past.count, std::optional<qint64>(4));
        QCOMPARE(past.sessions->size(), 4);
        QCOMPARE(past.sessions->first().title, std::optional<QString>("Gratitude check-in"));
        const double yesterday = QDateTime(QDate(2026, 3, 9), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
        QVERIFY(*past.sessions->first().timestamp > yesterday);
        QVERIFY(*past.sessions->first().timestamp > *past.sessions->last().timestamp);
        // The streak is 4 before a message is recorded today and 5 after it, so a day that is not
        // over yet does not break the run.
        StreakResponse streak = TaskTest::waitForTask(api.getStreak(userId, token));
        QCOMPARE(streak.currentStreak, std::optional<qint64>(4));
        QCOMPARE(streak.allTimeHighStreak, std::optional<qint64>(4));
        QCOMPARE(streak.userId, std::optional<QString>(userId));

        // Talking today lists the session first and lengthens the streak; a gap of two days ends it.
        auto& sessions = backend.area<DailySessionArea>();
        // This session lies far from the current run of days: it lengthens the list but adds
        // nothing to the streak.
        sessions.addPastSession(userId, QStringLiteral("2026-02-01T10:00:00Z"), QStringLiteral("Long ago"));
        sessions.recordMessage(userId, QStringLiteral("s-today"), QStringLiteral("How my first week went"));
        const SessionsResponse withToday = TaskTest::waitForTask(api.getSessionList(userId, token));
        // Four demo sessions, the February one and today's make 6.
        QCOMPARE(withToday.sessions->size(), 6);
        QCOMPARE(withToday.sessions->first().sessionId, std::optional<QString>("s-today"));
        QCOMPARE(withToday.sessions->last().title, std::optional<QString>("Long ago"));
        streak = TaskTest::waitForTask(api.getStreak(userId, token));
        QCOMPARE(streak.currentStreak, std::optional<qint64>(5));
        QCOMPARE(streak.allTimeHighStreak, std::optional<qint64>(5));
        // The argument is in milliseconds. Three days on it is 13 March, with nothing said on the
        // 11th and 12th, so the current streak drops to 0 while the record of 5 stays.
        f.clock.advance(3LL * 24 * 3600 * 1000);
        // The earlier token was issued three days ago on this clock, so a new sign-in is stored
        // before the next query.
        token = backend.area<CognitoArea>().signInIdToken(email);
        chatApiStoreToken(token);
        streak = TaskTest::waitForTask(api.getStreak(userId, token));
        QCOMPARE(streak.currentStreak, std::optional<qint64>(0));
        QCOMPARE(streak.allTimeHighStreak, std::optional<qint64>(5));

        IntakeResponseDataModel intake = TaskTest::waitForTask(api.getInTake(userId, token));
        QCOMPARE(intake.getInTakeResponseModel->progress, std::optional<ProgressData>(ProgressData { 0, 18 }));
        // The answer is set directly in the backend, and the next read shows it as 1 of 18.
        backend.area<IntakeArea>().setAnswer(userId, QStringLiteral("gender"), QStringLiteral("female"));
        intake = TaskTest::waitForTask(api.getInTake(userId, token));
        QCOMPARE(intake.getInTakeResponseModel->progress, std::optional<ProgressData>(ProgressData { 1, 18 }));
        QCOMPARE(intake.getInTakeResponseModel->intakeData->gender, std::optional<QString>("female"));

        // Only the signed-in user's own records.
        QVERIFY_THROWS_EXCEPTION(ForbiddenException, TaskTest::waitForTask(api.getInTake("someone-else", token)));
        QVERIFY_THROWS_EXCEPTION(ForbiddenException, TaskTest::waitForTask(api.getSessionList("someone-else", token)));
        // The call below still passes the valid token as its argument, but the stored one is sent,
        // and this backend did not issue it. That gives UnauthorizedException, where a valid token
        // with another user's id gives ForbiddenException.
        chatApiStoreToken(FakeAuthClient::idTokenExpiringIn(600));
        QVERIFY_THROWS_EXCEPTION(UnauthorizedException, TaskTest::waitForTask(api.getStreak(userId, token)));
    }
};

#include "tests/support/test_registration.h"
// The class is declared in a .cpp file, so its moc output has to be included after it, as the next
// line does.
TALVIO_TEST_MAIN(TestChatApi)
#include "tst_chat_api.moc"

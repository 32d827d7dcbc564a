/*
 * Checks the user-facing API layer (UserService, UserApiService and UserApi) by running its
 * coroutines to their end and comparing what was sent and what came back. Most tests script a fake
 * HTTP server with canned answers and read the recorded requests. The handle generation tests and
 * the last test run against a fake backend that keeps real profile state. Time comes from the
 * fixture's virtual clock, so retry waits and throttling are passed by advancing it. The slots
 * with a _data twin run once per row of that table, and the rows carry most of the rules.
 */
#include "app/api/api_exception.h"
#include "app/api/user_api.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/platform/shared_preferences.h"
#include "app/services/api/user_api_service.h"
#include "app/services/api/user_service.h"
#include "app/utils/app_exception.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/account_area.h"
#include "tools/fake-backend/cognito_area.h"

#include <QTest>
#include <QTimeZone>

namespace {

// What a record operation of UserService raised, as the caller sees it.
const QString kUnexpected = QStringLiteral("An unexpected error occurred: Exception: ");

// Gives a token with 600 seconds left, so the operations send it as it is. The tests of the
// refresh path pass -10 instead, which makes a token that has already run out.
QString validToken()
{
    return FakeAuthClient::idTokenExpiringIn(600);
}

// The message of the AppException the task raised; "<none>" when it succeeded.
template <class T> QString messageOf(QCoro::Task<T> task)
{
    // Waiting on the task raises here whatever the coroutine raised. Only an AppException is
    // turned into text; an exception of an unrelated type leaves this helper and fails the calling
    // test instead of being compared as a message.
    try {
        TaskTest::waitForTask(std::move(task));
    } catch (const AppException& e) {
        return e.message();
    }
    // The result value is dropped. The angle brackets keep this text apart from the real messages,
    // so an operation that wrongly succeeds shows up as a mismatch.
    return QStringLiteral("<none>");
}

// This address identifies the generating user everywhere in HandleWorld: the account, the sign-in
// and the profile lookup must all use it to reach the same user.
const QString kHandleUserEmail = QStringLiteral("handle@talvio.app");
// Built from the service's own constant, so the tests read and write exactly the entry that the
// throttle uses.
const QString kThrottleKey = QString::fromLatin1(UserService::kHandleAutogenLastAttemptAt);

// The handle generation's world: the fake backend with one user whose session the test client
// holds, and the analytics events seen so far.
struct HandleWorld {
    // Declared before the backend, so it is built first and destroyed last. The constructor body
    // then points the API at the backend after the fixture has done its own set-up.
    ApiTestFixture f;
    FakeBackend backend;
    QString userId;
    QString token;
    // Grows over the whole test and is not cleared. A check for a name therefore asks whether the
    // event has happened at some point so far, not whether the latest call caused it.
    QList<TrackedEvents::Event> events;

    // Starts the backend before asking for its address, because the override has to name the
    // server that is already listening. Nobody is signed in yet; a test that needs a user calls
    // signIn() itself.
    HandleWorld()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
    }
    // The override lives outside this object, so it has to be taken back here, or later tests
    // would keep calling a backend that no longer exists.
    ~HandleWorld() { EnvConfig::setApiBaseUrlOverride({}); }

    CognitoArea& pool() { return backend.area<CognitoArea>(); }
    FakeHttpServer& server() { return backend.server(); }
    // Returns a reference into the backend's own state, so an assignment such as
    // profile()["handle"] = "ada" changes what the backend answers next. It needs the userId that
    // signIn() fills in.
    Json& profile() { return backend.area<AccountArea>().profileOf(userId, kHandleUserEmail); }
    // Creates the account, signs it in at the backend and gives the resulting token to the test
    // authentication client. The order matters, since the sign-in needs the account. Call it
    // before profile() and before using userId or token.
    void signIn()
    {
        userId = pool().addAccount(kHandleUserEmail, QStringLiteral("Secret123!"));
        token = pool().signInIdToken(kHandleUserEmail);
        f.auth->signIn(token);
    }
    // Moves the events the fixture has collected since the last call into the running list, then
    // names the whole list. Besides answering, this is the step that brings the list up to date
    // for reasonOf().
    QStringList eventNames()
    {
        events << f.events.take();
        return TrackedEvents::names(events);
    }
    // Keeps the event loop running for up to 5000 ms of real time, not virtual time, and collects
    // events anew at each check. It returns false when the time is over without the event.
    bool waitForEvent(const QString& name)
    {
        return QTest::qWaitFor([&] { return eventNames().contains(name); }, 5000);
    }
    // Looks only at events already collected, so call eventNames() first. When the event occurred
    // several times the last one counts; when it did not occur, the result is an invalid QVariant,
    // which turns into empty text.
    QVariant reasonOf(const QString& event)
    {
        const auto found = TrackedEvents::named(events, event);
        return found.isEmpty() ? QVariant() : found.last().properties.value(QStringLiteral("reason"));
    }
    // Reads a preference back, with nullopt for a missing entry. The tests use it to see whether
    // the throttle key was kept or removed.
    std::optional<QString> stored(const QString& key) { return Preferences::instance().getString(key); }
};

} // namespace

// Qt Test runs each private slot as a test, and uses a slot named like another one plus "_data" to
// fill that test's table first. The column names and types there must match the QFETCH lines,
// which look values up by name. Each test builds its own fixture, so the slots do not depend on
// one another's server answers.
class TestUserService : public QObject {
    Q_OBJECT

private slots:
    // ---- UserService ----

    // Every answer but 200 raises the request core's text around the operation's own message.
    void getUserDataAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ApiTestFixture f;
        f.server.on("GET", "/getUserInfo", FakeResponse::reply(status, body));
        const QString token = validToken();

        // A row without a message is the success row and checks the decoded record. The other rows
        // check only the text that was raised.
        if (message.isEmpty()) {
            const UserModel user = TaskTest::waitForTask(UserService::getUserData("u/1", token));
            QCOMPARE(user.firstName, std::optional<QString>("Ada"));
            QCOMPARE(user.isPaidUser, std::optional<bool>(true));
        } else {
            QCOMPARE(messageOf(UserService::getUserData(QStringLiteral("u/1"), token)), message);
        }
        // A 5xx answer is an answer: it is not tried again.
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(f.server.requestCount(), 1);
        // The slash of "u/1" must travel as %2F, which shows that the id is percent-encoded and
        // not pasted into the query as it stands.
        QCOMPARE(sent.rawQuery, QByteArray("user_id=u%2F1"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
    }
    void getUserDataAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("200") << 200 << QByteArray(R"({"first_name":"Ada","is_paid_user":true})") << QString();
        // The body's own error text loses against the fixed text for 404. The 504 row below works
        // the same way, whereas a 400 shows the body's error when there is one.
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"ignored"})")
                             << kUnexpected + "User not found - new user registration may be required";
        QTest::newRow("504") << 504 << QByteArray("<html>gateway</html>")
                             << kUnexpected + "Backend services temporarily unavailable. Please try again in a moment.";
        QTest::newRow("400 error text") << 400 << QByteArray(R"({"error":"user_id is malformed"})")
                                        << kUnexpected + "user_id is malformed";
        // A body without an error text falls back to the status number, so 400 with {} gives
        // "Error 400".
        QTest::newRow("400 no error") << 400 << QByteArray("{}") << kUnexpected + "Error 400";
        // The leading blanks are there on purpose: the body must still be recognised as HTML, and
        // its markup must not reach the message.
        QTest::newRow("502 HTML") << 502 << QByteArray("  <html><body>Bad gateway</body></html>")
                                  << kUnexpected + "Backend infrastructure error (502). Please try again later.";
        QTest::newRow("500 plain text") << 500 << QByteArray("Internal error")
                                        << kUnexpected + "Backend error (500). Please try again later.";
        // A wrong type inside a 200 answer names the model, the field and both kinds. This text
        // comes without the "unexpected error" prefix, unlike the messages for refused statuses.
        QTest::newRow("200 wrong kind") << 200 << QByteArray(R"({"is_paid_user":"yes"})")
                                        << "Response format error: UserModel.is_paid_user: expected a boolean, "
                                           "found string";
    }

    // No valid token: nothing is sent; records raise "Authentication failed", the rest answer
    // false or empty text.
    void withoutATokenNothingIsSent()
    {
        ApiTestFixture f;
        // Ten seconds past its end. The fixture has no fresh token prepared here, so the refresh
        // cannot rescue the call.
        const std::optional<QString> expired = FakeAuthClient::idTokenExpiringIn(-10);
        QCOMPARE(
            messageOf(UserService::getUserData(QStringLiteral("u"), expired)), kUnexpected + "Authentication failed");
        // A missing token is treated like an expired one. The different ways of failing below
        // follow the return type: a record has no value for failure and raises, while text and
        // bool have empty and false.
        QCOMPARE(messageOf(UserService::setHandle(QStringLiteral("ada"), std::nullopt)),
            kUnexpected + "Authentication failed");
        QCOMPARE(TaskTest::waitForTask(UserService::getUserId(expired)), QString());
        QVERIFY(!TaskTest::waitForTask(UserService::updateUserTimezone("UTC", expired, "u")));
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(f.auth->forcedRefreshCount > 0); // a refresh was tried first
    }

    // An expired token is refreshed through the authentication client and the fresh one sent.
    void anExpiredTokenIsRefreshedFirst()
    {
        ApiTestFixture f;
        const QString fresh = validToken();
        // This is what the authentication client hands out on a refresh. The header check at the
        // end can only match if this token, and not the expired argument, was put into the
        // request.
        f.auth->refreshedIdToken = fresh;
        f.server.on("GET", "/getUserId", FakeResponse::json({ { "user_id", "u-7" } }));
        const std::optional<QString> expired = FakeAuthClient::idTokenExpiringIn(-10);
        QCOMPARE(TaskTest::waitForTask(UserService::getUserId(expired)), QStringLiteral("u-7"));
        QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + fresh.toUtf8());
    }

    // Offline, each of four attempts shows the toast; records then raise the network text.
    void offlineRequestsAreTriedFourTimes()
    {
        ApiTestFixture f;
        f.connectivity->setOnline(false);
        LogCapture logs;
        // Both operations are started before the clock moves, so they go through the same waits
        // side by side. One returns a record and the other a bool, which covers both ways of
        // reporting the failure.
        TaskTest::Running<UserModel> user(UserService::getUserData(QStringLiteral("u"), validToken()));
        TaskTest::Running<bool> summary(UserService::updateUserSummary(
            std::nullopt, QStringLiteral("f"), std::nullopt, std::nullopt, validToken(), QStringLiteral("u")));
        // The waits between the four attempts add up to 6000 ms of virtual time. At 5999 ms the
        // last attempt is still to come, and one more millisecond finishes both tasks.
        f.clock.advance(5999);
        QVERIFY(!user.done());
        f.clock.advance(1);
        QVERIFY(user.done() && summary.done());
        try {
            // Reading the result of a failed task raises its exception here, so reaching the next
            // line means that the operation wrongly succeeded.
            user.result();
            QFAIL("no error");
        } catch (const AppException& e) {
            QCOMPARE(e.message(), QStringLiteral("Network connection issue. Please check your internet."));
        }
        // The bool operation swallows the same network failure and answers false.
        QVERIFY(!summary.result());
        // Two operations with four attempts each give 2 x 4 = 8 toasts, so the toast belongs to
        // the attempt and not to the operation.
        QCOMPARE(logs.linesStartingWith("Toast (macOS): No Internet Connection").size(), 8);
    }

    void getUserIdAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, userId);
        ApiTestFixture f;
        f.server.on("GET", "/getUserId", FakeResponse::reply(status, body));
        // No row raises: a wrong type, a body that is not JSON and a refused status all end in
        // empty text. Callers cannot tell these cases apart from the return value.
        QCOMPARE(TaskTest::waitForTask(UserService::getUserId(validToken())), userId);
    }
    void getUserIdAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("userId");
        QTest::newRow("200") << 200 << QByteArray(R"({"user_id":"u-7"})") << "u-7";
        QTest::newRow("200 empty") << 200 << QByteArray() << "";
        QTest::newRow("200 absent") << 200 << QByteArray("{}") << "";
        // The number 7 is not converted to "7"; only a text value counts as an id. Compare
        // getBlockedUserIDs further down, which does turn numbers into text.
        QTest::newRow("200 number") << 200 << QByteArray(R"({"user_id":7})") << "";
        QTest::newRow("200 HTML") << 200 << QByteArray("<html></html>") << "";
        // The body holds a perfectly good id, which shows that the status is judged before the
        // body is read.
        QTest::newRow("404") << 404 << QByteArray(R"({"user_id":"u-7"})") << "";
    }

    // Both creations send their body in order and read the created record; a refusal raises the
    // body's error.
    void createUserSendsTheNames()
    {
        QFETCH(bool, withTimezone);
        ApiTestFixture f;
        const QString endpoint = withTimezone ? "/createUserWithTimezone" : "/createUser";
        // The three answers are used up in order by the three create() calls below: a created
        // record, a 409 refusal, and a 200 whose message has the wrong type. Adding a call in
        // between would shift the later answers.
        f.server.onSequence("PATCH", endpoint,
            { FakeResponse::json({ { "user_id", "u-1" }, { "first_name", "Ada" }, { "last_name", "" },
                  { "phone_number", nullptr }, { "join_code", "JOIN42" }, { "message", "created" } }),
                FakeResponse::json({ { "error", "User already exists" } }, 409),
                FakeResponse::json({ { "user_id", "u-1" }, { "message", 5 } }) });
        // Builds a new task at each call, since a coroutine task stands for one run and each of
        // the three answers needs a request of its own.
        const auto create = [&] {
            return withTimezone ? UserService::createUserWithTimezone("Ada", "", validToken(), "u-1")
                                : UserService::createUser("Ada", "", validToken(), "u-1");
        };

        const CreateUserModal created = TaskTest::waitForTask(create());
        QCOMPARE(created.joinCode, std::optional<QString>("JOIN42"));
        // Empty text and null stay different: last_name "" is read as a present but empty value,
        // while phone_number null becomes nullopt.
        QCOMPARE(created.lastName, std::optional<QString>(""));
        QCOMPARE(created.phoneNumber, std::nullopt);
        const Json body = f.server.requests().last().json();
        // The keys are collected in the order of the body, so this checks the order of the fields
        // as well as which ones are there.
        QStringList keys;
        for (const auto& [key, value] : body.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys,
            withTimezone ? QStringList({ "user_id", "first_name", "last_name", "timezone" })
                         : QStringList({ "user_id", "first_name", "last_name" }));
        // The zone depends on the machine that runs the test, so only its presence can be checked.
        if (withTimezone)
            QVERIFY(!body.at("timezone").get<QString>().isEmpty());

        QCOMPARE(messageOf(create()), kUnexpected + "User already exists");
        QVERIFY(messageOf(create()).startsWith("Response format error: CreateUserModal.message"));
    }
    void createUserSendsTheNames_data()
    {
        QTest::addColumn<bool>("withTimezone");
        QTest::newRow("createUser") << false;
        QTest::newRow("createUserWithTimezone") << true;
    }

    // Only given, non-blank answers are sent, trimmed, in a fixed order; none sends nothing.
    void updateUserSummarySendsTheGivenAnswers()
    {
        QFETCH(std::optional<QString>, ethnicity);
        QFETCH(std::optional<QString>, gender);
        QFETCH(std::optional<QString>, therapy);
        QFETCH(std::optional<QString>, faith);
        QFETCH(QByteArray, sent);
        ApiTestFixture f;
        f.server.on("PUT", "/updateUserInfo", FakeResponse::json({ { "success", true } }));
        // The answer is true even when there was nothing to send: for the "none" and "blank" rows
        // the request count stays 0 and the update still counts as done.
        QVERIFY(TaskTest::waitForTask(
            UserService::updateUserSummary(ethnicity, gender, therapy, faith, validToken(), "u-1")));
        QCOMPARE(f.server.requestCount(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(f.server.requests().last().body, sent);
    }
    void updateUserSummarySendsTheGivenAnswers_data()
    {
        using Text = std::optional<QString>;
        QTest::addColumn<Text>("ethnicity");
        QTest::addColumn<Text>("gender");
        QTest::addColumn<Text>("therapy");
        QTest::addColumn<Text>("faith");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("none") << Text() << Text() << Text() << Text() << QByteArray();
        // Blank text is judged after trimming, so a space, an empty text and a tab are all dropped
        // just like a missing answer.
        QTest::newRow("blank") << Text(" ") << Text("") << Text("\t") << Text() << QByteArray();
        QTest::newRow("gender trimmed") << Text() << Text("  female ") << Text() << Text()
                                        << QByteArray(R"({"user_id":"u-1","gender":"female"})");
        // The arguments go in as ethnicity, gender, therapy, faith, but the body lists gender,
        // ethnicity, spiritual_affiliation, past_therapy_experience. The single letters make a
        // mix-up of two neighbouring arguments visible.
        QTest::newRow("all, in order")
            << Text("E") << Text("G") << Text("T") << Text("F")
            << QByteArray(
                   R"({"user_id":"u-1","gender":"G","ethnicity":"E","spiritual_affiliation":"F","past_therapy_experience":"T"})");
    }

    // The bool operations answer true exactly on 200.
    void updatesAnswerTrueOnlyOn200()
    {
        ApiTestFixture f;
        // A fixed time with a fraction of a second, so the whole completion stamp can be compared:
        // 250 ms must appear as ".250" and the zone as "Z".
        f.clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(5, 59, 30, 250), QTimeZone::utc()));
        // One answer for each of the four calls below, in order: 200, 201, 200 and 500. The second
        // shows that even another 2xx status counts as a failure.
        f.server.onSequence("PUT", "/updateUserInfo",
            { FakeResponse::json({}), FakeResponse::json({}, 201), FakeResponse::json({}),
                FakeResponse::reply(500, "<html></html>") });

        QVERIFY(TaskTest::waitForTask(UserService::setOnboardingCompleted(validToken(), "u-1")));
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"user_id":"u-1","onboarding_completed":true,"onboarding_completed_at":)"
                       R"("2026-03-10T05:59:30.250Z"})"));
        QVERIFY(!TaskTest::waitForTask(UserService::setOnboardingCompleted(validToken(), "u-1")));
        QVERIFY(TaskTest::waitForTask(UserService::updateUserTimezone("Asia/Kolkata", validToken(), "u-1")));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"user_id":"u-1","timezone":"Asia/Kolkata"})"));
        QVERIFY(!TaskTest::waitForTask(UserService::updateUserTimezone("UTC", validToken(), "u-1")));
    }

    void checkHandleAvailabilityAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        f.server.on("GET", "/handle/check", FakeResponse::reply(status, body));
        // One outcome column serves both endings: a result is written as "available reason", with
        // 1 or 0 for the bool and "-" for no reason, and a raised error is compared by its
        // message.
        try {
            const HandleAvailabilityResult result
                = TaskTest::waitForTask(UserService::checkHandleAvailability("ada_l", validToken()));
            QCOMPARE(QStringLiteral("%1 %2").arg(result.available).arg(result.reason.value_or("-")), outcome);
        } catch (const AppException& e) {
            QCOMPARE(e.message(), outcome);
        }
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("handle=ada_l"));
    }
    void checkHandleAvailabilityAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("free") << 200 << QByteArray(R"({"available":true,"handle":"ada_l"})") << "1 -";
        QTest::newRow("taken") << 200 << QByteArray(R"({"available":false,"reason":"taken"})") << "0 taken";
        // A null answer is read as not available, so an unclear reply does not offer the handle as
        // free.
        QTest::newRow("absent") << 200 << QByteArray(R"({"available":null})") << "0 -";
        QTest::newRow("handle not text") << 200 << QByteArray(R"({"available":true,"handle":3})")
                                         << "Response format error: HandleAvailabilityResult.handle: expected a "
                                            "string, found integer";
        QTest::newRow("400") << 400 << QByteArray(R"({"error":"Too short"})") << kUnexpected + "Too short";
        QTest::newRow("500") << 500 << QByteArray("{}") << kUnexpected + "Error 500";
    }

    // A refused handle is a result; only unexpected statuses raise.
    void setHandleAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        f.server.on("PATCH", "/handle/set", FakeResponse::reply(status, body));
        try {
            const SetHandleResult r = TaskTest::waitForTask(UserService::setHandle("ada", validToken()));
            // The fields are written as success, handle, error, cooldown end, taken. The three
            // texts go into one arg() call, which fills %2 to %4 in a single pass, so a percent
            // sign in one of them is not taken for a place marker of the next.
            QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(r.success)
                         .arg(r.handle.value_or("-"), r.error.value_or("-"),
                             r.cooldownEnd ? r.cooldownEnd->toString() : QStringLiteral("-"))
                         .arg(r.taken),
                outcome);
        } catch (const AppException& e) {
            QCOMPARE(e.message(), outcome);
        }
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"handle":"ada"})"));
    }
    void setHandleAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("200") << 200 << QByteArray(R"({"handle":"ada.l"})") << "1 ada.l - - 0";
        // When the backend does not repeat the handle, the result carries the one that was asked
        // for, "ada". The row above shows that the backend's version wins when it is present.
        QTest::newRow("200 without handle") << 200 << QByteArray("{}") << "1 ada - - 0";
        QTest::newRow("429 bare") << 429 << QByteArray("{}") << "0 - Handle change cooldown active - 0";
        // All six fractional digits of the end time must come back unchanged, so it must not pass
        // through a type that keeps only milliseconds. The current_handle in the body is not
        // reported as the result's handle.
        QTest::newRow("429 with end")
            << 429
            << QByteArray(R"({"error":"Wait","cooldown_end":"2026-02-01T10:00:00.123456Z","current_handle":"old"})")
            << "0 - Wait 2026-02-01T10:00:00.123456Z 0";
        QTest::newRow("429 end not text") << 429 << QByteArray(R"({"cooldown_end":5})")
                                          << "Response format error: cooldown_end: expected a string, found integer";
        // The status alone decides here: both the body's error and its "taken": false are
        // overruled by the fixed text and taken = 1.
        QTest::newRow("409 whatever the body")
            << 409 << QByteArray(R"({"error":"nope","taken":false})") << "0 - This username is already taken - 1";
        QTest::newRow("400 bare") << 400 << QByteArray() << "0 - Invalid username format - 0";
        QTest::newRow("400 error") << 400 << QByteArray(R"({"error":"Too long"})") << "0 - Too long - 0";
        QTest::newRow("500") << 500 << QByteArray(R"({"error":"Boom"})") << kUnexpected + "Boom";
    }

    void generateBioAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        ApiTestFixture f;
        f.server.on("POST", "/user/generateBio", FakeResponse::reply(status, body));
        try {
            const BioGenerationResult r = TaskTest::waitForTask(UserService::generateBio(validToken()));
            // Writes a missing count as "-", so that it cannot be mistaken for a count of 0.
            const auto count = [](std::optional<qint64> n) { return n ? QString::number(*n) : QStringLiteral("-"); };
            QCOMPARE(QStringLiteral("%1 [%2] %3 %4/%5")
                         .arg(r.success)
                         .arg(r.options.join('|'), r.error.value_or("-"), count(r.sessionsCompleted),
                             count(r.sessionsRequired)),
                outcome);
        } catch (const AppException& e) {
            QCOMPARE(e.message(), outcome);
        }
        // The request is a POST without any body; the token alone tells the backend whose bio is
        // wanted.
        QVERIFY(f.server.requests().last().body.isEmpty());
    }
    void generateBioAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // A 200 answer that is still not a success: this one error code switches the result to
        // failed and brings the two session counts with it, shown as 1/3.
        QTest::newRow("not enough data")
            << 200 << QByteArray(R"({"error":"not_enough_data","sessions_completed":1,"sessions_required":3})")
            << "0 [] not_enough_data 1/3";
        QTest::newRow("options") << 200 << QByteArray(R"({"options":["First bio","Second bio"]})")
                                 << "1 [First bio|Second bio] - -/-";
        // Any other error text in a 200 answer leaves the result a success. The option 7 also
        // shows that list entries that are not text are converted instead of failing the read.
        QTest::newRow("other error ignored")
            << 200 << QByteArray(R"({"error":"slow","options":[7,"x"]})") << "1 [7|x] - -/-";
        QTest::newRow("no options") << 200 << QByteArray(R"({"options":null})") << "1 [] - -/-";
        QTest::newRow("options not a list") << 200 << QByteArray(R"({"options":"x"})")
                                            << "Response format error: BioGenerationResult.options: expected a "
                                               "list, found string";
        QTest::newRow("count not an integer")
            << 200 << QByteArray(R"({"error":"not_enough_data","sessions_completed":"1"})")
            << "Response format error: BioGenerationResult.sessions_completed: expected an integer, found string";
        QTest::newRow("503") << 503 << QByteArray() << kUnexpected + "Error 503";
    }

    // ---- UserApiService ----

    void userApiServiceRequests()
    {
        ApiTestFixture f;
        // The star accepts any method, so this test fixes the path and the query of the search but
        // not its method.
        f.server.on("*", "/handle/search", FakeResponse::json({ { "results", Json::array() }, { "count", 0 } }));
        f.server.on("POST", "/contacts/lookup",
            FakeResponse::json({ { "matches", { { { "user_id", "a" } }, { { "user_id", "b" } } } } }));
        f.server.on(
            "GET", "/getBlockedUserIDs", FakeResponse::json({ { "blocked_user_ids", { 12, "u-2", 3.5, 12 } } }));
        f.server.on("POST", "/blockUser", FakeResponse::json({ { "success", true } }));
        f.server.on("GET", "/getUserInfo", FakeResponse::json({ { "bio", "Hi" }, { "extra", 1 } }));
        f.server.on("PATCH", "/updateUserInfo", FakeResponse::json({ { "success", true } }));
        UserApiService service;
        const QString token = validToken();

        const ApiResponse<Json> search = TaskTest::waitForTask(service.searchByHandle("ada &l", token));
        QVERIFY(search.data()->at("count") == 0);
        // The blank becomes %20 and the ampersand %26. An unescaped ampersand would end the value
        // of q after "ada ".
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("q=ada%20%26l"));

        const auto contacts = TaskTest::waitForTask(service.lookupContactsByPhone({ "+1555", "+44" }, token));
        QCOMPARE(contacts.data()->size(), 2);
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"phone_numbers":["+1555","+44"]})"));

        const auto blocked = TaskTest::waitForTask(service.getBlockedUserIDs(token));
        // Ids that arrive as numbers are turned into text, 12 into "12" and 3.5 into "3.5", and
        // the repeated 12 falls together with the first because the result is a set.
        QCOMPARE(*blocked.data(), (QSet<QString> { "12", "u-2", "3.5" }));

        // The target comes first and the user's own id last, while the body has them the other way
        // round. Without a further argument the call means blocking, sent as "block": true.
        TaskTest::waitForTask(service.blockUser("u-9", token, "u-1"));
        QCOMPARE(
            f.server.requests().last().body, QByteArray(R"({"user_id":"u-1","target_user_id":"u-9","block":true})"));

        const auto profile = TaskTest::waitForTask(service.getUserProfile(token, "u-9"));
        QVERIFY(*profile.data() == (Json { { "bio", "Hi" }, { "extra", 1 } }));
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("user_id=u-9"));

        // The changes follow the own user_id in the body, in the order in which they were given.
        const Json changes = { { "first_name", "Ada" }, { "last_name", "L" } };
        QVERIFY(TaskTest::waitForTask(service.updateUserProfile(token, changes, "u-1")).success());
        QCOMPARE(
            f.server.requests().last().body, QByteArray(R"({"user_id":"u-1","first_name":"Ada","last_name":"L"})"));
    }

    // A user_id among the changes takes the place of the own one; the backend decides by the token
    // whose profile it is.
    void updateUserProfileSendsTheIdFromTheChanges()
    {
        ApiTestFixture f;
        f.server.on("PATCH", "/updateUserInfo", FakeResponse::json({ { "success", true } }));
        // The user_id stands last in the changes but first in the body: the request already holds
        // the key, and the changes overwrite its value in place.
        const Json changes = { { "bio", "Hello" }, { "user_id", "someone-else" } };
        // The temporary service lives until the end of the full statement, so it outlasts the
        // coroutine that waitForTask() runs to its end.
        TaskTest::waitForTask(UserApiService().updateUserProfile(validToken(), changes, "u-1"));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"user_id":"someone-else","bio":"Hello"})"));
    }

    // Lists are read whole: a missing list is empty, a match that is not an object fails the read.
    void userApiServiceListReads()
    {
        ApiTestFixture f;
        // Two calls use these up in turn: first a null list, then a list holding the number 1.
        // Both calls pass no phone numbers at all and still send a request, or the second answer
        // would not be reached.
        f.server.onSequence("POST", "/contacts/lookup",
            { FakeResponse::json({ { "matches", nullptr } }), FakeResponse::json({ { "matches", { 1 } } }) });
        f.server.on("GET", "/getBlockedUserIDs", FakeResponse::json(Json::object()));
        UserApiService service;
        const QString token = validToken();
        QVERIFY(TaskTest::waitForTask(service.lookupContactsByPhone({}, token)).data()->isEmpty());
        const auto bad = TaskTest::waitForTask(service.lookupContactsByPhone({}, token));
        // UserApiService reports a failed read inside the response, where UserService would raise
        // an AppException.
        QCOMPARE(bad.error(), std::optional<QString>("Failed to parse response"));
        QVERIFY(TaskTest::waitForTask(service.getBlockedUserIDs(token)).data()->isEmpty());
    }

    // ---- handle generation ----

    // Failure reasons of the generation; the throttle key stays after each.
    void handleGenerationFailures()
    {
        QFETCH(QString, setUp);
        QFETCH(QString, reason);
        HandleWorld w;
        w.signIn();
        // The generation builds the handle from names, so the profile needs one before the run;
        // the failures then come from the set-up chosen below.
        w.profile()["first_name"] = "Ada";
        // An answer set here takes the place of the backend's own for that path, while everything
        // else keeps working. This lets each row break exactly one step of the generation.
        if (setUp == QLatin1String("user info 500"))
            w.server().on("GET", "/getUserInfo", FakeResponse::reply(500, "{}"));
        else if (setUp == QLatin1String("generate 409"))
            w.server().on("POST", "/handle/auto-generate", FakeResponse::reply(409, R"({"error":"taken"})"));
        else if (setUp == QLatin1String("not JSON"))
            w.server().on("GET", "/getUserInfo", FakeResponse::reply(200, "<html>"));
        else if (setUp == QLatin1String("bad stored time"))
            SharedPreferences::instance().setString(kThrottleKey, QString(150, QLatin1Char('x')));
        else if (setUp == QLatin1String("no answer"))
            w.f.pointAtClosedPort();

        TaskTest::waitForTask(UserService::autoGenerateHandle(w.userId, w.token));
        // Called for its effect: it collects the events that reasonOf() searches on the next line.
        w.eventNames();
        const QString tracked = w.reasonOf(QStringLiteral("handle_autogen_failed")).toString();
        QVERIFY2(tracked.startsWith(reason), qPrintable(tracked));
        // The stored-time row is the one that needs the cut: "Invalid date format: " has 21
        // characters, and with 150 more the text would be at least 171 long. Cut at 100, it keeps
        // 79 of the x characters.
        QVERIFY(tracked.size() <= 100);
        QVERIFY(w.stored(kThrottleKey));
    }
    void handleGenerationFailures_data()
    {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("user info 500") << "user info 500"
                                       << "get_user_info_500";
        QTest::newRow("generate 409") << "generate 409"
                                      << "auto_generate_409";
        QTest::newRow("not JSON") << "not JSON"
                                  << "";
        QTest::newRow("long error text cut at 100") << "bad stored time"
                                                    << "Invalid date format: xxxx";
        QTest::newRow("no answer") << "no answer"
                                   << "";
    }

    // One attempt per 300 s until one succeeds, on the virtual clock.
    void handleThrottle()
    {
        HandleWorld w;
        w.signIn();
        w.profile()["first_name"] = "Ada";
        // The handler reads this variable by reference at each request, so changing it later
        // switches the backend from refusing to succeeding without a new route.
        bool refuse = true;
        w.server().on("POST", "/handle/auto-generate", [&](const RecordedRequest&) {
            if (refuse)
                return FakeResponse::reply(409, "{}");
            // The scripted success also has to store the handle, because the last run of this test
            // asks the backend's real user info and must find it there.
            w.profile()["handle"] = "ada";
            return FakeResponse::json({ { "success", true }, { "handle", "ada" } });
        });
        // Every run that gets past the throttle begins by reading the user info, so counting those
        // requests counts the real attempts.
        const auto attempts = [&] { return w.server().requestsTo(QStringLiteral("/getUserInfo")).size(); };

        TaskTest::waitForTask(UserService::autoGenerateHandle(w.userId, w.token));
        QCOMPARE(attempts(), 1);
        // At 299 s the run is held back and sends nothing, so the count stays at 1.
        w.f.clock.advance(299'000);
        TaskTest::waitForTask(UserService::autoGenerateHandle(w.userId, w.token));
        QCOMPARE(attempts(), 1);
        QVERIFY(w.eventNames().contains(QStringLiteral("handle_autogen_skipped_throttled")));

        refuse = false;
        // Now exactly 300 s have passed since the first attempt, and that is enough. It also shows
        // that the held-back run left the stored time alone, otherwise only 1 s would have passed.
        w.f.clock.advance(1'000);
        TaskTest::waitForTask(UserService::autoGenerateHandle(w.userId, w.token));
        QCOMPARE(attempts(), 2);
        QVERIFY(w.eventNames().contains(QStringLiteral("handle_autogen_succeeded")));
        // Success removes the stored time instead of renewing it, which is why the next run goes
        // through with no clock advance.
        QCOMPARE(w.stored(kThrottleKey), std::nullopt);

        // Once one succeeded the next run is not throttled (and finds the handle).
        TaskTest::waitForTask(UserService::autoGenerateHandle(w.userId, w.token));
        QCOMPARE(attempts(), 3);
        QVERIFY(w.eventNames().contains(QStringLiteral("handle_autogen_skipped_exists")));
    }

    void retryNeedsStoredCredentials()
    {
        HandleWorld w;
        // Nothing starts: the attempt's time is written before any request.
        TaskTest::waitForTask(UserService::retryHandleAutoGenIfNeeded());
        // A missing key proves that the retry stopped before the generation began, and not merely
        // that the generation failed.
        QCOMPARE(w.stored(kThrottleKey), std::nullopt);

        w.signIn();
        w.profile()["first_name"] = "Ada";
        TaskTest::waitForTask(UserService::retryHandleAutoGenIfNeeded());
        // Waits for the event instead of checking at once, so the test does not depend on the
        // generation being over when the retry's own task ends.
        QVERIFY(w.waitForEvent(QStringLiteral("handle_autogen_succeeded")));
    }

    // The backend makes the handle from the names and numbers it while it is taken; the client
    // takes what it made, once.
    void handleCollisions()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, firstName);
        QFETCH(QString, lastName);
        QFETCH(QString, handle);
        HandleWorld w;
        // Gives each taken handle to a separate account, holder0, holder1 and so on, by writing it
        // straight into that profile. No set-handle request is made, so these holders do not
        // disturb the requests counted below.
        for (qsizetype i = 0; i < taken.size(); ++i) {
            const QString email = QStringLiteral("holder%1@talvio.app").arg(i);
            const QString holder = w.pool().addAccount(email, QStringLiteral("Secret123!"));
            w.backend.area<AccountArea>().profileOf(holder, email)["handle"] = taken[i].toStdString();
        }
        w.signIn();
        w.profile()["first_name"] = firstName.toStdString();
        w.profile()["last_name"] = lastName.toStdString();

        TaskTest::waitForTask(UserService::autoGenerateHandle(w.userId, w.token));
        QVERIFY(w.eventNames().contains(QStringLiteral("handle_autogen_succeeded")));
        QCOMPARE(QString::fromStdString(w.profile().at("handle").get<std::string>()), handle);
        const QList<RecordedRequest> generate = w.server().requestsTo(QStringLiteral("/handle/auto-generate"), "POST");
        // One request even in the rows with collisions: the client does not try numbered names
        // itself, so the counting up happens inside the backend.
        QCOMPARE(generate.size(), 1);
        // The names are sent just as the profile has them. For the last row that means "B-o" with
        // its hyphen and an empty last name that is still included.
        QVERIFY(generate[0].json()
            == (Json { { "first_name", firstName.toStdString() }, { "last_name", lastName.toStdString() } }));
        QCOMPARE(w.stored(kThrottleKey), std::nullopt);
    }
    void handleCollisions_data()
    {
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("handle");
        QTest::newRow("free") << QStringList() << "Ada"
                              << "Lovelace"
                              << "adalovelace";
        QTest::newRow("taken once") << QStringList { "adalovelace" } << "Ada"
                                    << "Lovelace"
                                    << "adalovelace1";
        QTest::newRow("taken twice") << QStringList { "adalovelace", "adalovelace1" } << "Ada"
                                     << "Lovelace"
                                     << "adalovelace2";
        // "B-o" loses its hyphen and gives "bo", which is filled up to "bo0". That one is taken,
        // so the first number is put behind it and the result is "bo01".
        QTest::newRow("names with marks, padded") << QStringList { "bo0" } << "B-o"
                                                  << ""
                                                  << "bo01";
    }

    // The generation asked for while the user got a handle elsewhere: the backend refuses and the
    // attempt counts as failed, so the throttle holds the next one back.
    void handleGivenMeanwhile()
    {
        HandleWorld w;
        w.signIn();
        w.profile()["first_name"] = "Ada";
        // This canned answer has no handle and hides the true profile, so the client sees an
        // outdated state and goes on to ask for a generation.
        w.server().on("GET", "/getUserInfo",
            FakeResponse::json({ { "user_id", w.userId.toStdString() }, { "first_name", "Ada" } }));
        // Set in the real profile, where only the generation request will meet it. Together with
        // the canned answer above this recreates the race without any timing.
        w.profile()["handle"] = "ada";

        TaskTest::waitForTask(UserService::autoGenerateHandle(w.userId, w.token));
        w.eventNames();
        QCOMPARE(w.reasonOf(QStringLiteral("handle_autogen_failed")).toString(), QStringLiteral("auto_generate_409"));
        // The refused generation must leave the handle that the user already has.
        QCOMPARE(QString::fromStdString(w.profile().at("handle").get<std::string>()), QStringLiteral("ada"));
        QVERIFY(w.stored(kThrottleKey));
    }

    // ---- UserApi ----

    void userApiReadsTheRecordThroughTheSharedClient()
    {
        ApiTestFixture f;
        const QString token = validToken();
        const std::optional<QString> stored = token;
        // The session gets the same token that is passed to the calls below, so there is one
        // signed-in user throughout the test.
        TaskTest::waitForTask(UserSession::instance().saveToken(stored));
        f.server.onSequence("GET", "/getUserInfo",
            { FakeResponse::json({ { "user_id", "u-1" }, { "handle", "ada" } }),
                FakeResponse::json({ { "error", "User not found" } }, 404) });

        const UserModel user = TaskTest::waitForTask(UserApi::getUserData("u-1", token));
        QCOMPARE(user.handle, std::optional<QString>("ada"));
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("user_id=u-1"));
        QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + token.toUtf8());
        // Here the body's error text is raised as an ApiException, without the longer prefix that
        // UserService puts before the message of a refused request.
        QCOMPARE(
            TaskTest::failureText(UserApi::getUserData("u-1", token)), QStringLiteral("ApiException: User not found"));
    }

    // ---- against the fake backend ----

    // The profile is made on the first signed-in request and kept: creation, handle, updates.
    void fakeBackendKeepsTheProfile()
    {
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        // Replaces the address of the scripted server with that of the backend. It has to follow
        // listen(), and every request after this line is answered from the backend's stored
        // profiles.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        pool.addAccount("ada@example.com", "Secret123!");
        pool.addAccount("bo@example.com", "Secret123!");
        const QString ada = pool.signInIdToken("ada@example.com");
        const QString bo = pool.signInIdToken("bo@example.com");
        const QString adaId = pool.accountState("ada@example.com")->userId;

        // No profile was created beforehand. The id and email come from the account behind the
        // token, and the first name stays absent until the creation below supplies it.
        const UserModel fresh = TaskTest::waitForTask(UserService::getUserData(adaId, ada));
        QCOMPARE(fresh.userId, std::optional<QString>(adaId));
        QCOMPARE(fresh.email, std::optional<QString>("ada@example.com"));
        QCOMPARE(fresh.firstName, std::nullopt);
        QCOMPARE(TaskTest::waitForTask(UserService::getUserId(ada)), adaId);

        const CreateUserModal created
            = TaskTest::waitForTask(UserService::createUserWithTimezone("Ada", "Lovelace", ada, adaId));
        QCOMPARE(created.firstName, std::optional<QString>("Ada"));
        QVERIFY(!created.joinCode.value_or("").isEmpty());

        QVERIFY(TaskTest::waitForTask(UserService::checkHandleAvailability("ada", ada)).available);
        QVERIFY(TaskTest::waitForTask(UserService::setHandle("ada", ada)).success);
        // The same question that was answered with "available" for Ada is now asked by Bo. The
        // check and the attempt to set the handle must agree that it is gone.
        const HandleAvailabilityResult forBo = TaskTest::waitForTask(UserService::checkHandleAvailability("ada", bo));
        QCOMPARE(forBo.reason, std::optional<QString>("This username is already taken"));
        QVERIFY(TaskTest::waitForTask(UserService::setHandle("ada", bo)).taken);
        // Ada's first handle was accepted at once, but changing it starts the wait, and the
        // refusal comes back as a result with an end time.
        const SetHandleResult tooSoon = TaskTest::waitForTask(UserService::setHandle("ada.l", ada));
        QVERIFY(!tooSoon.success && tooSoon.cooldownEnd);
        // The days are multiplied by 24LL first, which makes the whole product 64 bits wide. In 32
        // bits the milliseconds would overflow from 25 days on, since 25 x 86,400,000 =
        // 2,160,000,000.
        f.clock.advance(AccountArea::kHandleCooldownDays * 24LL * 3600 * 1000);
        // The clock has just jumped by days, so Ada signs in again rather than going on with the
        // token from before the jump.
        const QString freshAda = pool.signInIdToken("ada@example.com");
        QVERIFY(TaskTest::waitForTask(UserService::setHandle("ada.l", freshAda)).success);

        // Another user's id with Ada's token changes nobody's profile.
        const Json another = { { "bio", "Stolen" }, { "user_id", "someone-else" } };
        QCOMPARE(TaskTest::waitForTask(UserApiService().updateUserProfile(freshAda, another, adaId)).error(),
            std::optional<QString>("You can only update your own profile"));
        // The refused change above also carried a bio. Writing a different one here and reading it
        // back below shows which of the two was kept.
        const Json changes = { { "bio", "Engines" } };
        QVERIFY(TaskTest::waitForTask(UserApiService().updateUserProfile(freshAda, changes, adaId)).success());
        QVERIFY(TaskTest::waitForTask(UserService::updateUserSummary(
            std::nullopt, QStringLiteral("female"), std::nullopt, std::nullopt, freshAda, adaId)));
        // The handle, the bio and the gender were written through three different operations;
        // reading them in one answer shows that they all reach the same profile. The value is
        // copied out, as the response is a temporary.
        const Json profile = *TaskTest::waitForTask(UserApiService().getUserProfile(freshAda, adaId)).data();
        QVERIFY(profile.at("bio") == "Engines");
        QVERIFY(profile.at("gender") == "female");
        QVERIFY(profile.at("handle") == "ada.l");

        // Bo's earlier token dates from before the clock jump as well, so a new one is needed.
        const QString boToken = pool.signInIdToken("bo@example.com");
        const auto found = TaskTest::waitForTask(UserApiService().searchByHandle("ada", boToken));
        // The search text "ada" finds the handle "ada.l", so part of a handle is enough. The cast
        // gives both sides the same type, which QCOMPARE asks for.
        QCOMPARE(found.data()->at("results").size(), std::size_t(1));
        TaskTest::waitForTask(UserApiService().blockUser(adaId, boToken, pool.accountState("bo@example.com")->userId));
        // Read back with Bo's token, the list holds exactly Ada's id, which shows that the block
        // was stored for the user who asked for it.
        QCOMPARE(*TaskTest::waitForTask(UserApiService().getBlockedUserIDs(boToken)).data(), QSet<QString> { adaId });
    }
};

#include "tests/support/test_registration.h"
// Supplies main() for this test class. The .moc file is included after it because the class with
// Q_OBJECT is defined in a source file, and its generated code needs to see the full class
// definition.
TALVIO_TEST_GUILESS_MAIN(TestUserService)
#include "tst_user_service.moc"

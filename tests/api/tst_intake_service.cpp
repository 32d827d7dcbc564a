/*
 * Exercises reading and saving intake answers, and the two completeness checks that depend on
 * them, against a fake HTTP server. Data tables pair a server reply with the expected outcome; the
 * matching test registers that reply by method and path, runs the IntakeService task to its end
 * and compares the result, often with the requests the server recorded as well. The reading of the
 * reply model is checked without a server, by parsing text and writing it out again. The phase 2
 * test also follows a preference flag from one call to the next.
 */
#include "app/core/session/user_session.h"
#include "app/services/api/intake/intake_service.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/task_helpers.h"

#include <QTest>

namespace {

// Start of the text for failures that were already plain errors inside the service, hence the
// inner "Exception: ". The caller sees one more in front: a 404 with "No intake" reads "Exception:
// An unexpected error occurred: Exception: No intake".
const QString kIntakeServiceWrapped = QStringLiteral("An unexpected error occurred: Exception: ");
// All four signals are filled in, so a phase 2 row using this body can only come out incomplete
// because of its other inputs.
const QByteArray kSignals
    = R"({"faith_journey":"exploring","vibe_preference":"deep","life_stage":"student","denomination":"none"})";

// Valid for an hour, so calls get as far as the server; a token that has run out ends in
// "Authentication failed" instead, as readRequestAndRetries() shows.
QString intakeServiceValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(3600);
}

// Reads the text into the model and writes it back, so one string covers both directions,
// including key order and which empty fields are written. Only a format error becomes "error";
// another exception would escape and fail the test.
QString intakeServiceReadOrError(const QByteArray& json)
{
    try {
        return WireJson::dump(IntakeResponseDataModel::fromJson(WireJson::parse(json)).toJson());
    } catch (const JsonFormatError&) {
        return QStringLiteral("error");
    }
}

// An intake read answering these answers at the top level.
FakeResponse intakeWith(const Json& answers)
{
    return FakeResponse::json({ { "message", "ok" }, { "intake_data", answers } });
}

} // namespace

class TestIntakeService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs a slot once for each row of the slot with the same name plus _data, so the two
    // names must change together.
    void readRecords_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        // The birth date appears twice: 2000-01-02 inside the document and 1999-09-09 beside it.
        // The inner one is kept, and the outer progress is dropped rather than merged in.
        // Unanswered questions are written as null, while the document's missing progress is left
        // out.
        QTest::newRow("document inside wins")
            << QByteArray(
                   R"({"message":"m","status":"ok","getInTakeResponseModel":{"intake_data":{"dob":"2000-01-02"},)"
                   R"("message":"inner"},"intake_data":{"dob":"1999-09-09"},"progress":{"completed":1,"total":2}})")
            << R"({"message":"m","status":"ok","getInTakeResponseModel":{"intake_data":{"gender":null,"symptoms":null,)"
               R"("self_harm":null,"past_therapy_experience":null,"current_past_diagnoses":null,"medications":null,)"
               R"("family_mental_history":null,"trauma_history":null,"coping_strategies":null,"support_system":null,)"
               R"("sleep_appetite_energy":null,"current_therapy_motive":null,"substance_use":null,"nationality":null,)"
               R"("religion":null,"dob":"2000-01-02","ethnicity":null,"physical_activity":null},"message":"inner"}})";
        // Without an inner document, one is built from the top-level keys, so "top" is written
        // twice: as the reply's own message and as the document's.
        QTest::newRow("document at the top") << QByteArray(R"({"message":"top","progress":{"completed":3,"total":7}})")
                                             << R"({"message":"top","status":null,"getInTakeResponseModel":)"
                                                R"({"progress":{"completed":3,"total":7},"message":"top"}})";
        // A null document with no answers or progress beside it stays absent: its key is left out,
        // while the missing message is written as null.
        QTest::newRow("no document") << QByteArray(R"({"status":"empty","getInTakeResponseModel":null})")
                                     << R"({"message":null,"status":"empty"})";
        // 3.0 is refused although its value is whole: the counts must be written as integers.
        QTest::newRow("completed with a point") << QByteArray(R"({"progress":{"completed":3.0}})") << "error";
        QTest::newRow("answer not text") << QByteArray(R"({"intake_data":{"gender":1}})") << "error";
        // An empty array is not accepted in place of an empty object.
        QTest::newRow("intake data not an object")
            << QByteArray(R"({"getInTakeResponseModel":{"intake_data":[]}})") << "error";
    }
    void readRecords()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, written);
        QCOMPARE(intakeServiceReadOrError(json), written);
    }

    void saveRequestAndReply()
    {
        ApiTestFixture f;
        f.server.on("PUT", "/updateIntake",
            FakeResponse::json({ { "message", "Intake updated" }, { "user_id", "u-1" }, { "status", "success" } }));
        InTakeModelRequest request;
        request.userId = "u-1";
        request.gender = "female";
        request.dob = "2000-01-02";
        request.spiritualAffiliation = "Christian";
        request.ethnicity = "Asian";
        // Kept in a variable because the header check and the session check below both need this
        // exact text.
        const QString token = intakeServiceValidToken();
        const InTakeResponseModel saved
            = TaskTest::waitForTask(IntakeService::updateIntakeAPI(request, token));
        QCOMPARE(saved, (InTakeResponseModel { "Intake updated", "u-1", QString("success") }));
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.method, QByteArray("PUT"));
        QCOMPARE(sent.rawPath, QByteArray("/updateIntake"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        // Compared byte for byte, so key order matters, as does the camel case of
        // spiritualAffiliation among snake case keys. The five fields set above leave 17 of the 22
        // keys, and these are sent as null rather than omitted.
        QCOMPARE(sent.body,
            QByteArray(R"({"user_id":"u-1","gender":"female","dob":"2000-01-02","spiritualAffiliation":"Christian",)"
                       R"("nationality":null,"ethnicity":"Asian","religion":null,"current_therapy_motive":null,)"
                       R"("past_therapy_experience":null,"symptoms":null,"family_mental_history":null,)"
                       R"("substance_use":null,"trauma_history":null,"support_system":null,"self_harm":null,)"
                       R"("medications":null,"current_past_diagnoses":null,"coping_strategies":null,)"
                       R"("sleep_appetite_energy":null,"first_name":null,"last_name":null,"physical_activity":null})"));
        // A default request writes null for each of its 22 keys, user_id included, so adding or
        // removing a key changes this count.
        QCOMPARE(WireJson::dump(InTakeModelRequest().toJson()).count("null"), 22);
        // The token in use becomes the session token.
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>(token));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        // The "error" text of the reply becomes the message. The next row has no body to take it
        // from and falls back to the status, as "Error 500".
        QTest::newRow("read 404 error") << "read" << 404 << QByteArray(R"({"error":"No intake"})")
                                        << kIntakeServiceWrapped + "No intake";
        QTest::newRow("read 500 empty") << "read" << 500 << QByteArray() << kIntakeServiceWrapped + "Error 500";
        // HTML is refused even with status 200, and its text does not carry the shared prefix.
        QTest::newRow("read 200 HTML") << "read" << 200 << QByteArray("<html></html>")
                                       << "Response format error: Server returned HTML instead of JSON. This usually "
                                          "indicates a server error or wrong endpoint.";
        // An expected text ending in a colon and a space is only a beginning; the detail that
        // follows is left open.
        QTest::newRow("read wrong kind") << "read" << 200 << QByteArray(R"({"intake_data":{"dob":19}})")
                                         << "An unexpected error occurred: ";
        // The body is a complete reply, so it is the status that fails: a save accepts 200 but not
        // 201.
        QTest::newRow("save 201") << "save" << 201 << QByteArray(R"({"message":"m","user_id":"u"})")
                                  << kIntakeServiceWrapped + "Error 201";
        QTest::newRow("save without user id")
            << "save" << 200 << QByteArray(R"({"message":"Intake updated"})") << "An unexpected error occurred: ";
    }
    // For an expected text that is only a beginning, the outcome must also carry some detail.
    // "Exception: " takes 11 characters, so a length above the expected size plus 14 leaves at
    // least 4 for it. Other texts must match in full.
    void failures()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        ApiTestFixture f;
        // Answers any method and path, so one reply serves both the read, which is a GET, and the
        // save, which is a PUT.
        f.server.on("*", "/*", FakeResponse::reply(status, body));
        const QString outcome = call == "read"
            ? TaskTest::failureText(IntakeService::getInTake("u-1", intakeServiceValidToken()))
            : TaskTest::failureText(IntakeService::updateIntakeAPI({}, intakeServiceValidToken()));
        // What the caller is told: the user text, as the text of a plain error.
        if (failure.endsWith(": "))
            QVERIFY2(outcome.startsWith("Exception: " + failure) && outcome.size() > failure.size() + 14,
                qPrintable(outcome));
        else
            QCOMPARE(outcome, "Exception: " + failure);
        // An error status is not retried.
        QCOMPARE(f.server.requestCount(), 1);
    }

    void readRequestAndRetries()
    {
        ApiTestFixture f;
        f.server.on("GET", "/getIntake", intakeWith({ { "dob", "2000-01-02" } }));
        const QString token = intakeServiceValidToken();
        // The space and the slash in the user id show that it is percent-encoded in the query, as
        // %20 and %2F.
        const IntakeResponseDataModel intake = TaskTest::waitForTask(IntakeService::getInTake("u 1/2", token));
        // The reply had its answers at the top level, yet they are reached through the document,
        // which the model builds for that form.
        QCOMPARE(intake.getInTakeResponseModel->intakeData->dob, std::optional<QString>("2000-01-02"));
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.rawPath, QByteArray("/getIntake"));
        QCOMPARE(sent.rawQuery, QByteArray("user_id=u%201%2F2"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QVERIFY(sent.hasHeader("X-User-Timezone"));

        // An unreachable server is tried four times, 1, 2 and 3 s apart.
        f.pointAtClosedPort();
        // Started without waiting, because the pauses between attempts only pass if the test clock
        // is moved while the task is under way.
        TaskTest::Running<IntakeResponseDataModel> running(IntakeService::getInTake("u-1", token));
        // Each refusal comes from the network; the pauses between the attempts pass on the clock.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The pauses add up to 6 s on the test clock, passed in small steps. The limit of
                // 10'000 ms given to qWaitFor is real time.
                f.clock.advance(100);
                return running.done();
            },
            10'000));
        // Four attempts give three events, since the first attempt is not a retry.
        QCOMPARE(f.events.take("api_retry_attempt").size(), 3);
        // The port is still closed, so a request would end in the network text checked below. This
        // different text shows that the call stops at the expired token.
        QCOMPARE(TaskTest::failureText(IntakeService::getInTake("u-1", FakeAuthClient::idTokenExpiringIn(-1))),
            "Exception: " + kIntakeServiceWrapped + "Authentication failed");
        try {
            // result() throws the error the task ended with. A network failure has its own user
            // text, without the "An unexpected error occurred" prefix.
            running.result();
            QFAIL("the read succeeded");
        } catch (const std::exception& e) {
            QCOMPARE(QString::fromUtf8(e.what()), "Exception: Network connection issue. Please check your internet.");
        }
    }

    // Phase 1 needs a birth date and a gender, both present and not empty. The gender "x" also
    // passes, so the value is not checked against a list.
    void phase1_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("complete");
        QTest::newRow("both") << 200 << QByteArray(R"({"intake_data":{"dob":"2000-01-02","gender":"male"}})") << true;
        QTest::newRow("inside the document")
            << 200 << QByteArray(R"({"getInTakeResponseModel":{"intake_data":{"dob":"2000-01-02","gender":"x"}}})")
            << true;
        QTest::newRow("empty gender") << 200 << QByteArray(R"({"intake_data":{"dob":"2000-01-02","gender":""}})")
                                      << false;
        QTest::newRow("no dob") << 200 << QByteArray(R"({"intake_data":{"gender":"male"}})") << false;
        QTest::newRow("no document") << 200 << QByteArray(R"({"message":"none yet"})") << false;
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"down"})") << false;
    }
    void phase1()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, complete);
        ApiTestFixture f;
        f.server.on("GET", "/getIntake", FakeResponse::reply(status, body));
        // A refused read gives false and does not throw, so the caller cannot tell "not complete"
        // from "could not be checked".
        QCOMPARE(TaskTest::waitForTask(IntakeService::hasCompletedPhase1(intakeServiceValidToken(), "u-1")), complete);
    }

    // Phase 2 needs five answers from two requests: four from the onboarding signals, and the
    // ethnicity from the intake.
    void phase2_data()
    {
        QTest::addColumn<int>("signalsStatus");
        QTest::addColumn<QByteArray>("signalsBody");
        QTest::addColumn<int>("intakeStatus");
        QTest::addColumn<QByteArray>("intakeBody");
        QTest::addColumn<bool>("complete");
        const QByteArray withEthnicity = R"({"intake_data":{"ethnicity":"Asian"}})";
        QTest::newRow("all five") << 200 << kSignals << 200 << withEthnicity << true;
        // The body is complete here, so the status alone makes the check come out false.
        QTest::newRow("signals refused") << 500 << kSignals << 200 << withEthnicity << false;
        QTest::newRow("empty denomination")
            << 200 << QByteArray(R"({"faith_journey":"a","vibe_preference":"b","life_stage":"c","denomination":""})")
            << 200 << withEthnicity << false;
        QTest::newRow("null life stage")
            << 200 << QByteArray(R"({"faith_journey":"a","vibe_preference":"b","life_stage":null,"denomination":"d"})")
            << 200 << withEthnicity << false;
        QTest::newRow("no ethnicity") << 200 << kSignals << 200 << QByteArray(R"({"intake_data":{}})") << false;
        QTest::newRow("intake refused") << 200 << kSignals << 404 << QByteArray("{}") << false;
    }
    void phase2()
    {
        QFETCH(int, signalsStatus);
        QFETCH(QByteArray, signalsBody);
        QFETCH(int, intakeStatus);
        QFETCH(QByteArray, intakeBody);
        QFETCH(bool, complete);
        ApiTestFixture f;
        f.server.on("GET", "/profile/onboarding-signals", FakeResponse::reply(signalsStatus, signalsBody));
        f.server.on("GET", "/getIntake", FakeResponse::reply(intakeStatus, intakeBody));
        const QString token = intakeServiceValidToken();
        QCOMPARE(TaskTest::waitForTask(IntakeService::hasCompletedPhase2(token, "u-1")), complete);
        // Only a positive result is stored. An incomplete one leaves the key absent instead of
        // writing false, so the answer can still change later.
        QCOMPARE(Preferences::instance().getBool("intake_phase2_complete_u-1"),
            complete ? std::optional<bool>(true) : std::nullopt);
        // Once complete, later checks answer without a request.
        const int sent = f.server.requestCount();
        // An incomplete user is checked afresh, so the same requests go out again and the total
        // doubles. Taking the count after the first check keeps the test independent of how many
        // requests one check makes.
        QCOMPARE(TaskTest::waitForTask(IntakeService::hasCompletedPhase2(token, "u-1")), complete);
        QCOMPARE(f.server.requestCount(), complete ? sent : sent * 2);
        // The flag is the user's own.
        if (complete) {
            // The flag for u-1 is set by now. With the signals refused, u-2 must come out
            // incomplete; a flag shared between users would give true here.
            f.server.on("GET", "/profile/onboarding-signals", FakeResponse::reply(500, "{}"));
            QVERIFY(!TaskTest::waitForTask(IntakeService::hasCompletedPhase2(token, "u-2")));
        }
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestIntakeService)
#include "tst_intake_service.moc"

/*
 * Drives the party, public party, call and safety clients against a local fake HTTP server and
 * checks both sides: what was sent (method, raw path, body, headers) and what the caller got back
 * (record, flag, error text, toast). Each test builds its own ApiTestFixture, registers the
 * server's answers, runs a client task to its end and then reads the recorded requests. Party
 * calls are reached by name through one table, so the success and failure tests share them.
 * Connectivity, the server address and the clock are switched through the fixture, and this has to
 * happen before the call it is meant to affect.
 */
#include "app/config/env_config.h"
#include "app/services/api/call_api_service.h"
#include "app/services/api/party_service.h"
#include "app/services/api/public_party_service.h"
#include "app/services/api/safety_api.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/task_helpers.h"

#include <QTest>

#include <functional>
#include <map>

namespace {

// Not a JWT, just plain text: the tests expect it back unchanged after "Bearer ", so these clients
// must pass it on without reading an expiry from it.
const QString kPartyCallSafetyToken = QStringLiteral("id-token-1");
// An id that would change the path if it went in as it is.
const QString kPartyId = QStringLiteral("p 1/x?y");
// The encoded form of kPartyId: the space becomes %20, the slash %2F and the question mark %3F.
// Unencoded, the slash would start a new path segment and the question mark would start a query.
const QByteArray kPartyPath = "/party/p%201%2Fx%3Fy";

// Runs a party call and says how it ended: "none", "false", "true" or the answer's JSON.
using PartyCall = std::function<QString()>;

// Turns an optional record into text so that calls with different result types fit one table
// column. The record is compared as dumped JSON, so the order of its keys counts as well as their
// values. The task is moved because a QCoro task cannot be copied.
template <class T> QString outcome(QCoro::Task<std::optional<T>> task)
{
    const std::optional<T> result = TaskTest::waitForTask(std::move(task));
    return result ? WireJson::dump(*result) : QStringLiteral("none");
}

// Chosen for calls that answer only yes or no: Task<bool> does not match the optional parameter of
// the template above, so overload resolution leaves this one.
QString outcome(QCoro::Task<bool> task)
{
    return TaskTest::waitForTask(std::move(task)) ? QStringLiteral("true") : QStringLiteral("false");
}

// The keys are the values of the "call" column in the party tests; a name missing here makes at()
// throw. Each entry is a lambda, so building the map sends nothing: the request goes out when the
// test invokes the entry, after its fixture is ready. The lambdas capture nothing, so the static
// map can outlive any one fixture.
const std::map<QString, PartyCall>& partyCalls()
{
    static const std::map<QString, PartyCall> calls {
        { "create", [] { return outcome(PartyService::createParty("friends", kPartyCallSafetyToken)); } },
        { "status", [] { return outcome(PartyService::getPartyStatus(kPartyId, kPartyCallSafetyToken)); } },
        { "join", [] { return outcome(PartyService::joinParty(kPartyId, kPartyCallSafetyToken)); } },
        { "matchmaking", [] { return outcome(PartyService::startPartyMatchmaking(kPartyId, kPartyCallSafetyToken)); } },
        { "invite", [] { return outcome(PartyService::inviteToParty("f-1", kPartyId, kPartyCallSafetyToken)); } },
        { "mute", [] { return outcome(PartyService::muteMember("m-1", true, kPartyId, kPartyCallSafetyToken)); } },
        { "leave", [] { return outcome(PartyService::leaveParty(kPartyId, kPartyCallSafetyToken)); } },
    };
    return calls;
}

// Folds a response into one string for comparison. The two bracketed markers keep a success apart
// from a failure that carries no text, which would otherwise both look like a missing error.
template <class T> QString errorOf(const SafetyApiResponse<T>& response)
{
    return response.success() ? QStringLiteral("<success>") : response.error().value_or("<no text>");
}

// Reads the base address at each call. Tests that switch to a closed port call this again
// afterwards, so that the new object is built with the address then in force.
SafetyApi safetyApi()
{
    return SafetyApi(EnvConfig::apiBaseUrl());
}

} // namespace

// Qt Test runs each "_data" slot first to fill a table, then the slot of the same name once per
// row. The names and types given to QFETCH must match the addColumn calls, and each row must
// stream its values in column order.
class TestPartyCallSafety : public QObject {
    Q_OBJECT

private slots:
    // ---- parties ----

    void partyRequests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("toasts");
        // The server gives this same answer to every row. Calls that return a record yield it as
        // JSON, while invite, mute and leave reduce the successful status to "true".
        const QString ok = R"({"party_id":"p-1"})";
        // A bare literal is stored in the row as a QString, so the byte columns need an explicit
        // QByteArray. A value of the wrong type stops the test at run time, not at compile time.
        QTest::newRow("create") << "create" << QByteArray("POST") << QByteArray("/party/create")
                                << QByteArray(R"({"intent":"friends"})") << ok << QStringList();
        QTest::newRow("status") << "status" << QByteArray("GET") << kPartyPath + "/status" << QByteArray() << ok
                                << QStringList();
        QTest::newRow("join") << "join" << QByteArray("POST") << kPartyPath + "/join" << QByteArray() << ok
                              << QStringList();
        // Matchmaking sends an empty JSON object, whereas join, status and leave send no body at
        // all. The exact comparison of bodies keeps these two cases apart.
        QTest::newRow("matchmaking") << "matchmaking" << QByteArray("POST") << kPartyPath + "/matchmaking"
                                     << QByteArray("{}") << ok << QStringList();
        QTest::newRow("invite") << "invite" << QByteArray("POST") << kPartyPath + "/invite"
                                << QByteArray(R"({"friend_user_id":"f-1"})") << "true"
                                << QStringList { "Invite sent!" };
        QTest::newRow("mute") << "mute" << QByteArray("POST") << kPartyPath + "/mute-member"
                              << QByteArray(R"({"member_user_id":"m-1","mute":true})") << "true" << QStringList();
        QTest::newRow("leave") << "leave" << QByteArray("POST") << kPartyPath + "/leave" << QByteArray() << "true"
                               << QStringList();
    }
    void partyRequests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(QStringList, toasts);
        ApiTestFixture f;
        // The route takes any method and any party path, so a request with the wrong method or
        // path is still recorded and shows up as a clear mismatch below.
        f.server.on("*", "/party/*", FakeResponse::json({ { "party_id", "p-1" } }));
        LogCapture logs;
        QCOMPARE(partyCalls().at(call)(), result);
        QCOMPARE(logs.toasts(), toasts);
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.method, method);
        // The raw path is compared, still percent-encoded. A decoded path would look the same
        // whether or not the id had been escaped.
        QCOMPARE(sent.rawPath, path);
        QCOMPARE(sent.body, body);
        // Sent even without a body.
        QVERIFY(sent.header("Content-Type").startsWith("application/json"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + kPartyCallSafetyToken.toUtf8());
    }

    void partyFailures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("network"); // "online", "offline" or "closed"
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("toast"); // empty: none
        // A 201 counts as success just as a 200 does, and the record comes from the answer's body:
        // here p-2.
        QTest::newRow("create 201") << "create"
                                    << "online" << 201 << QByteArray(R"({"party_id":"p-2"})") << R"({"party_id":"p-2"})"
                                    << "";
        QTest::newRow("create 500") << "create"
                                    << "online" << 500 << QByteArray("{}") << "none"
                                    << "Failed to create party";
        QTest::newRow("create unreachable") << "create"
                                            << "closed" << 0 << QByteArray() << "none"
                                            << "Error creating party";
        QTest::newRow("create offline") << "create"
                                        << "offline" << 0 << QByteArray() << "none"
                                        << "No Internet Connection";
        // The toast texts follow the kind of failure: "Failed to ..." for a refusing status,
        // "Error ..." when no answer came or, as here, when a 200 carries a body that is not JSON.
        QTest::newRow("create not JSON") << "create"
                                         << "online" << 200 << QByteArray("ok") << "none"
                                         << "Error creating party";
        // Reading the status is silent: neither a refusal nor being offline raises a toast, unlike
        // the calls around it.
        QTest::newRow("status 404") << "status"
                                    << "online" << 404 << QByteArray("{}") << "none"
                                    << "";
        QTest::newRow("status offline") << "status"
                                        << "offline" << 0 << QByteArray() << "none"
                                        << "";
        // Join shows the server's own error text when there is one. With the empty body of the
        // next row it falls back to its fixed text.
        QTest::newRow("join 410") << "join"
                                  << "online" << 410 << QByteArray(R"({"error":"This party has ended"})") << "none"
                                  << "This party has ended";
        QTest::newRow("join 500 empty") << "join"
                                        << "online" << 500 << QByteArray() << "none"
                                        << "Failed to join party";
        QTest::newRow("join unreachable") << "join"
                                          << "closed" << 0 << QByteArray() << "none"
                                          << "Error joining party";
        // Unlike join, matchmaking ignores the server's error: "Only the host" is in the answer,
        // yet the fixed text is shown.
        QTest::newRow("matchmaking 403") << "matchmaking"
                                         << "online" << 403 << QByteArray(R"({"error":"Only the host"})") << "none"
                                         << "Failed to start matchmaking";
        QTest::newRow("matchmaking unreachable") << "matchmaking"
                                                 << "closed" << 0 << QByteArray() << "none"
                                                 << "Error starting matchmaking";
        QTest::newRow("invite 403") << "invite"
                                    << "online" << 403 << QByteArray("{}") << "false"
                                    << "Failed to send invite";
        QTest::newRow("invite offline") << "invite"
                                        << "offline" << 0 << QByteArray() << "false"
                                        << "No Internet Connection";
        QTest::newRow("invite unreachable") << "invite"
                                            << "closed" << 0 << QByteArray() << "false"
                                            << "Error sending invite";
        // Mute and leave report a failed request only through their result. In their rows a toast
        // appears just for being offline.
        QTest::newRow("mute 500") << "mute"
                                  << "online" << 500 << QByteArray("{}") << "false"
                                  << "";
        QTest::newRow("mute offline") << "mute"
                                      << "offline" << 0 << QByteArray() << "false"
                                      << "No Internet Connection";
        QTest::newRow("leave 404") << "leave"
                                   << "online" << 404 << QByteArray("{}") << "false"
                                   << "";
        QTest::newRow("leave unreachable") << "leave"
                                           << "closed" << 0 << QByteArray() << "false"
                                           << "";
        QTest::newRow("leave offline") << "leave"
                                       << "offline" << 0 << QByteArray() << "false"
                                       << "No Internet Connection";
    }
    void partyFailures()
    {
        QFETCH(QString, call);
        QFETCH(QString, network);
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        QFETCH(QString, toast);
        ApiTestFixture f;
        // Rows with code 0 are those marked "offline" or "closed". Their calls do not reach this
        // server, so the reply registered for them is not used.
        f.server.on("*", "/party/*", FakeResponse::reply(code, body));
        f.connectivity->setOnline(network != "offline");
        // The two network faults differ in where they are found. "offline" fails the connectivity
        // check, so nothing is sent; "closed" leaves connectivity on, so the call gets past that
        // check and fails while connecting.
        if (network == "closed")
            f.pointAtClosedPort();
        LogCapture logs;
        QCOMPARE(partyCalls().at(call)(), result);
        // Compares the whole list, so a second toast fails the row as surely as a wrong one.
        QCOMPARE(logs.toasts(), toast.isEmpty() ? QStringList() : QStringList { toast });
        if (network == "offline")
            QCOMPARE(f.server.requestCount(), 0);
    }

    void partyByShareCode()
    {
        ApiTestFixture f;
        // Five answers, used up in order by the five online calls below: a record, an empty 200, a
        // 404, a 500 and a 200 holding HTML. Adding or moving a call shifts which answer each
        // later one gets.
        f.server.onSequence("GET", "/party/info/*",
            { FakeResponse::json({ { "party_id", "p-1" }, { "intent", "friends" } }), FakeResponse::empty(200),
                FakeResponse::json({ { "error", "Party not found" } }, 404), FakeResponse::json({}, 500),
                FakeResponse::text("<html/>", 200, "text/html") });
        QCOMPARE(outcome(PublicPartyService::getPartyByShareCode("AB/12 x")),
            QString(R"({"party_id":"p-1","intent":"friends"})"));
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.rawPath, QByteArray("/party/info/AB%2F12%20x"));
        // The lookup by share code works without a signed-in user, so no token may go out, though
        // the time zone header still does.
        QVERIFY(!sent.hasHeader("Authorization"));
        QVERIFY(sent.hasHeader("X-User-Timezone"));
        // An empty 200 is read as a record with no fields, which dumps as "{}". That is a
        // different outcome from "none", which the 404, the 500 and the HTML give.
        QCOMPARE(outcome(PublicPartyService::getPartyByShareCode("AB12")), QString("{}"));
        QCOMPARE(outcome(PublicPartyService::getPartyByShareCode("AB12")), QString("none"));
        QCOMPARE(outcome(PublicPartyService::getPartyByShareCode("AB12")), QString("none"));
        QCOMPARE(outcome(PublicPartyService::getPartyByShareCode("AB12")), QString("none"));
        QCOMPARE(f.server.requestCount(), 5);

        f.connectivity->setOnline(false);
        // Created only now, so the toast comparison covers the offline call alone and not the
        // failed lookups before it.
        LogCapture logs;
        QCOMPARE(outcome(PublicPartyService::getPartyByShareCode("AB12")), QString("none"));
        QCOMPARE(logs.toasts(), QStringList { "No Internet Connection" });
        QCOMPARE(f.server.requestCount(), 5);
    }

    // ---- calls ----

    void callRequests()
    {
        ApiTestFixture f;
        f.server.on(
            "POST", "/call/initiate", FakeResponse::json({ { "call_id", "c-1" }, { "status", "ringing" } }, 201));
        // The first answer holds meeting credentials and the second leaves them out, so the same
        // call with the same id succeeds once and then yields nothing.
        f.server.onSequence("POST", "/call/answer",
            { FakeResponse::json(
                  { { "call_id", "c-1" }, { "room_id", "r-1" }, { "chime_credentials", meetingCredentialsSample() } }),
                FakeResponse::json({ { "call_id", "c-1" }, { "room_id", "r-1" } }) });
        // Decline needs only the status: an empty 200 gives true and a 404 gives false.
        f.server.onSequence("POST", "/call/decline", { FakeResponse::empty(200), FakeResponse::json({}, 404) });
        f.server.on("POST", "/call/cancel", FakeResponse::json({ { "success", true } }));
        LogCapture logs;

        // The call type comes before the callee in the arguments, but the body lists the callee
        // first. Both are strings, so swapping them would compile; the body check below catches
        // it.
        QCOMPARE(outcome(CallApiService::initiateCall("video", "u-2", kPartyCallSafetyToken)),
            QString(R"({"call_id":"c-1","status":"ringing"})"));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"callee_user_id":"u-2","call_type":"video"})"));
        const auto answered = TaskTest::waitForTask(CallApiService::answerCall("c-1", kPartyCallSafetyToken));
        QCOMPARE(answered->roomId, QString("r-1"));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"call_id":"c-1"})"));
        // Answered without credentials: nothing to join.
        QVERIFY(!TaskTest::waitForTask(CallApiService::answerCall("c-1", kPartyCallSafetyToken)));
        QVERIFY(TaskTest::waitForTask(CallApiService::declineCall("c-1", kPartyCallSafetyToken)));
        QVERIFY(!TaskTest::waitForTask(CallApiService::declineCall("c-1", kPartyCallSafetyToken)));
        QVERIFY(TaskTest::waitForTask(CallApiService::cancelCall("c-1", kPartyCallSafetyToken)));
        QCOMPARE(f.server.requests().last().rawPath, QByteArray("/call/cancel"));
        QVERIFY(logs.toasts().isEmpty());
        // The answered call brought meeting credentials, and its join token must not turn up in
        // any log line. The capture therefore has to be in place before the first call.
        QVERIFY(!logs.lines().join('\n').contains(kSampleJoinToken));

        // Offline: only starting and answering say so.
        f.connectivity->setOnline(false);
        const int sent = f.server.requestCount();
        QCOMPARE(outcome(CallApiService::initiateCall("audio", "u-2", kPartyCallSafetyToken)), QString("none"));
        QVERIFY(!TaskTest::waitForTask(CallApiService::answerCall("c-1", kPartyCallSafetyToken)));
        QVERIFY(!TaskTest::waitForTask(CallApiService::declineCall("c-1", kPartyCallSafetyToken)));
        QVERIFY(!TaskTest::waitForTask(CallApiService::cancelCall("c-1", kPartyCallSafetyToken)));
        QVERIFY(!TaskTest::waitForTask(CallApiService::getCallStatus("c-1", kPartyCallSafetyToken)));
        QCOMPARE(f.server.requestCount(), sent);
        // The same capture was still empty before the network went off, so these two toasts come
        // from the five offline calls together.
        QCOMPARE(logs.toasts(), QStringList({ "No Internet Connection", "No Internet Connection" }));
    }

    void callStatusPoll_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status"); // "none": no record
        Json withCredentials = { { "call_id", "c/1" }, { "status", "answered" }, { "room_id", "r-1" },
            { "chime_credentials", meetingCredentialsSample() } };
        // A copy, so that erasing the attendee leaves the complete record intact for the
        // "answered" row.
        Json noAttendee = withCredentials;
        noAttendee["chime_credentials"].erase("attendee");
        QTest::newRow("ringing") << 200 << QByteArray(R"({"call_id":"c/1","status":"ringing"})") << "ringing";
        QTest::newRow("answered") << 200 << WireJson::dumpUtf8(withCredentials) << "answered";
        // Null credentials count as absent and the record is still read. Credentials that are
        // present but lack the attendee make the whole record unreadable, as the next row shows.
        QTest::newRow("credentials null")
            << 200 << QByteArray(R"({"call_id":"c/1","status":"declined","chime_credentials":null})") << "declined";
        QTest::newRow("credentials without attendee") << 200 << WireJson::dumpUtf8(noAttendee) << "none";
        QTest::newRow("no call id") << 200 << QByteArray(R"({"status":"ringing"})") << "none";
        // The body is the same readable record as in the "ringing" row; the status alone makes the
        // result empty.
        QTest::newRow("404") << 404 << QByteArray(R"({"call_id":"c/1","status":"ringing"})") << "none";
    }
    void callStatusPoll()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        ApiTestFixture f;
        f.server.on("GET", "/call/status/*", FakeResponse::reply(code, body));
        const auto result = TaskTest::waitForTask(CallApiService::getCallStatus("c/1", kPartyCallSafetyToken));
        QCOMPARE(result ? result->status : QStringLiteral("none"), status);
        QCOMPARE(f.server.requests().last().rawPath, QByteArray("/call/status/c%2F1"));
    }

    // ---- safety ----

    void reportBody_data()
    {
        QTest::addColumn<QVariant>("description");
        QTest::addColumn<QVariant>("roomId");
        QTest::addColumn<QVariant>("sessionId");
        QTest::addColumn<QVariant>("context");
        QTest::addColumn<QByteArray>("body");
        // An invalid QVariant stands for an argument that is not given, which the test turns into
        // nullopt. QVariant("") is a given but empty text, and the two lead to different bodies.
        const QVariant none;
        // With a room id given, the context is not used: "video_room" appears nowhere in the body.
        QTest::newRow("everything") << QVariant("Rude") << QVariant("r-1") << QVariant("s-1") << QVariant("video_room")
                                    << QByteArray(R"({"reported_user_id":"u-9","room_id":"r-1","report_type":)"
                                                  R"("hate_speech","description":"Rude","session_id":"s-1"})");
        // Without a room id the context takes its place as room_id, and without either it is
        // "general_report". A missing description is replaced by a text naming the report type,
        // and a missing session id leaves its key out.
        QTest::newRow("context as room") << none << none << none << QVariant("video_room")
                                         << QByteArray(R"({"reported_user_id":"u-9","room_id":"video_room",)"
                                                       R"("report_type":"hate_speech","description":)"
                                                       R"("User reported for Hate Speech"})");
        QTest::newRow("general") << none << none << none << none
                                 << QByteArray(R"({"reported_user_id":"u-9","room_id":"general_report",)"
                                               R"("report_type":"hate_speech","description":)"
                                               R"("User reported for Hate Speech"})");
        // Only a missing description gets the default text; an empty one is sent as it is.
        QTest::newRow("empty description") << QVariant("") << none << none << none
                                           << QByteArray(R"({"reported_user_id":"u-9","room_id":"general_report",)"
                                                         R"("report_type":"hate_speech","description":""})");
    }
    void reportBody()
    {
        QFETCH(QVariant, description);
        QFETCH(QVariant, roomId);
        QFETCH(QVariant, sessionId);
        QFETCH(QVariant, context);
        QFETCH(QByteArray, body);
        ApiTestFixture f;
        f.server.on("POST", "/safety/report", FakeResponse::json({ { "report_id", "rep-1" } }, 201));
        const auto text
            = [](const QVariant& v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        const SafetyApiResponse<Json> response = TaskTest::waitForTask(safetyApi().reportUser(text(description),
            ReportType::hateSpeech, "u-9", kPartyCallSafetyToken, text(roomId), text(sessionId), text(context)));
        QVERIFY(response.success());
        QCOMPARE(WireJson::dump(*response.data()), QString(R"({"report_id":"rep-1"})"));
        QCOMPARE(f.server.requests().last().body, body);
        QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + kPartyCallSafetyToken.toUtf8());
    }

    // The report and the feedback share their outcomes, each with its own texts.
    void submissionOutcomes_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // "<success>" when it succeeded
        for (const bool report : { true, false }) {
            const char* what = report ? "report " : "feedback ";
            // Starts a row with its first column filled in and returns it, so the lines below
            // stream only code, body and error. The prefix keeps the names apart: "report 409" and
            // "feedback 409".
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(what + QString(name))) << report;
            };
            row("200") << 200 << QByteArray(R"({"ok":true})") << "<success>";
            row("201") << 201 << QByteArray(R"({"ok":true})") << "<success>";
            row("400 error") << 400 << QByteArray(R"({"error":"Missing reason"})") << "Missing reason";
            row("400 no error") << 400 << QByteArray("{}") << "Invalid request";
            // The brackets are needed because << binds more tightly than the conditional operator.
            row("409") << 409 << QByteArray("{}")
                       << (report ? "You have already reported this user"
                                  : "Feedback already submitted for this session");
            row("500") << 500 << QByteArray("{}") << (report ? "Failed to submit report" : "Failed to submit feedback");
        }
    }
    void submissionOutcomes()
    {
        QFETCH(bool, report);
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        ApiTestFixture f;
        f.server.on("POST", "/safety/report", FakeResponse::reply(code, body));
        f.server.on("POST", "/video/session/feedback-v2", FakeResponse::reply(code, body));
        const SafetyApi api = safetyApi();
        const SafetyApiResponse<Json> response = TaskTest::waitForTask(report
                ? api.reportUser(std::nullopt, ReportType::spam, "u-9", kPartyCallSafetyToken)
                : api.submitFeedbackV2(
                    "r-1", "u-9", "great", {}, {}, std::nullopt, "primary", false, kPartyCallSafetyToken));
        QCOMPARE(errorOf(response), error);
        // Data must be there exactly when the call succeeded, so an error answer's body may not
        // leak out as data.
        QCOMPARE(response.data().has_value(), response.success());
    }

    // A lost or unreadable answer (a 400 whose error is not text among them) is a network error.
    void submissionsReportLostAnswers()
    {
        ApiTestFixture f;
        // The third answer shows that a 200 is not enough: a submission whose answer is not JSON
        // is reported as failed.
        f.server.onSequence("POST", "/safety/report",
            { FakeResponse::json({ { "error", 5 } }, 400), FakeResponse::text("<html/>", 400, "text/html"),
                FakeResponse::text("<html/>", 200, "text/html") });
        const SafetyApi api = safetyApi();
        for (int i = 0; i < 3; ++i) {
            const QString error = errorOf(
                TaskTest::waitForTask(api.reportUser(std::nullopt, ReportType::other, "u-9", kPartyCallSafetyToken)));
            QVERIFY2(error.startsWith("Network error: "), qPrintable(error));
        }
        f.connectivity->setOnline(false); // not checked: the request still goes out
        f.pointAtClosedPort();
        const QString error = errorOf(TaskTest::waitForTask(
            safetyApi().submitFeedbackV2("r", "u", "ok", {}, {}, "", "final", true, kPartyCallSafetyToken)));
        QVERIFY2(error.startsWith("Network error: SocketException: "), qPrintable(error));
    }

    void feedbackBody()
    {
        ApiTestFixture f;
        f.server.on("POST", "/video/session/feedback-v2", FakeResponse::json({ { "ok", true } }));
        const SafetyApi api = safetyApi();
        TaskTest::waitForTask(api.submitFeedbackV2(
            "r-1", "u-9", "loved_it", { "kind", "funny" }, {}, std::nullopt, "primary", false, kPartyCallSafetyToken));
        // Empty lists are treated differently: attributions are sent even when empty, as the
        // second body shows, while empty concerns and missing details leave their keys out.
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"room_id":"r-1","partner_user_id":"u-9","response":"loved_it","attributions":["kind",)"
                       R"("funny"],"submission_stage":"primary","is_final":false,"feedback_schema_version":2})"));
        TaskTest::waitForTask(api.submitFeedbackV2(
            "r-1", "u-9", "meh", {}, { "rude" }, "Talked over me", "final", true, kPartyCallSafetyToken));
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"room_id":"r-1","partner_user_id":"u-9","response":"meh","attributions":[],)"
                       R"("concerns":["rude"],"details":"Talked over me","submission_stage":"final","is_final":true,)"
                       R"("feedback_schema_version":2})"));
    }

    void frameAnalysisOutcomes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // "<success>" when a verdict came back
        QTest::addColumn<bool>("banned");
        QTest::addColumn<bool>("fallback");
        // Fields missing from a readable answer take defaults: 0 strikes of 3, no ban, a frame
        // every 15 s. They equal the made-up verdict's values, so the fallback flag alone tells
        // the two apart.
        QTest::newRow("200 empty") << 200 << QByteArray("{}") << "<success>" << false << false;
        // A 403 here is a verdict, not an error: its body says that the user was banned, so it
        // must come back as a success holding the ban and its 3 strikes.
        QTest::newRow("403 removal") << 403 << QByteArray(R"({"safe":false,"ban_applied":true,"strike_count":3})")
                                     << "<success>" << true << false;
        QTest::newRow("500") << 500 << QByteArray("{}") << "Frame analysis failed" << false << false;
        // An answer that cannot be read is no answer: the safe default, marked as made up.
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html/>") << "<success>" << false << true;
        // The strike count comes as text instead of a number, which spoils the whole answer rather
        // than that one field.
        QTest::newRow("200 wrong kind") << 200 << QByteArray(R"({"strike_count":"1"})") << "<success>" << false << true;
    }
    void frameAnalysisOutcomes()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        QFETCH(bool, banned);
        QFETCH(bool, fallback);
        ApiTestFixture f;
        f.server.on("POST", "/safety/analyze-frame", FakeResponse::reply(code, body));
        const auto response
            = TaskTest::waitForTask(safetyApi().analyzeFrame("aGVsbG8=", "r-1", 12.5, kPartyCallSafetyToken, "u-1"));
        QCOMPARE(errorOf(response), error);
        // Without a verdict there is nothing to read, so the banned and fallback columns of the
        // "500" row go unchecked.
        if (response.success()) {
            QCOMPARE(response.data()->isFallback, fallback);
            QCOMPARE(response.data()->strikeCount, banned ? 3 : 0);
            QCOMPARE(response.data()->banApplied, banned);
            QCOMPARE(response.data()->maxStrikes, 3);
            QCOMPARE(response.data()->cadenceSeconds, 15);
        }
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"room_id":"r-1","user_id":"u-1","frame_base64":"aGVsbG8=","timestamp":12.5})"));
    }

    // No verdict within 10 s on the app's clock, or no answer at all: the safe default (no
    // strikes of 3, a frame every 15 s, no ban), marked as made up.
    void frameAnalysisTimesOut()
    {
        ApiTestFixture f;
        // The answer is held back for 600 s, far beyond the 10 s limit, so only the time-out can
        // end the call.
        f.server.on("POST", "/safety/analyze-frame", FakeResponse::json({}).after(600'000));
        const SafetyApi api = safetyApi();
        TaskTest::Running<SafetyApiResponse<FrameAnalysisResult>> running(
            api.analyzeFrame("aGVsbG8=", "r-1", 3.0, kPartyCallSafetyToken, "u-1"));
        // The request must have arrived before the clock is moved; otherwise the time could pass
        // before the call has begun to wait.
        QVERIFY(f.server.waitForRequests(1));
        // Checks both sides of the limit: at 9,999 ms the call is still waiting, and one more
        // millisecond makes it 10,000 and ends it.
        f.clock.advance(9'999);
        QVERIFY(!running.done());
        f.clock.advance(1);
        QTRY_VERIFY(running.done());
        // The expected verdict is compared as a whole, so a field added to the result later is
        // covered too if its equality operator includes it.
        FrameAnalysisResult fallback = FrameAnalysisResult::safeDefault();
        fallback.isFallback = true;
        QVERIFY(running.result().success());
        QCOMPARE(*running.result().data(), fallback);

        f.pointAtClosedPort();
        const auto closed
            = TaskTest::waitForTask(safetyApi().analyzeFrame("aGVsbG8=", "r-1", 3.0, kPartyCallSafetyToken, "u-1"));
        QVERIFY(closed.success());
        QCOMPARE(*closed.data(), fallback);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestPartyCallSafety)
#include "tst_party_call_safety.moc"

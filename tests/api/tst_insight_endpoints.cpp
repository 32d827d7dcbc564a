/*
 * Checks the session insight, feedback and memory calls from the JSON readers up to the requests
 * that reach a fake server. Reader tests turn JSON into a record and then into text; endpoint
 * tests set up an ApiTestFixture with a server, a sign-in client, connectivity and a clock, run
 * one operation and compare both its result and the recorded request. The ApiRequests calls take a
 * token from the caller and may renew it, while the memory calls take theirs from the sign-in
 * session. Replies and the sign-in state have to be in place before an operation starts. Much of
 * the tables is about how a failure ends: as a result with a message, as an exception, or
 * silently.
 */
#include "app/api/api_requests.h"
#include "app/api/memory/canonical_memories_api.h"
#include "app/api/memory/memory_graph_api.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/models/canonical_memories_response.h"
#include "app/models/feedback_result.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"

#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <map>

namespace {

// A session id that would change the path or the query if it went in as it is.
const QString kSessionId = QStringLiteral("s 1/2?x&y");
// The space becomes %20, the slash %2F, the question mark %3F and the ampersand %26, so the server
// sees a single parameter.
const QByteArray kSessionQuery = "session_id=s%201%2F2%3Fx%26y";
// The same encoding used inside a path: with %2F the id stays one segment.
const QByteArray kSessionSegment = "s%201%2F2%3Fx%26y";

// A token that has not expired yet, so an operation sends it as it is. Tests of renewal pass a
// negative number to the same helper instead.
QString insightEndpointsValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(3600);
}

// Reads json with read and gives the written JSON, or "error" when the reader refuses it.
template <class Read> QString insightEndpointsReadOrError(const QByteArray& json, Read read)
{
    // Parsing and reading share the try, but only JsonFormatError becomes "error". Another
    // exception leaves the helper and fails the test.
    try {
        return read(WireJson::parse(json));
    } catch (const JsonFormatError&) {
        return QStringLiteral("error");
    }
}

QString describe(const GetChatHistoryResponseModel& page)
{
    return QStringLiteral("%1|%2|%3")
        .arg(page.status.value_or("<none>"), page.message.value_or("<none>"))
        .arg(page.messages ? page.messages->size() : -1);
}

QString describe(const SupportAndFeedbackResponse& response)
{
    return response.status.value_or("<none>") + QLatin1Char('|') + response.message;
}

// A failed check in here returns from this helper only. The test is marked as failed, but the
// calling slot runs on.
void checkHeadersA(const RecordedRequest& sent, const QString& token)
{
    // The client adds the charset to a JSON body's type.
    QVERIFY(sent.header("Content-Type").startsWith("application/json"));
    QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
    // Not the request core's headers.
    QVERIFY(!sent.hasHeader("X-User-Timezone"));
    QVERIFY(!sent.hasHeader("X-Device-ID"));
}

// Each ApiRequests operation as a call that says how it ended.
using Operation = std::function<QString(const QString& token)>;

// The tables name an operation by its key, and at() throws for a key that is not in the map. The
// session id and the feedback text are fixed here, so a row varies only the surroundings and the
// token.
const std::map<QString, Operation>& operations()
{
    static const std::map<QString, Operation> all {
        { "history",
            [](const QString& t) {
                return describe(TaskTest::waitForTask(ApiRequests::getChatHistory(kSessionId, t)));
            } },
        { "overview",
            [](const QString& t) {
                return TaskTest::waitForTask(ApiRequests::getSessionOverview(kSessionId, t))
                    .message.value_or("<none>");
            } },
        { "overview with score",
            [](const QString& t) {
                return TaskTest::waitForTask(ApiRequests::getSessionOverviewWithScore(kSessionId, t))
                    .message.value_or("<none>");
            } },
        { "score",
            [](const QString& t) {
                // A score is optional, so "none" covers a refused, an unreadable and a missing
                // score alike.
                const auto score = TaskTest::waitForTask(ApiRequests::getTalvioScore(t));
                return score ? WireJson::dump(score->toJson()) : QStringLiteral("none");
            } },
        { "refresh",
            [](const QString& t) {
                return TaskTest::waitForTask(ApiRequests::refreshSessionOverview(kSessionId, t))
                    ? QStringLiteral("true")
                    : QStringLiteral("false");
            } },
        { "feedback",
            [](const QString& t) {
                // Leaves out the message id, the last parameter; supportAndFeedback() covers it.
                return describe(TaskTest::waitForTask(ApiRequests::supportAndFeedback("bug", "It froze", t, "u-1")));
            } },
    };
    return all;
}

} // namespace

// Qt Test runs a slot once for each row of the _data slot of the same name. Where the exact
// wording of an error is not fixed, the row holds a marker such as <reader>, <kind> or raises, and
// the test makes a looser check for it.
class TestInsightEndpoints : public QObject {
    Q_OBJECT

private slots:
    // ---- records ----

    void overviewReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        // The writer puts out all nine keys even for an empty record: null for unset values, []
        // for lists and an empty string for the takeaways. The comparison is on text, so the order
        // of the keys counts too.
        const QString empty
            = R"({"session_duration":null,"sentiment_scores":[],"timestamps":[],"total_messages":null,)"
              R"("session_summary":[],"takeaways":"","talvio_score":null,"start_time":null,"end_time":null})";
        QTest::newRow("empty") << QByteArray("{}") << empty;
        // The older keys are converted: 2.5 minutes become 2.5 * 60 = 150.0 seconds, the single
        // score becomes a list of one, brief fills session_summary and outcome fills takeaways.
        QTest::newRow("older keys") << QByteArray(R"({"duration_minutes":2.5,"sentiment_score":0.4,"brief":["a","b"],)"
                                                  R"("outcome":"Good talk","message":"kept, not written"})")
                                    << R"({"session_duration":150.0,"sentiment_scores":[0.4],"timestamps":[],)"
                                       R"("total_messages":null,"session_summary":["a","b"],"takeaways":"Good talk",)"
                                       R"("talvio_score":null,"start_time":null,"end_time":null})";
        // Both generations of keys are present. The duration stays 90 and is not 5 * 60 = 300.
        // Durations, scores and timestamps are written as decimals even when they came as whole
        // numbers, while total_messages stays an integer.
        QTest::newRow("newer keys win")
            << QByteArray(R"({"session_duration":90,"duration_minutes":5,"sentiment_scores":[1,0.5],)"
                          R"("sentiment_score":0.1,"timestamps":[3,4.5],"total_messages":6,"session_summary":["x"],)"
                          R"("brief":["y"],"takeaways":"t","outcome":"o","start_time":"2026-01-15T10:00:00Z",)"
                          R"("end_time":"2026-01-15T10:30:00Z","talvio_score":{"current_score":72,"trend":"up"}})")
            << R"({"session_duration":90.0,"sentiment_scores":[1.0,0.5],"timestamps":[3.0,4.5],"total_messages":6,)"
               R"("session_summary":["x"],"takeaways":"t","talvio_score":{"current_score":72.0,"confidence":null,)"
               R"("last_calculated":null,"version":null,"trend":"up","risk_level":null,"interpretation":null},)"
               R"("start_time":"2026-01-15T10:00:00Z","end_time":"2026-01-15T10:30:00Z"})";
        // A null newer key counts as missing, so the older one is used: 1 minute gives 60.0. With
        // no sentiment_score to fall back on, the null list becomes empty.
        QTest::newRow("nulls fall back")
            << QByteArray(R"({"session_duration":null,"duration_minutes":1,"sentiment_scores":null,"takeaways":null,)"
                          R"("outcome":"o"})")
            << R"({"session_duration":60.0,"sentiment_scores":[],"timestamps":[],"total_messages":null,)"
               R"("session_summary":[],"takeaways":"o","talvio_score":null,"start_time":null,"end_time":null})";
        // Digits in quotes are not converted to a number.
        QTest::newRow("duration as text") << QByteArray(R"({"session_duration":"90"})") << "error";
        // One bad element refuses the whole record; it is not skipped.
        QTest::newRow("score in a list") << QByteArray(R"({"sentiment_scores":[0.1,"high"]})") << "error";
        QTest::newRow("summary of numbers") << QByteArray(R"({"session_summary":[1]})") << "error";
        // An integer field refuses 3.0 although its value is whole.
        QTest::newRow("total with a point") << QByteArray(R"({"total_messages":3.0})") << "error";
        QTest::newRow("score not an object") << QByteArray(R"({"talvio_score":"72"})") << "error";
        // An error inside the nested score refuses the overview around it as well.
        QTest::newRow("score value as text") << QByteArray(R"({"talvio_score":{"confidence":"high"}})") << "error";
        QTest::newRow("not an object") << QByteArray("[]") << "error";
    }
    void overviewReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, written);
        // Reading and writing back tests fromJson() and toJson() in one go, so a field lost on
        // either side changes the text.
        QCOMPARE(insightEndpointsReadOrError(
                     json, [](const Json& j) { return WireJson::dump(SessionOverViewModel::fromJson(j).toJson()); }),
            written);
    }

    void memoryReaders_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("read"); // memories as key/section/status/label/seen, then the counts
        // An empty object and explicit nulls get the same defaults, section about_you and status
        // active. Without counts the total is the length of the list, here 3, while active and
        // possible stay 0; they are not counted from the statuses.
        QTest::newRow("defaults, counted")
            << QByteArray(
                   R"({"memories":[{},{"canonical_key":"k","section":null,"status":null},)"
                   R"({"summary_text":"Likes tea","entity_label":"tea","last_seen_at":"2026-01-01T00:00:00Z"}]})")
            << "/about_you/active//;k/about_you/active//;/about_you/active/tea/2026-01-01T00:00:00Z;3/0/0";
        // Given counts win over the list: the total is 9 with a single memory in the reply. A null
        // section is accepted.
        QTest::newRow("counts given") << QByteArray(R"({"memories":[{"section":"goals","status":"possible"}],)"
                                                    R"("counts":{"total":9,"active":5,"possible":4},"has_more":true,)"
                                                    R"("sections":{"goals":[{"section":"goals"}],"empty":null}})")
                                      << "/goals/possible//;9/5/4";
        // Null is taken as an empty list and as missing counts, so only the counts are left in the
        // text.
        QTest::newRow("nothing") << QByteArray(R"({"memories":null,"counts":null})") << "0/0/0";
        // The confidence is not part of the compared text, but the reader still refuses the record
        // when its type is wrong.
        QTest::newRow("checked key of wrong kind") << QByteArray(R"({"memories":[{"confidence":"high"}]})") << "error";
        QTest::newRow("version with a point") << QByteArray(R"({"memories":[{"canonical_version":1.0}]})") << "error";
        QTest::newRow("memory not an object") << QByteArray(R"({"memories":["tea"]})") << "error";
        QTest::newRow("count as text") << QByteArray(R"({"counts":{"active":"5"}})") << "error";
        QTest::newRow("counts not an object") << QByteArray(R"({"counts":[1]})") << "error";
        // The sections and has_more do not show in the text either; these rows prove that their
        // types are checked.
        QTest::newRow("section not a list") << QByteArray(R"({"sections":{"goals":{}}})") << "error";
        QTest::newRow("has_more as text") << QByteArray(R"({"has_more":"yes"})") << "error";
    }
    void memoryReaders()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, read);
        QCOMPARE(
            insightEndpointsReadOrError(json,
                [](const Json& j) {
                    const CanonicalMemoriesResponse r = CanonicalMemoriesResponse::fromJson(j);
                    QStringList memories;
                    for (const MemoryItem& m : r.memories)
                        memories << QStringList { m.canonicalKey, m.section, m.status, m.entityLabel, m.lastSeenAt }
                                        .join('/');
                    // The counts become the last part after a semicolon: three memories give four
                    // parts, and no memories give the counts alone.
                    if (!memories.isEmpty())
                        memories.last() += QStringLiteral(";%1/%2/%3").arg(r.total).arg(r.active).arg(r.possible);
                    else
                        memories << QStringLiteral("%1/%2/%3").arg(r.total).arg(r.active).arg(r.possible);
                    return memories.join(';');
                }),
            read);
    }

    void smallRecords()
    {
        // The second argument is the feedback to assume when the reply does not name one, hence
        // "keep" from an empty object.
        const FeedbackResult defaults = FeedbackResult::fromJson(WireJson::parse(QByteArray("{}")), "keep");
        QCOMPARE(defaults, (FeedbackResult { false, "keep", 0, false }));
        // The reply's own "hide" wins over the "keep" that was passed in.
        const FeedbackResult full = FeedbackResult::fromJson(
            WireJson::parse(QByteArray(R"({"success":true,"feedback":"hide","update_count":4,"flapping":true})")),
            "keep");
        QCOMPARE(full, (FeedbackResult { true, "hide", 4, true }));
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, FeedbackResult::fromJson(WireJson::parse(QByteArray(R"({"update_count":"4"})")), "keep"));

        const auto support
            = SupportAndFeedbackResponse::fromJson(WireJson::parse(QByteArray(R"({"message":"Thanks"})")));
        QCOMPARE(describe(support), QString("|Thanks"));
        // The message is required: a status alone is refused, and so is a message that is not
        // text.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, SupportAndFeedbackResponse::fromJson(WireJson::parse(QByteArray(R"({"status":"ok"})"))));
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError, SupportAndFeedbackResponse::fromJson(WireJson::parse(QByteArray(R"({"message":3})"))));
    }

    void relativeTime_data()
    {
        QTest::addColumn<QString>("lastSeen");
        QTest::addColumn<QString>("text");
        // The virtual clock starts at 2026-01-15 12:00 local time.
        const QDateTime now(QDate(2026, 1, 15), QTime(12, 0));
        // Takes fractions of a day and, for the future, negative numbers. 6.5 days are 6.5 *
        // 86,400,000 = 561,600,000 ms before now. The result is written in UTC, so the reader has
        // to convert it before comparing it with local time.
        const auto daysAgo = [&now](double days) {
            return now.addMSecs(static_cast<qint64>(-days * 86'400'000)).toUTC().toString(Qt::ISODateWithMs);
        };
        QTest::newRow("just now") << daysAgo(0) << "today";
        QTest::newRow("23 hours") << daysAgo(23.0 / 24) << "today";
        // A time three days ahead gives "today", not a negative count.
        QTest::newRow("in the future") << daysAgo(-3) << "today";
        QTest::newRow("1 day") << daysAgo(1) << "1d ago";
        // Parts of a unit are dropped, not rounded: 6.5 days read as 6.
        QTest::newRow("6 days") << daysAgo(6.5) << "6d ago";
        QTest::newRow("7 days") << daysAgo(7) << "1w ago";
        // 13 / 7 gives 1 whole week; the 29 days below give 29 / 7 = 4.
        QTest::newRow("13 days") << daysAgo(13) << "1w ago";
        QTest::newRow("29 days") << daysAgo(29) << "4w ago";
        QTest::newRow("45 days") << daysAgo(45) << "1mo ago";
        // 364 / 30 = 12 with the rest dropped, so a twelfth month is shown before the text changes
        // to years.
        QTest::newRow("364 days") << daysAgo(364) << "12mo ago";
        QTest::newRow("400 days") << daysAgo(400) << "1y ago";
        // 800 / 365 gives 2 whole years.
        QTest::newRow("800 days") << daysAgo(800) << "2y ago";
        // Six digits after the seconds must not make the date unreadable. Where local time is UTC,
        // this lies 49 hours before now, which is 2 whole days.
        QTest::newRow("with microseconds") << QStringLiteral("2026-01-13T11:00:00.123456Z") << "2d ago";
        // An empty or unreadable time gives an empty text and raises nothing.
        QTest::newRow("empty") << QString() << "";
        QTest::newRow("not a date") << QStringLiteral("last week") << "";
    }
    void relativeTime()
    {
        QFETCH(QString, lastSeen);
        QFETCH(QString, text);
        // Has to exist before relativeTime() is called, since it sets the current time from which
        // the rows are counted.
        VirtualClock clock;
        MemoryItem item;
        item.lastSeenAt = lastSeen;
        QCOMPARE(item.relativeTime(), text);
    }

    // ---- ApiRequests ----

    void chatHistory_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        // The status in the result is decided by the client: the reply says "ok" and the result
        // says "true".
        QTest::newRow("200, whatever its status")
            << 200 << QByteArray(R"({"status":"ok","messages":[{"message_text":"Hi","sender":"user","timestamp":1}]})")
            << "true|<none>|1";
        QTest::newRow("404 with error") << 404 << QByteArray(R"({"error":"Session not found"})")
                                        << "false|Session not found|-1";
        // An error that is not text is passed on as its JSON text instead of being dropped.
        QTest::newRow("403 with error not text")
            << 403 << QByteArray(R"({"error":{"code":7}})") << R"(false|{"code":7}|-1)";
        // Without an error in the reply, a fixed sentence fills the message.
        QTest::newRow("500 without error")
            << 500 << QByteArray("{}") << "false|Something went wrong please try again later.|-1";
        // A 200 that cannot be read ends as a failed result, not as an exception; the reader's
        // text becomes the message.
        QTest::newRow("200 not an object")
            << 200 << QByteArray("[1]") << "false|expected a JSON object, found array|-1";
        // <kind> and <parse> mark messages whose wording is not pinned down; chatHistory() only
        // asks that there is one.
        QTest::newRow("200 wrong kind") << 200 << QByteArray(R"({"messages":"none"})") << "false|<kind>|-1";
        QTest::newRow("502 HTML") << 502 << QByteArray("<html>Bad gateway</html>") << "false|<parse>|-1";
    }
    void chatHistory()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        ApiTestFixture f;
        f.server.on("GET", "/getChatHistory", FakeResponse::reply(status, body));
        const QString token = insightEndpointsValidToken();
        const QString outcome
            = describe(TaskTest::waitForTask(ApiRequests::getChatHistory(kSessionId, token)));
        if (result.contains("<kind>") || result.contains("<parse>")) {
            // A reader's or the JSON parser's own text: a failure with a message.
            QVERIFY2(
                outcome.startsWith("false|") && outcome.size() > 10 && outcome.endsWith("|-1"), qPrintable(outcome));
        } else {
            QCOMPARE(outcome, result);
        }
        // A failed reply is not followed by a second attempt.
        QCOMPARE(f.server.requestCount(), 1);
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.rawPath, QByteArray("/getChatHistory"));
        // The raw query is compared before any decoding, so this checks the percent encoding
        // itself.
        QCOMPARE(sent.rawQuery, kSessionQuery);
        checkHeadersA(sent, token);
    }

    void chatHistoryFailsWithoutAnAnswer_data()
    {
        QTest::addColumn<QString>("network"); // "offline", "closed" or "silent"
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("offline") << "offline"
                                 << "||-1" << QStringList { "No Internet Connection" };
        QTest::newRow("unreachable") << "closed"
                                     << "false|Something went wrong please try again later.|-1" << QStringList();
        // The detail after TimeoutException is cut off in the test, so the row holds the kind
        // alone.
        QTest::newRow("no answer") << "silent"
                                   << "false|An unknown error occurred: TimeoutException|-1" << QStringList();
    }
    void chatHistoryFailsWithoutAnAnswer()
    {
        QFETCH(QString, network);
        QFETCH(QString, result);
        QFETCH(QStringList, toasts);
        ApiTestFixture f;
        // Answers after 600,000 ms, far beyond the 30,000 ms limit, so in the silent case the
        // client's own limit has to end the call.
        f.server.on("GET", "/getChatHistory", FakeResponse::json({}).after(600'000));
        f.connectivity->setOnline(network != "offline");
        if (network == "closed")
            f.pointAtClosedPort();
        LogCapture logs;
        // Keeps the call running without waiting for it, so that the clock can be moved in the
        // meantime.
        TaskTest::Running<GetChatHistoryResponseModel> running(
            ApiRequests::getChatHistory(kSessionId, insightEndpointsValidToken()));
        if (network == "silent") {
            // The request must have reached the server before the clock moves, so that the time
            // limit is already running. The call is still open at 29,999 ms and ends with the next
            // one, which puts the limit at exactly 30,000 ms.
            QVERIFY(f.server.waitForRequests(1));
            f.clock.advance(29'999);
            QVERIFY(!running.done());
            f.clock.advance(1);
        }
        // Keeps handling events until the call has ended; a plain check could come before its
        // result is delivered.
        QTRY_VERIFY(running.done());
        QString outcome = describe(running.result());
        // The time-out's own detail text follows its kind.
        outcome.replace(QRegularExpression("TimeoutException: [^|]*"), "TimeoutException");
        QCOMPARE(outcome, result);
        QCOMPARE(logs.toasts(), toasts);
    }

    // An expired token is renewed from the Cognito session, stored and used.
    void anExpiredTokenIsRenewed()
    {
        ApiTestFixture f;
        const QString fresh = insightEndpointsValidToken();
        // The sign-in session holds the fresh token, while the call below is given an expired one.
        f.auth->signIn(fresh);
        f.server.on("GET", "/getSessionOverview", FakeResponse::json({ { "total_messages", 4 } }));
        const SessionOverViewModel overview = TaskTest::waitForTask(
            ApiRequests::getSessionOverview(kSessionId, FakeAuthClient::idTokenExpiringIn(-1)));
        QCOMPARE(overview.totalMessages, std::optional<qint64>(4));
        QCOMPARE(f.server.requests().first().header("Authorization"), "Bearer " + fresh.toUtf8());
        // The renewed token was also stored for later calls, although the caller passed in another
        // one.
        QCOMPARE(TaskTest::waitForTask(UserSession::instance().token()), std::optional<QString>(fresh));
        // The session already had a valid token, so asking for it was enough and no refresh was
        // forced.
        QCOMPARE(f.auth->forcedRefreshCount, 0);
    }

    // Only a refusal by the sign-in service loses the session. Out of reach, throttling or
    // failing, it renews nothing now: the expired token goes out as it is, nothing is signed out
    // and no sign-in screen comes.
    void aSessionNotRenewedNowStays_data()
    {
        QTest::addColumn<QString>("kind");
        // These are the kinds that mean "not now". A kind that refuses the session would lead to
        // the sign-in screen instead.
        QTest::newRow("no network") << "NetworkException";
        QTest::newRow("throttled") << "TooManyRequestsException";
        QTest::newRow("server error") << "InternalErrorException";
    }
    void aSessionNotRenewedNowStays()
    {
        QFETCH(QString, kind);
        ApiTestFixture f;
        const QString expired = FakeAuthClient::idTokenExpiringIn(-1);
        // The session holds no token but an error of the row's kind, so renewing gets nothing.
        f.auth->session = AuthSession { true, std::nullopt, AuthException(kind, QStringLiteral("Not now")) };
        f.server.on("GET", "/getSessionOverview", FakeResponse::json({ { "total_messages", 4 } }));
        // Created before the call, because a spy records only signals sent while it exists.
        QSignalSpy lost(&AppNotices::instance(), &AppNotices::sessionLost);
        const SessionOverViewModel overview
            = TaskTest::waitForTask(ApiRequests::getSessionOverview(kSessionId, expired));
        QCOMPARE(overview.totalMessages, std::optional<qint64>(4));
        // The expired token was sent unchanged, and the overview above shows that its reply was
        // used normally.
        QCOMPARE(f.server.requests().first().header("Authorization"), "Bearer " + expired.toUtf8());
        QCOMPARE(lost.size(), 0);
        QCOMPARE(f.auth->signOutCount, 0);
    }

    // A token that cannot be renewed: nothing is sent, the operation's own result, and the
    // sign-in screen replaces the stack each time.
    void aLostSessionSendsTheUserToSignIn_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QStringList>("toasts"); // shown without a navigator
        const QStringList expired { "Your session has expired. Please login again to continue." };
        // The result is a failure with an empty message; the toast carries the explanation.
        QTest::newRow("history") << "history"
                                 << "false||-1" << expired;
        // The overview reports the loss in its message and shows no toast.
        QTest::newRow("overview") << "overview"
                                  << "Token Expired" << QStringList();
        QTest::newRow("score") << "score"
                               << "none" << QStringList();
        QTest::newRow("feedback") << "feedback"
                                  << "false|" << expired;
    }
    void aLostSessionSendsTheUserToSignIn()
    {
        QFETCH(QString, operation);
        QFETCH(QString, result);
        QFETCH(QStringList, toasts);
        ApiTestFixture f;
        // Nobody is signed in on the fake client, so there is no session from which to renew this
        // token.
        const QString expired = FakeAuthClient::idTokenExpiringIn(-1);
        {
            // The block ends the capture before the navigator is created, because the expected
            // toasts hold only while there is none.
            LogCapture logs;
            QCOMPARE(operations().at(operation)(expired), result);
            QCOMPARE(logs.toasts(), toasts);
        }
        RootNavigator root;
        // Gives the stack a screen that the redirect has to remove.
        root.navigator.push(new QLabel(QStringLiteral("insights")));
        QCOMPARE(operations().at(operation)(expired), result);
        // Waits, since the screens may change only after the operation has returned. A depth of 1
        // means that the sign-in screen replaced the stack and was not pushed on top of it.
        QTRY_COMPARE(root.navigator.depth(), 1);
        QVERIFY(qobject_cast<UnifiedAuthScreen*>(root.navigator.currentScreen()));
        QCOMPARE(f.server.requestCount(), 0);
        // No guard: a second loss redirects again.
        root.navigator.push(new QLabel(QStringLiteral("again")));
        // The result was compared above; this call is made only for its second redirect.
        operations().at(operation)(expired);
        QTRY_COMPARE(root.navigator.depth(), 1);
        QVERIFY(qobject_cast<UnifiedAuthScreen*>(root.navigator.currentScreen()));
    }

    void refreshWithALostSession()
    {
        ApiTestFixture f;
        // With a user id stored, the "false" below comes from the lost session and not from a
        // missing user, which refreshNeedsAStoredUser() covers.
        UserSession::instance().saveUserId("u-1");
        LogCapture logs;
        QCOMPARE(operations().at("refresh")(FakeAuthClient::idTokenExpiringIn(-1)), QString("false"));
        QCOMPARE(logs.toasts(), QStringList { "Your session has expired. Please login again to continue." });
        QCOMPARE(f.server.requestCount(), 0);
    }

    void offlineOperations_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");
        // Neither a success nor a failure: the toast says why nothing came.
        QTest::newRow("history") << "history"
                                 << "||-1";
        QTest::newRow("overview") << "overview"
                                  << "";
        QTest::newRow("overview with score") << "overview with score"
                                             << "";
        QTest::newRow("score") << "score"
                               << "none";
        QTest::newRow("refresh") << "refresh"
                                 << "false";
        // Here the status is unset and the message empty, so the caller can tell this from a
        // failure, whose status is "false".
        QTest::newRow("feedback") << "feedback"
                                  << "<none>|";
    }
    void offlineOperations()
    {
        QFETCH(QString, operation);
        QFETCH(QString, result);
        ApiTestFixture f;
        f.connectivity->setOnline(false);
        LogCapture logs;
        QCOMPARE(operations().at(operation)(insightEndpointsValidToken()), result);
        // Refresh shows this toast as well, although no user id is stored here, so the missing
        // user must not end it silently first.
        QCOMPARE(logs.toasts(), QStringList { "No Internet Connection" });
        QCOMPARE(f.server.requestCount(), 0);
    }

    void sessionOverview_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // For the rows marked "raises" the wording of the exception is left open.
        QTest::addColumn<QString>("message"); // "raises" when the call raises
        QTest::newRow("200") << 200 << QByteArray(R"({"takeaways":"Rest more"})") << "<none>";
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"Session not found"})") << "Session not found";
        QTest::newRow("500 without error") << 500 << QByteArray("{}") << "Something went wrong please try again later.";
        // Unlike the chat history, an overview that cannot be read raises, so callers need a
        // handler for it.
        QTest::newRow("200 wrong kind") << 200 << QByteArray(R"({"takeaways":3})") << "raises";
        QTest::newRow("200 not JSON") << 200 << QByteArray("ok") << "raises";
        // The status does not help here: the body of an error reply is parsed too, and HTML makes
        // the call raise.
        QTest::newRow("500 HTML") << 500 << QByteArray("<html></html>") << "raises";
    }
    void sessionOverview()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ApiTestFixture f;
        f.server.on("GET", "/getSessionOverview", FakeResponse::reply(status, body));
        const QString token = insightEndpointsValidToken();
        if (message == "raises") {
            QVERIFY(!TaskTest::failureText(ApiRequests::getSessionOverview(kSessionId, token)).isEmpty());
        } else {
            const SessionOverViewModel overview
                = TaskTest::waitForTask(ApiRequests::getSessionOverview(kSessionId, token));
            QCOMPARE(overview.message.value_or("<none>"), message);
            // An error reply leaves the takeaways empty; its text goes into the message only.
            QCOMPARE(overview.takeaways, QString(status == 200 ? "Rest more" : ""));
        }
        // Checked for the raising rows too, since the request had already gone out when the reply
        // was refused.
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.rawPath, QByteArray("/getSessionOverview"));
        QCOMPARE(sent.rawQuery, kSessionQuery);
        checkHeadersA(sent, token);
    }

    void sessionOverviewUnreachableRaises()
    {
        ApiTestFixture f;
        f.pointAtClosedPort();
        // A refused connection reaches the caller as an exception, where the chat history and the
        // feedback return their fixed sentence.
        QVERIFY(TaskTest::failureText(ApiRequests::getSessionOverview(kSessionId, insightEndpointsValidToken()))
                    .startsWith("SocketException"));
    }

    void score_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        // The whole number 71 is written back as 71.0, and keys missing in the reply are written
        // as null.
        QTest::newRow("200") << 200 << QByteArray(R"({"current_score":71,"confidence":0.8,"trend":"up"})")
                             << R"({"current_score":71.0,"confidence":0.8,"last_calculated":null,"version":null,)"
                                R"("trend":"up","risk_level":null,"interpretation":null})";
        // A refusal, a wrong type and a body that is not JSON all give no score, without an
        // exception.
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"No score yet"})") << "none";
        QTest::newRow("wrong kind") << 200 << QByteArray(R"({"current_score":"71"})") << "none";
        QTest::newRow("not JSON") << 200 << QByteArray("<html></html>") << "none";
    }
    void score()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        ApiTestFixture f;
        f.server.on("GET", "/my-score", FakeResponse::reply(status, body));
        const QString token = insightEndpointsValidToken();
        QCOMPARE(operations().at("score")(token), result);
        QCOMPARE(f.server.requests().first().rawPath, QByteArray("/my-score"));
        checkHeadersA(f.server.requests().first(), token);
    }

    void overviewWithScore_data()
    {
        QTest::addColumn<int>("overviewStatus");
        QTest::addColumn<bool>("userStored");
        QTest::addColumn<int>("scoreStatus");
        QTest::addColumn<QString>("score"); // the overview's score afterwards
        QTest::addColumn<int>("scoreRequests");
        // The overview's reply carries a score of 12 and the score endpoint 71, so the number
        // shows which one was used.
        QTest::newRow("attached") << 200 << true << 200 << "71" << 1;
        // When the score request fails, the 12 from the overview is removed as well; it does not
        // stay as a fallback.
        QTest::newRow("no score replaces the reply's") << 200 << true << 500 << "none" << 1;
        // Without a stored user id the score is not requested, and the 12 from the overview stays.
        QTest::newRow("no user id") << 200 << false << 200 << "12" << 0;
        // After a failed overview no score is requested, even with a user id stored.
        QTest::newRow("failed overview") << 404 << true << 200 << "none" << 0;
    }
    void overviewWithScore()
    {
        QFETCH(int, overviewStatus);
        QFETCH(bool, userStored);
        QFETCH(int, scoreStatus);
        QFETCH(QString, score);
        QFETCH(int, scoreRequests);
        ApiTestFixture f;
        if (userStored)
            UserSession::instance().saveUserId("u-1");
        f.server.on("GET", "/getSessionOverview",
            FakeResponse::reply(overviewStatus,
                overviewStatus == 200 ? R"({"start_time":"2026-01-15T10:00:00Z","end_time":"2026-01-15T10:20:00Z",)"
                                        R"("total_messages":8,"talvio_score":{"current_score":12}})"
                                      : R"({"error":"Session not found"})"));
        // The body holds 71 even when the status is 500, so "none" in that row shows that the
        // status decides.
        f.server.on("GET", "/my-score", FakeResponse::reply(scoreStatus, R"({"current_score":71})"));
        const SessionOverViewModel overview
            = TaskTest::waitForTask(ApiRequests::getSessionOverviewWithScore(kSessionId, insightEndpointsValidToken()));
        QCOMPARE(overview.talvioScore && overview.talvioScore->currentScore
                ? QString::number(*overview.talvioScore->currentScore)
                : QString("none"),
            score);
        QCOMPARE(f.server.requestsTo("/my-score").size(), scoreRequests);
        // Attaching the score must leave the other fields of the overview as they were.
        if (overviewStatus == 200) {
            QCOMPARE(overview.startTime, std::optional<QString>("2026-01-15T10:00:00Z"));
            QCOMPARE(overview.endTime, std::optional<QString>("2026-01-15T10:20:00Z"));
            QCOMPARE(overview.totalMessages, std::optional<qint64>(8));
        } else {
            QCOMPARE(overview.message, std::optional<QString>("Session not found"));
        }
    }

    void refresh_data()
    {
        // The first three columns are the status codes of the summary, the analytics and the
        // overview that is read as a check. The check is requested only when neither of the first
        // two was accepted, so two requests mean that it was skipped.
        QTest::addColumn<int>("summary");
        QTest::addColumn<int>("analytics");
        QTest::addColumn<int>("check");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("requests");
        QTest::newRow("both accepted") << 200 << 202 << 200 << true << 2;
        // One accepted request is enough, and 202 counts as accepted; the 404 waiting on the
        // overview is never fetched.
        QTest::newRow("only analytics 202") << 500 << 202 << 404 << true << 2;
        QTest::newRow("only summary") << 202 << 404 << 404 << true << 2;
        // With both refused, an overview that can still be fetched makes the refresh succeed.
        QTest::newRow("neither, overview readable") << 500 << 500 << 200 << true << 3;
        // 201 does not count as accepted for the summary: the check is still made, and its 404
        // decides the result.
        QTest::newRow("neither, overview gone") << 201 << 500 << 404 << false << 3;
    }
    void refresh()
    {
        QFETCH(int, summary);
        QFETCH(int, analytics);
        QFETCH(int, check);
        QFETCH(bool, result);
        QFETCH(int, requests);
        ApiTestFixture f;
        // Without a stored user id nothing would be sent at all.
        UserSession::instance().saveUserId("u-1");
        f.server.on("POST", "/background/generate-summary/*", FakeResponse::reply(summary, "{}"));
        f.server.on("POST", "/background/update-analytics/*", FakeResponse::reply(analytics, "{}"));
        f.server.on("GET", "/getSessionOverview", FakeResponse::reply(check, "{}"));
        const QString token = insightEndpointsValidToken();
        QCOMPARE(operations().at("refresh")(token), QString(result ? "true" : "false"));
        const QList<RecordedRequest> sent = f.server.requests();
        QCOMPARE(sent.size(), requests);
        // The order is fixed, summary first and analytics second, and the analytics request goes
        // out even when the summary was accepted.
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].rawPath, "/background/generate-summary/" + kSessionSegment);
        QCOMPARE(sent[0].body, QByteArray(R"({"force_regenerate":true})"));
        QCOMPARE(sent[1].rawPath, "/background/update-analytics/" + kSessionSegment);
        // The analytics request has no body, yet the loop below expects the JSON content type on
        // it too.
        QCOMPARE(sent[1].body, QByteArray());
        for (const RecordedRequest& r : sent)
            checkHeadersA(r, token);
        if (requests == 3)
            QCOMPARE(sent[2].rawQuery, kSessionQuery);
    }

    void refreshNeedsAStoredUser()
    {
        ApiTestFixture f;
        // The token is valid and the client online, so the missing user id is what ends the call
        // before a request.
        QCOMPARE(operations().at("refresh")(insightEndpointsValidToken()), QString("false"));
        QCOMPARE(f.server.requestCount(), 0);
    }

    void supportAndFeedback_data()
    {
        QTest::addColumn<std::optional<QString>>("messageId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QByteArray>("body");
        // Without a message id the key is still sent, as null. Bodies are compared byte by byte,
        // so the order of the keys matters.
        const QByteArray plain = R"({"user_id":"u-1","category":"bug","feedback":"It froze","messageId":null})";
        // As with the chat history, the reply's "ok" is replaced by "true".
        QTest::newRow("sent") << std::optional<QString>() << 200
                              << QByteArray(R"({"status":"ok","message":"Thank you for your feedback!"})")
                              << "true|Thank you for your feedback!" << plain;
        QTest::newRow("report of a reply")
            << std::optional<QString>("m-9") << 200 << QByteArray(R"({"message":"Thanks"})") << "true|Thanks"
            << QByteArray(R"({"user_id":"u-1","category":"bug","feedback":"It froze","messageId":"m-9"})");
        QTest::newRow("refused") << std::optional<QString>() << 400 << QByteArray(R"({"error":"Too short"})")
                                 << "false|Too short" << plain;
        // The message is required even in a 200, so without it the user gets a failure. The test
        // only asks that the reader's text names the missing key.
        QTest::newRow("200 without message")
            << std::optional<QString>() << 200 << QByteArray(R"({"status":"ok"})") << "false|<reader>" << plain;
    }
    void supportAndFeedback()
    {
        QFETCH(std::optional<QString>, messageId);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, result);
        QFETCH(QByteArray, body);
        ApiTestFixture f;
        f.server.on("POST", "/sendUserFeedback", FakeResponse::reply(status, reply));
        const QString token = insightEndpointsValidToken();
        const QString outcome = describe(TaskTest::waitForTask(
            ApiRequests::supportAndFeedback("bug", "It froze", token, "u-1", messageId)));
        if (result.endsWith("<reader>"))
            QVERIFY2(outcome.startsWith("false|") && outcome.contains("message"), qPrintable(outcome));
        else
            QCOMPARE(outcome, result);
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.rawPath, QByteArray("/sendUserFeedback"));
        QCOMPARE(sent.body, body);
        checkHeadersA(sent, token);
    }

    void supportAndFeedbackUnreachable()
    {
        ApiTestFixture f;
        f.pointAtClosedPort();
        // No connection gives a failed result with the fixed sentence; nothing is raised.
        QCOMPARE(operations().at("feedback")(insightEndpointsValidToken()),
            QString("false|Something went wrong please try again later."));
    }

    // ---- memories ----

    void memoryRequests()
    {
        ApiTestFixture f;
        const QString sessionToken = insightEndpointsValidToken();
        // The memory calls take both their token and the user id from this session. No user id is
        // stored in this test, so the "u-1" in the bodies below comes with the token.
        f.auth->signIn(sessionToken);
        // The stored token is not the one the memory requests use.
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("stored-token")));
        // These counts give no total, which makes the reader count the list.
        f.server.on("POST", "/getCanonicalMemories",
            FakeResponse::json(
                WireJson::parse(QByteArray(R"({"memories":[{"canonical_key":"k1"}],"counts":{"active":1}})"))));
        f.server.on("POST", "/memoryFeedback", FakeResponse::json({ { "success", true } }));
        // Extraction gets a 500, and waiting for it below still raises nothing.
        f.server.on("POST", "/extractMemories", FakeResponse::json({}, 500));
        f.server.on("POST", "/getMemoryGraph",
            FakeResponse::json(WireJson::parse(QByteArray(R"({"triplets":[{"subject":"You","object":"tea"}]})"))));

        const CanonicalMemoriesResponse memories = TaskTest::waitForTask(CanonicalMemoriesApi::getMemories());
        QCOMPARE(memories.memories.size(), 1);
        // The total is 1 from the length of the list; active is 1 from the reply.
        QCOMPARE(memories.total, 1);
        QCOMPARE(memories.active, 1);
        const FeedbackResult feedback = TaskTest::waitForTask(CanonicalMemoriesApi::sendFeedback("k 1", "hide"));
        // The reply holds only success, so "hide" is the feedback that was sent, and the count and
        // the flag keep their defaults.
        QCOMPARE(feedback, (FeedbackResult { true, "hide", 0, false }));
        TaskTest::waitForTask(CanonicalMemoriesApi::triggerExtraction());
        const Json graph = TaskTest::waitForTask(MemoryGraphApi::getMemoryGraph());
        // The call returns the list inside triplets, not the object around it.
        QCOMPARE(WireJson::dump(graph), QString(R"([{"subject":"You","object":"tea"}])"));

        const QList<RecordedRequest> sent = f.server.requests();
        QCOMPARE(sent.size(), 4);
        // Path and body in the order of the calls above. Each call is awaited before the next one
        // starts, so the recorded order is fixed.
        const QList<QPair<QByteArray, QByteArray>> expected {
            { "/getCanonicalMemories", R"({"user_id":"u-1","include_possible":true,"limit":50,"offset":0})" },
            { "/memoryFeedback", R"({"user_id":"u-1","canonical_key":"k 1","feedback":"hide"})" },
            { "/extractMemories", R"({"user_id":"u-1"})" },
            { "/getMemoryGraph", R"({"user_id":"u-1"})" },
        };
        for (int i = 0; i < sent.size(); ++i) {
            QCOMPARE(sent[i].method, QByteArray("POST"));
            QCOMPARE(sent[i].rawPath, expected[i].first);
            QCOMPARE(sent[i].body, expected[i].second);
            // Compares with the session's token, so sending the stored one would fail here.
            checkHeadersA(sent[i], sessionToken);
        }
    }

    void memoryFailures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("memories 500") << "memories" << 500 << QByteArray("{}")
                                      << "Exception: Failed to get memories: 500";
        // <reader> stands for the text of a reader's error, which only has to contain "expected".
        QTest::newRow("memories wrong kind") << "memories" << 200 << QByteArray(R"({"memories":{}})") << "<reader>";
        QTest::newRow("feedback 404") << "feedback" << 404 << QByteArray("{}")
                                      << "Exception: Failed to send feedback: 404";
        QTest::newRow("feedback wrong kind") << "feedback" << 200 << QByteArray(R"({"success":"yes"})") << "<reader>";
        // Triplets that are missing or not a list count as an empty graph and not as a failure,
        // unlike the wrong types in the two memory calls above.
        QTest::newRow("graph of an object") << "graph" << 200 << QByteArray(R"({"triplets":{"a":1}})") << "[]";
        QTest::newRow("graph without triplets") << "graph" << 200 << QByteArray("{}") << "[]";
        // 401 and 503 have sentences of their own; the 500 below falls through to the general one
        // with its number.
        QTest::newRow("graph 401") << "graph" << 401 << QByteArray("{}") << "Exception: Authentication failed";
        QTest::newRow("graph 503") << "graph" << 503 << QByteArray("{}")
                                   << "Exception: Memory graph service unavailable";
        QTest::newRow("graph 500") << "graph" << 500 << QByteArray("{}")
                                   << "Exception: Failed to load memory graph: 500";
        // The empty text means that nothing was raised: a failed extraction is not reported to the
        // caller.
        QTest::newRow("extraction 500") << "extract" << 500 << QByteArray("{}") << "";
    }
    void memoryFailures()
    {
        QFETCH(QString, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        ApiTestFixture f;
        f.auth->signIn(insightEndpointsValidToken());
        // Answers any POST path alike, so a row needs to name just the call.
        f.server.on("POST", "/*", FakeResponse::reply(status, body));
        QString outcome;
        // Most rows want the text of the failure. The graph rows that expect [] wait for the
        // result instead, since those calls succeed.
        if (call == "memories")
            outcome = TaskTest::failureText(CanonicalMemoriesApi::getMemories());
        else if (call == "feedback")
            outcome = TaskTest::failureText(CanonicalMemoriesApi::sendFeedback("k", "keep"));
        else if (call == "extract")
            outcome = TaskTest::failureText(CanonicalMemoriesApi::triggerExtraction());
        else
            outcome = failure == "[]" ? WireJson::dump(TaskTest::waitForTask(MemoryGraphApi::getMemoryGraph()))
                                      : TaskTest::failureText(MemoryGraphApi::getMemoryGraph());
        if (failure == "<reader>")
            QVERIFY2(outcome.contains("expected"), qPrintable(outcome));
        else
            QCOMPARE(outcome, failure);
        // Shows that the request was really sent, which matters for extraction, where the outcome
        // alone is silent, and that no call tries again.
        QCOMPARE(f.server.requestCount(), 1);
    }

    void memoryTimeLimits_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<qint64>("limitMs");
        QTest::addColumn<QString>("failure");
        QTest::newRow("memories") << "memories" << qint64(15'000) << "TimeoutException";
        QTest::newRow("feedback") << "feedback" << qint64(10'000) << "TimeoutException";
        // The graph call turns the time-out into an exception with its own text, while the first
        // two let TimeoutException through.
        QTest::newRow("graph") << "graph" << qint64(30'000) << "Exception: Request timed out";
        // Extraction also ends after 30 seconds, but without raising.
        QTest::newRow("extraction") << "extract" << qint64(30'000) << "";
    }
    void memoryTimeLimits()
    {
        QFETCH(QString, call);
        QFETCH(qint64, limitMs);
        QFETCH(QString, failure);
        ApiTestFixture f;
        f.auth->signIn(insightEndpointsValidToken());
        // The answer is due after 600 seconds, later than the longest limit in the table.
        f.server.on("POST", "/*", FakeResponse::json({}).after(600'000));
        // The calls return different types, so small coroutines drop the results and give them one
        // common type. They capture nothing, so no captured value has to outlive the call.
        std::function<QCoro::Task<>()> start;
        if (call == "memories")
            start = []() -> QCoro::Task<> { co_await CanonicalMemoriesApi::getMemories(); };
        else if (call == "feedback")
            start = []() -> QCoro::Task<> { co_await CanonicalMemoriesApi::sendFeedback("k", "keep"); };
        else if (call == "graph")
            start = []() -> QCoro::Task<> { co_await MemoryGraphApi::getMemoryGraph(); };
        else
            start = [] { return CanonicalMemoriesApi::triggerExtraction(); };
        TaskTest::Running<void> running(start());
        // The clock moves only after the request has arrived. One millisecond before the limit the
        // call must still run, and the last one has to end it, so a limit that is shorter or
        // longer fails.
        QVERIFY(f.server.waitForRequests(1));
        f.clock.advance(limitMs - 1);
        QVERIFY(!running.done());
        f.clock.advance(1);
        QTRY_VERIFY(running.done());
        QString outcome;
        // Asking for the result raises what the call raised. For extraction nothing comes and the
        // outcome stays empty.
        try {
            running.result();
        } catch (const std::exception& e) {
            // Keeps as many parts between colons as the expected text has. "TimeoutException" has
            // no colon, so the detail after the first one is dropped; "Exception: Request timed
            // out" has one, so two parts stay.
            outcome = QString::fromUtf8(e.what()).section(':', 0, failure.count(':'));
        }
        QCOMPARE(outcome, failure);
    }

    void memoryAuthentication_data()
    {
        QTest::addColumn<QString>("session"); // "signed out", "token error" or "no user id"
        QTest::addColumn<QString>("failure");
        QTest::newRow("signed out") << "signed out"
                                    << "Exception: User not authenticated";
        QTest::newRow("token error") << "token error"
                                     << "SessionExpiredException";
        QTest::newRow("no user id") << "no user id"
                                    << "Exception: User ID not found";
    }
    void memoryAuthentication()
    {
        QFETCH(QString, session);
        QFETCH(QString, failure);
        ApiTestFixture f;
        // "signed out" needs no branch, because the fixture starts without a session.
        if (session == "token error") {
            f.auth->session = AuthSession { true, std::nullopt, AuthException("SessionExpiredException", "expired") };
        } else if (session == "no user id") {
            // The expiry lies far ahead, so the token is refused for the missing user id and not
            // for its age.
            f.auth->signIn(FakeAuthClient::idTokenWithPayload(R"({"exp":9999999999})"));
        }
        // Only the beginning is compared, because the error's own detail may follow its kind.
        QVERIFY(TaskTest::failureText(CanonicalMemoriesApi::getMemories()).startsWith(failure));
        QVERIFY(TaskTest::failureText(CanonicalMemoriesApi::sendFeedback("k", "keep")).startsWith(failure));
        QVERIFY(TaskTest::failureText(MemoryGraphApi::getMemoryGraph()).startsWith(failure));
        // Extraction ends quietly here too, while the other three calls raise.
        QCOMPARE(TaskTest::failureText(CanonicalMemoriesApi::triggerExtraction()), QString());
        // The session is checked before anything is sent, in all four calls.
        QCOMPARE(f.server.requestCount(), 0);
        QCOMPARE(f.auth->forcedRefreshCount, 0);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestInsightEndpoints)
#include "tst_insight_endpoints.moc"

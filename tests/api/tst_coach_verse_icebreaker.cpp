/*
 * Checks three backend clients against a fake server and a virtual clock: coaching tips and usage,
 * the verse of the day, and icebreaker questions. Each test creates an ApiTestFixture, signs in
 * where a token is needed, registers replies, runs a service call to its end and then compares the
 * result with the requests sent and the entries left in Preferences. The coach calls report their
 * failures to the caller or the log, while the verse and question services fall back to built-in
 * content. The cache tests rely on the clock standing still unless a test moves it, since dates
 * and ages are compared to the second.
 */
#include "app/core/session/user_session.h"
#include "app/models/bible_verses.h"
#include "app/services/api/coach/coach_service.h"
#include "app/services/api/coach/coach_tip_limit_exception.h"
#include "app/services/api/icebreaker/icebreaker_service.h"
#include "app/services/api/verse/verse_service.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"

#include <QSet>
#include <QTest>

namespace {

// Has no isPersonalized key, so the reader has to fill that in; the value true in the tests below
// comes from this default.
const QByteArray kVerseReply = R"({"reference":"Isaiah 41:10","text":"Fear thou not.","reason":"A hard week",)"
                               R"("verse_id":"v-1","algorithm_version":"context-v2","context_confidence":0.7})";

// Three days in seconds, 259,200. A negative number gives a token that has already expired, as the
// verse fallback test uses.
QString coachVerseIcebreakerValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(24 * 3600 * 3);
}

// A signed-in user "u-1" in the session store.
void signIn(const QString& token = coachVerseIcebreakerValidToken())
{
    TaskTest::waitForTask(UserSession::instance().saveToken(token));
    // The id becomes part of the verse cache key, as in "personalized_verse_u-1_2026-01-15", so
    // tests that look at the cache depend on it.
    UserSession::instance().saveUserId(QStringLiteral("u-1"));
}

// Reads with the given function and writes the result again, so one text column can hold the
// expected value or "error". Only a format error is turned into text; another kind of exception
// fails the test.
template <class Read> QString readOrError(const QByteArray& json, Read read)
{
    try {
        return WireJson::dump(read(WireJson::parse(json)).toJson());
    } catch (const JsonFormatError&) {
        return QStringLiteral("error");
    }
}

// Both conditions matter: the verse must be marked as not personalised and must also equal an
// entry of the built-in list.
bool isBuiltIn(const BibleVerse& verse)
{
    return !verse.isPersonalized && BibleVerses::verses().contains(verse);
}

// Covers the entries of all users, not just the signed-in one, and sorts them so that comparisons
// do not depend on the order of the store.
QStringList cachedVerseKeys(TestEnvironment& env)
{
    QStringList keys = env.preferences().keys().filter(QStringLiteral("personalized_verse_"));
    keys.sort();
    return keys;
}

// Ids count from 1: questionsJson(3, "c") gives c1, c2 and c3. Depth and featured are left out, so
// the reader's defaults apply.
Json questionsJson(int count, const QString& prefix = QStringLiteral("q"))
{
    Json list = Json::array();
    for (int i = 1; i <= count; ++i)
        list.push_back({ { "id", QStringLiteral("%1%2").arg(prefix).arg(i) }, { "category", "Fun" },
            { "question", QStringLiteral("Question %1?").arg(i) } });
    return list;
}

QStringList idsOf(const QList<IcebreakerQuestion>& questions)
{
    QStringList ids;
    for (const IcebreakerQuestion& q : questions)
        ids << q.id;
    return ids;
}

} // namespace

class TestCoachVerseIcebreaker : public QObject {
    Q_OBJECT

private slots:
    // ---- coach ----

    void usage()
    {
        ApiTestFixture f;
        // The first call gets the usage and the second the 503. A repeated attempt would show up
        // in the request count below.
        f.server.onSequence("GET", "/coach/usage",
            { FakeResponse::json({ { "tips_used_today", 2 }, { "is_pro", false } }), FakeResponse::json({}, 503) });
        const Json usage = TaskTest::waitForTask(CoachApiService::getUsage("tok"));
        // The reply is handed on as received, with its keys in the same order.
        QCOMPARE(WireJson::dump(usage), QString(R"({"tips_used_today":2,"is_pro":false})"));
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
        // Only its presence is checked, because the value depends on the time zone the test runs
        // in.
        QVERIFY(sent.hasHeader("X-User-Timezone"));
        // Sent once, even for a status the request core would retry.
        QCOMPARE(TaskTest::failureText(CoachApiService::getUsage("tok")),
            QString("Exception: Failed to fetch coach usage: 503"));
        // One request for each of the two calls, so the 503 was not tried again.
        QCOMPARE(f.server.requestCount(), 2);

        f.connectivity->setOnline(false);
        // Starts capturing just before the call, so the one toast in the list belongs to the
        // offline attempt.
        LogCapture logs;
        QCOMPARE(TaskTest::failureText(CoachApiService::getUsage("tok")),
            QString("SocketException: No internet connection"));
        QCOMPARE(logs.toasts(), QStringList { "No Internet Connection" });
    }

    void tip_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome");
        // Checked only when the limit exception is thrown. A row with -1 that ends there by
        // mistake therefore fails.
        QTest::addColumn<qint64>("tipsUsed"); // for the limit error, else -1
        QTest::newRow("200") << 200 << QByteArray(R"({"tip":{"type":"question","text":"Ask why"},"tips_remaining":2})")
                             << R"({"tip":{"type":"question","text":"Ask why"},"tips_remaining":2})" << qint64(-1);
        QTest::newRow("429") << 429 << QByteArray(R"({"error":"Come back tomorrow","tips_used_today":4})")
                             << "CoachTipLimitException: Come back tomorrow (tips used: 4)" << qint64(4);
        // Each field falls back separately: a null message becomes the standard text, while the
        // count 6 is still taken from the body.
        QTest::newRow("429 with other count")
            << 429 << QByteArray(R"({"error":null,"tips_used_today":6})")
            << "CoachTipLimitException: Daily tip limit reached (tips used: 6)" << qint64(6);
        // With nothing to read, the standard text and a count of 4 are used.
        QTest::newRow("429 empty") << 429 << QByteArray()
                                   << "CoachTipLimitException: Daily tip limit reached (tips used: 4)" << qint64(4);
        QTest::newRow("429 HTML") << 429 << QByteArray("<html>Too many</html>")
                                  << "CoachTipLimitException: Daily tip limit reached (tips used: 4)" << qint64(4);
        // A count of the wrong kind spoils the whole body: the readable message "Stop" is dropped
        // too, and both defaults apply.
        QTest::newRow("429 count as text")
            << 429 << QByteArray(R"({"error":"Stop","tips_used_today":"4"})")
            << "CoachTipLimitException: Daily tip limit reached (tips used: 4)" << qint64(4);
        // An empty body and an unreadable one give different texts: "unknown_error" here, the HTTP
        // status in the next row.
        QTest::newRow("500 empty") << 500 << QByteArray() << "Exception: Failed to get tip: unknown_error"
                                   << qint64(-1);
        QTest::newRow("500 HTML") << 500 << QByteArray("<html>oops</html>") << "Exception: Failed to get tip: HTTP 500"
                                  << qint64(-1);
        // The message key serves when there is no error key; the next row shows that error wins
        // when both are present.
        QTest::newRow("400 message") << 400 << QByteArray(R"({"message":"transcript too short"})")
                                     << "Exception: Failed to get tip: transcript too short" << qint64(-1);
        QTest::newRow("503 error first") << 503 << QByteArray(R"({"message":"m","error":"busy"})")
                                         << "Exception: Failed to get tip: busy" << qint64(-1);
    }
    void tip()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        QFETCH(qint64, tipsUsed);
        ApiTestFixture f;
        f.server.on("POST", "/coach/getTip", FakeResponse::reply(status, body));
        QString result;
        try {
            result = WireJson::dump(TaskTest::waitForTask(CoachApiService::getTip("room 1", "tok", "Hi there")));
        } catch (const CoachTipLimitException& e) {
            result = QString::fromUtf8(e.what());
            QCOMPARE(e.tipsUsedToday(), tipsUsed);
        } catch (const std::exception& e) {
            result = QString::fromUtf8(e.what());
        }
        QCOMPARE(result, outcome);
        // Holds for all rows, so no status here, 429, 500 and 503 included, makes the client send
        // the tip request again.
        QCOMPARE(f.server.requestCount(), 1);
        const RecordedRequest sent = f.server.requests().first();
        // The transcript comes first and the session id goes out with its space unchanged, since
        // it is a JSON value and not part of the path.
        QCOMPARE(sent.body, QByteArray(R"({"transcript":"Hi there","session_id":"room 1"})"));
        QCOMPARE(sent.header("Authorization"), QByteArray("Bearer tok"));
    }

    // A missing session leaves its key out of the body instead of sending null, whereas an empty
    // transcript is still sent as an empty string. A reply whose tip is null does not make the
    // call fail.
    void tipWithoutSession()
    {
        ApiTestFixture f;
        f.server.on("POST", "/coach/getTip", FakeResponse::json({ { "tip", nullptr } }));
        TaskTest::waitForTask(CoachApiService::getTip(std::nullopt, "tok", ""));
        QCOMPARE(f.server.requests().first().body, QByteArray(R"({"transcript":""})"));
    }

    void listeningEvents()
    {
        ApiTestFixture f;
        f.server.on("POST", "/coach/event", FakeResponse::json({ { "success", true } }));
        // These calls return nothing to wait for, so the test can follow them only through the
        // server and the log.
        CoachApiService::reportListeningStarted(QStringLiteral("r-1"), "tok");
        CoachApiService::reportListeningStopped(QStringLiteral("r-1"), "tok", 42);
        CoachApiService::reportListeningStopped(std::nullopt, "tok", std::nullopt);
        // Started, not awaited: nothing has gone out yet.
        QCOMPARE(f.server.requestCount(), 0);
        // Waiting lets the event loop run, and that is when the three requests leave.
        QVERIFY(f.server.waitForRequests(3));
        QStringList bodies;
        for (const RecordedRequest& r : f.server.requests()) {
            QCOMPARE(r.rawPath, QByteArray("/coach/event"));
            bodies << QString::fromUtf8(r.body);
        }
        // The three requests are independent and may arrive in any order. Sorting puts the
        // shortest body last, because a comma sorts before a closing brace.
        bodies.sort();
        QCOMPARE(bodies,
            (QStringList { R"({"event":"listening_started","session_id":"r-1"})",
                R"({"event":"listening_stopped","session_id":"r-1","duration_seconds":42})",
                R"({"event":"listening_stopped"})" }));

        // Failures are only logged.
        LogCapture logs;
        // Makes the connection itself fail, so no HTTP status is involved.
        f.pointAtClosedPort();
        CoachApiService::reportListeningStarted(std::nullopt, "tok");
        // The failure arrives later through the event loop, so the check is repeated until the
        // line appears.
        QTRY_VERIFY(!logs.linesStartingWith("[CoachApiService] Event failed").isEmpty());
    }

    // ---- verses ----

    void verseReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        // The written form has the flag the input lacks and uses its own fixed key order. This is
        // also the form stored in the day's cache.
        QTest::newRow("full") << kVerseReply
                              << R"({"reference":"Isaiah 41:10","text":"Fear thou not.","isPersonalized":true,)"
                                 R"("reason":"A hard week","verse_id":"v-1","algorithm_version":"context-v2",)"
                                 R"("context_confidence":0.7})";
        // A null optional value counts as absent, and its key is not written.
        QTest::newRow("minimal") << QByteArray(R"({"reference":"R","text":"T","reason":null})")
                                 << R"({"reference":"R","text":"T","isPersonalized":true})";
        QTest::newRow("built-in kind") << QByteArray(R"({"reference":"R","text":"T","isPersonalized":false})")
                                       << R"({"reference":"R","text":"T","isPersonalized":false})";
        // The confidence is kept as a floating-point number, so a whole 1 is accepted and written
        // as 1.0.
        QTest::newRow("whole confidence")
            << QByteArray(R"({"reference":"R","text":"T","context_confidence":1})")
            << R"({"reference":"R","text":"T","isPersonalized":true,"context_confidence":1.0})";
        QTest::newRow("no reference") << QByteArray(R"({"text":"T"})") << "error";
        QTest::newRow("null text") << QByteArray(R"({"reference":"R","text":null})") << "error";
        // The default applies only to a missing flag. A value of the wrong kind makes the whole
        // verse unreadable.
        QTest::newRow("flag as text") << QByteArray(R"({"reference":"R","text":"T","isPersonalized":"yes"})")
                                      << "error";
        QTest::newRow("id as number") << QByteArray(R"({"reference":"R","text":"T","verse_id":3})") << "error";
        QTest::newRow("confidence as text")
            << QByteArray(R"({"reference":"R","text":"T","context_confidence":"0.7"})") << "error";
    }
    void verseReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, written);
        QCOMPARE(readOrError(json, &BibleVerse::fromJson), written);
    }

    void builtInVerses()
    {
        const QList<BibleVerse>& verses = BibleVerses::verses();
        // Has to be changed together with the list. It also guards the loop below, which reads the
        // first 15 entries by index.
        QCOMPARE(verses.size(), 137);
        QStringList first;
        for (int i = 0; i < 15; ++i)
            first << verses[i].reference;
        QCOMPARE(first,
            (QStringList { "Psalm 23:1", "Psalm 46:10", "Psalm 27:1", "Psalm 34:18", "Psalm 37:4", "Psalm 46:1",
                "Psalm 91:1", "Psalm 119:105", "Psalm 121:1-2", "Psalm 139:14", "Psalm 55:22", "Psalm 16:11",
                "Psalm 73:26", "Psalm 100:5", "Psalm 145:18" }));
        QSet<QString> references;
        for (const BibleVerse& verse : verses) {
            QVERIFY(!verse.isPersonalized);
            QVERIFY(!verse.reference.trimmed().isEmpty());
            QVERIFY(!verse.text.trimmed().isEmpty());
            references.insert(verse.reference);
        }
        // As many distinct references as verses, so no reference appears twice.
        QCOMPARE(references.size(), 137);
        QSet<QString> drawn;
        // With an even draw, the chance of missing a given verse in 2000 tries is (136/137)^2000,
        // about 4 in 10 million. Nearly always all 137 turn up, so the limit of 120 leaves ample
        // room for chance while still catching a draw from part of the list.
        for (int i = 0; i < 2000; ++i) {
            const BibleVerse verse = BibleVerses::getRandomVerse();
            QVERIFY(isBuiltIn(verse));
            drawn.insert(verse.reference);
        }
        // Drawn across the whole list, not from a corner of it.
        QVERIFY(drawn.size() > 120);
    }

    // Two calls made before the first completes share one request and one verse, which is then
    // cached for the day.
    void concurrentCallsShareOneFetch()
    {
        ApiTestFixture f;
        const QString token = coachVerseIcebreakerValidToken();
        signIn(token);
        // The delay keeps the first fetch open, so the second call really starts while it is under
        // way.
        f.server.on("GET", "/verse/personalized", FakeResponse::rawJson(kVerseReply).after(100));
        VerseService service;
        // Running starts the task without waiting for it, which is what lets two calls overlap.
        TaskTest::Running<BibleVerse> first(service.getTodaysVerse());
        TaskTest::Running<BibleVerse> second(service.getTodaysVerse());
        const BibleVerse verse = first.finish();
        QCOMPARE(second.finish(), verse);
        QCOMPARE(verse.reference, QString("Isaiah 41:10"));
        QVERIFY(verse.isPersonalized);
        QCOMPARE(f.server.requestCount(), 1);
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.method, QByteArray("GET"));
        QCOMPARE(sent.rawPath, QByteArray("/verse/personalized"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
        // The key joins the user id and the local date of the virtual clock. The value is the
        // verse as toJson() writes it, with the flag included, not the raw reply.
        QCOMPARE(Preferences::instance().getString("personalized_verse_u-1_2026-01-15"),
            std::optional<QString>(WireJson::dump(verse.toJson())));

        // The next call, after the fetch, reads the day's cache.
        QCOMPARE(TaskTest::waitForTask(service.getTodaysVerse()), verse);
        QCOMPARE(f.server.requestCount(), 1);
    }

    // A verse fetched at 23:59 is kept under that day; at midnight a new day fetches again. The
    // entries of past days stay.
    void theCacheHoldsForTheLocalDay()
    {
        ApiTestFixture f;
        // One minute before midnight in local time, since the cache goes by the local calendar
        // day.
        f.clock.setNow(QDateTime(QDate(2026, 3, 1), QTime(23, 59)));
        signIn();
        // Entries of another user, one old and one for this very day. The second must not be
        // served to u-1, and neither may be removed.
        Preferences::instance().setString("personalized_verse_u-2_2026-02-27", R"({"reference":"old","text":"x"})");
        Preferences::instance().setString("personalized_verse_u-2_2026-03-01", R"({"reference":"theirs","text":"x"})");
        f.server.onSequence("GET", "/verse/personalized",
            { FakeResponse::rawJson(kVerseReply),
                FakeResponse::json({ { "reference", "Psalm 46:10" }, { "text", "Be still." } }) });
        VerseService service;
        QCOMPARE(TaskTest::waitForTask(service.getTodaysVerse()).reference, QString("Isaiah 41:10"));
        QCOMPARE(cachedVerseKeys(f.env),
            (QStringList { "personalized_verse_u-1_2026-03-01", "personalized_verse_u-2_2026-02-27",
                "personalized_verse_u-2_2026-03-01" }));
        // Still the same date, so the count stays at one request.
        f.clock.setNow(QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)));
        QCOMPARE(TaskTest::waitForTask(service.getTodaysVerse()).reference, QString("Isaiah 41:10"));
        QCOMPARE(f.server.requestCount(), 1);

        // One second later the date has changed. The first verse is barely a minute old, so it is
        // the day in the key that counts, not the age.
        f.clock.setNow(QDateTime(QDate(2026, 3, 2), QTime(0, 0)));
        QCOMPARE(TaskTest::waitForTask(service.getTodaysVerse()).reference, QString("Psalm 46:10"));
        QCOMPARE(f.server.requestCount(), 2);
        QCOMPARE(cachedVerseKeys(f.env),
            (QStringList { "personalized_verse_u-1_2026-03-01", "personalized_verse_u-1_2026-03-02",
                "personalized_verse_u-2_2026-02-27", "personalized_verse_u-2_2026-03-01" }));
    }

    void verseFallsBackToABuiltInOne_data()
    {
        QTest::addColumn<QString>("situation");
        // Zero where the service gives up before reaching the network, one where the reply itself
        // is of no use.
        QTest::addColumn<int>("requests");
        QTest::newRow("signed out") << "signed out" << 0;
        QTest::newRow("expired token") << "expired token" << 0;
        QTest::newRow("500") << "500" << 1;
        QTest::newRow("unreadable verse") << "unreadable verse" << 1;
        QTest::newRow("not JSON") << "not JSON" << 1;
        QTest::newRow("offline") << "offline" << 0;
    }
    void verseFallsBackToABuiltInOne()
    {
        QFETCH(QString, situation);
        QFETCH(int, requests);
        ApiTestFixture f;
        if (situation != "signed out")
            signIn(situation == "expired token" ? FakeAuthClient::idTokenExpiringIn(-1)
                                                : coachVerseIcebreakerValidToken());
        if (situation == "offline")
            f.connectivity->setOnline(false);
        // The 500 row and the rows that send nothing share the body "{}"; for them the content
        // plays no part.
        const QByteArray body = situation == "unreadable verse" ? R"({"text":"no reference"})"
            : situation == "not JSON"                           ? "<html></html>"
                                                                : "{}";
        // Registered for every situation, so a request sent by mistake would be answered and
        // counted.
        f.server.on("GET", "/verse/personalized", FakeResponse::reply(situation == "500" ? 500 : 200, body));
        VerseService service;
        QVERIFY(isBuiltIn(TaskTest::waitForTask(service.getTodaysVerse())));
        QCOMPARE(f.server.requestCount(), requests);
        // A built-in verse is not stored as the verse of the day, so a later call can still fetch
        // a personalised one.
        QVERIFY(cachedVerseKeys(f.env).isEmpty());
    }

    void anUnreadableCachedVerseIsFetchedAgain()
    {
        ApiTestFixture f;
        signIn();
        // The key matches the user and the date, so the entry is found and fails only when it is
        // read. Such an entry counts as missing and does not raise an error.
        Preferences::instance().setString("personalized_verse_u-1_2026-01-15", "{not json");
        f.server.on("GET", "/verse/personalized", FakeResponse::json({ { "reference", "R" }, { "text", "T" } }));
        VerseService service;
        const BibleVerse verse = TaskTest::waitForTask(service.getTodaysVerse());
        QCOMPARE(verse.reference, QString("R"));
        // No isPersonalized in the reply: personalised.
        QVERIFY(verse.isPersonalized);
        QCOMPARE(f.server.requestCount(), 1);
    }

    void theVerseWaitsAtMostOneSecond()
    {
        ApiTestFixture f;
        signIn();
        // Ten minutes of delay, far beyond the limit, so the reply cannot arrive during the test.
        f.server.on("GET", "/verse/personalized", FakeResponse::rawJson(kVerseReply).after(600'000));
        VerseService service;
        TaskTest::Running<BibleVerse> first(service.getTodaysVerse());
        TaskTest::Running<BibleVerse> second(service.getTodaysVerse());
        // Makes sure the request is under way before the clock moves, so the second is measured on
        // a running fetch.
        QVERIFY(f.server.waitForRequests(1));
        // At 999 ms both callers still wait; the single millisecond added below reaches the limit
        // of 1000.
        f.clock.advance(999);
        QVERIFY(!first.done());
        f.clock.advance(1);
        // Moving the clock only makes the limit due. The tasks finish once the event loop runs,
        // hence the repeated check.
        QTRY_VERIFY(first.done() && second.done());
        QVERIFY(isBuiltIn(first.result()));
        // The fallback is drawn at random, so equal results mean that both callers share one draw
        // and not just one request.
        QCOMPARE(second.result(), first.result());
        // The abandoned request runs out its attempts on the clock and is not cached.
        f.clock.advance(80'000);
        QVERIFY(cachedVerseKeys(f.env).isEmpty());
    }

    void explain_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // An empty optional stands for "no explanation": null, a value that is not text and a 404
        // all give it, and none of them raises an exception.
        QTest::addColumn<std::optional<QString>>("explanation");
        QTest::newRow("200") << 200 << QByteArray(R"({"explanation":"Presence before rescue."})")
                             << std::optional<QString>("Presence before rescue.");
        QTest::newRow("null") << 200 << QByteArray(R"({"explanation":null})") << std::optional<QString>();
        QTest::newRow("not text") << 200 << QByteArray(R"({"explanation":["a"]})") << std::optional<QString>();
        QTest::newRow("404") << 404 << QByteArray(R"({"error":"Verse not found"})") << std::optional<QString>();
    }
    void explain()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<QString>, explanation);
        ApiTestFixture f;
        signIn();
        f.server.on("GET", "/verse/explain", FakeResponse::reply(status, body));
        VerseService service;
        // The id contains a space, a slash and an ampersand, which all have a meaning of their own
        // in a URL.
        QCOMPARE(TaskTest::waitForTask(service.explainVerse("v 1/2&x")), explanation);
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.rawPath, QByteArray("/verse/explain"));
        // They arrive encoded as %20, %2F and %26. A bare ampersand would cut the id short and
        // start a new parameter.
        QCOMPARE(sent.rawQuery, QByteArray("verse_id=v%201%2F2%26x"));
    }

    void explainAndFeedbackLimits()
    {
        ApiTestFixture f;
        VerseService service;
        // Without a token nothing is sent.
        QCOMPARE(TaskTest::waitForTask(service.explainVerse("v-1")), std::optional<QString>());
        // Without a token this finishes quietly as well, so callers need not check for a session
        // first.
        TaskTest::waitForTask(service.submitFeedback("v-1", "helpful"));
        QCOMPARE(f.server.requestCount(), 0);

        signIn();
        // Both replies are held back for ten minutes, so each call can end only by its own limit.
        f.server.on("GET", "/verse/explain", FakeResponse::json({ { "explanation", "late" } }).after(600'000));
        f.server.on("POST", "/verse/feedback", FakeResponse::json({}).after(600'000));
        TaskTest::Running<std::optional<QString>> explaining(service.explainVerse("v-1"));
        QVERIFY(f.server.waitForRequests(1));
        // The limit for an explanation is four seconds: 3,999 ms is not enough, and one more is.
        f.clock.advance(3'999);
        QVERIFY(!explaining.done());
        f.clock.advance(1);
        QTRY_VERIFY(explaining.done());
        QCOMPARE(explaining.result(), std::optional<QString>());

        LogCapture logs;
        TaskTest::Running<void> feedback(service.submitFeedback("v-1", "not_for_me"));
        // Counts all requests so far, so the explanation request above is the first of the two.
        QVERIFY(f.server.waitForRequests(2));
        // Feedback has a shorter limit of two seconds, tested the same way with 1,999 ms and one
        // more.
        f.clock.advance(1'999);
        QVERIFY(!feedback.done());
        f.clock.advance(1);
        QTRY_VERIFY(feedback.done());
        // Feedback that runs late ends normally for the caller; the log line is the only sign of
        // it.
        QCOMPARE(logs.linesStartingWith("[VerseService] Verse feedback took too long").size(), 1);
        const RecordedRequest sent = f.server.requestsTo("/verse/feedback").first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, QByteArray(R"({"verse_id":"v-1","feedback_type":"not_for_me"})"));
        // Lets the two abandoned requests run out their attempts while the service and the fixture
        // still exist.
        f.clock.advance(80'000);
    }

    // ---- icebreakers ----

    void questionReader_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("written");
        // A null depth and a missing featured flag take their defaults, 1 and false, and both are
        // then written out.
        QTest::newRow("defaults") << QByteArray(R"({"id":"1","category":"Fun","question":"Q?","depth":null})")
                                  << R"({"id":"1","category":"Fun","question":"Q?","depth":1,"featured":false})";
        QTest::newRow("full") << QByteArray(R"({"id":"1","category":"Deep","question":"Q?","depth":3,"featured":true})")
                              << R"({"id":"1","category":"Deep","question":"Q?","depth":3,"featured":true})";
        QTest::newRow("no id") << QByteArray(R"({"category":"Fun","question":"Q?"})") << "error";
        QTest::newRow("numeric id") << QByteArray(R"({"id":1,"category":"Fun","question":"Q?"})") << "error";
        // The depth must be written as an integer. Even 2.0, a whole value, is refused, unlike the
        // verse confidence, which accepts a whole number for a floating-point one.
        QTest::newRow("depth with a point")
            << QByteArray(R"({"id":"1","category":"Fun","question":"Q?","depth":2.0})") << "error";
        QTest::newRow("featured as text")
            << QByteArray(R"({"id":"1","category":"Fun","question":"Q?","featured":"true"})") << "error";
    }
    void questionReader()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, written);
        QCOMPARE(readOrError(json, &IcebreakerQuestion::fromJson), written);
    }

    // Without a token (memory and cache empty): the built-in questions, in order, nothing kept.
    void builtInQuestionsWithoutAToken()
    {
        ApiTestFixture f;
        IcebreakerService service;
        LogCapture logs;
        const QList<IcebreakerQuestion> questions = TaskTest::waitForTask(service.getQuestions());
        // Equal lists mean equal order too: the built-in questions are not shuffled.
        QCOMPARE(questions, IcebreakerService::builtInQuestions());
        QCOMPARE(questions.size(), 50);
        // The filter matches part of a line, so it finds the message whatever reason follows it.
        QCOMPARE(logs.lines().filter(QStringLiteral("IcebreakerService: API error, using fallback - ")).size(), 1);
        int featured = 0;
        for (const IcebreakerQuestion& q : questions)
            featured += q.featured ? 1 : 0;
        // Ten featured questions come first and forty plain ones follow, which makes the 50 above.
        QCOMPARE(featured, 10);
        // Index 7 carries the id "featured_8", since the ids count from 1.
        QCOMPARE(WireJson::dump(questions[7].toJson()),
            QString(R"({"id":"featured_8","category":"Deep","question":"What personal prisons have you built out of )"
                    R"(fear?","depth":3,"featured":true})"));
        // Index 10 is the first plain question. Numbering starts again at "1" there, so the last
        // of the forty has the id "40".
        QCOMPARE(WireJson::dump(questions[10].toJson()),
            QString(R"({"id":"1","category":"Perception","question":"What was your first impression of me?",)"
                    R"("depth":1,"featured":false})"));
        QCOMPARE(questions.last().id, QString("40"));
        QCOMPARE(questions.last().category, QString("Quirks"));
        QCOMPARE(f.server.requestCount(), 0);
        // Nothing is stored, so the built-in list cannot pass for fetched questions later.
        QVERIFY(!Preferences::instance().getString(QStringLiteral("icebreaker_questions_cache")));
    }

    // 150 questions from the backend come whole the first time; later calls serve 100 of them
    // from memory, in a new order each time.
    void fetchedQuestionsAreKeptAndServedShuffled()
    {
        ApiTestFixture f;
        const QString token = coachVerseIcebreakerValidToken();
        signIn(token);
        // More than the 100 the client asks for, which shows that the first answer is not cut and
        // that later ones are.
        f.server.on("GET", "/auth/icebreaker/questions", FakeResponse::json({ { "questions", questionsJson(150) } }));
        IcebreakerService service;
        const QStringList all = idsOf(TaskTest::waitForTask(service.getQuestions()));
        QCOMPARE(all.size(), 150);
        // The first answer keeps the order of the backend; shuffling begins with the answers
        // served from memory.
        QCOMPARE(all.first(), QString("q1"));
        QCOMPARE(all.last(), QString("q150"));
        const RecordedRequest sent = f.server.requests().first();
        QCOMPARE(sent.rawQuery, QByteArray("limit=100&random=true"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        // Equality to the full time stamp works because the virtual clock has not moved since the
        // fetch.
        QCOMPARE(Preferences::instance().getString(QStringLiteral("icebreaker_cache_timestamp")),
            std::optional<QString>(IsoDateTime::now().toString()));

        const QStringList firstServed = idsOf(TaskTest::waitForTask(service.getQuestions()));
        const QStringList secondServed = idsOf(TaskTest::waitForTask(service.getQuestions()));
        QCOMPARE(firstServed.size(), 100);
        QCOMPARE(secondServed.size(), 100);
        // Two independent draws of 100 out of 150 in the same order are practically impossible, so
        // equal lists would mean that the order is not renewed.
        QVERIFY(firstServed != secondServed);
        // No question may be served twice in one answer.
        QCOMPARE(QSet<QString>(firstServed.begin(), firstServed.end()).size(), 100);
        for (const QString& id : firstServed + secondServed)
            QVERIFY(all.contains(id));
        QCOMPARE(f.server.requestCount(), 1);

        // Another service reads the cache the first one saved.
        IcebreakerService later;
        // The new service starts with an empty memory, so these come from Preferences. They are
        // cut to 100 just like the ones from memory.
        QCOMPARE(TaskTest::waitForTask(later.getQuestions()).size(), 100);
        QCOMPARE(f.server.requestCount(), 1);
    }

    void cacheAge_data()
    {
        QTest::addColumn<std::optional<QString>>("savedAt");
        QTest::addColumn<QByteArray>("cached");
        QTest::addColumn<bool>("fromCache");
        // The virtual clock stands at 2026-01-15 12:00 local time.
        const QString dayAgo = IsoDateTime::fromDateTime(QDateTime(QDate(2026, 1, 14), QTime(12, 0))).toString();
        // 24 hours and one second before the virtual now, the first age that is too old; exactly
        // 24 hours still counts as fresh.
        const QString dayAndASecondAgo
            = IsoDateTime::fromDateTime(QDateTime(QDate(2026, 1, 14), QTime(11, 59, 59))).toString();
        // Cached ids start with "c" and those from the server with "b", so the result shows where
        // the questions came from.
        const QByteArray three = WireJson::dumpUtf8(questionsJson(3, "c"));
        QTest::newRow("exactly 24 hours") << std::optional<QString>(dayAgo) << three << true;
        QTest::newRow("a second older") << std::optional<QString>(dayAndASecondAgo) << three << false;
        // A missing time stamp leaves the cache valid, while an unreadable one in the next row
        // makes it stale.
        QTest::newRow("no time stamp") << std::optional<QString>() << three << true;
        QTest::newRow("unreadable time stamp") << std::optional<QString>("yesterday") << three << false;
        // The time stamp is fresh, but an entry with a numeric id and no text cannot be read, so
        // the list is fetched again.
        QTest::newRow("unreadable questions") << std::optional<QString>(dayAgo) << QByteArray(R"([{"id":1}])") << false;
        // A readable but empty list counts as no cache at all, otherwise the user would get no
        // questions until it aged.
        QTest::newRow("empty list") << std::optional<QString>(dayAgo) << QByteArray("[]") << false;
    }
    void cacheAge()
    {
        QFETCH(std::optional<QString>, savedAt);
        QFETCH(QByteArray, cached);
        QFETCH(bool, fromCache);
        ApiTestFixture f;
        signIn();
        Preferences::instance().setString(QStringLiteral("icebreaker_questions_cache"), QString::fromUtf8(cached));
        // An empty optional means that the entry is not written, which is different from storing
        // an empty text.
        if (savedAt)
            Preferences::instance().setString(QStringLiteral("icebreaker_cache_timestamp"), *savedAt);
        f.server.on(
            "GET", "/auth/icebreaker/questions", FakeResponse::json({ { "questions", questionsJson(2, "b") } }));
        IcebreakerService service;
        QStringList ids = idsOf(TaskTest::waitForTask(service.getQuestions()));
        // Cached questions come shuffled, so the ids are sorted before they are compared.
        ids.sort();
        QCOMPARE(ids, (fromCache ? QStringList { "c1", "c2", "c3" } : QStringList { "b1", "b2" }));
        // The request count confirms the source: a usable cache makes no request, any other
        // exactly one.
        QCOMPARE(f.server.requestCount(), fromCache ? 0 : 1);
    }

    void failedFetches_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("served"); // -1: the built-in list
        QTest::newRow("503, sent once") << 503 << QByteArray("{}") << -1;
        QTest::newRow("HTML") << 200 << QByteArray("<html></html>") << -1;
        // One bad element discards the whole reply, not just that question, and the built-in list
        // is served.
        QTest::newRow("bad element") << 200 << QByteArray(R"({"questions":[{"id":"1"}]})") << -1;
        QTest::newRow("element not an object") << 200 << QByteArray(R"({"questions":["Q?"]})") << -1;
        // A null list is read as a valid reply without questions. It gives an empty result, not
        // the built-in one, and logs no fallback.
        QTest::newRow("no questions") << 200 << QByteArray(R"({"questions":null})") << 0;
        QTest::newRow("empty list") << 200 << QByteArray(R"({"questions":[]})") << 0;
    }
    void failedFetches()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, served);
        ApiTestFixture f;
        signIn();
        f.server.on("GET", "/auth/icebreaker/questions", FakeResponse::reply(status, body));
        IcebreakerService service;
        LogCapture logs;
        const QList<IcebreakerQuestion> questions = TaskTest::waitForTask(service.getQuestions());
        if (served < 0)
            QCOMPARE(questions, IcebreakerService::builtInQuestions());
        else
            QCOMPARE(questions.size(), served);
        // The built-in questions come with the reason in the log.
        const QString fallback = QStringLiteral("IcebreakerService: API error, using fallback - ");
        QCOMPARE(logs.lines().filter(fallback).size(), served < 0 ? 1 : 0);
        // Neither the built-in nor an empty list is kept: the next call asks again.
        QVERIFY(!Preferences::instance().getString(QStringLiteral("icebreaker_questions_cache")));
        TaskTest::waitForTask(service.getQuestions());
        // Two calls, two requests: the first left nothing in memory or in Preferences, and neither
        // call repeated its request after a failure.
        QCOMPARE(f.server.requestCount(), 2);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestCoachVerseIcebreaker)
#include "tst_coach_verse_icebreaker.moc"

/*
 * Drives a SessionGraphState against a fake backend and a clock that the tests advance by hand.
 * Static helpers are checked with plain tables; the rest serves an overview, and at times a
 * history, then loads or refreshes the state and looks at its values, its toasts and the requests
 * it made. Timed steps follow a fixed order: wait until the state sleeps on the clock, advance the
 * clock, then wait in real time for the request this sets off. Advancing before the sleep has
 * begun would let the time pass unnoticed. Overview requests are stamped with clock time, which
 * lets the refresh tests check when each poll went out.
 */
#include "app/features/insights/session_graph_state.h"
#include "app/platform/shared_preferences.h"
#include "app/services/screen_time_tracker.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

// One of the texts that stand in for a summary: the cards do not show it, and a refresh that gets
// it polls again.
const QString kPendingSummary = QStringLiteral("Summary generation in progress - please check back in a moment");

// Both texts are real here, which is what lets a refresh stop polling and report success.
Json realOverview()
{
    return { { "session_duration", 600 }, { "sentiment_scores", { 0.2, 0.4 } }, { "total_messages", 8 },
        { "session_summary", { "You talked about work." } }, { "takeaways", "Rest matters." } };
}

Json pendingOverview()
{
    return { { "session_duration", 600 }, { "sentiment_scores", Json::array() }, { "total_messages", 2 },
        { "session_summary", { kPendingSummary.toStdString() } },
        { "takeaways", "Generating insights - please check back in a moment" } };
}

// Three decimals give the thirds from the averaging a stable text: 1/3 reads 0.333.
QString moodText(const QList<QPointF>& points)
{
    QStringList parts;
    for (const QPointF& p : points)
        parts << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y(), 0, 'f', 3);
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The session details' logic: duration from its sources, texts, mood points, the one automatic
// refresh per opening and the refresh sequence on the clock.
class TestSessionGraphState : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // The overview answers in order; the last one repeats.
    QList<Json> m_overviews;
    // Clock time of each overview request since serveOverviews(); its size is also the number of
    // those requests.
    QList<qint64> m_overviewTimes;
    // Not reset by init(), as Qt Test runs all tests on one object. Every session id is therefore
    // new, and nothing that the shared preferences or the screen time tracker hold for an earlier
    // session can reach a later test.
    int m_sessions = 0;

    QString freshSessionId() { return QStringLiteral("session-%1").arg(++m_sessions); }

    // Needs at least one answer, since the handler reads the first one unchecked.
    void serveOverviews(QList<Json> answers)
    {
        m_overviews = std::move(answers);
        m_overviewTimes.clear();
        m_f->server.on("GET", "/getSessionOverview", [this](const RecordedRequest&) {
            m_overviewTimes.append(m_f->clock.monotonicMs());
            // An answer is taken off only while another follows. With pending, pending, real, the
            // first two requests use up the pending ones, and the third and all later ones get the
            // real one.
            const Json answer = m_overviews.size() > 1 ? m_overviews.takeFirst() : m_overviews.constFirst();
            return FakeResponse::json(answer);
        });
    }
    // Counts the summary trigger alone; a refresh may also post to update-analytics, which is left
    // out so that one refresh counts as 1.
    int triggers() const
    {
        return m_f->server.requestsTo(QStringLiteral("/background/generate-summary/{id}"), "POST").size();
    }
    // Waits, in real time, until the code sleeps on the clock for ms.
    bool sleepsFor(qint64 ms)
    {
        // Call this before advancing the clock: the request or task that leads to the sleep runs
        // in real time and may not have got there yet. It gives up after 5 real seconds.
        return QTest::qWaitFor([this, ms] { return m_f->clock.nextDueInMs() == ms; }, 5000);
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // Both background jobs are accepted by default; tests of a refused refresh register their
        // own answers over these.
        m_f->server.on(
            "POST", "/background/generate-summary/{id}", FakeResponse::json({ { "status", "queued" } }, 202));
        m_f->server.on(
            "POST", "/background/update-analytics/{id}", FakeResponse::json({ { "status", "queued" } }, 202));
    }
    void cleanup() { m_f.reset(); }

    void formatDuration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Units are cut, not rounded: 125 s is 2 * 60 + 5 and shows 2 Minutes. From an hour on the
        // minutes follow only when there are some: 7200 shows hours alone, 7320 is 2 * 3600 + 120
        // and shows both. The wording, plurals included, is compared exactly.
        QTest::newRow("0") << qint64(0) << "0 Seconds";
        QTest::newRow("1") << qint64(1) << "1 Seconds";
        QTest::newRow("59") << qint64(59) << "59 Seconds";
        QTest::newRow("60") << qint64(60) << "1 Minute";
        QTest::newRow("125") << qint64(125) << "2 Minutes";
        QTest::newRow("3600") << qint64(3600) << "1 Hour";
        QTest::newRow("3660") << qint64(3660) << "1 Hour 1 Minutes";
        QTest::newRow("7200") << qint64(7200) << "2 Hours";
        QTest::newRow("7320") << qint64(7320) << "2 Hours 2 Minutes";
    }
    void formatDuration()
    {
        QFETCH(qint64, seconds);
        QTEST(SessionGraphState::formatDuration(seconds), "text");
    }

    void headerDateAndTime_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("date");
        // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21, 22, 23 and 31 go back to
        // the ending of their last digit. March has 31 days, so each of these is a real date.
        const QList<std::pair<int, const char*>> days
            = { { 1, "1st" }, { 2, "2nd" }, { 3, "3rd" }, { 4, "4th" }, { 11, "11th" }, { 12, "12th" }, { 13, "13th" },
                  { 21, "21st" }, { 22, "22nd" }, { 23, "23rd" }, { 31, "31st" } };
        for (const auto& [day, text] : days)
            QTest::newRow(text) << day << QString::fromLatin1(text) + QStringLiteral(" March 2026");
    }
    // A session time no date holds shows no date and no time.
    void headerOfATimeBeyondAnyDate()
    {
        // 1e300 does not fit a 64-bit integer, and converting it unchecked is undefined in C++, so
        // it has to be ruled out before any date is made of it.
        QCOMPARE(SessionGraphState::getFormattedDate(1e300), QString());
        QCOMPARE(SessionGraphState::getFormattedTime(1e300), QString());
    }

    void headerDateAndTime()
    {
        QFETCH(int, day);
        // Built in local time because the expected texts are local too; the test then gives the
        // same result in any time zone.
        const QDateTime at(QDate(2026, 3, day), QTime(15, 7, 30), Qt::LocalTime);
        // The quarter second makes sure a fraction changes neither the date nor the minute.
        const double seconds = static_cast<double>(at.toSecsSinceEpoch()) + 0.25;
        QTEST(SessionGraphState::getFormattedDate(seconds), "date");
        // Milliseconds read the same.
        QTEST(SessionGraphState::getFormattedDate(static_cast<double>(at.toMSecsSinceEpoch())), "date");
        // 15:07:30 on the 12-hour clock, with a leading zero and the seconds dropped.
        QCOMPARE(SessionGraphState::getFormattedTime(seconds), QStringLiteral("03:07 PM"));
    }

    void moodPoints_data()
    {
        QTest::addColumn<QList<double>>("scores");
        QTest::addColumn<QString>("points");
        QTest::newRow("none") << QList<double> {} << "(0,0.000)";
        QTest::newRow("one") << QList<double> { 0.6 } << "(0,0.600)";
        // Each point is the mean of a score and its two neighbours, with the edge score repeated
        // where a neighbour is missing: (0 + 0 + 1) / 3 = 0.333, (0 + 1 - 1) / 3 = 0 and (1 - 1 -
        // 1) / 3 = -0.333. A single score therefore stays as it is, and no scores at all give one
        // point at the origin.
        QTest::newRow("three") << QList<double> { 0, 1, -1 } << "(0,0.333) (1,0.000) (2,-0.333)";
        // Scores are not clamped: two of 3 stay 3.
        QTest::newRow("outside the range") << QList<double> { 3, 3 } << "(0,3.000) (1,3.000)";
    }
    void moodPoints()
    {
        QFETCH(QList<double>, scores);
        QTEST(moodText(SessionGraphState::convertToMoodPoints(scores)), "points");
    }

    // What the cards show, and when their text is long enough to fold.
    void contentRules_data()
    {
        QTest::addColumn<QStringList>("summary");
        QTest::addColumn<QString>("takeaways");
        QTest::addColumn<bool>("summaryShown");
        QTest::addColumn<bool>("takeawaysShown");
        QTest::addColumn<bool>("summaryLong");
        QTest::addColumn<bool>("takeawaysLong");
        // The two "long" columns count only for a text that is shown; for a hidden one the value
        // is never read.
        QTest::newRow("placeholders") << QStringList { kPendingSummary } << "Key insights will be available soon"
                                      << false << false << false << false;
        // This kind of summary is shown like any other, even though automaticRefresh() expects one
        // to ask for a better summary.
        QTest::newRow("session discussed shows")
            << QStringList { "Session discussed: sleep" } << "x" << true << true << false << false;
        // Lines count as well as characters: six lines fold the summary though it is only 11
        // characters long, while five do not fold the takeaways.
        QTest::newRow("6 short lines") << QStringList { "a\nb\nc\nd\ne\nf" } << "a\nb\nc\nd\ne" << true << true << true
                                       << false;
        // This row and the next sit on both sides of the limits: 500 characters of summary and 400
        // of takeaways still fit, one more does not.
        QTest::newRow("501 and 401 characters")
            << QStringList { QString(501, 'a') } << QString(401, 'b') << true << true << true << true;
        QTest::newRow("500 and 400 characters")
            << QStringList { QString(500, 'a') } << QString(400, 'b') << true << true << false << false;
        // The entries alone have 250 + 249 = 499 characters, which would fit. The text is long
        // only because what joins them counts too. The empty takeaways show no card.
        QTest::newRow("two entries join")
            << QStringList { QString(250, 'a'), QString(249, 'a') } << "" << true << false << true << false;
    }
    void contentRules()
    {
        QFETCH(QStringList, summary);
        QFETCH(QString, takeaways);
        QFETCH(bool, summaryShown);
        QFETCH(bool, takeawaysShown);
        Json answer = { { "session_summary", Json::array() }, { "takeaways", takeaways.toStdString() } };
        for (const QString& entry : summary)
            answer["session_summary"].push_back(entry.toStdString());
        serveOverviews({ answer });
        SessionGraphState state(freshSessionId(), 0);
        TaskTest::waitForTask(state.getSessionOverView());
        QCOMPARE(state.shownSummary().has_value(), summaryShown);
        QCOMPARE(state.shownTakeaways().has_value(), takeawaysShown);
        // The length is asked only for a text that exists, as reading an empty optional is
        // undefined.
        if (summaryShown)
            QTEST(SessionGraphState::isLongSummary(*state.shownSummary()), "summaryLong");
        if (takeawaysShown)
            QTEST(SessionGraphState::isLongTakeaways(*state.shownTakeaways()), "takeawaysLong");
    }

    // The screen time when there is any, else the overview's duration, then its start and end,
    // then the messages: any screen time wins over the recorded length, shorter or longer.
    void durationChain_data()
    {
        QTest::addColumn<qint64>("screenTime");
        QTest::addColumn<QByteArray>("overview");
        QTest::addColumn<QByteArray>("history");
        QTest::addColumn<QString>("duration");
        // An empty history adds nothing, so in the rows that use it the duration can come only
        // from the earlier sources.
        const QByteArray noHistory = R"({"messages":[]})";
        QTest::newRow("overview 125.9 s")
            << qint64(0) << QByteArray(R"({"session_duration":125.9})") << noHistory << "2 Minutes";
        QTest::newRow("screen time wins over a longer length")
            << qint64(42) << QByteArray(R"({"session_duration":3600})") << noHistory << "42 Seconds";
        QTest::newRow("a short visit wins too")
            << qint64(13) << QByteArray(R"({"session_duration":75})") << noHistory << "13 Seconds";
        QTest::newRow("a longer screen time")
            << qint64(200) << QByteArray(R"({"session_duration":60})") << noHistory << "3 Minutes";
        QTest::newRow("one second of screen time")
            << qint64(1) << QByteArray(R"({"session_duration":600})") << noHistory << "1 Seconds";
        QTest::newRow("screen time alone") << qint64(42) << QByteArray("{}") << noHistory << "42 Seconds";
        // 10:00:00 to 11:01:30.5 is 3690.5 s: one hour, one whole minute and a rest that is not
        // shown.
        QTest::newRow("start and end") << qint64(0)
                                       << QByteArray(R"({"start_time":"2026-01-15T10:00:00Z","end_time":)"
                                                     R"("2026-01-15T11:01:30.5Z"})")
                                       << noHistory << "1 Hour 1 Minutes";
        // An end before its start is not used as a duration, so the messages decide: 1700000090.9
        // - 1700000000 is 90.9 s, shown as 1 Minute.
        QTest::newRow("end before start")
            << qint64(0) << QByteArray(R"({"start_time":"2026-01-15T10:00:00Z","end_time":"2026-01-15T09:00:00Z"})")
            << QByteArray(R"({"messages":[{"sender":"user","timestamp":1700000000},)"
                          R"({"sender":"assistant","timestamp":1700000090.9}]})")
            << "1 Minute";
        // The later message comes first and one has no time at all, so the span cannot rest on
        // list order or on every message having a time. 90000 ms between the two is 90 s.
        QTest::newRow("messages in milliseconds")
            << qint64(0) << QByteArray("{}")
            << QByteArray(R"({"messages":[{"sender":"user","timestamp":1700000090000},)"
                          R"({"sender":"assistant"},{"sender":"user","timestamp":1700000000000}]})")
            << "1 Minute";
        QTest::newRow("nothing at all") << qint64(0) << QByteArray("{}") << noHistory << "0 Seconds";
        // Numbers no whole count of seconds holds read as absent.
        QTest::newRow("an overview duration out of range: the start and end")
            << qint64(0)
            << QByteArray(R"({"session_duration":1e300,"start_time":"2026-01-15T10:00:00Z",)"
                          R"("end_time":"2026-01-15T10:02:00Z"})")
            << noHistory << "2 Minutes";
        // The messages are the last source; when they fail too, the duration stays at its initial
        // 0.
        QTest::newRow("message times out of range: kept as it was")
            << qint64(0) << QByteArray("{}")
            << QByteArray(R"({"messages":[{"sender":"user","timestamp":-1e300},)"
                          R"({"sender":"assistant","timestamp":1e300}]})")
            << "0 Seconds";
    }
    void durationChain()
    {
        QFETCH(qint64, screenTime);
        QFETCH(QByteArray, overview);
        QFETCH(QByteArray, history);
        const QString id = freshSessionId();
        // Stores the seconds under the session's key, then starts and stops the session in the
        // tracker. The clock is not advanced in between, so exactly the stored seconds are
        // expected back. Rows with 0 skip this and leave the session without screen time.
        if (screenTime > 0) {
            SharedPreferences::instance().setInt(ScreenTimeTracker::storageKey(id), screenTime);
            ScreenTimeTracker::instance().startSession(id);
            ScreenTimeTracker::instance().stopSession(id);
        }
        // Served as raw text so that values such as 1e300 and absent fields reach the state just
        // as the row writes them.
        m_f->server.on("GET", "/getSessionOverview", FakeResponse::rawJson(overview));
        m_f->server.on("GET", "/getChatHistory", FakeResponse::rawJson(history));
        SessionGraphState state(id, 0);
        TaskTest::waitForTask(state.getSessionOverView());
        QTEST(SessionGraphState::formatDuration(state.sessionDurationSeconds()), "duration");
    }

    void sessionTimeComesFromTheStart()
    {
        serveOverviews({ Json { { "start_time", "2026-01-15T10:00:00.250Z" } } });
        SessionGraphState state(freshSessionId(), 0);
        TaskTest::waitForTask(state.getSessionOverView());
        // A session time of 0 counts as not given and is filled from start_time, fraction
        // included. The second state gets the same overview but was given a time, and keeps it.
        QCOMPARE(state.sessionTime(), 1768471200.25);
        SessionGraphState given(freshSessionId(), 1700000000);
        TaskTest::waitForTask(given.getSessionOverView());
        QCOMPARE(given.sessionTime(), 1700000000.0);
    }

    // A placeholder asks for a summary once, a second after the load, however often it reloads.
    void automaticRefresh_data()
    {
        QTest::addColumn<QByteArray>("overview");
        QTest::addColumn<int>("expected");
        QTest::newRow("real summary and takeaways")
            << QByteArray(R"({"session_summary":["You talked about work."],"takeaways":"Rest."})") << 0;
        // The capitals in this row and the mixed case in the next are still expected to count as
        // generic texts that ask for a refresh.
        QTest::newRow("session discussed")
            << QByteArray(R"({"session_summary":["SESSION DISCUSSED: work"],"takeaways":"Rest."})") << 1;
        QTest::newRow("engagement takeaways")
            << QByteArray(R"({"session_summary":["Work."],"takeaways":"User Showed Engagement."})") << 1;
        QTest::newRow("no summary") << QByteArray(R"({"takeaways":"Rest."})") << 1;
        // A session the backend could not give shows why; there is nothing to generate.
        QTest::newRow("refused overview") << QByteArray(R"({"error":"nope"})") << 0;
    }
    void automaticRefresh()
    {
        QFETCH(QByteArray, overview);
        QFETCH(int, expected);
        const bool refused = overview.contains("nope");
        m_f->server.on("GET", "/getSessionOverview", FakeResponse::rawJson(overview, refused ? 500 : 200));
        SessionGraphState state(freshSessionId(), 0);
        TaskTest::waitForTask(state.getSessionOverView());
        // The second load finds the same placeholder and must not schedule another refresh.
        TaskTest::waitForTask(state.getSessionOverView());
        if (expected > 0)
            QVERIFY(sleepsFor(SessionGraphState::kAutoRefreshDelayMs));
        // One millisecond short of the delay, so nothing may have been sent yet.
        m_f->clock.advance(SessionGraphState::kAutoRefreshDelayMs - 1);
        QCOMPARE(triggers(), 0);
        const bool triggered = ServerTime::runUntil(
            m_f->clock, [this] { return triggers() > 0; }, 20'000);
        QCOMPARE(triggered, expected > 0);
        // Lets a refresh that was set off run to its end, so a second trigger would show in the
        // count below.
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&state] { return !state.isRefreshingSummary(); }, 20'000));
        QCOMPARE(triggers(), expected);
        // Stays true after the refresh has run; that is how one opening gets no more than one.
        QCOMPARE(state.autoRefreshScheduled(), expected > 0);
    }

    void anOverviewThatFailsSchedulesNothing()
    {
        m_f->server.on("GET", "/getSessionOverview", FakeResponse::text("not json"));
        SessionGraphState state(freshSessionId(), 0);
        TaskTest::waitForTask(state.getSessionOverView());
        // An answer that is not JSON leaves no overview, and without one there is no placeholder
        // to act on. The mood chart still has its single point, as it does for no scores.
        QVERIFY(!state.overview());
        QVERIFY(!state.autoRefreshScheduled());
        QCOMPARE(state.moodSpots().size(), 1);
    }

    // The refresh polls after 2, 3 and 5 s and says how it ended.
    void refreshSequence_data()
    {
        QTest::addColumn<int>("placeholdersFirst");
        QTest::addColumn<int>("polls");
        QTest::addColumn<QString>("toast");
        QTest::newRow("first poll real") << 0 << 1 << "Summary refreshed";
        QTest::newRow("third poll real") << 2 << 3 << "Summary refreshed";
        // Nine is more than the three polls, so the answer that would end the list is a pending
        // one too.
        QTest::newRow("never real") << 9 << 3 << "Still computing… check again shortly";
    }
    void refreshSequence()
    {
        QFETCH(int, placeholdersFirst);
        QFETCH(int, polls);
        QFETCH(QString, toast);
        QList<Json> answers;
        for (int i = 0; i < placeholdersFirst; ++i)
            answers.append(pendingOverview());
        answers.append(placeholdersFirst > 3 ? pendingOverview() : realOverview());
        serveOverviews(answers);
        SessionGraphState state(freshSessionId(), 0);
        QSignalSpy toasts(&state, &SessionGraphState::toast);
        auto running = TaskTest::start(state.onRefreshSummary());
        // Set before the task first waits, so it already holds when start() returns.
        QVERIFY(state.isRefreshingSummary());
        QCOMPARE(state.lastRefreshRequestedAt().value_or(QDateTime()), m_f->clock.now());
        const qint64 start = m_f->clock.monotonicMs();
        // Times since the start, adding up the delays: 2000, then 2000 + 3000 = 5000, then 5000 +
        // 5000 = 10000.
        const qint64 due[] = { 2000, 5000, 10000 };
        for (int i = 0; i < polls; ++i) {
            QVERIFY(sleepsFor(SessionGraphState::kRefreshPollDelaysMs[i]));
            m_f->clock.advance(SessionGraphState::kRefreshPollDelaysMs[i]);
            // The poll arrives in real time after the clock has moved. Waiting for it also
            // guarantees that entry i exists for the next line.
            QVERIFY(QTest::qWaitFor([this, i] { return m_overviewTimes.size() > i; }, 5000));
            QCOMPARE(m_overviewTimes.at(i) - start, due[i]);
        }
        running.finish();
        // A real answer ends the sequence: no poll follows the one that brought it.
        QCOMPARE(m_overviewTimes.size(), polls);
        QCOMPARE(triggers(), 1);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.constFirst().constFirst().toString(), toast);
        QVERIFY(!state.isRefreshingSummary());
    }

    void refreshThatCannotStart_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no token") << false << "Not authenticated";
        QTest::newRow("every trigger refused") << true << "Failed to trigger refresh";
    }
    void refreshThatCannotStart()
    {
        QFETCH(bool, signedIn);
        // Undoes the sign-in of init(), so there is no token to send.
        if (!signedIn)
            m_f->auth->signOutLocally();
        // Both background jobs are refused, since the failure toast is for a refresh in which no
        // trigger got through.
        m_f->server.on("POST", "/background/generate-summary/{id}", FakeResponse::json({ { "e", 1 } }, 500));
        m_f->server.on("POST", "/background/update-analytics/{id}", FakeResponse::json({ { "e", 1 } }, 500));
        m_f->server.on("GET", "/getSessionOverview", FakeResponse::json({ { "e", 1 } }, 500));
        SessionGraphState state(freshSessionId(), 0);
        QSignalSpy toasts(&state, &SessionGraphState::toast);
        // The clock is not advanced here, so the refresh has to end before it would sleep for its
        // first poll.
        TaskTest::waitForTask(state.onRefreshSummary());
        QCOMPARE(toasts.size(), 1);
        QTEST(toasts.constFirst().constFirst().toString(), "toast");
        QVERIFY(!state.isRefreshingSummary());
    }

    void aTransportErrorWhilePollingEndsTheSequence()
    {
        m_f->server.on("GET", "/getSessionOverview", FakeResponse::text("not json"));
        SessionGraphState state(freshSessionId(), 0);
        QSignalSpy toasts(&state, &SessionGraphState::toast);
        auto running = TaskTest::start(state.onRefreshSummary());
        QVERIFY(sleepsFor(2000));
        // One advance is enough: the unreadable answer to the first poll ends the sequence, and it
        // does not go on to the 3 s wait.
        m_f->clock.advance(2000);
        running.finish();
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.constFirst().constFirst().toString(), QStringLiteral("Error refreshing summary"));
        QVERIFY(!state.isRefreshingSummary());
    }

    // A refresh running when the screen closes goes on to its end: its reloads still call the
    // backend and its closing toast still comes; the state goes once it has ended. The automatic
    // refresh still pending then does nothing, and a reload asks nothing more for the closed
    // screen (no history for its duration).
    void aRefreshGoesOnAfterTheScreenCloses()
    {
        // No summary and no takeaways: the automatic refresh is due, and no poll finds them. No
        // duration either: the opening load reads it from the history.
        serveOverviews({ Json::object() });
        m_f->server.on("GET", "/getChatHistory", FakeResponse::json({ { "messages", Json::array() } }));
        QObject screen;
        // The pointer turns null when the state is destroyed, which is how the end of the test
        // sees that it has gone.
        QPointer<SessionGraphState> state = new SessionGraphState(freshSessionId(), 0, &screen);
        QSignalSpy toasts(state.data(), &SessionGraphState::toast);
        TaskTest::waitForTask(state->getSessionOverView());
        QVERIFY(state->autoRefreshScheduled());
        // Started while the automatic refresh is still waiting for its delay, so both are under
        // way when the screen closes.
        auto running = TaskTest::start(state->onRefreshSummary());
        state->screenClosed();
        // The running refresh still uses the state. Without a parent, the state is no longer
        // deleted together with the screen.
        QVERIFY(state->parent() == nullptr);
        QVERIFY(ServerTime::runUntil(
            m_f->clock, [&] { return !toasts.isEmpty(); }, 30'000));
        running.finish();
        // Moves well past the automatic refresh's delay, so that it would show in the counts if it
        // still ran.
        m_f->clock.advance(5000);
        // The manual sequence polled three times; the pending automatic one never started.
        QCOMPARE(m_overviewTimes.size(), 4);
        QCOMPARE(triggers(), 1);
        QCOMPARE(toasts.size(), 1);
        QCOMPARE(toasts.constFirst().constFirst().toString(), QStringLiteral("Still computing… check again shortly"));
        // The one history request belongs to the opening load. The three polls found no duration
        // either but did not ask, as the screen was closed.
        QCOMPARE(m_f->server.requestsTo(QStringLiteral("/getChatHistory")).size(), 1);
        // An object given to deleteLater() goes only when its deferred delete event is handled;
        // this handles it now, without a running event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(state.isNull());
    }

    // Closed with no refresh running, the state goes with the screen.
    void withoutARefreshTheStateGoesWithTheScreen()
    {
        // On the heap, so that the test can choose the moment the screen goes.
        auto* screen = new QObject;
        QPointer<SessionGraphState> state = new SessionGraphState(freshSessionId(), 0, screen);
        state->screenClosed();
        // No event is handled between this and the check, so the state has to go at once, as a
        // child of the screen.
        delete screen;
        QVERIFY(state.isNull());
    }
};

TALVIO_TEST_MAIN(TestSessionGraphState)
#include "tst_session_graph_state.moc"

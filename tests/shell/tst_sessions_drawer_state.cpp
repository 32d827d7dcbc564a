/*
 * Tests the state behind the drawer of past sessions: paging, search, polling for missing titles,
 * a failed load and the wording of times. The loading tests run a SessionsDrawerState against the
 * fixture's server, whose replies are built with drawerSession(), and drive time through the
 * fixture's clock. The server's list of received requests then shows what was asked, while rows()
 * and the recorded events show what came of it. The formatting tests call static functions and set
 * up no replies. init() stores the user id that the requests are expected to carry before a state
 * is started.
 */
#include "app/core/session/user_session.h"
#include "app/features/shell/sessions_drawer_state.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QLocale>
#include <QTest>

#include <optional>

// The data columns go through Qt's meta-type system, which learns of this type here; the macro has
// to stand at global scope, outside the namespace below. An optional column lets a row hold no
// time at all, as distinct from 0.
Q_DECLARE_METATYPE(std::optional<double>)

using nlohmann::ordered_json;

namespace {

// A session as the backend lists it; count sessions "s-0".."s-<count-1>", newest first.
ordered_json drawerSession(int i, const std::optional<QString>& title)
{
    ordered_json session = { { "session_id", QStringLiteral("s-%1").arg(i).toStdString() },
        { "timestamp", 1'768'478'400.0 - i * 3600.0 } };
    session["title"] = title ? ordered_json(title->toStdString()) : ordered_json(nullptr);
    return session;
}

// A backend holding count titled sessions that answers offset and limit as asked (its first 20
// when asked for neither), or, when ignoresPaging, its first page to every request.
FakeHandler pastSessions(int count, bool ignoresPaging)
{
    return [count, ignoresPaging](const RecordedRequest& request) {
        // An absent offset reads as an empty string, and toInt() turns that into 0, so the first
        // load starts at s-0. An absent limit needs its own case, since 0 would give an empty
        // page.
        int offset = request.queryValue("offset").toInt();
        int limit = request.queryValue("limit").isEmpty() ? SessionsDrawerState::kPageSize
                                                          : request.queryValue("limit").toInt();
        if (ignoresPaging) {
            offset = 0;
            limit = SessionsDrawerState::kPageSize;
        }
        ordered_json sessions = ordered_json::array();
        // The smaller bound cuts the last page short: with 45 sessions, offset 40 and limit 20
        // give min(45, 60) = 45, so s-40 to s-44. With 40 sessions and offset 40 the loop does not
        // run and the page is empty.
        for (int i = offset; i < std::min(count, offset + limit); ++i)
            sessions.push_back(drawerSession(i, QStringLiteral("Talk %1").arg(i)));
        return FakeResponse::json({ { "sessions", sessions }, { "count", sessions.size() } });
    };
}

QStringList ids(const SessionsDrawerState& state)
{
    QStringList out;
    for (const SessionsDrawerState::Row& row : state.rows())
        out.append(row.session.sessionId.value_or(QString()));
    return out;
}

} // namespace

class TestSessionsDrawerState : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_fixture;
    ApiTestFixture& f() { return *m_fixture; }

    void settle(SessionsDrawerState& state)
    {
        QVERIFY(ServerTime::runUntil(f().clock, [&] { return !state.isLoading(); }));
    }
    QList<RecordedRequest> pastSessionRequests() const { return m_fixture->server.requestsTo("/getPastSessions"); }

private slots:
    // Qt Test runs init() and cleanup() around each data row, so each row has a fresh server and
    // its request counts start from zero. The u-1 stored here is the user_id that paging() expects
    // in the requests.
    void init()
    {
        m_fixture = std::make_unique<ApiTestFixture>();
        f().env.preferences().setValue("user_id", QStringLiteral("u-1"));
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3600)));
    }
    void cleanup() { m_fixture.reset(); }

    // The first load asks with the user id alone; scrolling to the end asks for the sessions
    // after those listed until a short page comes; a backend that answers the same page again
    // adds nothing twice.
    void paging_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<bool>("ignoresPaging");
        QTest::addColumn<QList<int>>("listedAfterEachLoad");
        QTest::addColumn<QStringList>("offsetsAsked");
        // The second and third offsets equal the number of rows listed so far: 20, then 40. The
        // third page brings 5 sessions, fewer than 20, and ends the paging.
        QTest::newRow("45 sessions") << 45 << false << QList<int> { 20, 40, 45 } << QStringList { "", "20", "40" };
        // 40 is a multiple of the page size, so the second page is full and the end is not known
        // yet; only the empty page at offset 40 shows it.
        QTest::newRow("exactly 40") << 40 << false << QList<int> { 20, 40, 40 } << QStringList { "", "20", "40" };
        QTest::newRow("19: one short page") << 19 << false << QList<int> { 19 } << QStringList { "" };
        // The second load at offset 20 gets s-0 to s-19 again. None is added, the list stays at
        // 20, and so the third load asks for offset 20 once more.
        QTest::newRow("backend repeats its first page")
            << 45 << true << QList<int> { 20, 20, 20 } << QStringList { "", "20", "20" };
    }
    void paging()
    {
        QFETCH(int, available);
        QFETCH(bool, ignoresPaging);
        QFETCH(QList<int>, listedAfterEachLoad);
        QFETCH(QStringList, offsetsAsked);
        f().server.on("GET", "/getPastSessions", pastSessions(available, ignoresPaging));
        SessionsDrawerState state(QStringLiteral("s-0"));
        state.start();
        QVERIFY(state.isLoading());
        settle(state);
        for (int i = 0; i < listedAfterEachLoad.size(); ++i) {
            if (i > 0) {
                // Not yet near the end: nothing is asked.
                state.onScroll(100, 1000);
                QVERIFY(!state.isLoading());
                // 200 of 1000 are left here and that counts as near the end, while the 900 left in
                // the call above do not.
                state.onScroll(800, 1000);
                settle(state);
            }
            QCOMPARE(state.rows().size(), listedAfterEachLoad[i]);
        }
        const QStringList listed = ids(state);
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()).size(), listed.size());
        // A short (or repeated) page ends the paging: the end of the list asks for nothing more.
        QVERIFY(!state.hasMore() || ignoresPaging);
        if (!state.hasMore()) {
            const auto asked = pastSessionRequests().size();
            state.onScroll(1000, 1000);
            f().clock.advance(500);
            QCOMPARE(pastSessionRequests().size(), asked);
        }
        QStringList offsets;
        const QList<RecordedRequest> requests = pastSessionRequests();
        for (qsizetype i = 0; i < requests.size(); ++i) {
            offsets.append(requests.at(i).queryValue("offset"));
            QCOMPARE(requests.at(i).queryValue("limit"), i == 0 ? QString() : QStringLiteral("20"));
            QCOMPARE(requests.at(i).queryValue("user_id"), QStringLiteral("u-1"));
        }
        QCOMPARE(offsets, offsetsAsked);
        // queryValue() gives an empty string for a missing offset, so the raw query is compared as
        // well: the first request has no other parameter, not even an empty one.
        QCOMPARE(requests.first().rawQuery, QByteArray("user_id=u-1"));
    }

    // The search waits for 300 ms of quiet, filters by the lower-cased display title, records one
    // event with the final length, and blocks paging; clearing it brings every row back silently.
    void search()
    {
        // 25 sessions leave five unlisted after the first page, so there is still something to
        // load when the scroll below is ignored.
        f().server.on("GET", "/getPastSessions", pastSessions(25, false));
        SessionsDrawerState state(std::nullopt);
        state.start();
        settle(state);
        f().events.take();

        state.onSearchChanged("TA");
        f().clock.advance(200);
        // The second change comes at 200 ms and starts the wait anew: the search runs at 500 ms,
        // not at 300, and TA never becomes a search or an event of its own.
        state.onSearchChanged("TAL");
        f().clock.advance(299);
        QCOMPARE(state.rows().size(), 20);
        f().clock.advance(1);
        QCOMPARE(state.searchQuery(), std::optional<QString>("tal"));
        QCOMPARE(state.rows().size(), 20);
        state.onSearchChanged("talk 1");
        f().clock.advance(300);
        // Talk 1 and Talk 10 to Talk 19 match the text, eleven of the 20 listed titles.
        QCOMPARE(ids(state),
            (QStringList { "s-1", "s-10", "s-11", "s-12", "s-13", "s-14", "s-15", "s-16", "s-17", "s-18", "s-19" }));
        const QList<TrackedEvents::Event> searches = f().events.take("sessions_search");
        QCOMPARE(searches.size(), 2);
        QCOMPARE(searches[0].properties.value("query_length").toInt(), 3);
        QCOMPARE(searches[1].properties.value("query_length").toInt(), 6);

        const auto asked = pastSessionRequests().size();
        state.onScroll(1000, 1000);
        QVERIFY(!state.isLoading());
        QCOMPARE(pastSessionRequests().size(), asked);

        state.onSearchChanged("");
        f().clock.advance(300);
        QCOMPARE(state.rows().size(), 20);
        QVERIFY(f().events.take("sessions_search").isEmpty());
    }

    // An untitled session is listed under its date and keeps the 5 s poll going; once a poll
    // brings its title the row shows it, an event is recorded and the polling stops. A session the
    // refresh returns that is not listed stays out.
    void titlePolling()
    {
        // One reply for each request in turn: the opening load, a first poll without news, and a
        // second poll with the title of s-1 and the unlisted s-7 in front.
        QList<FakeResponse> replies;
        replies.append(FakeResponse::json(
            { { "sessions", { drawerSession(0, QStringLiteral("Morning")), drawerSession(1, std::nullopt) } } }));
        replies.append(FakeResponse::json(
            { { "sessions", { drawerSession(0, QStringLiteral("Morning")), drawerSession(1, std::nullopt) } } }));
        replies.append(FakeResponse::json({ { "sessions",
            { drawerSession(7, QStringLiteral("Brand new")), drawerSession(0, QStringLiteral("Morning")),
                drawerSession(1, QStringLiteral("Evening walk")) } } }));
        f().server.onSequence("GET", "/getPastSessions", replies);
        SessionsDrawerState state(std::nullopt);
        state.start();
        settle(state);
        QCOMPARE(state.rows().size(), 2);
        QVERIFY(state.rows()[1].displayTitle.startsWith("Session on "));
        QVERIFY(state.isPollingForTitles());
        // The date title is searchable like a real one; Morning does not match, so s-1 alone
        // remains.
        state.onSearchChanged("session on");
        f().clock.advance(300);
        QCOMPARE(ids(state), QStringList { "s-1" });
        state.onSearchChanged("");
        f().clock.advance(300);
        f().events.take();

        // The first poll finds no title yet and changes nothing.
        QVERIFY(ServerTime::runUntil(
            f().clock, [&] { return pastSessionRequests().size() == 2; }, 5000));
        // The condition above holds as soon as the request is received, so a little more time lets
        // its reply reach the state.
        f().clock.advance(10);
        QCOMPARE(state.sessionsWithoutTitles(), QSet<QString> { "s-1" });
        QVERIFY(f().events.take("session_titles_generated").isEmpty());

        QVERIFY(ServerTime::runUntil(
            f().clock, [&] { return state.sessionsWithoutTitles().isEmpty(); }, 6000));
        QCOMPARE(ids(state), (QStringList { "s-0", "s-1" }));
        QCOMPARE(state.rows()[1].displayTitle, QStringLiteral("Evening walk"));
        const QList<TrackedEvents::Event> generated = f().events.take("session_titles_generated");
        QCOMPARE(generated.size(), 1);
        QCOMPARE(generated[0].properties.value("count").toInt(), 2);
        QCOMPARE(generated[0].properties.value("remaining_untitled").toInt(), 0);
        QVERIFY(!state.isPollingForTitles());
        const auto asked = pastSessionRequests().size();
        // Four times the 5 s interval, so a timer still running would show up as further requests.
        f().clock.advance(20'000);
        QCOMPARE(pastSessionRequests().size(), asked);
    }

    // A failed answer leaves the list as it was, without paging further until asked again.
    void failedLoad()
    {
        f().server.onSequence("GET", "/getPastSessions",
            { FakeResponse::json({ { "sessions", { drawerSession(0, QStringLiteral("Kept")) } } }),
                FakeResponse::json({ { "error", "Down" } }, 500) });
        SessionsDrawerState state(std::nullopt);
        state.start();
        settle(state);
        QCOMPARE(ids(state), QStringList { "s-0" });
        // A page of one session is short and ends the paging, so a scroll would ask for nothing;
        // the load is called directly instead.
        TaskTest::Running<void> more(state.loadMoreSessions());
        QVERIFY(ServerTime::runUntil(
            f().clock, [&] { return more.done(); }, 20'000));
        QCOMPARE(ids(state), QStringList { "s-0" });
        QVERIFY(!state.isLoading());
    }

    // Qt Test pairs this with formatTimestamp() by name, although that method stands further down.
    // Moments and now are local times, so the written-out texts do not depend on the machine's
    // time zone.
    void formatTimestamp_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<bool>("inMilliseconds");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("shown");
        const QDateTime now(QDate(2026, 3, 1), QTime(10, 0));
        // 15:05 lies after now at 10:00 and still reads as today: the calendar day decides, not
        // the time elapsed.
        QTest::newRow("today") << QDateTime(QDate(2026, 3, 1), QTime(15, 5)) << false << now << "Today 3:05 PM";
        QTest::newRow("today, milliseconds")
            << QDateTime(QDate(2026, 3, 1), QTime(0, 7)) << true << now << "Today 12:07 AM";
        // Six minutes apart, but across midnight, so it is yesterday.
        QTest::newRow("yesterday") << QDateTime(QDate(2026, 3, 14), QTime(23, 59)) << false
                                   << QDateTime(QDate(2026, 3, 15), QTime(0, 5)) << "Yesterday 11:59 PM";
        QTest::newRow("yesterday, milliseconds") << QDateTime(QDate(2024, 2, 28), QTime(9, 30)) << true
                                                 << QDateTime(QDate(2024, 2, 29), QTime(8, 0)) << "Yesterday 9:30 AM";
        // "Yesterday" needs the same year and month: the day before the first is a date.
        QTest::newRow("last day of February, viewed on 1 March")
            << QDateTime(QDate(2026, 2, 28), QTime(23, 59)) << false << now << "Feb 28, 11:59 PM";
        QTest::newRow("29 February, viewed on 1 March")
            << QDateTime(QDate(2024, 2, 29), QTime(20, 0)) << true << QDateTime(QDate(2024, 3, 1), QTime(7, 0))
            << "Feb 29, 8:00 PM";
        // A moment in another year loses its time of day, even when it was only the day before.
        QTest::newRow("31 December, viewed on 1 January")
            << QDateTime(QDate(2025, 12, 31), QTime(9, 30)) << true << QDateTime(QDate(2026, 1, 1), QTime(8, 0))
            << "Dec 31, 2025";
        // 28 is one less than 29, so comparing day numbers alone would say Yesterday; the month
        // has to match too.
        QTest::newRow("same day number, a month before")
            << QDateTime(QDate(2026, 2, 28), QTime(12, 0)) << false << QDateTime(QDate(2026, 3, 29), QTime(9, 0))
            << "Feb 28, 12:00 PM";
        QTest::newRow("two days ago across a month")
            << QDateTime(QDate(2026, 2, 27), QTime(12, 0)) << false << now << "Feb 27, 12:00 PM";
        QTest::newRow("day before's number, last month")
            << QDateTime(QDate(2026, 1, 1), QTime(18, 45)) << false << QDateTime(QDate(2026, 2, 2), QTime(9, 0))
            << "Jan 1, 6:45 PM";
        QTest::newRow("this year") << QDateTime(QDate(2026, 1, 5), QTime(8, 0)) << true << now << "Jan 5, 8:00 AM";
        QTest::newRow("older") << QDateTime(QDate(2024, 3, 5), QTime(15, 5)) << false << now << "Mar 5, 2024";
        // The epoch's calendar date depends on the time zone, for example December 31, 1969 in New
        // York, so the expected text is computed rather than written out.
        QTest::newRow("no time: the epoch") << QDateTime::fromMSecsSinceEpoch(0) << false << now
                                            << QDateTime::fromMSecsSinceEpoch(0).toString("MMM d, yyyy");
    }

    // An untitled session is listed as "Session on " and its time, read as the row's time is:
    // below 10^10 seconds, else milliseconds; a time no date holds reads as none (the epoch).
    void untitledSessionsAreListedUnderTheirTime_data()
    {
        QTest::addColumn<std::optional<double>>("timestamp");
        QTest::addColumn<QDateTime>("shown");
        const QDateTime at(QDate(2026, 3, 22), QTime(18, 5));
        const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0);
        // About 1.77 x 10^9, below the limit of 10^10; the same moment in milliseconds, about 1.77
        // x 10^12, lies above it.
        QTest::newRow("seconds") << std::optional<double>(double(at.toSecsSinceEpoch())) << at;
        QTest::newRow("milliseconds") << std::optional<double>(double(at.toMSecsSinceEpoch())) << at;
        QTest::newRow("no time") << std::optional<double>() << epoch;
        QTest::newRow("beyond any date") << std::optional<double>(1e300) << epoch;
        QTest::newRow("far below any date") << std::optional<double>(-1e300) << epoch;
    }
    void untitledSessionsAreListedUnderTheirTime()
    {
        QFETCH(std::optional<double>, timestamp);
        QFETCH(QDateTime, shown);
        SessionsData session;
        session.sessionId = QStringLiteral("s-1");
        session.timestamp = timestamp;
        QCOMPARE(SessionsDrawerState::displayTitle(session),
            "Session on " + QLocale(QLocale::English, QLocale::UnitedStates).toString(shown, "MMM d, HH:mm"));
        // The row's own time reads the same instant.
        const QDateTime now(QDate(2026, 6, 1), QTime(9, 0));
        // shown goes in as milliseconds. For the epoch that is 0, which falls under the seconds
        // rule, but 0 is the same instant in either unit.
        QCOMPARE(SessionsDrawerState::formatTimestamp(timestamp.value_or(0.0), now),
            SessionsDrawerState::formatTimestamp(double(shown.toMSecsSinceEpoch()), now));
    }
    void formatTimestamp()
    {
        QFETCH(QDateTime, moment);
        QFETCH(bool, inMilliseconds);
        QFETCH(QDateTime, now);
        QFETCH(QString, shown);
        const qint64 ms = moment.toMSecsSinceEpoch();
        const double x = inMilliseconds ? static_cast<double>(ms) : static_cast<double>(ms) / 1000.0;
        QCOMPARE(SessionsDrawerState::formatTimestamp(x, now), shown);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestSessionsDrawerState)
#include "tst_sessions_drawer_state.moc"

/*
 * Runs the match history screen on a navigator against a fake server and checks what its rows,
 * badges, body states and taps come to. A test first sets the server's answers, then opens the
 * bench, which pushes a new screen and waits until its controller has stopped loading, and then
 * reads the list through its text accessors. Later loads are started by hand and waited for in the
 * same way. The relative-time texts are checked without a screen, straight on a static function of
 * the controller.
 */
#include "app/features/history/match_history_controller.h"
#include "app/features/history/match_history_list.h"
#include "app/features/history/match_history_screen.h"
#include "app/features/history/session_detail_screen.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/material_icons.h"
#include "tests/history/history_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

using namespace HistoryFixture;

namespace {

// The history screen on the root navigator, against the local server.
struct HistoryBench {
    // Declared first and so destroyed last: the server and clock in it outlive the navigator.
    ResultsFixture r;
    RootNavigator root;
    MatchHistoryScreen* screen = nullptr;

    // Whatever the screen is to load must be served before this call, which returns once the first
    // load has ended or the wait has given up.
    MatchHistoryScreen* open()
    {
        root.navigator.show();
        screen = new MatchHistoryScreen;
        root.navigator.push(screen);
        settle();
        return screen;
    }
    // A failed QVERIFY returns from this function alone, so the test goes on after it. A reload
    // has to be started before this is called, since the wait ends as soon as isLoading() is
    // false.
    void settle()
    {
        QVERIFY(WidgetTest::waitFor([&] { return !screen->controller()->isLoading(); }));
    }
    int historyLoads() const { return int(r.f.server.requestsTo(QStringLiteral("/video/history"), "GET").size()); }
    QStringList column(const std::function<QString(int)>& read) const
    {
        QStringList texts;
        for (int i = 0; i < screen->list()->items().size(); ++i)
            texts << read(i);
        return texts;
    }
    QStringList names() const
    {
        return column([&](int i) { return screen->list()->nameText(i); });
    }
    QStringList badges() const
    {
        return column([&](int i) { return screen->list()->badgeText(i); });
    }
};

} // namespace

class TestMatchHistory : public QObject {
    Q_OBJECT

private slots:
    // QTest runs this after each test function and data row, so the variable set by demoRooms()
    // does not leak into the next one.
    void cleanup() { qunsetenv("TALVIO_TEST_ACCOUNTS"); }

    // One row per partner, newest first: three rooms of Ann fold into one with their summed time
    // and "3x"; a room without people gives no row; one without an end adds no time.
    void rowsFromRooms()
    {
        HistoryBench b;
        // Set before the screen opens, since the ages are counted from this clock. The numbers
        // given to room() are the start in minutes after 09:00 and the length in seconds.
        b.r.f.clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC));
        const VideoParticipant me = person("me"), ann = person("p-ann", "Ann"), bob = person("p-bob", "Bob");
        serveHistory(b.r.f.server,
            { room("r-ann-1", 0, 20, { me, ann }), room("r-bob", 30, 185, { me, bob }),
                room("r-ann-2", 60, 15, { ann, me }), room("r-empty", 90, 50, {}),
                room("r-cara", 100, std::nullopt, { me, person("p-cara") }), room("r-ann-3", 120, 10, { me, ann }) });
        b.open();
        QCOMPARE(b.screen->bodyState(), QStringLiteral("list"));
        // The newest start decides the order: Ann at minute 120, the partner without a name at
        // 100, Bob at 30. Ann's time is 20 + 15 + 10 = 45 s, and Bob's 185 s is 3m 5s. Ann's last
        // start, 11:00, lies exactly one hour back; Bob's 09:30 lies two and a half, cut to 2h.
        QCOMPARE(b.names(), (QStringList { "Ann", "Unknown", "Bob" }));
        QCOMPARE(b.screen->list()->items().at(0).matchCount, 3);
        // The clock stands at 12:00; the rooms started from 09:00 on.
        QCOMPARE(b.column([&](int i) { return b.screen->list()->metaText(i); }),
            (QStringList { "45s · 1h ago", "0s · 1h ago", "3m 5s · 2h ago" }));
        // A tap opens the newest of Ann's rooms.
        b.screen->openMatch(b.screen->list()->items().at(0));
        auto* detail = qobject_cast<SessionDetailScreen*>(b.root.navigator.currentScreen());
        QVERIFY(detail);
        QCOMPARE(detail->roomId, QStringLiteral("r-ann-3"));
        QCOMPARE(detail->room().roomId, QStringLiteral("r-ann-3"));
        const auto taps = b.r.f.events.take(QStringLiteral("match_history_tap_session_detail"));
        QCOMPARE(taps.size(), 1);
        QCOMPARE(taps.first().properties.value("match_count").toInt(), 3);
    }

    // The user's own account is never a past match: a room the user was alone in gives no row,
    // and a room of several gives its other members'.
    void neverListsTheSignedInUser()
    {
        HistoryBench b;
        const VideoParticipant me = person("me", "demo");
        // The user stands first in one shared room and last in the other, so the partner has to be
        // found by id and not by position.
        serveHistory(b.r.f.server,
            { room("r-alone-1", 0, 60, { me }), room("r-alone-2", 10, 60, { me }),
                room("r-ann", 20, 60, { me, person("p-ann", "Ann") }), room("r-alone-3", 30, 60, { me }),
                room("r-bob", 40, 60, { person("p-bob", "Bob"), me }) });
        b.open();
        QCOMPARE(b.names(), (QStringList { "Bob", "Ann" }));
        for (const MatchHistoryItem& item : b.screen->list()->items())
            QVERIFY(item.partner.userId != QLatin1String("me"));
    }

    void lastActive_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        // The division drops the rest: 359 s is 5m, 10810 s is 3h, and 604799 s, one second short
        // of a week, is still 6d. 13 days hold one full week and give 1w.
        QTest::newRow("59 s") << qint64(59) << "Just now";
        QTest::newRow("5 min") << qint64(5 * 60 + 59) << "5m ago";
        QTest::newRow("3 h") << qint64(3 * 3600 + 10) << "3h ago";
        QTest::newRow("2 d") << qint64(2 * 86400 + 3600) << "2d ago";
        QTest::newRow("6 d 23 h") << qint64(7 * 86400 - 1) << "6d ago";
        QTest::newRow("13 d") << qint64(13 * 86400) << "1w ago";
    }
    void lastActive()
    {
        QFETCH(qint64, secondsAgo);
        const QDateTime now(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);
        QTEST(MatchHistoryController::formatLastActive(now.addSecs(-secondsAgo), now), "text");
    }

    // Blocked wins over everything and takes no tap; then Friends, Pending (either way), Add Friend.
    void badges()
    {
        HistoryBench b;
        const VideoParticipant me = person("me");
        // After the rooms come the blocked ids, the friends, the requests sent and the requests
        // received. Zed is both blocked and a friend, and Fay is a friend with a request as well,
        // which tests the precedence. Ned's declined request counts as none, so he can be added
        // again.
        serveHistory(b.r.f.server,
            { room("r-1", 50, 60, { me, person("p-blocked", "Zed") }),
                room("r-2", 40, 60, { me, person("p-friend", "Fay") }),
                room("r-3", 30, 60, { me, person("p-sent", "Sam") }),
                room("r-4", 20, 60, { me, person("p-got", "Gus") }),
                room("r-5", 10, 60, { me, person("p-new", "Ned") }) },
            { "p-blocked" }, { "p-blocked", "p-friend" },
            { requestJson("me", "p-sent"), requestJson("me", "p-new", "declined"), requestJson("me", "p-friend") },
            { requestJson("p-got", "me") });
        b.open();
        QCOMPARE(b.names(), (QStringList { "Blocked User", "Fay", "Sam", "Gus", "Ned" }));
        QCOMPARE(b.badges(), (QStringList { "", "Friends", "Pending", "Pending", "Add Friend" }));
        // The first click must leave the history on top; the second, on a row that does open,
        // shows that clicks reach the list at all.
        QTest::mouseClick(b.screen->list(), Qt::LeftButton, {}, b.screen->list()->rowRect(0).center());
        QCOMPARE(b.root.navigator.currentScreen(), b.screen);
        QTest::mouseClick(b.screen->list(), Qt::LeftButton, {}, b.screen->list()->rowRect(1).center());
        QVERIFY(qobject_cast<SessionDetailScreen*>(b.root.navigator.currentScreen()));
    }

    // An empty history: a video-call outline icon over its two lines.
    void anEmptyHistory()
    {
        HistoryBench b;
        serveHistory(b.r.f.server, {});
        b.open();
        QCOMPARE(b.screen->bodyState(), QStringLiteral("empty"));
        QWidget* title = WidgetTest::findByText(b.screen, QStringLiteral("No recent matches"));
        QVERIFY(title);
        QWidget* state = title->parentWidget();
        QVERIFY(WidgetTest::findByText(state, QStringLiteral("Your video chat partners will appear here")));
        QStringList icons;
        for (const MaterialIconView* icon : state->findChildren<MaterialIconView*>())
            icons << MaterialIcons::name(icon->icon());
        QCOMPARE(icons, QStringList { QStringLiteral("video_call_outlined") });
    }

    // A failed history load keeps the rows shown and says so; only an empty history is empty.
    void failedLoadIsNotEmpty()
    {
        HistoryBench b;
        serveHistory(b.r.f.server, {});
        b.open();
        QCOMPARE(b.screen->bodyState(), QStringLiteral("empty"));
        serveHistory(b.r.f.server, { room("r-1", 0, 60, { person("me"), person("p-ann", "Ann") }) });
        b.screen->controller()->loadVideoHistory();
        b.settle();
        QCOMPARE(b.names(), QStringList { "Ann" });
        QVERIFY(!b.screen->showsLoadError());
        b.r.f.server.on("GET", "/video/history", FakeResponse::json({ { "error", "down" } }, 500));
        b.screen->controller()->loadVideoHistory();
        // Checked before the event loop runs again: the load marks itself as running at once, and
        // the next settle() relies on that to wait for this load and not return on the last one's
        // result.
        QCOMPARE(b.screen->bodyState(), QStringLiteral("loading"));
        b.settle();
        QCOMPARE(b.screen->bodyState(), QStringLiteral("list"));
        QCOMPARE(b.names(), QStringList { "Ann" });
        QVERIFY(b.screen->showsLoadError());
    }

    // The four demo rooms join a test account's history after every load, once each, also when
    // the history fails; other accounts never see them.
    void demoRooms_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("historyFails");
        QTest::addColumn<int>("rows");
        QTest::newRow("test account") << "tester@talvio.app" << false << 5;
        QTest::newRow("test account, failed load") << "tester@talvio.app" << true << 4;
        QTest::newRow("other account") << "someone@talvio.app" << false << 2;
    }
    void demoRooms()
    {
        QFETCH(QString, email);
        QFETCH(bool, historyFails);
        // Written in another case than the e-mails in the data rows, so the comparison has to
        // ignore case.
        qputenv("TALVIO_TEST_ACCOUNTS", "Tester@Talvio.App");
        HistoryBench b;
        Preferences::instance().saveEmail(email);
        // The server itself already sends mock-room-2, so a test account gets 4 demo rows plus
        // Ann's, 5 in all, and no second room for Noah. With a failed load the 4 demo rows remain,
        // and another account sees just the 2 served.
        serveHistory(b.r.f.server,
            { room("mock-room-2", 0, 60, { person("me"), person("mock-match-2", "Noah") }),
                room("r-1", 10, 60, { person("me"), person("p-ann", "Ann") }) });
        if (historyFails)
            b.r.f.server.on("GET", "/video/history", FakeResponse::json({ { "error", "down" } }, 500));
        b.open();
        // A second load shows that the demo rooms are not added again on top of the first ones.
        b.screen->controller()->loadVideoHistory();
        b.settle();
        const QList<VideoRoom>& rooms = b.screen->controller()->rooms();
        QTEST(int(b.screen->list()->items().size()), "rows");
        const bool tester = email.startsWith(QLatin1String("tester"));
        for (const QString id : { "mock-room-1", "mock-room-2", "mock-room-3", "mock-room-4" }) {
            const auto held
                = std::count_if(rooms.begin(), rooms.end(), [&](const VideoRoom& r) { return r.roomId == id; });
            QCOMPARE(int(held), tester || id == QLatin1String("mock-room-2") ? 1 : 0);
        }
    }
};

TALVIO_TEST_MAIN(TestMatchHistory)
#include "tst_match_history.moc"

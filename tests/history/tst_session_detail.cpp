/*
 * Opens the detail screen of one past partner against a fake server and checks its texts, its
 * friend request, block and report actions, and its tabs. The bench pushes the screen with two
 * callbacks that only count calls, so a test can tell whether an action was reported back.
 * Messages to the user are read from the captured log, whereas tracked events and request bodies
 * come from the fixture. Routes are set up before the screen opens, because opening it already
 * sends requests. The last test opens the screen from a real history to see the callbacks change
 * its rows.
 */
#include "app/features/history/clips_tab.h"
#include "app/features/history/match_history_controller.h"
#include "app/features/history/match_history_list.h"
#include "app/features/history/match_history_screen.h"
#include "app/features/history/session_detail_screen.h"
#include "app/services/api/friend_request_service.h"
#include "tests/history/history_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

using namespace HistoryFixture;

namespace {

// Ann, met twice; the detail opens on the earlier room.
MatchHistoryItem annItem(std::optional<QString> name = QStringLiteral("Ann"))
{
    // Both rooms have the same partner, so collapse() folds them into a single item, and first()
    // is that item. Its rooms keep r-1 of 30 s in front, which partnerTexts() uses, although r-2
    // is the later one.
    const QList<VideoRoom> rooms { room("r-1", 0, 30, { person("me"), person("p-ann", name) }),
        room("r-2", 60, 15, { person("me"), person("p-ann", name) }) };
    return MatchHistoryItem::collapse(rooms, QStringLiteral("me")).first();
}

// Holds what the detail tests share. The counters are written by lambdas that capture this bench,
// so it must stay where it is while a screen is open.
struct DetailBench {
    ResultsFixture r;
    RootNavigator root;
    LogCapture log;
    int sentCalls = 0;
    int blockedCalls = 0;
    // Turns null when the screen is destroyed, which block() uses to see that it has closed.
    QPointer<SessionDetailScreen> screen;

    // The room asked for is fixed to r-1, the earlier one, so a screen that simply took the latest
    // would be noticed. No load is waited for here; a test that needs the refresh to be done waits
    // itself.
    SessionDetailScreen* open(MatchHistoryItem item = annItem(), bool isFriend = false, bool isPending = false)
    {
        screen = new SessionDetailScreen(
            item, QStringLiteral("r-1"), isFriend, isPending, [this] { ++sentCalls; }, [this] { ++blockedCalls; });
        root.navigator.push(screen);
        return screen;
    }
    QStringList snacks() const
    {
        QStringList texts = log.linesStartingWith(QStringLiteral("[History] "));
        // 10 is the length of the prefix, its space included.
        for (QString& text : texts)
            text.remove(0, 10);
        return texts;
    }
    bool loadingShown() const { return root.navigator.findChild<QWidget*>(QStringLiteral("loadingDialog")); }
    // Polls the top route, since the dialog may not be up yet when this is called. If the label is
    // not found, QVERIFY returns before the click, so the null button is not used.
    void confirm(const QString& label)
    {
        QWidget* button = nullptr;
        QVERIFY(WidgetTest::waitFor([&] {
            button = WidgetTest::findByText(root.navigator.topRoute()->widget(), label);
            return button != nullptr;
        }));
        WidgetTest::click(button);
    }
};

} // namespace

class TestSessionDetail : public QObject {
    Q_OBJECT

private slots:
    void partnerTexts_data()
    {
        QTest::addColumn<int>("rooms");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << 1 << "1 conversation · 30s";
        QTest::newRow("two") << 2 << "2 conversations · 45s";
    }
    void partnerTexts()
    {
        QFETCH(int, rooms);
        MatchHistoryItem item = annItem();
        // Collapsing just the first room, r-1, gives a count of 1 and 30 s; with both rooms it is
        // 30 + 15 = 45 s and the plural.
        if (rooms == 1)
            item = MatchHistoryItem::collapse({ item.rooms.first() }, QStringLiteral("me")).first();
        QTEST(SessionDetailScreen::conversationsText(item), "text");
        QCOMPARE(SessionDetailScreen::lastActiveText(QDateTime(QDate(2026, 3, 5), QTime(23, 0))),
            QStringLiteral("Last active: Mar 5"));
    }

    // The room shown is the one asked for, else the latest; a partner who accepted meanwhile
    // shows as a friend after the refresh.
    void roomAndFriendRefresh()
    {
        DetailBench b;
        // Ann is served both as a friend and as the sender of a request, while the screen opens
        // with both flags false, so only the refresh can turn them true.
        serveHistory(b.r.f.server, {}, {}, { "p-ann" }, {}, { requestJson("p-ann", "me") });
        SessionDetailScreen* screen = b.open();
        QCOMPARE(screen->room().roomId, QStringLiteral("r-1"));
        QVERIFY(WidgetTest::waitFor([&] { return screen->isFriend() && screen->isPending(); }));
        // This screen is not pushed, so no navigator owns it and the test deletes it. Its unknown
        // room id leads to the fallback, r-2.
        auto* other = new SessionDetailScreen(annItem(), QStringLiteral("r-unknown"), false, false, {}, {});
        QCOMPARE(other->room().roomId, QStringLiteral("r-2"));
        delete other;
        const auto views = b.r.f.events.take(QStringLiteral("screen_view"));
        QCOMPARE(views.first().properties.value("room_id").toString(), QStringLiteral("r-1"));
    }

    // A friend request goes without a source; success turns the button to pending and tells the
    // history; a lack of coins gets its own text; a request that never answers gives up at 30 s.
    void friendRequest_data()
    {
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<QString>("reason");
        QTest::newRow("sent") << 200
                              << QByteArray(
                                     R"({"request_id":"fr-1","from_user_id":"me","from_user_name":"Me",)"
                                     R"("to_user_id":"p-ann","status":"pending",)"
                                     R"("created_at":"2026-01-15T10:00:00Z","expires_at":"2026-01-16T10:00:00Z"})")
                              << true << "Friend request sent to Ann!"
                              << "";
        QTest::newRow("insufficient") << 402 << QByteArray(R"({"error":"Insufficient coin balance"})") << false
                                      << "Insufficient coins. Please purchase more coins."
                                      << "insufficient_coins";
        QTest::newRow("other failure") << 400 << QByteArray(R"({"error":"Already friends"})") << false
                                       << "Already friends"
                                       << "error";
        // The request's own 30 s time-out answers first.
        QTest::newRow("no answer") << 0 << QByteArray() << false
                                   << QStringLiteral("An error occurred. Please try again.") << "error";
    }
    void friendRequest()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, sent);
        QFETCH(QString, reason);
        DetailBench b;
        serveHistory(b.r.f.server, {});
        // Status 0 installs a handler that writes nothing, so the request stays open.
        b.r.f.server.on("POST", "/friend-request/send",
            status ? FakeResponse::rawJson(body, status)
                   : FakeResponse::manual([](ResponseWriter*) {}, 200, "application/json"));
        SessionDetailScreen* screen = b.open();
        // Opening the screen fetches the friend requests. Letting that finish first keeps its
        // answer from landing while the sent request changes the pending flag.
        QVERIFY(WidgetTest::waitFor([&] { return b.r.f.server.requestsTo("/friend-requests", "GET").size() == 1; }));
        QVERIFY(ServerTime::settle());
        screen->sendFriendRequest();
        // The request must be under way before the clock is moved below; otherwise the time could
        // pass before its time-out had begun.
        QVERIFY(
            WidgetTest::waitFor([&] { return b.r.f.server.requestsTo("/friend-request/send", "POST").size() == 1; }));
        // The whole body is compared, so a source field added to it would fail here.
        QCOMPARE(b.r.f.server.requestsTo("/friend-request/send", "POST").first().body,
            QByteArray(R"({"to_user_id":"p-ann"})"));
        if (!status) {
            // The dialog must stand while the request is open. Moving the test clock by the full
            // time-out ends the request without a real wait of 30 s.
            QVERIFY(b.loadingShown());
            b.r.f.clock.advance(SessionDetailScreen::kRequestTimeoutMs);
        }
        QVERIFY(WidgetTest::waitFor([&] { return !b.snacks().isEmpty(); }));
        QTEST(b.snacks().first(), "snack");
        QVERIFY(!b.loadingShown());
        // Pending flag, callback and failure event must agree: after a success the flag is set,
        // the callback has run once and no failure is tracked; otherwise it is the other way
        // round.
        QCOMPARE(screen->isPending(), sent);
        QCOMPARE(b.sentCalls, sent ? 1 : 0);
        const auto failed = b.r.f.events.take(QStringLiteral("session_detail_friend_request_failed"));
        QCOMPARE(failed.isEmpty(), sent);
        if (!sent)
            QCOMPARE(failed.first().properties.value("reason").toString(), reason);
    }

    // Block asks first; a confirmed block reports back and closes the screen, a refused one stays.
    void block_data()
    {
        QTest::addColumn<QString>("name"); // "-": no username
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("snack");
        QTest::newRow("blocked") << "Ann" << 200 << "Block Ann?\n\nYou will no longer be matched with this person."
                                 << "Ann has been blocked";
        QTest::newRow("no name") << "-" << 200 << "Block this user?\n\nYou will no longer be matched with this person."
                                 << "User has been blocked";
        QTest::newRow("refused") << "Ann" << 500 << "Block Ann?\n\nYou will no longer be matched with this person."
                                 << "Could not block";
    }
    void block()
    {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(QString, question);
        DetailBench b;
        serveHistory(b.r.f.server, {});
        b.r.f.server.on("POST", "/blockUser",
            status == 200 ? FakeResponse::json({ { "success", true } })
                          : FakeResponse::json({ { "error", "Could not block" } }, status));
        // The dash becomes an absent name, which gives "this user" in the question and "User" in
        // the message.
        b.open(annItem(name == "-" ? std::nullopt : std::optional(name)))->blockUser();
        QVERIFY(WidgetTest::waitFor(
            [&] { return WidgetTest::findByText(b.root.navigator.topRoute()->widget(), question); }));
        b.confirm(QStringLiteral("Block"));
        QVERIFY(WidgetTest::waitFor([&] { return !b.snacks().isEmpty(); }));
        QTEST(b.snacks().first(), "snack");
        QCOMPARE(b.blockedCalls, status == 200 ? 1 : 0);
        // Closing and destroying the screen can take further turns of the event loop, so the null
        // pointer is polled for. After a refusal the pointer must still be set.
        QVERIFY(WidgetTest::waitFor([&] { return b.screen.isNull() == (status == 200); }));
        const auto sent = b.r.f.server.requestsTo("/blockUser", "POST");
        QCOMPARE(sent.first().json().at("target_user_id").get<QString>(), QStringLiteral("p-ann"));
    }

    // A report is filed as a general one, not with the room shown, and says how it went.
    void report_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("snack");
        QTest::newRow("filed") << 201 << "Report submitted. Thank you for keeping our community safe.";
        QTest::newRow("twice") << 409 << "You have already reported this user";
    }
    void report()
    {
        QFETCH(int, status);
        DetailBench b;
        serveHistory(b.r.f.server, {});
        b.r.f.server.on("POST", "/safety/report", FakeResponse::json({ { "success", true } }, status));
        // Once the task is done the request has been answered and its message logged, so the log
        // can be read without polling.
        TaskTest::waitForTask(b.open()->submitReport(ReportType::hateSpeech, QStringLiteral("Slurs")));
        QTEST(b.snacks().value(0), "snack");
        const Json body = b.r.f.server.requestsTo("/safety/report", "POST").first().json();
        QCOMPARE(body.at("room_id").get<QString>(), QStringLiteral("general_report"));
        QVERIFY(!body.contains("session_id"));
        // The same type has two spellings: snake case in the request, and the enum's name with its
        // type in the tracked event, which is recorded for the 409 answer as well.
        QCOMPARE(body.at("report_type").get<QString>(), QStringLiteral("hate_speech"));
        QCOMPARE(
            b.r.f.events.take(QStringLiteral("session_detail_user_reported")).first().properties.value("report_type"),
            QVariant(QStringLiteral("ReportType.hateSpeech")));
    }

    // The Clips tab loads nothing until it is first opened.
    void clipsTabOnFirstOpen()
    {
        DetailBench b;
        serveHistory(b.r.f.server, {});
        b.r.f.server.on("GET", "/video/clips/room/{roomId}", FakeResponse::json({ { "clips", Json::array() } }));
        SessionDetailScreen* screen = b.open();
        // Requests that opening triggers get time to arrive first, so the empty list below shows
        // that the clips were not fetched.
        QVERIFY(ServerTime::settle());
        QVERIFY(!screen->clipsTab());
        QVERIFY(b.r.f.server.requestsTo("/video/clips/room/r-1", "GET").isEmpty());
        screen->selectTab(1);
        QVERIFY(screen->clipsTab());
        QVERIFY(
            WidgetTest::waitFor([&] { return b.r.f.server.requestsTo("/video/clips/room/r-1", "GET").size() == 1; }));
        // Going away and back must keep the same widget and not build a new tab. The three
        // selections, 1, 0 and 1, give three events; the tab shown on opening adds none.
        ClipsTab* clips = screen->clipsTab();
        screen->selectTab(0);
        screen->selectTab(1);
        QCOMPARE(screen->clipsTab(), clips);
        const auto opened = b.r.f.events.take(QStringLiteral("session_detail_tab_open"));
        QCOMPARE(TrackedEvents::names(opened).size(), 3);
        QCOMPARE(opened.first().properties.value("tab").toString(), QStringLiteral("clips"));
    }

    // What the detail reports back turns the history's row to Pending or Blocked User.
    void callbacksUpdateTheHistory()
    {
        DetailBench b;
        // Bob's room is the newer one, so he is row 0 and Ann row 1. No request or block is
        // served, so a badge or name that changes comes from what the detail reports.
        serveHistory(b.r.f.server,
            { room("r-1", 0, 60, { person("me"), person("p-ann", "Ann") }),
                room("r-2", 10, 60, { person("me"), person("p-bob", "Bob") }) });
        b.r.f.server.on("POST", "/friend-request/send",
            FakeResponse::rawJson(R"({"request_id":"fr-1","from_user_id":"me","from_user_name":"Me",)"
                                  R"("to_user_id":"p-ann","status":"pending",)"
                                  R"("created_at":"2026-01-15T10:00:00Z","expires_at":"2026-01-16T10:00:00Z"})"));
        b.r.f.server.on("POST", "/blockUser", FakeResponse::json({ { "success", true } }));
        auto* history = new MatchHistoryScreen;
        b.root.navigator.push(history);
        QVERIFY(WidgetTest::waitFor([&] { return history->list()->items().size() == 2; }));
        history->openMatch(history->list()->items().at(1));
        auto* ann = qobject_cast<SessionDetailScreen*>(b.root.navigator.currentScreen());
        TaskTest::waitForTask(ann->sendFriendRequest());
        QCOMPARE(history->list()->badgeText(1), QStringLiteral("Pending"));
        // The detail stays open after a friend request, so the test goes back itself; after the
        // block below, the screen closes on its own.
        b.root.navigator.pop();
        history->openMatch(history->list()->items().at(0));
        auto* bob = qobject_cast<SessionDetailScreen*>(b.root.navigator.currentScreen());
        bob->blockUser();
        b.confirm(QStringLiteral("Block"));
        QVERIFY(WidgetTest::waitFor([&] { return b.root.navigator.currentScreen() == history; }));
        QCOMPARE(history->list()->nameText(0), QStringLiteral("Blocked User"));
        QCOMPARE(history->list()->badgeText(0), QString());
    }
};

TALVIO_TEST_MAIN(TestSessionDetail)
#include "tst_session_detail.moc"

/*
 * Checks the direct-message inbox at three depths: a bare controller and its static helpers, a
 * previewed screen with its model and list, and the whole screen against a fake backend with a
 * live messaging socket. Channels go from the controller, which sorts, filters and searches them,
 * to the model's rows and then the list, and a test reads them at the stage where its rule shows.
 * Preferences, session token and the test-account variable are shared by the whole process, so
 * tests set them before the controller starts up. Time comes from the fixture's clock where a test
 * must move it on.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/inbox/dm_demo_channels.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_list_model.h"
#include "app/features/social/inbox/dm_inbox_list_view.h"
#include "app/features/social/inbox/dm_inbox_screen.h"
#include "app/features/social/pull_to_refresh.h"
#include "app/services/api/dm_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "tests/social/social_backend.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/messaging_socket_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// Everything follows from the id: "a" gives the name "a", the address "arn:channel/a" and one
// participant "u-a". As the name equals the id, a search on the name can be checked by id. The
// last message is there even when minutesAgo is not given.
DMChannel inboxChannel(const QString& id, std::optional<qint64> minutesAgo, qint64 unread = 0,
    const QString& content = QStringLiteral("hi"), const QString& sender = QStringLiteral("other"))
{
    DMChannel c;
    c.channelId = id;
    c.channelArn = QStringLiteral("arn:channel/") + id;
    c.name = id;
    c.participants = { DMParticipant { QStringLiteral("u-") + id, id, std::nullopt, false } };
    c.lastMessage = DMMessagePreview { content, sender };
    // A minute is 60'000'000 microseconds. The product is worked out in qint64, so even the
    // 576,000 minutes used for a 400-day-old channel fit. Without minutesAgo the channel has no
    // time at all, which sorting treats as a case of its own.
    if (minutesAgo)
        c.lastMessageAt = IsoDateTime::fromMicrosecondsSinceEpoch(
            IsoDateTime::now().microsecondsSinceEpoch() - *minutesAgo * 60'000'000);
    c.unreadCount = unread;
    return c;
}

// Gives channel ids, not names, in the order shown after filter and search.
QStringList titles(const DMInboxController& c)
{
    QStringList list;
    for (const DMChannel& channel : c.visibleChannels())
        list << channel.channelId;
    return list;
}

// The fake backend with the demo user signed in and a root navigator to open the inbox on.
class InboxWorld : public SocialBackend {
public:
    DMInboxScreen* open()
    {
        screen = new DMInboxScreen({}, false);
        root.navigator.push(screen);
        // Waits for the first load and the socket, so a test that counts requests or sends a live
        // message starts from a settled inbox. Failure throws, because QVERIFY's bare return does
        // not compile in a function that returns a value.
        if (!WidgetTest::waitFor([this] {
                return !screen->controller()->isLoading() && ChimeMessagingService::instance().isConnected();
            }))
            throw std::runtime_error("the inbox did not open");
        return screen;
    }
    // Valid after open(), since screen is null until then.
    DMInboxController& c() { return *screen->controller(); }
    // Counts since the server started, the first load included, so callers compare it with an
    // earlier count.
    int channelLoads() { return int(backend.server().requestsTo(QStringLiteral("/dm/channels"), "GET").size()); }
    // Requests as "GET /dm/channels", in the order the server recorded them.
    QStringList paths()
    {
        QStringList list;
        for (const RecordedRequest& r : backend.server().requests())
            list << r.method + QLatin1Char(' ') + r.path;
        return list;
    }
    // The backend gives out the channel ids, so Maya's channel is found by its first participant.
    // Empty if the list has none with her.
    QString mayaChannelId()
    {
        for (const DMChannel& channel : c().channels()) {
            if (!channel.participants.isEmpty()
                && channel.participants.first().userId == QLatin1String(DmArea::kSeedPartner))
                return channel.channelId;
        }
        return {};
    }

    // Set by open(), which pushes it on the navigator.
    DMInboxScreen* screen = nullptr;
};

} // namespace

class TestDmInbox : public QObject {
    Q_OBJECT
private slots:
    // The variable belongs to the process, not to a test. Left set, it could make a later
    // controller take its user for a test account.
    void cleanup() { qunsetenv("TALVIO_TEST_ACCOUNTS"); }

    void startUpOrder_data()
    {
        QTest::addColumn<bool>("needsSync");
        QTest::newRow("plain") << false;
        // With the flag set, start-up has one more request to make, ahead of all the others.
        QTest::newRow("deferred user record") << true;
    }
    void startUpOrder()
    {
        QFETCH(bool, needsSync);
        InboxWorld w;
        // Both preferences are read during start-up, so they have to be stored before open().
        Preferences::instance().saveName(QStringLiteral("Ada King Lovelace"));
        Preferences::instance().setBool(QStringLiteral("needs_user_record_sync"), needsSync);
        w.open();
        // open() waits for the channels and the socket but not for the friends, whose request is
        // part of the order checked here.
        QVERIFY(WidgetTest::waitFor([&] { return !w.c().friends().isEmpty(); }));
        QStringList wanted { QStringLiteral("POST /dm/register-user"), QStringLiteral("GET /dm/channels"),
            QStringLiteral("GET /friends"), QStringLiteral("GET /dm/websocket-credentials") };
        // The user record has to exist before the user is registered for messages, so its request
        // comes first.
        if (needsSync)
            wanted.prepend(QStringLiteral("PATCH /createUserWithTimezone"));
        QStringList seen;
        // Keeps the first appearance of each wanted request. Others in between and later repeats
        // are ignored, so the order is checked and not the exact traffic.
        for (const QString& path : w.paths()) {
            if (wanted.contains(path) && !seen.contains(path))
                seen << path;
        }
        QCOMPARE(seen, wanted);
        // Registration carries the whole name as it was saved, while the user record gets it split
        // at the first space.
        const RecordedRequest reg = w.backend.server().requestsTo(QStringLiteral("/dm/register-user")).first();
        QCOMPARE(reg.json()["display_name"].get<QString>(), QStringLiteral("Ada King Lovelace"));
        if (needsSync) {
            const Json body = w.backend.server().requestsTo(QStringLiteral("/createUserWithTimezone")).first().json();
            QCOMPARE(body["first_name"].get<QString>(), QStringLiteral("Ada"));
            QCOMPARE(body["last_name"].get<QString>(), QStringLiteral("King Lovelace"));
        }
        // Holds for both rows: a flag that was removed and one stored as false read the same here.
        QCOMPARE(Preferences::instance().getBool(QStringLiteral("needs_user_record_sync")).value_or(false), false);
    }

    // The flag is cleared only when the record was made; a refusal leaves it for the next inbox.
    void aRefusedUserRecordKeepsTheFlag()
    {
        InboxWorld w;
        // Replaces the backend's own answer before the screen opens, since the request goes out
        // during start-up.
        w.backend.server().on(
            "PATCH", QStringLiteral("/createUserWithTimezone"), FakeResponse::reply(400, R"({"error":"no"})"));
        Preferences::instance().saveName(QStringLiteral("Ada"));
        Preferences::instance().setBool(QStringLiteral("needs_user_record_sync"), true);
        w.open();
        const QList<RecordedRequest> creates = w.backend.server().requestsTo(QStringLiteral("/createUserWithTimezone"));
        // One request and no second try within the same start-up. Its last name is "Ada" again,
        // because a name of one word serves as both.
        QCOMPARE(creates.size(), 1);
        QCOMPARE(creates.first().json()["last_name"].get<QString>(), QStringLiteral("Ada"));
        QVERIFY(Preferences::instance().getBool(QStringLiteral("needs_user_record_sync")).value_or(false));
        // The rest of the start-up goes on.
        QVERIFY(w.c().hasChannels());
    }

    void nameSplits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // Without a space there is nothing to split, so the word is given twice and the last name
        // is not left empty.
        QTest::newRow("one word") << QStringLiteral("Ada") << QStringLiteral("Ada") << QStringLiteral("Ada");
        QTest::newRow("two words") << QStringLiteral("Ada King") << QStringLiteral("Ada") << QStringLiteral("King");
        QTest::newRow("three words") << QStringLiteral("Ada King Lovelace") << QStringLiteral("Ada")
                                     << QStringLiteral("King Lovelace");
        // The split is at the first space and nothing is trimmed: of "Ada  King" the second space
        // stays in front of the last name.
        QTest::newRow("double space") << QStringLiteral("Ada  King") << QStringLiteral("Ada")
                                      << QStringLiteral(" King");
    }
    void nameSplits()
    {
        QFETCH(QString, name);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QCOMPARE(DMInboxController::splitName(name), std::make_pair(first, last));
    }

    void badges_data()
    {
        QTest::addColumn<qint64>("unread");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << qint64(0) << false << QString();
        // 99 is the last count written out; from 100 on the badge reads "99+".
        QTest::newRow("99") << qint64(99) << false << QStringLiteral("99");
        QTest::newRow("100") << qint64(100) << false << QStringLiteral("99+");
        QTest::newRow("muted") << qint64(5) << true << QString();
    }
    void badges()
    {
        QFETCH(qint64, unread);
        QFETCH(bool, muted);
        QFETCH(QString, badge);
        // Declared before the controller, so it is destroyed after it.
        TestEnvironment env;
        DMInboxController c({});
        // showLoaded() puts the channels in as if they had been fetched, and "me" is the id the
        // controller takes for the user's own.
        c.showLoaded({ inboxChannel(QStringLiteral("a"), 1, unread) }, QStringLiteral("me"));
        c.setMuted(QStringLiteral("a"), muted);
        // rowsOf() works out the rows straight from the controller, so no view is needed.
        const DmInboxRow row = DmInboxListModel::rowsOf(c).first();
        QCOMPARE(row.badge, badge);
        // A muted channel still reads as unread: strong title and time, only no badge.
        QCOMPARE(row.unread, unread > 0);
        QCOMPARE(row.muted, muted);
    }

    void filterAndQuery_data()
    {
        // The number is cast to the controller's Filter in the test: as the rows use it, 0 shows
        // all, 1 the unread and 2 the party invites. A change in the enum's order would change
        // what the rows mean.
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        const QString all = QStringLiteral("a,b,c,invite-mine,invite-read");
        QTest::newRow("all") << 0 << QString() << all.split(QLatin1Char(','));
        QTest::newRow("unread") << 1 << QString() << QStringList { QStringLiteral("a"), QStringLiteral("c") };
        // Filter and search apply together and case does not matter: of the unread "a" and "c",
        // the text "pizza tonight?" leaves "c".
        QTest::newRow("unread and query") << 1 << QStringLiteral("PIZZA") << QStringList { QStringLiteral("c") };
        // The search runs over the stored text with its __PARTY_INVITE__ marker, so a part of the
        // marker finds the invites.
        QTest::newRow("query on the raw content")
            << 0 << QStringLiteral("__party")
            << QStringList { QStringLiteral("invite-mine"), QStringLiteral("invite-read") };
        QTest::newRow("party invites, read or sent")
            << 2 << QString() << QStringList { QStringLiteral("invite-mine"), QStringLiteral("invite-read") };
        QTest::newRow("query on the name") << 0 << QStringLiteral("B") << QStringList { QStringLiteral("b") };
    }
    void filterAndQuery()
    {
        QFETCH(int, filter);
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        const QString invite = QStringLiteral(R"(__PARTY_INVITE__{"party_id":"p"})");
        DMInboxController c({});
        // The ages of 1 to 5 minutes are already newest first, so the expected lists follow the
        // order written here. The two invites have no unread messages; one was sent by "me" and
        // the other by someone else.
        c.showLoaded({ inboxChannel(QStringLiteral("a"), 1, 2), inboxChannel(QStringLiteral("b"), 2),
                         inboxChannel(QStringLiteral("c"), 3, 1, QStringLiteral("pizza tonight?")),
                         inboxChannel(QStringLiteral("invite-mine"), 4, 0, invite, QStringLiteral("me")),
                         inboxChannel(QStringLiteral("invite-read"), 5, 0, invite) },
            QStringLiteral("me"));
        c.setFilter(DMInboxController::Filter(filter));
        c.setSearchQuery(query);
        QCOMPARE(titles(c), shown);
        // Neither a sent nor a read invite counts.
        QCOMPARE(c.partyInviteCount(), 0);
    }

    void partyInviteCount()
    {
        const QString invite = QStringLiteral(R"(__PARTY_INVITE__{"party_id":"p"})");
        DMInboxController c({});
        c.showLoaded({ inboxChannel(QStringLiteral("a"), 1, 1, invite), inboxChannel(QStringLiteral("b"), 1, 3, invite),
                         inboxChannel(QStringLiteral("c"), 1, 1, invite, QStringLiteral("me")),
                         inboxChannel(QStringLiteral("d"), 1, 1) },
            QStringLiteral("me"));
        // Channels are counted, not messages: "a" with 1 unread and "b" with 3 make 2. "c" is left
        // out because the user sent its invite, and "d" because its last message is no invite.
        QCOMPARE(c.partyInviteCount(), 2);
    }

    // Newest first; a channel without a time goes after every one with a time.
    void sortingWithoutTimes()
    {
        // Given in the reverse of the expected order, so a sort that did nothing would fail.
        QList<DMChannel> channels { inboxChannel(QStringLiteral("none"), std::nullopt),
            inboxChannel(QStringLiteral("old"), 60 * 24 * 400), inboxChannel(QStringLiteral("new"), 1) };
        DMInboxController::sortNewestFirst(channels);
        QCOMPARE(channels[0].channelId, QStringLiteral("new"));
        QCOMPARE(channels[1].channelId, QStringLiteral("old"));
        QCOMPARE(channels[2].channelId, QStringLiteral("none"));

        // The same rule for contacts held as maps, where a missing lastChat key takes the place of
        // a missing time.
        QList<QVariantMap> contacts { { { QStringLiteral("name"), QStringLiteral("none") } },
            { { QStringLiteral("name"), QStringLiteral("old") },
                { QStringLiteral("lastChat"), QDateTime::currentDateTime().addDays(-3) } },
            { { QStringLiteral("name"), QStringLiteral("new") },
                { QStringLiteral("lastChat"), QDateTime::currentDateTime() } } };
        DMInboxController::sortByLastChat(contacts);
        QCOMPARE(contacts[0][QStringLiteral("name")].toString(), QStringLiteral("new"));
        QCOMPARE(contacts[2][QStringLiteral("name")].toString(), QStringLiteral("none"));
    }

    void otherParticipant()
    {
        DMInboxController c({});
        c.showLoaded({ inboxChannel(QStringLiteral("a"), 1) }, QStringLiteral("me"));
        DMChannel self = inboxChannel(QStringLiteral("self"), 1);
        self.participants = { DMParticipant { QStringLiteral("me"), QStringLiteral("Me"), std::nullopt, false } };
        // A conversation of the user with nobody else falls back to the user, so there is still
        // someone to show.
        QCOMPARE(c.otherParticipant(self)->userId, QStringLiteral("me"));
        // The list is now me, me, you: every entry with the user's id is passed over, not just the
        // first.
        self.participants.prepend(DMParticipant { QStringLiteral("me"), QStringLiteral("Me"), std::nullopt, false });
        self.participants.append(DMParticipant { QStringLiteral("you"), QStringLiteral("You"), std::nullopt, true });
        QCOMPARE(c.otherParticipant(self)->userId, QStringLiteral("you"));
        // Without participants there is no one to fall back to, and callers have to expect an
        // empty result.
        self.participants.clear();
        QVERIFY(!c.otherParticipant(self));
        // A group counts the user once, listed or not.
        DMChannel group = inboxChannel(QStringLiteral("g"), 1);
        // The helper's "u-g" and "x" make two, and the user, who is not listed, is the third. Once
        // "me" is on the list the count has to stay at 3.
        group.isGroupChat = true;
        group.participants.append(DMParticipant { QStringLiteral("x"), QStringLiteral("X"), std::nullopt, false });
        QCOMPARE(c.conversationArgs(group).memberCount, 3);
        group.participants.append(DMParticipant { QStringLiteral("me"), QStringLiteral("Me"), std::nullopt, false });
        QCOMPARE(c.conversationArgs(group).memberCount, 3);
    }

    // Up and Down move within the rows shown; Enter opens only a highlighted row.
    void arrowKeys()
    {
        DMInboxScreen* screen = DMInboxScreen::preview(false,
            { inboxChannel(QStringLiteral("a"), 1), inboxChannel(QStringLiteral("b"), 2) }, QStringLiteral("me"));
        // This screen is not pushed on a navigator, so the test has to own it.
        std::unique_ptr<DMInboxScreen> owner(screen);
        QSignalSpy opened(screen->controller(), &DMInboxController::openConversation);
        DmInboxListView* list = screen->listView();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened.size(), 0);
        // With no row highlighted yet, Up goes to the first row and not to one before it.
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(screen->controller()->highlightedIndex(), 0);
        // The first Down goes from row 0 to 1, and the second stays there, because the last row
        // does not wrap round to the first.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(screen->controller()->highlightedIndex(), 1);
        QVERIFY(screen->model()->row(1)->highlighted);
        QVERIFY(!screen->model()->row(0)->highlighted);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        // The signal's first argument carries the conversation to open; "b" is the highlighted row
        // and not the top one.
        QCOMPARE(opened.first().first().value<DmConversationArgs>().channelId, QStringLiteral("b"));
        // Narrowing the list keeps the highlight within it.
        screen->controller()->setSearchQuery(QStringLiteral("a"));
        // The highlight was on row 1, and the search leaves one row, so it has to come back to 0.
        // Left at 1 it would point past the end.
        QCOMPARE(screen->controller()->highlightedIndex(), 0);
    }

    // Opened on its own, the inbox's list has the keys at once: Down and Return open a
    // conversation without a click first. As the shell's page it leaves the focus alone.
    void aStandaloneInboxTakesTheKeysAtOnce_data()
    {
        QTest::addColumn<bool>("standalone");
        QTest::addColumn<int>("opens");
        QTest::newRow("standalone") << true << 1;
        QTest::newRow("shell page") << false << 0;
    }

    void aStandaloneInboxTakesTheKeysAtOnce()
    {
        QFETCH(bool, standalone);
        QFETCH(int, opens);
        RootNavigator root;
        // Keyboard focus is given out within an active window, so the navigator must be shown and
        // active before the screen goes on it.
        root.navigator.show();
        root.navigator.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&root.navigator));
        DMInboxScreen* screen = DMInboxScreen::preview(standalone,
            { inboxChannel(QStringLiteral("a"), 1), inboxChannel(QStringLiteral("b"), 2) }, QStringLiteral("me"));
        QSignalSpy opened(screen->controller(), &DMInboxController::openConversation);
        root.navigator.push(screen);
        // Lets focus changes queued by the push take effect before the focus is read.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget() == screen->listView(), standalone);
        // The keys go to whatever has the focus, or to the navigator if nothing has. Sent straight
        // to the list, they would open a conversation in the shell page's row as well and hide the
        // difference.
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : &root.navigator;
        // Down highlights the first row, and Return opens it if the list had the keys.
        QTest::keyClick(focus, Qt::Key_Down);
        QTest::keyClick(focus, Qt::Key_Return);
        QCOMPARE(opened.size(), opens);
    }

    void emptyViews_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::newRow("first load failed")
            << 0 << QStringLiteral("Couldn't load conversations") << QStringLiteral("Pull down to refresh");
        QTest::newRow("unread, none unread")
            << 1 << QStringLiteral("No conversations yet") << QStringLiteral("Pull down to refresh");
        QTest::newRow("query, no match") << 2 << QStringLiteral("No conversations found")
                                         << QStringLiteral("Pull down to refresh");
    }
    void emptyViews()
    {
        QFETCH(int, state);
        QFETCH(QString, title);
        QFETCH(QString, line);
        // State 0 is a preview without channels, which stands for a first load that failed. The
        // other two have one channel, "a", that the steps below take out of view.
        std::unique_ptr<DMInboxScreen> screen(DMInboxScreen::preview(false,
            state == 0 ? QList<DMChannel>() : QList<DMChannel> { inboxChannel(QStringLiteral("a"), 1) },
            QStringLiteral("me")));
        // Channel "a" has no unread messages, so this filter leaves nothing, and the title is the
        // one for an inbox without conversations.
        if (state == 1)
            screen->controller()->setFilter(DMInboxController::Filter::unread);
        // Matches neither the name "a" nor the message "hi". A search without results has a title
        // of its own.
        if (state == 2)
            screen->controller()->setSearchQuery(QStringLiteral("zebra"));
        QCOMPARE(screen->model()->rowCount(), 0);
        QCOMPARE(screen->listView()->emptyTitle(), title);
        QCOMPARE(screen->listView()->emptyLine(), line);
    }

    // Test accounts without a session see the five demo channels, newest first, once each.
    void demoChannelsForTestAccounts()
    {
        ApiTestFixture f;
        // Removes the token, as the demo channels are for an account that has no session.
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        // The list is split at commas; the space after the comma and the capitals in the second
        // entry must not keep it from matching the saved address.
        qputenv("TALVIO_TEST_ACCOUNTS", "someone@else.app, Tester@Talvio.App");
        Preferences::instance().saveEmail(QStringLiteral("tester@talvio.app"));
        DMInboxController c({});
        TaskTest::waitForTask(c.initializeDM());
        QVERIFY(c.isTestAccount());
        QCOMPARE(c.view(), DMInboxController::View::channels);
        QCOMPARE(titles(c),
            QStringList(
                { QStringLiteral("mock-channel-1"), QStringLiteral("mock-channel-2"), QStringLiteral("mock-channel-3"),
                    QStringLiteral("mock-channel-4"), QStringLiteral("mock-channel-5") }));
        // Merging into a list that already holds the demo channels must leave it at 5, so they are
        // matched with those present and not added again.
        QList<DMChannel> held = c.channels();
        DmDemoChannels::merge(held, IsoDateTime::now());
        QCOMPARE(held.size(), 5);
        // The demo channels come from the app itself: nothing was asked of the server.
        QCOMPARE(f.server.requestCount(), 0);

        // The saved address is the same and the session still missing, so the variable alone makes
        // the difference to the second controller.
        qunsetenv("TALVIO_TEST_ACCOUNTS");
        DMInboxController plain({});
        TaskTest::waitForTask(plain.initializeDM());
        QCOMPARE(plain.view(), DMInboxController::View::empty);
    }

    // A refresh that fails keeps the rows; a later success replaces them.
    void aFailedRefreshKeepsTheRows()
    {
        ApiTestFixture f;
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
        const Json one = { { "channels", Json::array({ inboxChannel(QStringLiteral("a"), 1).toJson() }) } };
        const Json two = { { "channels",
            Json::array(
                { inboxChannel(QStringLiteral("a"), 1).toJson(), inboxChannel(QStringLiteral("b"), 2).toJson() }) } };
        // The answers are used up in this order, one for each loadChannels() below: a channel, a
        // refusal, then two channels.
        f.server.onSequence("GET", QStringLiteral("/dm/channels"),
            { FakeResponse::json(one), FakeResponse::json({ { "error", "bad" } }, 400), FakeResponse::json(two) });
        DMInboxController c({});
        TaskTest::waitForTask(c.loadChannels());
        QCOMPARE(titles(c), QStringList { QStringLiteral("a") });
        TaskTest::waitForTask(c.loadChannels());
        QCOMPARE(c.view(), DMInboxController::View::channels);
        QCOMPARE(titles(c), QStringList { QStringLiteral("a") });
        // A refusal while rows are held does not count as a failed load, so the list stays in view
        // and the error text for an empty inbox does not appear.
        QVERIFY(!c.loadFailed());
        TaskTest::waitForTask(c.loadChannels());
        QCOMPARE(titles(c).size(), 2);
    }

    // While a load runs, further asks queue one load; the running load's answer is dropped.
    void aBurstGivesOneLoadPlusOneQueued()
    {
        ApiTestFixture f;
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
        FakeResponse stale = FakeResponse::json(
            { { "channels", Json::array({ inboxChannel(QStringLiteral("stale"), 1).toJson() }) } });
        // The delay keeps the first load running while the further asks are made.
        stale.delayMs = 500;
        f.server.onSequence("GET", QStringLiteral("/dm/channels"),
            { stale,
                FakeResponse::json(
                    { { "channels", Json::array({ inboxChannel(QStringLiteral("fresh"), 1).toJson() }) } }) });
        DMInboxController c({});
        QStringList seen;
        // Notes the list at each change. The final list alone would not show it if the stale
        // channel had been on screen for a moment.
        connect(&c, &DMInboxController::changed, &c, [&] { seen << titles(c); });
        c.loadChannels();
        // The first request must have reached the server before the burst, or there would be no
        // running load for the five calls to meet.
        QVERIFY(f.server.waitForRequests(1));
        for (int i = 0; i < 5; ++i)
            c.loadChannels();
        QVERIFY(WidgetTest::waitFor([&] { return !c.isRefreshing(); }));
        // Six calls, two requests: the one that was running and a single one for all five that
        // came during it.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/dm/channels")).size(), 2);
        QCOMPARE(titles(c), QStringList { QStringLiteral("fresh") });
        QVERIFY(!seen.contains(QStringLiteral("stale")));
    }

    // A live message, a reconnection, the app's resume and the return from a conversation each
    // reload the channels.
    void reloadTriggers_data()
    {
        QTest::addColumn<int>("trigger");
        QTest::newRow("live message") << 0;
        QTest::newRow("reconnected") << 1;
        QTest::newRow("resumed") << 2;
        QTest::newRow("back from a conversation") << 3;
    }
    void reloadTriggers()
    {
        QFETCH(int, trigger);
        InboxWorld w;
        w.open();
        // open() has waited for the first load, so a higher count later comes from the trigger.
        const int before = w.channelLoads();
        switch (trigger) {
        case 0:
            // The message is put in at the backend and reaches the app over the socket, without a
            // request from the inbox.
            w.backend.area<DmArea>().postDirect(
                QString::fromLatin1(DmArea::kSeedPartner), w.myId, QStringLiteral("Are you there?"));
            break;
        case 1:
            // cut() gives the number of connections it closed, and 1 shows that the user was
            // connected. The clock is then moved on, because reconnecting waits for time to pass.
            QCOMPARE(w.backend.area<MessagingSocketArea>().cut(w.myId), 1);
            w.f.clock.advance(1000);
            break;
        case 2:
            w.c().didChangeAppLifecycleState(AppLifecycleState::resumed);
            break;
        case 3: {
            w.c().openRow(0);
            // The conversation must be the current screen before pop(), or the inbox itself would
            // be taken off.
            QVERIFY(WidgetTest::waitFor([&] { return w.root.navigator.currentScreen() != w.screen; }));
            QVERIFY(w.root.navigator.pop());
            break;
        }
        }
        // Waits for the new request and for the end of the refresh, since the list read below is
        // filled in once the answer has arrived.
        QVERIFY(WidgetTest::waitFor([&] { return w.channelLoads() > before && !w.c().isRefreshing(); }));
        if (trigger == 0)
            QCOMPARE(w.c().visibleChannels().first().lastMessage->content, QStringLiteral("Are you there?"));
    }

    // End to end: Maya's reply moves her conversation to the top with its badge.
    void aReplyFromMayaReordersTheList()
    {
        InboxWorld w;
        // A second conversation is made before the inbox opens, as with Maya's alone there would
        // be no order to change.
        const auto priya = TaskTest::waitForTask(
            DMService::instance().getOrCreateDirectChannel(QStringLiteral("partner-priya"), w.token));
        QVERIFY(priya.success());
        w.open();
        const QString maya = w.mayaChannelId();
        // Later than Maya's seeded messages, so the order does not rest on a tie.
        w.f.clock.advance(1000);
        TaskTest::waitForTask(
            DMService::instance().sendMessage(priya.data()->channelId, QStringLiteral("hello"), w.token));
        // The message was sent through the service and not from a screen, so the inbox is asked to
        // reload. With Priya's conversation on top, Maya's has a place to rise from.
        w.c().loadChannels();
        QVERIFY(WidgetTest::waitFor([&] { return w.c().visibleChannels().first().channelId != maya; }));
        w.f.clock.advance(60'000);
        TaskTest::waitForTask(DMService::instance().sendMessage(maya, QStringLiteral("Hi Maya!"), w.token));
        // Read before the reply arrives, so that the badge can be checked as exactly one more.
        const qint64 unread = w.c().channels().last().unreadCount;
        // Maya's answer is timed by the fixture's clock and comes when this much has passed.
        w.f.clock.advance(DmArea::kPartnerReplyMs);
        // Her channel may be on top before the last refresh has ended, so the test waits for both
        // before it reads the row.
        QVERIFY(WidgetTest::waitFor(
            [&] { return w.c().visibleChannels().first().channelId == maya && !w.c().isRefreshing(); }));
        const DmInboxRow top = w.screen->model()->rows().first();
        QVERIFY(top.unread);
        QCOMPARE(top.badge, QString::number(unread + 1));
        // The reply is plain text, so the preview shows the message unchanged.
        QCOMPARE(top.preview, w.c().visibleChannels().first().lastMessage->content);
    }

    // A pull at the top of the list reloads it, over the empty view too.
    void pullToRefresh()
    {
        ApiTestFixture f;
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
        f.server.on("GET", QStringLiteral("/dm/channels"), FakeResponse::json({ { "channels", Json::array() } }));
        // The preview is given its channels and not sent to fetch them, so the first request the
        // server sees comes from the pull.
        std::unique_ptr<DMInboxScreen> screen(DMInboxScreen::preview(true, {}, QStringLiteral("me")));
        screen->resize(400, 700);
        screen->show();
        QWidget* viewport = screen->listView()->viewport();
        const QPoint start(200, 100);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        // A pull of 160 downwards, from 100 to 260. A move has no button of its own, hence
        // NoButton; the held left button in the next argument is what makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 260), viewport->mapToGlobal(QPointF(200, 260)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(200, 260));
        QVERIFY(f.server.waitForRequests(1));
        QVERIFY(WidgetTest::waitFor([&] { return !screen->controller()->isRefreshing(); }));
        // The reload succeeded with an empty list, so the title is the one for no conversations
        // and not the one for a failed load.
        QCOMPARE(screen->listView()->emptyTitle(), QStringLiteral("No conversations yet"));
    }
};

TALVIO_TEST_MAIN(TestDmInbox)
#include "tst_dm_inbox.moc"

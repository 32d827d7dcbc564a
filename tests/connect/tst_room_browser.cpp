/*
 * Drives the room search screen with real key presses and mouse clicks against a fake HTTP server
 * and a test clock, then checks what is shown, what was requested and which screen is on top. A
 * keystroke starts a wait, the wait ends in a search request, and the answer fills a model that
 * the list and the card delegate read. Most tests script the server's answers by hand, while the
 * last one runs the same path against a fake backend that keeps its own groups. Waiting goes
 * through the test clock, so a test has to advance it before a delayed search can run.
 */
#include "app/core/navigation/navigator.h"
#include "app/features/call/older_room/video_room_screen.h"
#include "app/features/connect/map/glyph_button.h"
#include "app/features/connect/rooms/create_room_controller.h"
#include "app/features/connect/rooms/create_room_created_view.h"
#include "app/features/connect/rooms/create_room_form.h"
#include "app/features/connect/rooms/create_room_screen.h"
#include "app/features/connect/rooms/room_browser_controller.h"
#include "app/features/connect/rooms/room_browser_screen.h"
#include "app/features/connect/rooms/room_card_delegate.h"
#include "app/features/connect/rooms/room_list_model.h"
#include "app/utils/wire_json.h"
#include "tests/connect/party_rig.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Builds one room as the search endpoint would send it. A null name, count or max leaves its key
// out instead of sending a JSON null, which is how the tests reach the defaults for missing
// fields. An empty name is not null, so it is sent as an empty string.
Json roomAnswer(const char* id, Json name, const char* type, Json count, Json max = nullptr)
{
    Json room = { { "room_id", id }, { "room_type", type }, { "created_at", "2026-12-15T12:00:00.123456+00:00" } };
    if (!count.is_null())
        room["current_participant_count"] = count;
    if (!max.is_null())
        room["max_participants"] = max;
    if (!name.is_null())
        room["room_name"] = name;
    return room;
}

// The total stays 0 even when rooms are passed in. The card tests still expect results from such
// an answer, so the screen has to go by the list and not by this number.
Json roomsAnswer(Json rooms)
{
    return Json { { "rooms", std::move(rooms) }, { "total", 0 } };
}

const char kSearch[] = "/video/rooms/search";
// Start of the log line that join() counts to learn how often permissions were asked for. A change
// to the logged text breaks that count, not the joining itself.
const char kPermissionLine[] = "🎥 VideoPermissions: macOS platform";

// A signed-in browser screen on a visible navigator. Members are built in declaration order and
// destroyed in reverse, so the server and clock in rig exist before the screen and outlive the
// navigator. The screen is handed to the navigator by push() and is not deleted here.
struct BrowserRig {
    PartyRig rig;
    RootNavigator root;
    RoomBrowserScreen* screen = nullptr;

    BrowserRig()
    {
        root.navigator.show();
        screen = new RoomBrowserScreen;
        root.navigator.push(screen);
    }
    RoomBrowserController& c() const { return *screen->controller(); }
    int searches() const { return int(rig.f.server.requestsTo(QString::fromLatin1(kSearch), "GET").size()); }
    // Types with 100 ms of clock time after each key. That is shorter than the 300 ms wait, so a
    // whole word leads to one search, and on return 100 ms of the last wait have already passed.
    // Characters must be Latin-1, since toLatin1() turns others into 0.
    void type(const QString& text)
    {
        for (const QChar ch : text) {
            QTest::keyClick(screen->searchField(), ch.toLatin1());
            rig.run(100);
        }
    }
};

} // namespace

// Qt Test runs the private slots as tests and calls a test once per row of the slot with the same
// name plus _data. Each test builds its own rig or fixture, so none depends on what an earlier one
// typed or answered.
class TestRoomBrowser : public QObject {
    Q_OBJECT

private slots:
    // One search 300 ms after the last keystroke, with the trimmed text and a limit of 30; blank
    // text searches nothing.
    void debouncedSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("query");
        QTest::newRow("grace") << "grace"
                               << "grace";
        // The trailing space is a keystroke too and restarts the wait: when the test checks for no
        // request, 349 ms have passed since the "e" but only 299 ms since the space.
        QTest::newRow("trimmed") << "  grace "
                                 << "grace";
        QTest::newRow("spaces only") << "   " << QString();
    }
    void debouncedSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, query);
        BrowserRig b;
        b.rig.f.server.on("GET", kSearch, FakeResponse::json(roomsAnswer(Json::array())));
        QCOMPARE(b.screen->contentShown(), QStringLiteral("initial"));
        for (const QChar ch : typed) {
            QTest::keyClick(b.screen->searchField(), ch.toLatin1());
            b.rig.f.clock.advance(50);
        }
        // The loop already advanced 50 ms after the last key, so this reaches 299 ms, one short of
        // the wait. settle() then gives a request sent too early the chance to arrive before the
        // count is checked.
        b.rig.f.clock.advance(249);
        QVERIFY(ServerTime::settle());
        QCOMPARE(b.searches(), 0);
        // The searching state begins with the keystroke, not with the request, so it is already on
        // here although nothing was sent. Blank text never turns it on.
        QCOMPARE(b.c().isSearching(), !query.isEmpty());
        QVERIFY(b.rig.runUntil([&] { return !b.c().isSearching(); }, 1000));
        if (query.isEmpty()) {
            QCOMPARE(b.searches(), 0);
            QCOMPARE(b.screen->contentShown(), QStringLiteral("initial"));
            return;
        }
        QCOMPARE(b.searches(), 1);
        const RecordedRequest sent = b.rig.f.server.requestsTo(QString::fromLatin1(kSearch)).constFirst();
        QCOMPARE(sent.queryValue("q"), query);
        QCOMPARE(sent.queryValue("limit"), QStringLiteral("30"));
        QCOMPARE(b.screen->contentShown(), QStringLiteral("noResults"));
    }

    // Each card: the name, its initial, the type chip, the count followed by " members" (one as
    // well), and "Join" in the accent colour, a full group's card too.
    void cards_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("members");
        QTest::newRow("named group") << R"({"n":"grace church","t":"GROUP","c":3})"
                                     << "grace church"
                                     << "G"
                                     << "Group"
                                     << "3 members";
        // A missing name gets the "Unnamed Group" text and its initial, while the empty name in
        // the next row stays empty and gets "?". The two cases must not be merged.
        QTest::newRow("no name, 1 members") << R"({"t":"ONE_ON_ONE","c":1})"
                                            << "Unnamed Group"
                                            << "U"
                                            << "1-on-1"
                                            << "1 members";
        QTest::newRow("empty name") << R"({"n":"","t":"RANDOM"})"
                                    << ""
                                    << "?"
                                    << "Random"
                                    << "0 members";
        QTest::newRow("interest") << R"({"n":"Psalms","t":"INTEREST_BASED","c":7})"
                                  << "Psalms"
                                  << "P"
                                  << "Interest"
                                  << "7 members";
        // The flag is two code points and four UTF-16 units but one visible character. Taking the
        // first QChar as the initial would cut it apart, so this row expects the whole flag.
        QTest::newRow("a flag first") << R"({"n":"🇫🇮 helsinki","t":"GROUP","c":4})"
                                      << QString::fromUtf16(u"🇫🇮 helsinki") << QString::fromUtf16(u"🇫🇮") << "Group"
                                      << "4 members";
        QTest::newRow("unlisted type") << R"({"n":"Elders","t":"PRIVATE","c":2})"
                                       << "Elders"
                                       << "E"
                                       << "PRIVATE"
                                       << "2 members";
        QTest::newRow("full, of the default ten, keeps the accent Join") << R"({"n":"Youth","t":"GROUP","c":10})"
                                                                         << "Youth"
                                                                         << "Y"
                                                                         << "Group"
                                                                         << "10 members";
    }
    void cards()
    {
        QFETCH(QString, answer);
        const Json given = WireJson::parse(answer.toUtf8());
        BrowserRig b;
        // The short keys are unpacked here: "n" and "c" may be absent and become null, which
        // roomAnswer() leaves out. The "t" key must be in every row, because reading a missing key
        // from a const object has no fallback.
        b.rig.f.server.on("GET", kSearch,
            FakeResponse::json(roomsAnswer(Json::array({ roomAnswer("room-1", given.value("n", Json(nullptr)),
                given["t"].get<std::string>().c_str(), given.value("c", Json(nullptr))) }))));
        b.type(QStringLiteral("g"));
        QVERIFY(b.rig.runUntil([&] { return b.c().hasSearched(); }));
        QCOMPARE(b.screen->contentShown(), QStringLiteral("results"));
        const QModelIndex index = b.screen->model()->index(0);
        QTEST(index.data(RoomListModel::NameRole).toString(), "name");
        QTEST(index.data(RoomListModel::LetterRole).toString(), "letter");
        QTEST(index.data(RoomListModel::TypeRole).toString(), "chip");
        QTEST(index.data(RoomListModel::MembersRole).toString(), "members");

        // The card as drawn: its "Join" pill is filled with the accent colour.
        const RoomsStyle style = RoomsStyle::current();
        RoomCardDelegate delegate(style);
        QStyleOptionViewItem option;
        // One list row at the origin, made up of the card's height plus the spacing between cards.
        // The image has the same size, so joinRect() gives coordinates that can be read from the
        // image directly.
        option.rect = QRect(0, 0, 400, RoomCardDelegate::kCardHeight + RoomCardDelegate::kSpacing);
        QImage card(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        card.fill(Qt::transparent);
        QPainter painter(&card);
        delegate.paint(&painter, option, index);
        painter.end();
        const QRectF join = RoomCardDelegate::joinRect(option.rect);
        // Inside the pill's rounded end, left of its label.
        const QPoint inPill(int(join.left() + 6), int(join.center().y()));
        // QColor::rgb() leaves out alpha, so this compares the colour alone. The room has no max
        // here, so the row with 10 members is a full group that must still show the accent.
        QCOMPARE(card.pixelColor(inPill).rgb(), style.accent.rgb());
    }

    // An answer for a text no longer in the field is dropped: the newer search's results win and
    // an emptied field keeps the first state; results on screen stay while a newer search runs.
    void staleAnswerDropped()
    {
        BrowserRig b;
        QPointer<ResponseWriter> late;
        // The handler names the room after the query, and holds back the answer for "gra" by
        // keeping its writer. The second search can therefore finish first, which is the order
        // this test needs.
        b.rig.f.server.on("GET", kSearch, [&late](const RecordedRequest& request) {
            const QString q = request.queryValue("q");
            if (q != QLatin1String("gra"))
                return FakeResponse::json(roomsAnswer(Json::array({ roomAnswer("new", q.toStdString(), "GROUP", 1) })));
            // The first search answers when the test says so.
            return FakeResponse::manual([&late](ResponseWriter* writer) { late = writer; }, 200, "application/json");
        });
        b.type(QStringLiteral("gra"));
        QVERIFY(b.rig.runUntil([&] { return b.searches() == 1; }));
        b.type(QStringLiteral("ce"));
        QVERIFY(b.rig.runUntil([&] { return b.searches() == 2 && !b.c().results().isEmpty(); }));
        QCOMPARE(b.c().results().first().roomId, QStringLiteral("new"));
        // The late answer for "gra" comes and goes.
        QVERIFY(b.rig.runUntil([&] { return bool(late); }));
        late->write(WireJson::dumpUtf8(roomsAnswer(Json::array({ roomAnswer("old", "gra", "GROUP", 1) }))));
        late->finish();
        // Gives the old answer time to reach the controller. Without this wait the checks below
        // would pass simply because nothing had arrived yet.
        b.rig.run(500);
        QCOMPARE(b.c().results().size(), 1);
        QCOMPARE(b.c().results().first().roomId, QStringLiteral("new"));
        // Typing on keeps the list on screen, with the spinner, until the newer answer.
        QTest::keyClick(b.screen->searchField(), 's');
        QVERIFY(b.c().isSearching());
        QCOMPARE(b.screen->contentShown(), QStringLiteral("results"));
        // The clear button empties the field and returns to the first state at once, and the
        // pending search never runs.
        QTest::mouseClick(b.screen->clearButton(), Qt::LeftButton);
        QVERIFY(b.screen->searchField()->text().isEmpty());
        QCOMPARE(b.screen->contentShown(), QStringLiteral("initial"));
        // Well past the 300 ms wait started by the "s", so a search still pending after the clear
        // would have raised the count to 3.
        b.rig.run(1000);
        QCOMPARE(b.searches(), 2);
        QCOMPARE(b.screen->contentShown(), QStringLiteral("initial"));
    }

    // Here the request is already on its way when the field is emptied, so stopping the wait is
    // not enough and the answer itself must be ignored. It carries a room on purpose: if it were
    // accepted, the screen would show results and hasSearched() would be true.
    void emptiedWhileSearchRuns()
    {
        BrowserRig b;
        QPointer<ResponseWriter> held;
        b.rig.f.server.on("GET", kSearch,
            FakeResponse::manual([&held](ResponseWriter* writer) { held = writer; }, 200, "application/json"));
        b.type(QStringLiteral("grace"));
        QVERIFY(b.rig.runUntil([&] { return b.searches() == 1; }));
        QVERIFY(b.rig.runUntil([&] { return bool(held); }));
        b.screen->searchField()->clear();
        held->write(WireJson::dumpUtf8(roomsAnswer(Json::array({ roomAnswer("r", "Grace", "GROUP", 1) }))));
        held->finish();
        b.rig.run(1000);
        QCOMPARE(b.screen->contentShown(), QStringLiteral("initial"));
        QVERIFY(!b.c().hasSearched());
    }

    // Without a session the search ends without a request, yet it still counts as done, so the
    // screen shows no results instead of staying in the searching state. Signing out comes after
    // the rig, which starts signed in.
    void signedOutSearchFindsNothing()
    {
        BrowserRig b;
        PartyRig::signIn(QString(), QString());
        b.type(QStringLiteral("grace"));
        QVERIFY(b.rig.runUntil([&] { return b.c().hasSearched(); }));
        QCOMPARE(b.searches(), 0);
        QCOMPARE(b.screen->contentShown(), QStringLiteral("noResults"));
    }

    // The rows fix the order of the checks after a tap. A full group is refused before permissions
    // are asked for (0 asks), while a missing session is noticed only afterwards (1 ask). Full
    // means the count has reached the limit: 10 of the default 10 and 51 of 50 are refused, 9 of
    // 10 joins.
    void join_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("max"); // 0: absent, 10 by default
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("snackBar");
        QTest::addColumn<int>("permissionAsks");
        QTest::newRow("full by default") << 10 << 0 << true << "This group is full" << 0;
        QTest::newRow("over full") << 51 << 50 << true << "This group is full" << 0;
        QTest::newRow("signed out") << 3 << 0 << false << "Please sign in to join groups" << 1;
        QTest::newRow("joins") << 9 << 0 << true << QString() << 1;
    }
    void join()
    {
        QFETCH(int, count);
        QFETCH(int, max);
        QFETCH(bool, signedIn);
        QFETCH(QString, snackBar);
        BrowserRig b;
        b.rig.f.server.on("GET", kSearch,
            FakeResponse::json(roomsAnswer(Json::array(
                { roomAnswer("room-7", "Morning Devotional", "GROUP", count, max ? Json(max) : Json(nullptr)) }))));
        b.type(QStringLiteral("morning"));
        QVERIFY(b.rig.runUntil([&] { return b.c().hasSearched(); }));
        // Signing out has to wait until the search is done, because a signed-out search finds
        // nothing and there would be no card to tap.
        if (!signedIn)
            PartyRig::signIn(QString(), QString());
        QSignalSpy snackBars(b.screen->controller(), &RoomBrowserController::snackBar);
        LogCapture log;
        QListView* list = b.screen->list();
        const QRect card = list->visualRect(b.screen->model()->index(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, card.center());
        b.rig.run(200);
        QTEST(int(log.linesStartingWith(QString::fromUtf8(kPermissionLine)).size()), "permissionAsks");
        if (!snackBar.isEmpty()) {
            QCOMPARE(snackBars.size(), 1);
            QCOMPARE(snackBars.first().at(0).toString(), snackBar);
            // A refusal must leave the browser on top, not only show its message.
            QCOMPARE(b.root.navigator.currentScreen(), b.screen);
            return;
        }
        auto* room = dynamic_cast<VideoRoomScreen*>(b.root.navigator.currentScreen());
        QVERIFY(room);
        QCOMPARE(room->roomId, QStringLiteral("room-7"));
        QCOMPARE(room->token, QString::fromLatin1(PartyRig::kToken));
    }

    // Both ways to the create screen are tried: the pill, and the button that appears once a
    // search finds nothing. The pop between them brings the browser back so that it can be typed
    // into again.
    void createOpensTheCreateScreen()
    {
        BrowserRig b;
        QTest::mouseClick(b.screen->createPill(), Qt::LeftButton);
        QVERIFY(dynamic_cast<CreateRoomScreen*>(b.root.navigator.currentScreen()));
        b.root.navigator.pop();
        b.rig.f.server.on("GET", kSearch, FakeResponse::json(roomsAnswer(Json::array())));
        b.type(QStringLiteral("zzz"));
        QVERIFY(b.rig.runUntil([&] { return b.c().hasSearched(); }));
        QCOMPARE(b.screen->contentShown(), QStringLiteral("noResults"));
        QTest::mouseClick(b.screen->noResultsCreateButton(), Qt::LeftButton);
        QVERIFY(dynamic_cast<CreateRoomScreen*>(b.root.navigator.currentScreen()));
    }

    // The whole way against the stand-in service: "Morning Devotional" found and joined, the full
    // youth group refused, a group created, its code copied, and the group found by name.
    void againstTheFakeBackend()
    {
        // Uses the fixture directly instead of BrowserRig, because requests must go to the
        // backend's address and the session needs a token that this backend issued and can
        // validate.
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        PartyRig::signIn(token, backend.area<CognitoArea>().validateIdToken(token)->userId);
        RootNavigator root;
        root.navigator.show();
        auto* browser = new RoomBrowserScreen;
        root.navigator.push(browser);
        const auto settle
            = [&](const std::function<bool()>& done) { return ServerTime::runUntil(f.clock, done, 10'000); };
        // Waiting for hasSearched() alone would return at once from the second search on, as it is
        // still true from the one before. The isSearching() check works because a text change
        // turns it on immediately. The text must differ from what the field holds, or QLineEdit
        // reports no change and no search starts.
        const auto search = [&](const char* text) {
            browser->searchField()->setText(QString::fromLatin1(text));
            return settle(
                [&] { return browser->controller()->hasSearched() && !browser->controller()->isSearching(); });
        };
        // Taps the middle of the first row, so a search with at least one result must come first.
        const auto tapFirst = [&] {
            const QRect card = browser->list()->visualRect(browser->model()->index(0));
            QTest::mouseClick(browser->list()->viewport(), Qt::LeftButton, {}, card.center());
        };

        QVERIFY(search("youth"));
        QCOMPARE(browser->model()->rowCount(), 1);
        QCOMPARE(browser->controller()->results().first().currentParticipantCount, 10);
        QSignalSpy snackBars(browser->controller(), &RoomBrowserController::snackBar);
        tapFirst();
        QVERIFY(settle([&] { return !snackBars.isEmpty(); }));
        QCOMPARE(snackBars.first().at(0).toString(), QStringLiteral("This group is full"));

        QVERIFY(search("morning"));
        QCOMPARE(
            browser->model()->index(0).data(RoomListModel::NameRole).toString(), QStringLiteral("Morning Devotional"));
        // Kept before the tap so that the opened room can be compared with the very card that was
        // tapped.
        const QString devotional = browser->controller()->results().first().roomId;
        tapFirst();
        QVERIFY(settle([&] { return dynamic_cast<VideoRoomScreen*>(root.navigator.currentScreen()); }));
        QCOMPARE(dynamic_cast<VideoRoomScreen*>(root.navigator.currentScreen())->roomId, devotional);
        root.navigator.pop();

        QTest::mouseClick(browser->createPill(), Qt::LeftButton);
        auto* create = dynamic_cast<CreateRoomScreen*>(root.navigator.currentScreen());
        QVERIFY(create);
        create->form()->nameField()->setText(QStringLiteral("Evening Psalms"));
        QTest::mouseClick(create->form()->createButton(), Qt::LeftButton);
        QVERIFY(settle([&] { return create->isCreatedShown(); }));
        const QString roomId = *create->controller()->roomId();
        // The code is the first eight characters of the room id in capitals: an id starting with
        // "3f2a91bc-" gives "3F2A91BC". Both optionals are read only after the created view is
        // shown, when they have a value.
        QCOMPARE(*create->controller()->roomCode(), roomId.left(8).toUpper());
        QTest::mouseClick(create->createdView()->codeButton(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), roomId.left(8).toUpper());
        QTest::mouseClick(create->createdView()->doneButton(), Qt::LeftButton);
        QCOMPARE(root.navigator.currentScreen(), browser);
        // Lower-case "psalms" has to find "Evening Psalms", so the match ignores case and may
        // begin inside the name. Comparing ids proves it is the group just created.
        QVERIFY(search("psalms"));
        QCOMPARE(browser->controller()->results().first().roomId, roomId);
        EnvConfig::setApiBaseUrlOverride(QString());
    }
};

TALVIO_TEST_MAIN(TestRoomBrowser)
#include "tst_room_browser.moc"

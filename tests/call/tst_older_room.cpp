// The older room on the virtual clock, against the fake backend and the fake meeting client:
// joining and its failures, the five-minute countdown, times up with the camera and microphone
// paused and given back, extensions, the title rule, leaving through "End Round?", and its
// numbered debug sheet.

#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/session/user_session.h"
#include "app/features/call/debug/debug_menu.h"
#include "app/features/call/older_room/older_room_controls.h"
#include "app/features/call/older_room/older_room_top_bar.h"
#include "app/features/call/older_room/older_room_views.h"
#include "app/features/call/older_room/video_room_screen.h"
#include "app/features/coins/extension_modal.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/wake_lock_plugin.h"
#include "app/utils/flag_notifier.h"
#include "app/services/call/chime_service.h"
#include "app/utils/flag_notifier.h"
#include "app/widgets/modals/base_dialog.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/device_rows.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/fake_wake_lock.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/tracked_events.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

using Json = nlohmann::ordered_json;

// Builds the body of the room-details reply, and absent things are left out instead of being sent
// empty: no room name gives no "room_name" key, and a member without a name has no "username".
// With (true, "Ann") the room has one participant, user-ann, and no name.
Json olderRoomDetails(bool withMember, std::optional<const char*> memberName,
    std::optional<const char*> roomName = std::nullopt, bool userFirst = false)
{
    Json room { { "room_id", "room-7" }, { "room_type", "GROUP" }, { "created_at", "2026-12-15T20:00:00.000000Z" } };
    if (roomName)
        room["room_name"] = *roomName;
    // Order matters in this list. Ada goes in before Ann, so a room that simply took the first
    // participant as the partner would pick the user, and the "the user listed first" row would
    // fail.
    Json members = Json::array();
    // The user is a member of the room too ("user-ada" is the sample meeting's own attendee).
    if (userFirst)
        members.push_back(
            { { "user_id", "user-ada" }, { "username", "Ada" }, { "joined_at", "2026-12-15T20:00:00.000000Z" } });
    if (withMember) {
        Json member { { "user_id", "user-ann" }, { "joined_at", "2026-12-15T20:00:00.000000Z" } };
        if (memberName)
            member["username"] = *memberName;
        members.push_back(member);
    }
    // With neither person asked for, the "participants" key is missing altogether, so the rows
    // without members also cover a reply that has no list.
    if (withMember || userFirst)
        room["participants"] = members;
    return { { "room", room } };
}

// Finds a button by its exact text anywhere below the parent. Hidden buttons are passed over, and
// the result is null when nothing matches, so callers check it before they click.
QAbstractButton* olderRoomButton(QWidget* parent, const QString& text)
{
    for (auto* button : parent->findChildren<QAbstractButton*>()) {
        if (button->text() == text && button->isVisible())
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs init() before and cleanup() after every data row, so each row gets its own server,
// clock, navigator and plugins. State that a row changes, such as a server reply or the debug
// switch, is set up afresh for the next one.
class TestOlderRoom : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<RootNavigator> m_root;
    // Borrowed: init() moves the owning pointer into the plugin registry, so this one must not be
    // used once cleanup() has unregistered the plugin.
    FakeMeetingClient* m_meeting = nullptr;
    // A QPointer turns null when the screen is deleted, which is how joinsAndCounts() sees that
    // the room is really gone after the pop.
    QPointer<VideoRoomScreen> m_room;

    // Runs the fixture's clock until the predicate holds, within 20 000 ms of that clock unless
    // the test gives a tighter limit. The result has to be checked, since false means the wait
    // ended without the condition.
    bool run(const std::function<bool()>& predicate, qint64 maxMs = 20'000)
    {
        return ServerTime::runUntil(m_f->clock, predicate, maxMs);
    }
    // Returns while the room is still loading, so a test can look at the loading state or at a
    // join that fails. The token is the one init() saved in the session.
    VideoRoomScreen* open()
    {
        m_room = new VideoRoomScreen(QStringLiteral("room-7"), QStringLiteral("id-token-1"));
        m_root->navigator.push(m_room);
        m_root->navigator.show();
        return m_room;
    }
    // Waits for the end of loading only. A failed join ends loading too, as joinFailures() shows,
    // so this does not prove that the room has no error. It uses qFatal because QVERIFY returns
    // without a value and cannot be used in a function that returns a pointer.
    VideoRoomScreen* openJoined()
    {
        VideoRoomScreen* room = open();
        if (!run([room] { return !room->isLoading(); }))
            qFatal("the room did not load");
        return room;
    }
    // Read anew at each call, because sheets, dialogs and the results screen all change which
    // route is on top.
    QWidget* top() const { return m_root->navigator.topRoute()->widget(); }
    int requests(const QString& path) const { return int(m_f->server.requestsTo(path).size()); }

private slots:
    // The fixture comes first because the sign-in, the replies and the clock all belong to it. The
    // plugins and the replies must be in place before a test opens the room, as the join begins
    // from there.
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        // One hour is longer than any test here runs its clock; the longest waits are the 300 s
        // countdown and the sheet's 70 s. The token therefore does not run out halfway.
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("id-token-1")));
        auto meeting = std::make_unique<FakeMeetingClient>();
        // The raw pointer has to be taken before the move below, which leaves the unique_ptr
        // empty.
        m_meeting = meeting.get();
        PluginRegistry::instance().registerPlugin(std::move(meeting));
        FakeWakeLock::install();
        // These are the replies of a room that works. A test that needs another answer sets the
        // same method and path again before it opens the room, as joinFailures() and title() do.
        m_f->server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        m_f->server.on("GET", "/video/room/room-7", FakeResponse::json(olderRoomDetails(true, "Ann")));
        m_f->server.on("POST", "/video/room/leave", FakeResponse::json({ { "success", true } }));
        m_root = std::make_unique<RootNavigator>();
        DebugMenu::setAvailableForTesting(true);
    }
    // The order counts. The navigator goes first, taking the screens with it while the server, the
    // clock and the plugins still exist. The plugins go next, and the fixture last, because the
    // clock run in between needs it.
    void cleanup()
    {
        // An empty optional takes away the forced value, so neither init()'s true nor a row's own
        // choice in debugSheet() outlives the test.
        DebugMenu::setAvailableForTesting(std::nullopt);
        m_root.reset();
        // The room's last requests are answered before its waits run out.
        QVERIFY(ServerTime::run(m_f->clock, 60'000));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingClientPlugin::kChannel));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(WakeLockPlugin::kChannel));
        m_f.reset();
    }

    // Joined, the countdown reads "4:59" after one tick; leaving tells the backend.
    void joinsAndCounts()
    {
        // Uses open() and not openJoined(), since the loading state has to be seen before the join
        // is through.
        VideoRoomScreen* room = open();
        QVERIFY(room->isLoading());
        QVERIFY(run([room] { return !room->isLoading(); }));
        QVERIFY(!room->error());
        // The count starts at 300 s, shown as 5:00, and has not ticked yet. One second later 299 s
        // are left, which is 4 minutes and 59 seconds.
        QCOMPARE(room->topBar()->pillText(), QStringLiteral("5:00"));
        m_f->clock.advance(1000);
        QCOMPARE(room->topBar()->pillText(), QStringLiteral("4:59"));
        QVERIFY(room->layoutManager());
        m_root->navigator.pop();
        // The screen may be deleted only when the event loop next runs, so this retries. The leave
        // request is waited for after that, because it may arrive when the widget no longer
        // exists.
        QTRY_VERIFY(!m_room);
        QVERIFY(run([this] { return requests(QStringLiteral("/video/room/leave")) == 1; }, 5000));
    }

    void joinFailures_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("no credentials") << "backend"
                                        << "Failed to join room";
        QTest::newRow("meeting refused") << "meeting"
                                         << "Failed to connect to video";
    }
    void joinFailures()
    {
        QFETCH(QString, failure);
        QFETCH(QString, text);
        // Either failure is set before open(), since the room starts to join as soon as it is
        // opened. Three refusals are lined up, so a second or third attempt would be refused as
        // well.
        if (failure == QLatin1String("backend"))
            m_f->server.on("POST", "/video/room/join", FakeResponse::json({ { "error", "full" } }, 500));
        else
            m_meeting->joinOutcomes.assign(3, { .kind = FakeMeetingClient::JoinOutcome::refused });
        VideoRoomScreen* room = open();
        QVERIFY(run([room] { return !room->isLoading(); }));
        // Compared as an optional, so a room that stopped loading without setting an error fails
        // here too.
        QCOMPARE(room->error(), std::optional<QString>(text));
        // A join that failed must not start the countdown, or time would run out in a call that
        // never began.
        QVERIFY(!room->isCounting());
    }

    // The title: the first other person in the call by the engine's name for them (whatever the
    // room calls them or the group), else the room's first other member, else "Video Chat"; the
    // results' partner is the same person. The user is never taken for the partner: not in the
    // title, the badges nor the results. The people pill counts everyone in the call, the user too.
    void title_data()
    {
        QTest::addColumn<bool>("withMember");
        QTest::addColumn<bool>("memberNamed");
        QTest::addColumn<QString>("inCall"); // the other person's user id in the call, if any
        QTest::addColumn<QString>("roomName");
        QTest::addColumn<bool>("userFirst");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("resultName");
        QTest::addColumn<int>("people");
        // The room's own members do not include user-partner-1, so this name can only have come
        // from the call.
        QTest::newRow("someone in the call") << true << true << "user-partner-1"
                                             << "" << false << "user-partner-1"
                                             << "user-partner-1" << 2;
        // The room calls this person "Ann", yet the title must read "user-ann": someone present in
        // the call is named by the call, not by the room details.
        QTest::newRow("someone the room also names") << true << true << "user-ann"
                                                     << "" << false << "user-ann"
                                                     << "user-ann" << 2;
        QTest::newRow("a group with a name") << true << true << "user-ann"
                                             << "Morning Devotional" << false << "user-ann"
                                             << "user-ann" << 2;
        QTest::newRow("a named member") << true << true << ""
                                        << "" << false << "Ann"
                                        << "Ann" << 1;
        QTest::newRow("a group with a name, nobody in the call") << true << true << ""
                                                                 << "Morning Devotional" << false << "Ann"
                                                                 << "Ann" << 1;
        QTest::newRow("the user listed first") << true << true << ""
                                               << "" << true << "Ann"
                                               << "Ann" << 1;
        // The only participant is the user, so there is no partner at all: the title falls back to
        // "Video Chat", the results have no name, and the pill counts one person.
        QTest::newRow("only the user") << false << false << ""
                                       << "" << true << "Video Chat"
                                       << "" << 1;
        QTest::newRow("a member without a name") << true << false << ""
                                                 << "" << false << "Video Chat"
                                                 << "" << 1;
        QTest::newRow("nobody") << false << false << ""
                                << "" << false << "Video Chat"
                                << "" << 1;
    }
    void title()
    {
        QFETCH(bool, withMember);
        QFETCH(bool, memberNamed);
        QFETCH(QString, inCall);
        QFETCH(QString, roomName);
        QFETCH(bool, userFirst);
        QFETCH(QString, title);
        QFETCH(QString, resultName);
        QFETCH(int, people);
        // Holds the bytes that the pointer given to olderRoomDetails() refers to. The JSON makes
        // its own copy of the text, so they are needed no longer than that call.
        const QByteArray name = roomName.toUtf8();
        m_f->server.on("GET", "/video/room/room-7",
            FakeResponse::json(olderRoomDetails(withMember, memberNamed ? std::optional("Ann") : std::nullopt,
                roomName.isEmpty() ? std::nullopt : std::optional<const char*>(name.constData()), userFirst)));
        VideoRoomScreen* room = openJoined();
        // The attendee is put in after the join, muted and with the camera off, so both badges
        // must light up. Its attendee id differs from its user id, and the title is expected to
        // show the user id.
        if (!inCall.isEmpty()) {
            m_meeting->putAttendee({ .attendeeId = QStringLiteral("partner-1"),
                .externalUserId = inCall,
                .isMuted = true,
                .isVideoOn = false,
                .videoTileId = std::nullopt,
                .joinedAt = Clock::instance().now() });
        }
        m_f->clock.advance(100);
        QCOMPARE(room->topBar()->state().title, title);
        // The badges are the other person's (muted, camera off), never the user's own.
        QCOMPARE(room->topBar()->state().isMuted, !inCall.isEmpty());
        // With nobody else in the call both badges must be off, although the user has joined muted
        // and with the camera off. That is what shows that the badges do not describe the user.
        QCOMPARE(room->topBar()->state().isVideoOff, !inCall.isEmpty());
        QCOMPARE(room->findChild<OlderRoomCountPill*>()->count(), people);
        room->navigateToResults(SessionEndReason::completed);
        auto* results = qobject_cast<VideoCallResultsScreen*>(top());
        QVERIFY(results);
        // A missing partner name is read as an empty string, so the rows without a partner accept
        // either form.
        QCOMPARE(results->result.partnerName.value_or(QString()), resultName);
    }

    // The room joins as the engine does, with the camera off and the microphone muted: it turns
    // neither on and says nothing at the join, whatever the machine has. "Mic" then unmutes a
    // microphone there is; without one it is faint and a tap only says why.
    void joinsAsTheEngineDoes_data() { addDeviceRows(); }
    void joinsAsTheEngineDoes()
    {
        QFETCH(bool, camera);
        QFETCH(bool, microphone);
        // Set before the room opens, so that the join itself already sees which devices there are.
        m_meeting->setDevices({ .camera = camera, .microphone = microphone });
        VideoRoomScreen* room = openJoined();
        m_f->clock.advance(500);
        ChimeService* engine = room->chimeService();
        QVERIFY(!engine->isVideoEnabled());
        QVERIFY(!engine->isAudioEnabled());
        // The states above would look the same if the room had turned something on and off again.
        // The counters rule that out.
        QCOMPARE(m_meeting->toggleVideoCount, 0);
        QCOMPARE(m_meeting->toggleMuteCount, 0);
        QVERIFY(!room->controls()->state().isCameraOn);
        QVERIFY(!room->controls()->state().isMicOn);
        QCOMPARE(room->controls()->state().isMicAvailable, microphone);
        // No word about the devices at the join.
        for (QWidget* widget : QApplication::allWidgets()) {
            // A snack bar could sit under any parent, so every widget of the application is looked
            // at. If one turns up, its message becomes the failure text.
            if (auto* snackBar = qobject_cast<CSnackBarView*>(widget))
                QVERIFY2(false, qPrintable(snackBar->message()));
        }

        room->toggleAudio();
        m_f->clock.advance(500);
        // With a microphone the tap reaches the engine once and turns the sound on. Without one
        // the count stays at 0, so the tap must be stopped before it gets to the meeting client.
        QCOMPARE(m_meeting->toggleMuteCount, microphone ? 1 : 0);
        QCOMPARE(engine->isAudioEnabled(), microphone);
    }

    // The results take the room's place only: the room browser stays under them, and a sheet
    // still open above the room goes with it.
    void resultsReplaceTheRoom_data()
    {
        QTest::addColumn<bool>("sheetOpen");
        QTest::newRow("the room on top") << false;
        QTest::newRow("a sheet above the room") << true;
    }
    void resultsReplaceTheRoom()
    {
        QFETCH(bool, sheetOpen);
        auto* browser = new QLabel(QStringLiteral("room browser"));
        m_root->navigator.push(browser);
        VideoRoomScreen* room = openJoined();
        if (sheetOpen) {
            room->showExtensionModal();
            QVERIFY(run([this] { return qobject_cast<ExtensionModal*>(top()); }, 1000));
        }
        room->navigateToResults(SessionEndReason::completed);
        QTRY_VERIFY(qobject_cast<VideoCallResultsScreen*>(top()));
        // The root's own route, the browser and the results make three. With the sheet open there
        // were four, so both the sheet and the room must have gone while the browser kept its
        // place at index 1.
        QCOMPARE(m_root->navigator.depth(), 3);
        QCOMPARE(m_root->navigator.routeAt(1)->widget(), static_cast<QWidget*>(browser));
        // Going back from the results must lead to the browser and never to the room that has
        // ended.
        m_root->navigator.pop();
        QTRY_COMPARE(top(), static_cast<QWidget*>(browser));
    }

    // Time is up at zero whatever the connection: the sheet opens, the camera and microphone that
    // were on are turned off, and only those come back when it closes.
    void timesUp_data()
    {
        QTest::addColumn<bool>("micOnBefore");
        QTest::addColumn<bool>("offline");
        QTest::newRow("microphone on") << true << false;
        QTest::newRow("microphone already muted") << false << false;
        QTest::newRow("while disconnected") << true << true;
    }
    void timesUp()
    {
        QFETCH(bool, micOnBefore);
        QFETCH(bool, offline);
        VideoRoomScreen* room = openJoined();
        ChimeService* engine = room->chimeService();
        // Toggles only when the present state differs from the wanted one, so the test does not
        // depend on how the room joins. The camera is switched on in every row.
        if (engine->isAudioEnabled() != micOnBefore)
            room->toggleAudio();
        if (!engine->isVideoEnabled())
            room->toggleVideo();
        QVERIFY(run([&] { return engine->isAudioEnabled() == micOnBefore && engine->isVideoEnabled(); }, 1000));
        if (offline)
            m_f->connectivity->change({ ConnectivityResult::none });
        // The countdown has been running since the join, so the toggles above must have taken less
        // than a second for the sheet to be still closed at this point. The next 1000 ms then
        // carry the count past zero.
        m_f->clock.advance(299'000);
        QVERIFY(!room->isExtensionModalOpen());
        m_f->clock.advance(1000);
        QVERIFY(room->isExtensionModalOpen());
        auto* sheet = qobject_cast<ExtensionModal*>(top());
        QVERIFY(sheet);
        QVERIFY(run([engine] { return !engine->isVideoEnabled() && !engine->isAudioEnabled(); }, 1000));
        // Remembers whether the end of time did the muting. It stays false when the microphone was
        // already muted, and so the sound is not given back in that row.
        QCOMPARE(room->audioMutedForTimesUp(), micOnBefore);
        m_root->navigator.removeRoute(sheet);
        QVERIFY(run([room] { return !room->isExtensionModalOpen(); }, 1000));
        QVERIFY(run([engine] { return engine->isVideoEnabled(); }, 1000));
        // A fixed wait, because in the muted row nothing should change: waiting for a condition
        // would succeed at once and leave a wrong unmute no time to show itself.
        m_f->clock.advance(500);
        QCOMPARE(engine->isAudioEnabled(), micOnBefore);
    }

    // Both sheets get only what the room passes: tier none, 70 s, the room's own callbacks and
    // nothing of a group, of coins or of a partner, however many people the call holds; only the
    // times-up sheet has a time-out handler.
    void sheetsGetOnlyTheRoomsArguments_data()
    {
        QTest::addColumn<bool>("timesUp");
        QTest::newRow("times up") << true;
        QTest::newRow("long press on the heart") << false;
    }
    void sheetsGetOnlyTheRoomsArguments()
    {
        QFETCH(bool, timesUp);
        VideoRoomScreen* room = openJoined();
        for (const char* id : { "p-1", "p-2", "p-3" })
            m_meeting->putAttendee({ .attendeeId = QStringLiteral("att-%1").arg(id),
                .externalUserId = QString::fromLatin1(id),
                .isMuted = false,
                .isVideoOn = true,
                .videoTileId = std::nullopt,
                .joinedAt = Clock::instance().now() });
        // The three attendees and the user make four. A room that passed its head count on would
        // therefore differ visibly from the group size of 2 expected below.
        QVERIFY(run([room] { return room->chimeService()->participants().size() == 4; }, 1000));
        // Has to exist before the sheet opens, because the event for showing the sheet is taken
        // from it at the end.
        TrackedEvents tracked;
        if (timesUp)
            m_f->clock.advance(300'000);
        else
            room->showExtensionModal();
        QVERIFY(run([this] { return qobject_cast<ExtensionModal*>(top()) != nullptr; }, 1000));
        const ExtensionModalOptions& options = qobject_cast<ExtensionModal*>(top())->options();
        QCOMPARE(options.userTier, SubscriptionTier::none);
        QCOMPARE(options.timeoutSeconds, 70);
        QVERIFY(!options.isGroupRoom && !options.isTeamMode && !options.isBibleStudy && !options.isPrivateRoom);
        QCOMPARE(options.groupSize, 2);
        QCOMPARE(options.myPartySize, 1);
        QVERIFY(!options.roomId && !options.token);
        QVERIFY(options.onExtend && options.onShowPaywall);
        // Only the presence of a handler is compared: the sheet opened by the countdown has one,
        // and the one opened by hand has none.
        QCOMPARE(bool(options.onTimeout), timesUp);
        QVERIFY(!options.onExtendWithCoins && !options.onExtendLegacy && !options.onEndCall);
        QVERIFY(!options.onPartnerExtended && !options.onGroupExtensionGranted);
        QVERIFY(!options.partnerExtendedNotifier && !options.partnerCommittedNotifier);
        const QList<TrackedEvents::Event> shown = tracked.take(QStringLiteral("extension_modal_shown"));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.constFirst().properties.value(QStringLiteral("is_group_room")), QVariant(false));
    }

    // Every confirmed choice is applied: 15 minutes restarts the count at 15:00, unlimited stops it.
    void extensions_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("pill");
        QTest::addColumn<bool>("counting");
        QTest::newRow("15 minutes") << int(ArcadeExtension::fifteenMinutes) << "15:00" << true;
        QTest::newRow("unlimited") << int(ArcadeExtension::unlimited) << "∞" << false;
    }
    void extensions()
    {
        QFETCH(int, choice);
        QFETCH(QString, pill);
        QFETCH(bool, counting);
        VideoRoomScreen* room = openJoined();
        m_f->clock.advance(300'000);
        QVERIFY(room->isExtensionModalOpen());
        // The choice goes straight to the room's handler and not through the sheet's buttons.
        // Fifteen minutes give 900 s, so the pill reads 15:00 at once.
        room->handleArcadeExtension(ArcadeExtension(choice), false);
        QCOMPARE(room->topBar()->pillText(), pill);
        QCOMPARE(room->isCounting(), counting);
        // Of the two choices only unlimited sets this flag; after fifteen minutes it is still
        // false.
        QCOMPARE(room->wasExtended(), !counting);
    }

    // The sheet's own time-out ends the round as completed; Escape on the sheet changes nothing of
    // that, nor brings back the camera and microphone.
    void sheetTimeoutShowsResults_data()
    {
        QTest::addColumn<bool>("escapeOnSheet");
        QTest::newRow("left alone") << false;
        QTest::newRow("Escape on the sheet") << true;
    }
    void sheetTimeoutShowsResults()
    {
        QFETCH(bool, escapeOnSheet);
        VideoRoomScreen* room = openJoined();
        ChimeService* engine = room->chimeService();
        m_f->clock.advance(300'000);
        const QPointer<ExtensionModal> sheet = qobject_cast<ExtensionModal*>(top());
        QVERIFY(sheet);
        if (escapeOnSheet) {
            // Waits until both devices are off before Escape is pressed. Otherwise the check below
            // could not tell "stayed off" from "not yet turned off".
            QVERIFY(run([engine] { return !engine->isVideoEnabled() && !engine->isAudioEnabled(); }, 1000));
            QWidget* focused = QApplication::focusWidget();
            // The key goes to the focused widget when that lies inside the sheet, as a real key
            // press would, and otherwise to the sheet itself.
            QTest::keyClick(focused && sheet->isAncestorOf(focused) ? focused : sheet.data(), Qt::Key_Escape);
            m_f->clock.advance(5000);
            QCOMPARE(top(), sheet.data());
            QVERIFY(room->isExtensionModalOpen());
            QVERIFY(!room->isCounting());
            QVERIFY(!engine->isVideoEnabled() && !engine->isAudioEnabled());
        }
        // The sheet gives up after 70 s, so 75 s leave some room. In the Escape row 5 s of the 70
        // have already passed.
        QVERIFY(run([this] { return qobject_cast<VideoCallResultsScreen*>(top()) != nullptr; }, 75'000));
        QCOMPARE(qobject_cast<VideoCallResultsScreen*>(top())->result.reason, SessionEndReason::completed);
    }

    // "End" asks "End Round?"; "Stay" keeps the call, "Next Match" shows the results as leftEarly.
    void endRound()
    {
        VideoRoomScreen* room = openJoined();
        room->endCall();
        QAbstractButton* stay = olderRoomButton(top(), QStringLiteral("Stay"));
        QVERIFY(stay);
        stay->click();
        QCOMPARE(top(), room);
        room->endCall();
        // The second question is a new dialog, so its buttons are looked up again; nothing from
        // the first one is reused.
        QAbstractButton* next = olderRoomButton(top(), QStringLiteral("Next Match"));
        QVERIFY(next);
        next->click();
        auto* results = qobject_cast<VideoCallResultsScreen*>(top());
        QVERIFY(results);
        QCOMPARE(results->result.reason, SessionEndReason::leftEarly);
        QCOMPARE(results->result.roomId, QStringLiteral("room-7"));
    }

    // The heart is lit for 500 ms after a tap; the heart shows only with the "hearts" flag.
    void heart()
    {
        VideoRoomScreen* room = openJoined();
        room->sendHeart();
        QVERIFY(room->heartHighlighted());
        // Ten milliseconds past the 500, so the light must be out by now.
        m_f->clock.advance(510);
        QVERIFY(!room->heartHighlighted());
        // This test turns no flag on, so the bar has no heart, although sendHeart() called
        // directly still lights the highlight.
        QVERIFY(!room->controls()->labels().contains(QStringLiteral("Heart")));
        QCOMPARE(room->controls()->labels(), (QStringList { "Mic", "Camera", "End" }));
    }

    // The numbered sheet and the pill's gestures, in a development build only.
    void debugSheet_data()
    {
        QTest::addColumn<bool>("development");
        QTest::newRow("development") << true;
        QTest::newRow("production") << false;
    }
    void debugSheet()
    {
        QFETCH(bool, development);
        // Replaces the value from init() before the room is opened, as the pill's gestures are
        // checked right after the join.
        DebugMenu::setAvailableForTesting(development);
        VideoRoomScreen* room = openJoined();
        QCOMPARE(room->topBar()->hasPillGestures(), development);
        room->onTimerTap();
        // A tap cuts the count to 5 s in development. In production it must leave the count alone,
        // so the comparison has to come out false.
        QCOMPARE(room->remainingSeconds() == 5, development);
        room->showDebugMenu();
        auto* menu = qobject_cast<DebugMenu*>(top());
        // In production no sheet opens, so the cast of the top widget gives null and the rest of
        // the test does not apply.
        QCOMPARE(menu != nullptr, development);
        if (!menu)
            return;
        QCOMPARE(menu->labels(),
            (QStringList { "1. Extension Modal (fresh)", "2. Extension Modal (already extended)",
                "3. Extension Modal (max extensions)", "4. Show Extension Modal", "5. Trigger Time's Up",
                "8. Leave confirmation", "9. Set timer to 5 sec", "10. Toggle permanent connection" }));
        menu->button(QStringLiteral("10. Toggle permanent connection"))->click();
        QCOMPARE(top(), room);
        QVERIFY(room->isUnlimited());
        QVERIFY(!room->isCounting());
        room->debugTogglePermanentConnection();
        // Switching the permanent connection off starts a full count of 300 s. It does not go back
        // to the 5 s that the tap on the timer had set earlier.
        QCOMPARE(room->remainingSeconds(), 300);
        QVERIFY(room->isCounting());
    }
};

// The include below is needed because the class with Q_OBJECT is defined in a .cpp file and not in
// a header.
TALVIO_TEST_MAIN(TestOlderRoom)
#include "tst_older_room.moc"

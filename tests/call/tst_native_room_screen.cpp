// The native room's screen on the virtual clock, against the fake backend and the fake meeting
// client: which layers each kind of call shows, the whole key table, the floating video's corner
// moves, the layout requests and the manual pin, the toggles, and the developer menu.

#include "app/core/session/user_session.h"
#include "app/features/call/coach/ai_assistant_overlay.h"
#include "app/features/call/coach/coach_style.h"
#include "app/features/call/debug/debug_menu.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/in_call/chat_bubble.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/messages_overlay.h"
#include "app/features/call/native_room/end_call_modal.h"
#include "app/features/call/native_room/native_room_layers.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/call/video_room_controller.h"
#include "app/features/call/views/call_reaction_list.h"
#include "app/features/call/views/draggable_pip_widget.h"
#include "app/features/call/views/left_side_controls.h"
#include "app/features/call/views/mock_participants.h"
#include "app/features/call/views/pip_layout.h"
#include "app/features/call/views/reactions_picker.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "app/features/call/views/video_layout_switcher.h"
#include "app/features/call/views/video_tile_config.h"
#include "app/features/coins/extension_success_overlay.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/wake_lock_plugin.h"
#include "app/services/call/chime_service.h"
#include "host/plugins/unavailable_plugins.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/material_icons.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/fake_wake_lock.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

using NativeArgs = VideoRoomScreenV2::Args;
using Layer = NativeRoomLayers::Layer;

// The two flags choose the kind of call. The fixed name, room and token mark it as a real call,
// unlike the empty argument set that the mock-match tests pass to open().
NativeArgs screenArgs(bool isDMCall, bool isAudioOnly = false)
{
    return NativeArgs { .roomId = QStringLiteral("room-42"),
        .token = QStringLiteral("id-token-1"),
        .partnerName = QStringLiteral("Maya"),
        .partnerAvatar = std::nullopt,
        .isAudioOnly = isAudioOnly,
        .isDMCall = isDMCall };
}

// The one remote person of a connected call. Its id, partner-1, is what attendeeForIndex() expects
// back for index 0, and the join time is read from Clock so that it agrees with the time the tests
// advance.
MeetingAttendee screenPartner()
{
    return MeetingAttendee { .attendeeId = QStringLiteral("partner-1"),
        .externalUserId = QStringLiteral("user-partner-1"),
        .isMuted = false,
        .isVideoOn = true,
        .videoTileId = 41,
        .joinedAt = Clock::instance().now() };
}

} // namespace

// Each test drives one room at a time through a navigator, mostly by calling the room's own slots
// or sending it key events, then advances the fixture's clock and reads the state back. Qt calls
// init() and cleanup() around every test function and every data row, so no row sees the state of
// another. Mock matches come from open({}), calls that go through the fake backend from
// openConnected(). Timers move when m_f->clock is advanced, while focus changes and deferred
// deletions need the real event loop, hence the QTRY_ macros.
class TestNativeRoomScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Holds the navigator that the rooms and sheets are pushed on. cleanup() destroys it before
    // the fixture, while the clock and the server can still serve what the closing room sends.
    std::unique_ptr<RootNavigator> m_root;
    // Borrowed: init() moves the object into the plugin registry, so this pointer may be used only
    // until cleanup() unregisters the meeting plugin.
    FakeMeetingClient* m_meeting = nullptr;
    // Turns null by itself when the room is deleted. Tests that pop a room wait on it, and lambdas
    // that may outlive the room read it instead of a plain pointer.
    QPointer<VideoRoomScreenV2> m_room;

    // Replaces m_room, so a test that needs a second room pops the first and waits for m_room to
    // become null before calling this again. Otherwise it could no longer tell when the old room
    // has gone.
    VideoRoomScreenV2* open(NativeArgs args)
    {
        m_room = new VideoRoomScreenV2(std::move(args));
        m_root->navigator.push(m_room);
        m_root->navigator.show();
        // Qt gives keyboard focus to widgets of the active window, and the tests that check
        // hasFocus() depend on that.
        QApplication::setActiveWindow(&m_root->navigator);
        return m_room;
    }
    // The limit is virtual time, 20 s unless given. The result tells whether the condition came
    // true within it, so callers wrap it in QVERIFY where the condition must hold.
    bool run(const std::function<bool()>& predicate, qint64 maxMs = 20'000)
    {
        return ServerTime::runUntil(m_f->clock, predicate, maxMs);
    }
    // Brings a call up in two steps: first the local side joins and connects, then the partner
    // appears in the meeting. The attendee is added after the connection so that it arrives as
    // someone joining a running call.
    VideoRoomScreenV2* openConnected(NativeArgs args)
    {
        VideoRoomScreenV2* room = open(std::move(args));
        // QVERIFY cannot be used here because it expands to a plain return, which does not compile
        // in a function that returns a pointer. qFatal stops the run instead, as no later check
        // would mean anything without a call.
        if (!run([room] {
                VideoRoomController* c = room->controller();
                // The null check comes first: the room can be asked before its controller has a
                // service, and the predicate is evaluated repeatedly while the join is under way.
                return c->chimeService() && !c->isJoiningChime() && c->chimeService()->isConnected();
            }))
            qFatal("the call did not come up");
        m_meeting->putAttendee(screenPartner());
        run([room] { return room->controller()->partnerJoined(); }, 1000);
        return room;
    }
    // The widget of the uppermost route: the room itself when nothing covers it, otherwise the
    // sheet or menu pushed over it.
    QWidget* top() const { return m_root->navigator.topRoute()->widget(); }
    // Layers become plain integers so that a list of them can be a test data column and be printed
    // by QCOMPARE.
    static QList<int> layers(std::initializer_list<Layer> list)
    {
        QList<int> numbers;
        for (Layer layer : list)
            numbers << int(layer);
        return numbers;
    }
    // Keeps the order in which the room reports its layers. QCOMPARE compares lists element by
    // element, so the expected lists must name the layers in that same order, not just the same
    // set.
    static QList<int> presentOf(const VideoRoomScreenV2* room)
    {
        QList<int> numbers;
        for (Layer layer : room->layers()->presentLayers())
            numbers << int(layer);
        return numbers;
    }
    // A key pressed where the room has focus.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Sends a press and a release through normal event delivery, unlike the tests that call
        // handleHardwareKeyboardEvent() to see its return value. The 10 ms that follow count
        // towards the timings checked afterwards.
        QTest::keyClick(m_room, Qt::Key(key), modifiers);
        m_f->clock.advance(10);
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // Saving is asynchronous, so it is waited for here. A room opened by the test then finds
        // the session complete.
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("id-token-1")));
        UserSession::instance().saveUserId(QStringLiteral("user-me"));
        auto meeting = std::make_unique<FakeMeetingClient>();
        // The pointer must be taken before the move below, which leaves the unique_ptr empty.
        m_meeting = meeting.get();
        PluginRegistry::instance().registerPlugin(std::move(meeting));
        // Answers every audio session request with "unavailable", which
        // speakerFlipsWithoutASession() relies on.
        PluginRegistry::instance().registerPlugin(std::make_unique<UnavailableAudioSession>());
        FakeWakeLock::install();
        // The default answers let a call join, leave and end. They are set before any room exists
        // because joining starts as soon as one is opened; a test that wants another answer
        // registers the same path again first, as viewChoice() does.
        m_f->server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        m_f->server.on("POST", "/video/room/leave", FakeResponse::json({ { "success", true } }));
        m_f->server.on("POST", "/video/session/end", FakeResponse::json({ { "success", true } }));
        m_root = std::make_unique<RootNavigator>();
        // Makes the debug menu available whatever the build. pillGestures() overrides this for its
        // production row.
        DebugMenu::setAvailableForTesting(true);
    }

    // The order matters: the widgets go first, then the clock runs so that the requests they
    // started can finish, then the plugins those requests may use are removed, and the fixture
    // with its clock and server goes last.
    void cleanup()
    {
        // An empty optional removes the override, so the availability forced by one test does not
        // leak into the next.
        DebugMenu::setAvailableForTesting(std::nullopt);
        m_root.reset();
        // The room's last requests are answered before its waits run out.
        QVERIFY(ServerTime::run(m_f->clock, 60'000));
        // From here on m_meeting must not be used; the next init() sets it to a new object.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(MeetingClientPlugin::kChannel));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(AudioSessionPlugin::kChannel));
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(WakeLockPlugin::kChannel));
        m_f.reset();
    }

    // ---- views and layers ----

    // Joining shows the connecting view, a failed join the error view with "Go Back", a mock
    // match the call at once.
    void viewChoice()
    {
        // Registered before the room opens, since the join request goes out at once. It takes the
        // place of the good answer from init().
        m_f->server.on("POST", "/video/room/join", FakeResponse::json({ { "error", "busy" } }, 500));
        VideoRoomScreenV2* room = open(screenArgs(false));
        // No time has passed yet, so the join cannot have been answered and the connecting view is
        // still the one chosen.
        QCOMPARE(room->currentView(), VideoRoomScreenV2::View::connecting);
        QVERIFY(room->findChild<QWidget*>(QStringLiteral("nativeRoomConnecting"))->isVisible());
        QVERIFY(!room->layers()->isVisible());
        QVERIFY(run([room] { return room->currentView() == VideoRoomScreenV2::View::error; }));
        auto* error = room->findChild<DesktopRoomErrorView*>(QStringLiteral("nativeRoomError"));
        QVERIFY(error->isVisible());
        // The icon, 24 pixels, the text, 24 pixels, the button.
        QCoreApplication::sendPostedEvents();
        // Layout requests are posted events. Without delivering them the children could still have
        // the geometry from before the error view was shown.
        const QWidget* icon = error->findChild<MaterialIconView*>();
        QVERIFY(icon);
        const QRect text = error->message()->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. An icon in rows
        // 0 to 47 has bottom 47; with the text starting at row 72 the gap is 72 - 47 - 1 = 24.
        QCOMPARE(text.top() - icon->geometry().bottom() - 1, 24);
        QCOMPARE(error->backButton()->geometry().top() - text.bottom() - 1, 24);
        QAbstractButton* back = nullptr;
        for (auto* button : error->findChildren<QAbstractButton*>()) {
            if (button->text() == QLatin1String("Go Back"))
                back = button;
        }
        QVERIFY(back);
        back->click();
        // The room is deleted by the event loop some time after the click, so this waits in real
        // time for the guarded pointer to clear.
        QTRY_VERIFY(!m_room);

        // With empty arguments there is nothing to join, so the call view is there without
        // advancing the clock. The title comes from entry 0 of the mock table, the partner.
        VideoRoomScreenV2* mock = open({});
        QCOMPARE(mock->currentView(), VideoRoomScreenV2::View::call);
        QVERIFY(mock->layers()->isVisible());
        QCOMPARE(mock->layers()->topBarView()->title(), MockParticipants::table()[0].value("name").toString());
    }

    // The coach's card and the messages are as wide as their column, 16 from the left and 88 from
    // the right, however wide the room (the captions take no room yet).
    void panelColumnFillsItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 400;
        QTest::newRow("wide") << 1200;
    }
    void panelColumnFillsItsWidth()
    {
        QFETCH(int, width);
        VideoRoomScreenV2* room = open({});
        room->resize(width, 800);
        // A opens the coach, S the captions and C the messages, so all the panels share the column
        // while it is measured.
        for (int key : { Qt::Key_A, Qt::Key_S, Qt::Key_C })
            press(key);
        NativeRoomLayers* layers = room->layers();
        // For a room 400 wide the column is 400 - 16 - 88 = 296, and for one 1200 wide it is 1096.
        const int column = layers->width() - 16 - 88;
        // The coach's widget is larger than its visible card, because it also has to hold the
        // shadow on both sides. The margin is taken off left and right before comparing, so it is
        // the card that must start at 16; the messages have no such margin and are compared
        // directly.
        const int margin = CoachStyle::standard().cardShadowMargin;
        QVERIFY(layers->coachOverlay()->isVisible());
        QCOMPARE(layers->coachOverlay()->geometry().adjusted(margin, 0, -margin, 0).left(), 16);
        QCOMPARE(layers->coachOverlay()->width() - 2 * margin, column);
        QVERIFY(layers->messages()->isVisible());
        QCOMPARE(layers->messages()->x(), 16);
        QCOMPARE(layers->messages()->width(), column);
    }

    // The tiles and the chat's bubbles know the local user by one name: the persona the tiles
    // show as the local user's is the sender of one's own bubbles, whatever the display name.
    void oneNameForTheLocalPersona()
    {
        VideoRoomScreenV2* room = open({});
        // Index 1 is the local user and index 0 the partner in the room's participant list. Other
        // tests lean on this order, for example when they pin index 1 or swap the view to it.
        const QVariantMap own = room->participants().value(1);
        QVERIFY(VideoTileRecord::read(own, room->videoTileConfig()).isLocal);
        QVERIFY(!VideoTileRecord::read(room->participants().value(0), room->videoTileConfig()).isLocal);
        // The display name passed here matches nobody, so the bubble can count as local only
        // through the persona's name.
        QVERIFY(ChatBubble::isLocal(own.value(QStringLiteral("name")).toString(), QStringLiteral("Somebody Else")));
    }

    // A second extension while the first one's confirmation shows: the confirmation, still the
    // same, says the latest one.
    void theConfirmationSaysTheLatestExtension()
    {
        VideoRoomScreenV2* room = open({});
        room->applyExtension(15);
        // A guarded pointer, so that the later comparison fails if the overlay was deleted and
        // replaced rather than updated in place.
        const QPointer<ExtensionSuccessOverlay> shown = room->layers()->extensionSuccessOverlay();
        QVERIFY(shown);
        // Copied before the second extension, because the same overlay will then carry the new
        // text.
        const QString first = shown->message();
        // One second later the first confirmation is still showing, which is the case this test
        // needs.
        m_f->clock.advance(1000);
        room->handleArcadeExtension(ArcadeExtension::unlimited, false);
        QCOMPARE(room->layers()->extensionSuccessOverlay(), shown.data());
        // The controller holds the latest message, and the overlay must match it as well as differ
        // from the first one.
        QCOMPARE(shown->message(), room->controller()->extensionSuccessMessage);
        QVERIFY(shown->message() != first);
        QVERIFY(shown->isUnlimited());
    }

    // Each row names a kind of call, a state to put it in, and the exact ordered list of layers
    // expected. A new layer, or a change in stacking order, has to be entered in the rows it
    // affects.
    void layerPresence_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QList<int>>("present");
        // The usual list for a mock match. Rows that expect exactly this list show that their
        // state adds and removes no layer.
        const QList<int> oneToOne = layers({ Layer::videoLayout, Layer::controls, Layer::coachButton, Layer::utilityBar,
            Layer::heartColumn, Layer::floatingReactions, Layer::topBar });
        QTest::newRow("mock match") << "mock"
                                    << "" << oneToOne;
        // A call between friends has no coach, utility bar, hearts or floating reactions; audio
        // only also loses the video and the controls layer.
        QTest::newRow("friends, video") << "dm"
                                        << "" << layers({ Layer::videoLayout, Layer::controls, Layer::topBar });
        QTest::newRow("friends, audio only") << "audio"
                                             << "" << layers({ Layer::audioOnly, Layer::topBar });
        QTest::newRow("fair quality") << "mock"
                                      << "fair"
                                      << layers({ Layer::videoLayout, Layer::networkWarning, Layer::controls,
                                             Layer::coachButton, Layer::utilityBar, Layer::heartColumn,
                                             Layer::floatingReactions, Layer::topBar });
        QTest::newRow("poor quality") << "mock"
                                      << "poor"
                                      << layers({ Layer::videoLayout, Layer::networkWarning, Layer::controls,
                                             Layer::coachButton, Layer::utilityBar, Layer::heartColumn,
                                             Layer::floatingReactions, Layer::topBar });
        // Of the quality levels tried here, fair and poor bring the warning layer, while
        // disconnected leaves the list as it was.
        QTest::newRow("disconnected: no banner") << "mock"
                                                 << "disconnected" << oneToOne;
        QTest::newRow("reconnecting") << "mock"
                                      << "reconnecting"
                                      << layers({ Layer::videoLayout, Layer::controls, Layer::coachButton,
                                             Layer::utilityBar, Layer::heartColumn, Layer::floatingReactions,
                                             Layer::topBar, Layer::reconnecting });
        QTest::newRow("captions only make the column")
            << "mock"
            << "captions"
            << layers({ Layer::videoLayout, Layer::controls, Layer::coachButton, Layer::utilityBar, Layer::heartColumn,
                   Layer::panelColumn, Layer::floatingReactions, Layer::topBar });
        QTest::newRow("captions are not shown between friends")
            << "dm"
            << "captions" << layers({ Layer::videoLayout, Layer::controls, Layer::topBar });
        QTest::newRow("extension success")
            << "mock"
            << "extended"
            << layers({ Layer::videoLayout, Layer::controls, Layer::coachButton, Layer::utilityBar, Layer::heartColumn,
                   Layer::floatingReactions, Layer::topBar, Layer::extensionSuccess });
        // The same layers as for two people: the controls layer stays present, and only the widget
        // inside it changes. layerPresence() checks that difference separately.
        QTest::newRow("three people: group controls") << "mock"
                                                      << "group" << oneToOne;
    }
    void layerPresence()
    {
        QFETCH(QString, call);
        QFETCH(QString, state);
        QFETCH(QList<int>, present);
        // Both friend calls go through the fake backend and differ in the audio-only flag alone.
        // The mock match needs no connection.
        VideoRoomScreenV2* room
            = call == QLatin1String("mock") ? open({}) : openConnected(screenArgs(true, call == "audio"));
        VideoRoomController* c = room->controller();
        using Quality = VideoRoomController::ConnectionQuality;
        // The state is applied after the call is up, through the controller for connection states
        // and through the room for the rest. A state that matches no branch leaves the call as it
        // was opened.
        if (state == QLatin1String("fair"))
            c->setConnectionQuality(Quality::fair);
        else if (state == QLatin1String("poor"))
            c->setConnectionQuality(Quality::poor);
        else if (state == QLatin1String("disconnected"))
            c->setConnectionQuality(Quality::disconnected);
        else if (state == QLatin1String("reconnecting"))
            c->startReconnecting();
        else if (state == QLatin1String("captions"))
            press(Qt::Key_S);
        else if (state == QLatin1String("extended"))
            room->applyExtension(15);
        else if (state == QLatin1String("group"))
            room->debugAddParticipant();
        // Compared without waiting for any animation, so a layer counts as present as soon as its
        // state is set.
        QCOMPARE(presentOf(room), present);
        // The controls layer holds one of two widgets: the left column with three people, the
        // usual call controls with two. An audio-only call has neither.
        QCOMPARE(room->layers()->leftControls() != nullptr, state == QLatin1String("group"));
        QCOMPARE(room->layers()->callControls() != nullptr, state != QLatin1String("group") && call != "audio");
        // The capture boundary holds every layer; the photo's veil, flash and pill lie outside it.
        QCOMPARE(room->captureBoundary(), room->layers());
        QVERIFY(room->layers()->isAncestorOf(room->layers()->topBarView()));
    }

    // The video of a call between friends fills the screen; any other sits inset and rounded under
    // the top bar.
    void layoutPlacement()
    {
        VideoRoomScreenV2* mock = open({});
        mock->resize(400, 800);
        // At 400 by 800 the inset is 8 at the left, right and bottom and 60 at the top: 400 - 16 =
        // 384 wide and 800 - 60 - 8 = 732 high.
        QCOMPARE(mock->layers()->layoutFrame()->geometry(), QRect(8, 60, 384, 732));
        // The first room must be gone before the second is opened, because open() points m_room at
        // the new one.
        m_root->navigator.pop();
        QTRY_VERIFY(!m_room);
        VideoRoomScreenV2* dm = openConnected(screenArgs(true));
        dm->resize(400, 800);
        QCOMPARE(dm->layers()->layoutFrame()->geometry(), QRect(0, 0, 400, 800));
    }

    // The group column fades in over 300 ms and slides in over 350 ms; the heart column rises
    // from 88 to 272 above the bottom over 350 ms, and all go back when hidden.
    void controlsMotion()
    {
        VideoRoomScreenV2* room = open({});
        room->resize(400, 800);
        // A third person switches the controls to the group column, which the rest of the test
        // measures. It starts hidden.
        room->debugAddParticipant();
        // Lets anything set moving by the new participant come to rest, so that the values below
        // are resting values.
        m_f->clock.advance(400);
        NativeRoomLayers* layers = room->layers();
        QWidget* column = layers->leftControls();
        QVERIFY(column);
        // The distance from the bottom edge of the 800-pixel room. A column whose last row is 711
        // gives 800 - 711 - 1 = 88.
        const auto heartBottom = [layers] { return 800 - layers->heartColumnView()->geometry().bottom() - 1; };
        QCOMPARE(layers->groupControlsShown(), 0.0);
        // Hidden, the column rests one and a half of its own widths to the left of the edge: a
        // column 80 wide would stand at -120.
        QCOMPARE(column->x(), -qRound(1.5 * column->width()));
        QCOMPARE(heartBottom(), 88);
        press(Qt::Key_Space);
        // With the 10 ms from press() this is 150 ms into the motion, half of the fade and less
        // than half of the slide. The checks below use wide bounds so that they don't depend on
        // the easing curve.
        m_f->clock.advance(140);
        QVERIFY(layers->groupControlsShown() > 0.2 && layers->groupControlsShown() < 0.8);
        QVERIFY(column->x() < 0);
        QVERIFY(heartBottom() > 88 && heartBottom() < 272);
        // 550 ms in total, past the end of both the 300 ms and the 350 ms animation, so exact end
        // values can be compared.
        m_f->clock.advance(400);
        QCOMPARE(layers->groupControlsShown(), 1.0);
        QCOMPARE(column->x(), 0);
        QCOMPARE(heartBottom(), 272);
        press(Qt::Key_Space);
        // Hiding takes as long as showing, so 410 ms after the key everything is back at its
        // starting place.
        m_f->clock.advance(400);
        QCOMPARE(layers->groupControlsShown(), 0.0);
        QCOMPARE(heartBottom(), 88);
    }

    // ---- keyboard ----

    void keyTable_data()
    {
        // The effect names the one thing a key may change. keyTable() checks every effect on every
        // row, so a key that did something besides its own effect would fail too.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Space") << int(Qt::Key_Space) << "controls";
        QTest::newRow("M") << int(Qt::Key_M) << "mic";
        QTest::newRow("V") << int(Qt::Key_V) << "camera";
        QTest::newRow("Enter") << int(Qt::Key_Return) << "swap";
        QTest::newRow("numpad Enter") << int(Qt::Key_Enter) << "swap";
        // The room claims this key although no checked state changes. That differs from K below,
        // which the room does not claim and lets pass to others.
        QTest::newRow("F") << int(Qt::Key_F) << "nothing";
        QTest::newRow("P") << int(Qt::Key_P) << "pipSize";
        QTest::newRow("S") << int(Qt::Key_S) << "captions";
        QTest::newRow("A") << int(Qt::Key_A) << "coach";
        QTest::newRow("C") << int(Qt::Key_C) << "messages";
        QTest::newRow("L") << int(Qt::Key_L) << "split";
        // The window starts in the top right corner, from where an arrow sends it to the top left.
        QTest::newRow("Left") << int(Qt::Key_Left) << "corner";
        QTest::newRow("unlisted K") << int(Qt::Key_K) << "passes";
    }
    void keyTable()
    {
        QFETCH(int, key);
        QFETCH(QString, effect);
        VideoRoomScreenV2* room = open({});
        room->resize(400, 800);
        m_f->clock.advance(50);
        VideoRoomController* c = room->controller();
        const bool mic = c->isMicEnabled();
        const bool camera = c->isVideoEnabled();
        // Two people start in the floating-window layout, so the switcher's child must be a
        // PiPLayout with a small window. The cast gives null for any other layout.
        auto* pipLayout = qobject_cast<PiPLayout*>(room->layers()->switcher()->child());
        QVERIFY(pipLayout && pipLayout->pip());
        // Kept as a value before the key, since the size is compared after the layout has had time
        // to change.
        const QSizeF pipSize = pipLayout->pip()->currentSize();

        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // The handler is called directly because its return value is part of what is tested: true
        // when the room takes the key, false when it leaves it.
        const bool handled = room->handleHardwareKeyboardEvent(&event);
        // A full second, so that any animation or engine answer set off by the key has finished
        // before the state is read.
        m_f->clock.advance(1000);
        QCOMPARE(handled, effect != QLatin1String("passes"));
        // M and V also bring up the controls, so that the changed button can be seen.
        QCOMPARE(room->showControls(), effect == "controls" || effect == "mic" || effect == "camera");
        QCOMPARE(c->isMicEnabled() != mic, effect == QLatin1String("mic"));
        QCOMPARE(c->isVideoEnabled() != camera, effect == QLatin1String("camera"));
        QCOMPARE(room->isViewSwapped(), effect == QLatin1String("swap"));
        QCOMPARE(room->showCaptions(), effect == QLatin1String("captions"));
        QCOMPARE(room->showAIAssistant(), effect == QLatin1String("coach"));
        QCOMPARE(room->chatFeature()->showMessages, effect == QLatin1String("messages"));
        QCOMPARE(room->layoutMode() == VideoLayoutMode::split, effect == QLatin1String("split"));
        QCOMPARE(room->pipCorner() == PiPCorner::topLeft, effect == QLatin1String("corner"));
        if (effect == QLatin1String("pipSize")) {
            // Looked up again rather than reusing the earlier pointer, since the layout may have
            // been rebuilt in the meantime.
            auto* pip = qobject_cast<PiPLayout*>(room->layers()->switcher()->child())->pip();
            QVERIFY(pip->currentSize() != pipSize);
        }
        // A repeat and a release do nothing.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        // The last constructor argument marks the event as an auto-repeat. Without this rule a
        // held M would keep switching the microphone on and off.
        QVERIFY(!room->handleHardwareKeyboardEvent(&repeat));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QVERIFY(!room->handleHardwareKeyboardEvent(&release));
    }

    // The chat panel opened by C takes no focus, nor when a message redraws it; its field takes
    // the focus when clicked. Whatever has focus, that field too, a key of the table acts once and
    // never reaches the field (C closes the panel); a key the table does not list is typed.
    void keysWhileTheChatFieldHasFocus_data()
    {
        // Includes the arrows and Space, which a text field would normally use itself; here they
        // must reach the room's table instead.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect");
        QTest::newRow("C closes the panel") << int(Qt::Key_C) << "messages";
        QTest::newRow("M") << int(Qt::Key_M) << "mic";
        QTest::newRow("V") << int(Qt::Key_V) << "camera";
        QTest::newRow("Space") << int(Qt::Key_Space) << "controls";
        QTest::newRow("L") << int(Qt::Key_L) << "split";
        QTest::newRow("Left") << int(Qt::Key_Left) << "corner";
        QTest::newRow("Down") << int(Qt::Key_Down) << "corner";
        QTest::newRow("unlisted K is typed") << int(Qt::Key_K) << "typed";
    }
    void keysWhileTheChatFieldHasFocus()
    {
        QFETCH(int, key);
        QFETCH(QString, effect);
        VideoRoomScreenV2* room = open({});
        room->resize(400, 800);
        m_f->clock.advance(50);
        // Focus is given through the event loop, so this waits in real time. The later focus
        // checks mean something only once the room has had it.
        QTRY_VERIFY(room->hasFocus());
        press(Qt::Key_C);
        QVERIFY(room->chatFeature()->showMessages);
        MessagesOverlay* panel = room->layers()->messages();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(room->hasFocus());
        // Delivers a chat message as if the partner had sent it, which makes the open panel
        // redraw. The focus must still be with the room afterwards.
        room->handleDataMessage(QStringLiteral("chat"), Json { { "text", "hi" } }, QStringLiteral("partner-1"));
        m_f->clock.advance(100);
        QCOMPARE(room->chatFeature()->messages().size(), 1);
        QVERIFY(room->hasFocus());
        QTest::mouseClick(panel->field(), Qt::LeftButton);
        QTRY_VERIFY(panel->field()->hasFocus());

        VideoRoomController* c = room->controller();
        // Read after the panel is open and the field has focus, so the comparison below covers the
        // tested key and nothing before it.
        const bool mic = c->isMicEnabled();
        const bool camera = c->isVideoEnabled();
        // Sent to the field, not to the room, so the key has to be caught on its way. If it were
        // handled twice, a toggle such as M would return to its old value and the check below
        // would fail.
        QTest::keyClick(panel->field(), Qt::Key(key));
        m_f->clock.advance(1000);
        // A key click without modifiers types the lower-case letter, so K gives "k". For each key
        // of the table the field must stay empty.
        QCOMPARE(panel->field()->text(), effect == u"typed" ? QStringLiteral("k") : QString());
        // The panel is already open here, so C closes it; each other key must leave it open.
        QCOMPARE(room->chatFeature()->showMessages, effect != u"messages");
        QCOMPARE(c->isMicEnabled() != mic, effect == u"mic");
        QCOMPARE(c->isVideoEnabled() != camera, effect == u"camera");
        QCOMPARE(room->showControls(), effect == u"controls" || effect == u"mic" || effect == u"camera");
        QCOMPARE(room->layoutMode() == VideoLayoutMode::split, effect == u"split");
        QCOMPARE(room->pipCorner() == PiPCorner::topLeft, effect == u"corner");
    }

    // Escape asks first in a mock match and is left to that question while it is open; a call
    // between friends ends at once.
    void escape()
    {
        VideoRoomScreenV2* room = open({});
        press(Qt::Key_Escape);
        QVERIFY(run([room] { return room->isShowingEndCallModal(); }, 1000));
        // Taken with the question already open, so an unchanged depth later means that no second
        // question was pushed.
        const int depth = m_root->navigator.depth();
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Returning false leaves the key to the question itself.
        QVERIFY(!room->handleHardwareKeyboardEvent(&again));
        m_f->clock.advance(500);
        QCOMPARE(m_root->navigator.depth(), depth);
        QVERIFY(room->isShowingEndCallModal());
        QVERIFY(!room->isEndingCall());
    }
    // The shortcuts act while the room's sheets are open: M toggles the microphone, and Escape
    // asks to end the call over every sheet alike (the sheet stays under the question); a
    // sheet's own ✕ still closes it.
    void shortcutsOverSheets_data()
    {
        // closes tells whether the sheet is gone afterwards, asksToEnd whether the question to end
        // the call has opened. In these rows exactly one of them is true.
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("asksToEnd");
        QTest::newRow("options sheet, Escape") << "options"
                                               << "escape" << false << true;
        QTest::newRow("options sheet, its ✕") << "options"
                                              << "close" << true << false;
        QTest::newRow("chat history, Escape") << "history"
                                              << "escape" << false << true;
        QTest::newRow("times-up sheet, Escape") << "timesUp"
                                                << "escape" << false << true;
        QTest::newRow("reactions picker, Escape") << "picker"
                                                  << "escape" << false << true;
    }
    void shortcutsOverSheets()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, closeBy);
        QFETCH(bool, closes);
        QFETCH(bool, asksToEnd);
        VideoRoomScreenV2* room = open({});
        // The room has taken the keyboard after its first frame; a key pressed over the sheet
        // does not take it back.
        m_f->clock.advance(100);
        // Counted before the sheet opens, to tell a sheet pushed as a route from one shown inside
        // the room.
        const int depth = m_root->navigator.depth();
        if (sheet == u"options")
            room->onUtilityTap();
        else if (sheet == u"history")
            room->showChatHistory();
        else if (sheet == u"timesUp")
            room->showTimesUpModal();
        else
            room->showReactionsPicker();
        m_f->clock.advance(100);
        const bool picker = sheet == u"picker";
        // The picker is a child of the room and adds no route; the others are routes of their own.
        // That is why the depth grows by 0 for the picker and by 1 for the rest.
        QPointer<QWidget> shown = picker ? static_cast<QWidget*>(room->findChild<ReactionsPicker*>()) : top();
        // If a sheet had failed to open, top() would return the room, which the second half of
        // this check rules out.
        QVERIFY(shown && shown != room);
        QCOMPARE(m_root->navigator.depth(), depth + (picker ? 0 : 1));
        if (closeBy == u"escape") {
            const bool mic = room->controller()->isMicEnabled();
            // Keys go to whatever has focus, as real typing would, or to the top widget when
            // nothing does. It is evaluated anew for each key because focus may have moved after
            // M.
            const auto focused = [this] { return QApplication::focusWidget() ? QApplication::focusWidget() : top(); };
            QTest::keyClick(focused(), Qt::Key_M);
            m_f->clock.advance(1000);
            QCOMPARE(room->controller()->isMicEnabled(), !mic);
            // Handling M must not pull the focus back into the room from the open sheet.
            if (sheet == u"options")
                QVERIFY(QApplication::focusWidget() && !room->isAncestorOf(QApplication::focusWidget()));
            QTest::keyClick(focused(), Qt::Key_Escape);
        } else {
            // The ✕ is the widget under its own place, not hidden by the sheet's title.
            QAbstractButton* close = nullptr;
            for (QAbstractButton* button : shown->findChildren<QAbstractButton*>())
                close = button->accessibleName() == u"Close" ? button : close;
            QVERIFY(close);
            // geometry() is relative to the button's parent, while childAt() below takes a point
            // of the sheet. The two agree when the button is a direct child of the sheet.
            const QPoint centre = close->geometry().center();
            QWidget* hit = shown->childAt(centre);
            // The click may land on a child of the button, which counts as well. Anything else at
            // this place would be covering the button.
            QVERIFY(hit == close || close->isAncestorOf(hit));
            QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(shown, centre));
        }
        m_f->clock.advance(500);
        bool stillShown = shown && shown->isVisible();
        // A sheet that is a route may lie under the question, so it counts as still shown while it
        // is anywhere in the navigator's stack. The picker has no route and is judged by its
        // visibility.
        if (!picker) {
            stillShown = false;
            for (int i = 0; i < m_root->navigator.depth(); ++i)
                stillShown = stillShown || (shown && m_root->navigator.routeAt(i)->widget() == shown);
        }
        QCOMPARE(!stillShown, closes);
        QCOMPARE(room->isShowingEndCallModal(), asksToEnd);
        QVERIFY(!room->isEndingCall());
    }

    void escapeEndsAFriendCallAtOnce()
    {
        VideoRoomScreenV2* dm = openConnected(screenArgs(true));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(dm->handleHardwareKeyboardEvent(&escape));
        // The room may be deleted before the condition is next evaluated. The lambda therefore
        // asks the guarded pointer, and a room that has gone counts as ended.
        QVERIFY(run([this] { return !m_room || m_room->isEndingCall(); }, 2000));
    }

    // Four keys from four corners make 16 rows. The direction of the arrow makes no difference:
    // from a top corner any arrow moves to the other top corner, and from a bottom corner none
    // moves the window.
    void arrowsFromEachCorner_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        const QList<std::pair<int, const char*>> keys { { Qt::Key_Left, "Left" }, { Qt::Key_Right, "Right" },
            { Qt::Key_Up, "Up" }, { Qt::Key_Down, "Down" } };
        for (const auto& [key, name] : keys) {
            QTest::addRow("top left, %s", name) << int(PiPCorner::topLeft) << key << int(PiPCorner::topRight);
            QTest::addRow("top right, %s", name) << int(PiPCorner::topRight) << key << int(PiPCorner::topLeft);
            QTest::addRow("bottom left, %s", name) << int(PiPCorner::bottomLeft) << key << int(PiPCorner::bottomLeft);
            QTest::addRow("bottom right, %s", name)
                << int(PiPCorner::bottomRight) << key << int(PiPCorner::bottomRight);
        }
    }
    void arrowsFromEachCorner()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        VideoRoomScreenV2* room = open({});
        // Puts the window in its starting corner through the same slot that reports a corner
        // change, then checks it, so a failure to set the start is not mistaken for a wrong move.
        room->onPiPCornerChanged(PiPCorner(from));
        QCOMPARE(int(room->pipCorner()), from);
        press(key);
        QCOMPARE(int(room->pipCorner()), to);
    }

    // L is not a cycle through the layouts: from the floating window it goes to the split view,
    // and from each of the other three back to the floating window.
    void lFromEachLayout_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("pip") << int(VideoLayoutMode::pip) << int(VideoLayoutMode::split);
        QTest::newRow("split") << int(VideoLayoutMode::split) << int(VideoLayoutMode::pip);
        QTest::newRow("pinned") << int(VideoLayoutMode::pinned) << int(VideoLayoutMode::pip);
        QTest::newRow("grid") << int(VideoLayoutMode::grid) << int(VideoLayoutMode::pip);
    }
    void lFromEachLayout()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        VideoRoomScreenV2* room = open({});
        room->setLayoutMode(VideoLayoutMode(from));
        // Longer than the 300 ms cross-fade, so a layout still leaving after the key can only be
        // the one that L replaced.
        m_f->clock.advance(400);
        press(Qt::Key_L);
        QCOMPARE(int(room->layoutMode()), to);
        // The layouts cross-fade: the old one goes after 300 ms.
        QVERIFY(room->layers()->switcher()->leaving());
        // With the 10 ms from press() this makes 320 ms, just past the end of the cross-fade.
        m_f->clock.advance(310);
        QVERIFY(!room->layers()->switcher()->leaving());
        // The switcher's mode is optional and is read only after the fade. It must agree with the
        // room's own mode, which changed at once.
        QCOMPARE(int(*room->layers()->switcher()->mode()), to);
    }

    // ---- layout requests ----

    // A pin holds 30 s from the last pin; the focus stays when it ends.
    void manualPinTimer()
    {
        // The first pin is at 0 s and the second at 20 s. At 40 s the first would have run out,
        // but the pin still holds; it holds at 49.9 s and is gone at 50.1 s, 30 s after the
        // second.
        VideoRoomScreenV2* room = open({});
        room->pinParticipant(1);
        QVERIFY(room->isManuallyPinned());
        m_f->clock.advance(20'000);
        room->pinParticipant(0);
        m_f->clock.advance(20'000);
        QVERIFY(room->isManuallyPinned());
        m_f->clock.advance(9'900);
        QVERIFY(room->isManuallyPinned());
        m_f->clock.advance(200);
        QVERIFY(!room->isManuallyPinned());
        // The end of the pin clears the flag and leaves the focus on the participant pinned last.
        QCOMPARE(room->focusedParticipantIndex(), 0);
    }

    // A corner tap lights the corner for 400 ms after the last tap and sends the window there.
    void cornerHighlight()
    {
        VideoRoomScreenV2* room = open({});
        room->handleCornerTap(PiPCorner::topLeft);
        QCOMPARE(room->highlightedCorner(), std::optional(PiPCorner::topLeft));
        QCOMPARE(room->pipCorner(), PiPCorner::topLeft);
        // The second tap comes at 300 ms, before the first highlight ends. At 600 ms the first
        // one's 400 ms are over and the corner must still be lit; at 710 ms the second one's are
        // over too.
        m_f->clock.advance(300);
        room->handleCornerTap(PiPCorner::topRight);
        m_f->clock.advance(300);
        QCOMPARE(room->highlightedCorner(), std::optional(PiPCorner::topRight));
        m_f->clock.advance(110);
        QVERIFY(!room->highlightedCorner());
    }

    // A long press on a half of the split view goes back to the floating window with that person large.
    void splitLongPress()
    {
        VideoRoomScreenV2* room = open({});
        room->setLayoutMode(VideoLayoutMode::split);
        // Index 1 is the local user. The floating window normally shows the partner large, so
        // having the local user large means the swapped view.
        room->handleSplitViewLongPress(1);
        QCOMPARE(room->layoutMode(), VideoLayoutMode::pip);
        QVERIFY(room->isViewSwapped());
    }

    // The attendee of a participant index: none in a mock match; else the remote attendees in the
    // meeting's order.
    void attendeeForIndex()
    {
        VideoRoomScreenV2* mock = open({});
        // A mock match has participants to show but no meeting attendees behind them, so even
        // index 0 gives nothing.
        QVERIFY(!mock->getAttendeeIdForParticipantIndex(0));
        m_root->navigator.pop();
        QTRY_VERIFY(!m_room);
        VideoRoomScreenV2* room = openConnected(screenArgs(false));
        QCOMPARE(room->getAttendeeIdForParticipantIndex(0), std::optional<QString>(QStringLiteral("partner-1")));
        // The local user is not counted, so with one partner index 1 is already past the end.
        // Indexes outside the list, negative ones included, give an empty result.
        QVERIFY(!room->getAttendeeIdForParticipantIndex(1));
        QVERIFY(!room->getAttendeeIdForParticipantIndex(-1));
    }

    // ---- toggles ----

    // The loudspeaker flag flips although the audio session answers "unavailable" here.
    void speakerFlipsWithoutASession()
    {
        VideoRoomScreenV2* room = openConnected(screenArgs(true, true));
        // The toggle is a task that waits for the audio session's answer, so it is started and
        // kept while the clock runs until it is done.
        const auto on = TaskTest::start(room->toggleSpeaker());
        QVERIFY(run([&on] { return on.done(); }, 1000));
        QVERIFY(room->isSpeakerOn());
        const auto off = TaskTest::start(room->toggleSpeaker());
        QVERIFY(run([&off] { return off.done(); }, 1000));
        QVERIFY(!room->isSpeakerOn());
    }

    // The audio-only mute goes through the engine and shows what it reports.
    void audioOnlyMute()
    {
        VideoRoomScreenV2* room = openConnected(screenArgs(true, true));
        QVERIFY(room->controller()->isMicEnabled());
        // Compared as a difference, so that calls made while connecting do not count. Exactly one
        // more shows that the mute went through the meeting client once, not just through a flag
        // in the room.
        const int toggles = m_meeting->toggleMuteCount;
        const auto muting = TaskTest::start(room->toggleAudioOnlyMute());
        QVERIFY(run([&muting] { return muting.done(); }, 5000));
        QVERIFY(!room->controller()->isMicEnabled());
        QCOMPARE(m_meeting->toggleMuteCount, toggles + 1);
    }

    // ---- the debug menu ----

    void debugButtons_data()
    {
        // The situation is set up before the menu opens: two is the state right after opening,
        // three and eight add people, and unlimited removes the time limit.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("situation");
        QTest::newRow("timer while unlimited") << "Set timer to 5 sec"
                                               << "unlimited";
        QTest::newRow("add at 8") << "Add participant"
                                  << "eight";
        QTest::newRow("add at 2") << "Add participant"
                                  << "two";
        QTest::newRow("remove at 2") << "Remove participant"
                                     << "two";
        QTest::newRow("remove at 3") << "Remove participant"
                                     << "three";
        QTest::newRow("PiP keeps 2") << "Layout: PiP (1:1)"
                                     << "two";
        QTest::newRow("PiP cuts to 2") << "Layout: PiP (1:1)"
                                       << "three";
        QTest::newRow("restore while not reconnecting") << "Restore connection"
                                                        << "two";
        QTest::newRow("partner mic") << "Toggle partner mic"
                                     << "two";
    }
    void debugButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, situation);
        VideoRoomScreenV2* room = open({});
        VideoRoomController* c = room->controller();
        if (situation == QLatin1String("unlimited"))
            room->debugTogglePermanentConnection();
        // A mock match opens with two people, so 6 more make 8 and 1 more makes 3.
        const int extra = situation == QLatin1String("eight") ? 6 : situation == QLatin1String("three") ? 1 : 0;
        for (int i = 0; i < extra; ++i)
            room->debugAddParticipant();
        const qsizetype before = room->participants().size();
        // Adding anyone beyond the first two has already switched the room to the grid, and the
        // status text must say so.
        QCOMPARE(room->debugStatusText(),
            QStringLiteral("Current: %1 participants, %2 layout").arg(before).arg(extra ? "grid" : "pip"));
        room->showDebugMenu();
        auto* menu = qobject_cast<DebugMenu*>(top());
        QVERIFY(menu);
        // Both counts are exact, so adding or removing a section or a button in the debug menu
        // means changing them here.
        QCOMPARE(menu->sectionTitles().size(), 11);
        QCOMPARE(menu->labels().size(), 38);
        QAbstractButton* target = menu->button(button);
        QVERIFY(target);
        target->click();
        // The sheet closes first.
        QCOMPARE(top(), room);
        m_f->clock.advance(3000);

        if (button == QLatin1String("Set timer to 5 sec")) {
            // Three seconds have passed since the click and the time is still 5 s: an unlimited
            // call does not count down. So the pill stays open and no extension question appears.
            QCOMPARE(c->callDuration(), std::chrono::seconds(5));
            QVERIFY(c->isUnlimited);
            QCOMPARE(room->layers()->topBarView()->pillLook().state, VideoCallTopBar::PillState::open);
            QVERIFY(!c->isExtensionModalOpen);
        } else if (button == QLatin1String("Add participant")) {
            // The room holds at most 8 people: from 2 the result is 3, and from 8 it stays at 8.
            QCOMPARE(room->participants().size(), std::min<qsizetype>(before + 1, 8));
            QCOMPARE(room->layoutMode(), VideoLayoutMode::grid);
        } else if (button == QLatin1String("Remove participant")) {
            // Two is also the lower limit, so removing from 3 and removing from 2 both end with
            // two people in the floating-window layout.
            QCOMPARE(room->participants().size(), 2);
            QCOMPARE(room->layoutMode(), VideoLayoutMode::pip);
        } else if (button.startsWith(QLatin1String("Layout: PiP"))) {
            QCOMPARE(room->participants().size(), 2);
            // Cutting back to two keeps the first two entries of the mock table and drops those
            // added later.
            QCOMPARE(room->participants()[1].value("name"), MockParticipants::table()[1].value("name"));
            QCOMPARE(room->layoutMode(), VideoLayoutMode::pip);
        } else if (button == QLatin1String("Restore connection")) {
            // Restoring is allowed when nothing was interrupted and must not start a reconnection.
            QVERIFY(!c->isReconnecting());
        } else if (button == QLatin1String("Toggle partner mic")) {
            QCOMPARE(room->participants()[0].value("isMicOn"), QVariant(false));
        }
    }

    // A tap on the pill leaves 5 s; a long press opens the menu; neither in a production build.
    void pillGestures_data()
    {
        QTest::addColumn<bool>("development");
        QTest::newRow("development") << true;
        QTest::newRow("production") << false;
    }
    void pillGestures()
    {
        QFETCH(bool, development);
        // Replaces the value set by init() before the room is built, so the whole room runs under
        // the row's setting.
        DebugMenu::setAvailableForTesting(development);
        VideoRoomScreenV2* room = open({});
        room->resize(400, 800);
        m_f->clock.advance(2000);
        VideoCallTopBar* bar = room->layers()->topBarView();
        // In the top bar's own coordinates, because the mouse events below are sent to the bar and
        // not to the room.
        const QPoint pill = bar->pillRect().center().toPoint();
        QTest::mouseClick(bar, Qt::LeftButton, {}, pill);
        m_f->clock.advance(10);
        QCOMPARE(room->controller()->callDuration() == std::chrono::seconds(5), development);
        // Fetched again after the tap, as the bar may have been replaced by then.
        bar = room->layers()->topBarView();
        QTest::mousePress(bar, Qt::LeftButton, {}, pill);
        // The button is held down while a virtual second passes, which is what makes this a long
        // press rather than a second tap.
        m_f->clock.advance(1000);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, pill);
        QCOMPARE(qobject_cast<DebugMenu*>(top()) != nullptr, development);
        // Asks for the menu directly, without the gesture. In a production build this must be
        // refused too, so the guard is not in the pill alone.
        room->showDebugMenu();
        QCOMPARE(qobject_cast<DebugMenu*>(top()) != nullptr, development);
    }

    // The reactions picker's emoji floats for 2 s.
    void reactionFromTheMenu()
    {
        VideoRoomScreenV2* room = open({});
        room->showReactionsPicker();
        // The emoji is put straight into the room's reaction list, so this checks the list's own 2
        // s lifetime: one entry at once, and none after 2010 ms.
        room->reactions()->add(QStringLiteral("🔥"));
        QCOMPARE(room->reactions()->reactions().size(), 1);
        m_f->clock.advance(2010);
        QVERIFY(room->reactions()->reactions().isEmpty());
    }
};

// The include after this line brings in the meta-object code, which is needed here because the
// Q_OBJECT class is declared in a .cpp file and not in a header.
TALVIO_TEST_MAIN(TestNativeRoomScreen)
#include "tst_native_room_screen.moc"

/*
 * Plays a desktop room call from the join to the screen that takes its place. The rig brings the
 * room together with a fake server, a virtual clock, a navigator and a record of the scripts run
 * on the meeting page. A test usually joins, advances the clock, then acts through a partner
 * message, a page event, a widget or the room itself. It reads the outcome from the room's state,
 * the scripts, the requests and the route stack. Advancing the clock fires the timers, while
 * runUntil() waits for something that completes later, such as the room's screen going away.
 */
#include "app/features/call/desktop_room/desktop_room_features.h"
#include "app/features/call/desktop_room/desktop_room_views.h"
#include "app/features/call/in_call/report_block_feature.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "app/features/call/views/video_call_top_bar.h"
#include "app/features/coins/extension_success_overlay.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/utils/flag_notifier.h"
#include "tests/call/desktop_room_rig.h"
#include "tests/connect/waiting_search.h"
#include "tests/support/test_registration.h"

#include <QApplication>
#include <QTest>

// The reason is a column of the endings table, and QTest stores columns by Qt meta type.
Q_DECLARE_METATYPE(SessionEndReason)

// The desktop room's call around its meeting, on the virtual clock: the two-minute countdown and
// the times-up sheet, the own and the partner's extensions, the requeue and every ending with
// its reason and results.
class TestDesktopRoomCall : public QObject {
    Q_OBJECT

private slots:
    // 120 ticks reach 00:00; the sheet opens on the next one, with the page in its times-up state
    // and the camera paused.
    void timesUpSheetOpensOnThe121stTick()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        QCOMPARE(rig.room().remainingSeconds(), 120);
        rig.api.clock.advance(120'000);
        // 120'000 ms bring 120 ticks and take the count from 120 to 0. Reaching zero alone opens
        // nothing: neither the sheet nor the page's times-up state may be there yet.
        QCOMPARE(rig.room().remainingSeconds(), 0);
        QVERIFY(!rig.sheet());
        QCOMPARE(rig.count(QStringLiteral("setTimesUpState(true)")), 0);

        rig.api.clock.advance(1000);
        QVERIFY(rig.sheet());
        QVERIFY(rig.room().isTimesUpModalShowing());
        // The sheet's own countdown. The requeue tests rely on it: 121 s until the sheet opens
        // plus 70 s until it runs out make 191 s.
        QCOMPARE(rig.sheet()->options().timeoutSeconds, 70);
        QCOMPARE(rig.count(QStringLiteral("setTimesUpState(true)")), 1);
        // The script's argument means "off": true pauses the camera, and isVideoOff() turns true
        // along with it.
        QCOMPARE(rig.count(QStringLiteral("toggleVideo(true)")), 1);
        QVERIFY(rig.room().isVideoOff());
        QVERIFY(rig.log.lines().contains(QStringLiteral("DesktopVideo: Video paused for Times Up modal")));
        // The heart does nothing while the times-up sheet is open, and the countdown stays stopped.
        rig.room().showExtensionModal();
        // Five more seconds would show a countdown that kept running, as a value below zero.
        rig.api.clock.advance(5000);
        QCOMPARE(rig.room().remainingSeconds(), 0);
        // The room's screen is the third route and the sheet the fourth. A depth of 5 would mean
        // the heart had opened a second sheet on top.
        QCOMPARE(rig.root.navigator.depth(), 4);
    }

    // The camera's state before the sheet decides what happens when it closes (the partner pays
    // for both here, which closes the sheet).
    void cameraPausedOnlyIfOn_data()
    {
        // The flag is the camera's state before the sheet opens, and also the state expected after
        // it has closed.
        QTest::addColumn<bool>("cameraOffBefore");
        QTest::newRow("camera on: paused, then resumed") << false;
        QTest::newRow("camera off: left alone") << true;
    }

    void cameraPausedOnlyIfOn()
    {
        QFETCH(bool, cameraOffBefore);
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        if (cameraOffBefore)
            rig.room().toggleCamera();
        // Drops what the join and the toggle above have run, so that the comparison below sees
        // only the scripts caused by the sheet.
        rig.scripts.clear();
        rig.api.clock.advance(121'000);
        QVERIFY(rig.sheet());
        // The partner covers both sides, so the room closes the sheet by itself, with no choice
        // made in it.
        rig.receive(QStringLiteral("extension"), { { "extensionType", "fifteenMinutes" }, { "coverBoth", true } });
        QVERIFY(rig.runUntil([&] { return !rig.room().isTimesUpModalShowing(); }));
        QVERIFY(!rig.sheet());
        QCOMPARE(rig.count(QStringLiteral("setTimesUpState(false)")), 1);
        // With the camera already off, not even a pause may be sent. A resume without a matching
        // pause would switch on a camera the user had turned off.
        QCOMPARE(rig.scriptsStartingWith(QStringLiteral("toggleVideo(")),
            cameraOffBefore
                ? QStringList()
                : QStringList({ QStringLiteral("toggleVideo(true)"), QStringLiteral("toggleVideo(false)") }));
        // Checks the room's own flag besides the scripts, since the two could drift apart.
        QCOMPARE(rig.room().isVideoOff(), cameraOffBefore);
        QCOMPARE(rig.log.lines().contains(QStringLiteral("DesktopVideo: Video resumed after Times Up modal")),
            !cameraOffBefore);
    }

    // What the sheet grants (paid or free), applied by the room: the time, the count, the heart,
    // the confirmation for 2500 ms and the partner's message.
    void ownExtension_data()
    {
        // Paid and free grants are mixed with the type and the cover, so both callbacks are tried
        // with each kind of extension.
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<bool>("coverBoth");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("message");
        QTest::newRow("15 minutes, paid") << false << false << true << "+15 minutes added";
        QTest::newRow("15 minutes for both, free") << false << true << false << "+15 minutes added";
        QTest::newRow("unlimited, paid") << true << false << true << "Friend request sent!";
        QTest::newRow("unlimited for both, free") << true << true << false << "Friend request sent!";
    }

    void ownExtension()
    {
        QFETCH(bool, unlimited);
        QFETCH(bool, coverBoth);
        QFETCH(bool, paid);
        QFETCH(QString, message);
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        // Leaves 120 - 50 = 70 seconds, the number an unlimited extension is expected to freeze.
        rig.api.clock.advance(50'000);
        // Asked for with false, the options carry no onTimeout, so a sheet built from them has no
        // handler for running out.
        const ExtensionModalOptions options = rig.room().extensionModalOptions(false);
        QVERIFY(!options.onTimeout);
        // The two callbacks take the same arguments and must have the same effect on the room;
        // only the way to them differs.
        const auto grant = paid ? options.onExtendWithCoins : options.onExtend;
        grant(unlimited ? ArcadeExtension::unlimited : ArcadeExtension::fifteenMinutes, coverBoth);

        QCOMPARE(rig.room().isUnlimited(), unlimited);
        // hasExtended() follows the unlimited kind only, and extensionCount() the 15-minute kind
        // only: one extension moves one of them, not both.
        QCOMPARE(rig.room().hasExtended(), unlimited);
        QCOMPARE(rig.room().extensionCount(), unlimited ? 0 : 1);
        // Fifteen minutes replace the time left and are not added to it: 70 s become 900, not 970.
        // Unlimited leaves the 70 where it was.
        QCOMPARE(rig.room().remainingSeconds(), unlimited ? 70 : 900);
        QVERIFY(rig.screen->extensionSuccess());
        QCOMPARE(rig.room().extensionSuccessMessage(), message);
        QCOMPARE(rig.room().extensionSuccessIsUnlimited(), unlimited);
        // Exactly one message goes to the partner. Its timestamp can be compared for equality
        // because the clock has not moved since the grant.
        const QList<Json> sent = rig.sentOfType("extension");
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.first()["data"]["extensionType"] == Json(unlimited ? "unlimited" : "fifteenMinutes"));
        QVERIFY(sent.first()["data"]["coverBoth"] == Json(coverBoth));
        QVERIFY(sent.first()["data"]["timestamp"] == Json(rig.api.clock.nowMs()));

        // The two steps pin the limit from both sides: still showing at 2499 ms, gone at 2500 ms.
        rig.api.clock.advance(2499);
        QVERIFY(rig.room().showExtensionSuccess());
        rig.api.clock.advance(1);
        QVERIFY(!rig.room().showExtensionSuccess());
        QVERIFY(!rig.screen->extensionSuccess());
        // An unlimited call counts no more; an extended one counts down from 15:00.
        rig.api.clock.advance(10'000);
        // Since the grant 2500 + 10'000 ms have passed, which is 12 whole ticks: 900 - 12 = 888.
        // The odd half second brings no tick.
        QCOMPARE(rig.room().remainingSeconds(), unlimited ? 70 : 888);
    }

    // A second extension while the first one's confirmation shows: the confirmation, still the
    // same, says the latest one.
    void theConfirmationSaysTheLatestExtension_data()
    {
        // The first extension is the user's own in both rows; the flag says who sends the second,
        // which decides between "sent" and "received".
        QTest::addColumn<bool>("fromPartner");
        QTest::addColumn<QString>("message");
        QTest::newRow("own 15 minutes, then own unlimited") << false << "Friend request sent!";
        QTest::newRow("own 15 minutes, then the partner's unlimited") << true << "Friend request received!";
    }
    void theConfirmationSaysTheLatestExtension()
    {
        QFETCH(bool, fromPartner);
        QFETCH(QString, message);
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        rig.api.clock.advance(50'000);
        const ExtensionModalOptions options = rig.room().extensionModalOptions(false);
        options.onExtendWithCoins(ArcadeExtension::fifteenMinutes, false);
        // A QPointer turns null when its widget is destroyed, so it shows whether the first
        // overlay lives on through the second extension.
        const QPointer<ExtensionSuccessOverlay> shown = rig.screen->extensionSuccess();
        QVERIFY(shown);
        QCOMPARE(shown->message(), QStringLiteral("+15 minutes added"));
        // One second is well inside the 2500 ms, so the second extension meets a confirmation that
        // is still showing.
        rig.api.clock.advance(1000);
        if (fromPartner)
            rig.receive(QStringLiteral("extension"), { { "extensionType", "unlimited" }, { "coverBoth", true } });
        else
            options.onExtendWithCoins(ArcadeExtension::unlimited, false);
        // The same object must still be there: the message and the unlimited look change in place,
        // without a second overlay.
        QCOMPARE(rig.screen->extensionSuccess(), shown.data());
        QCOMPARE(shown->message(), message);
        QVERIFY(shown->isUnlimited());
    }

    // The partner's "extension" message, with the times-up sheet open.
    void partnerExtension_data()
    {
        // The sheet closes only when the partner covers both. Paying for themself alone just marks
        // them as committed, and the user still has to choose.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("sheetCloses");
        QTest::addColumn<bool>("committed");
        // Typed qint64 to match the room's value, so the rows need qint64(...) too: QTest refuses
        // a plain int in this column. The count stands at 0 when the message arrives, and only the
        // 15-minute cover lifts it, to 900.
        QTest::addColumn<qint64>("remaining");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<QString>("message");
        QTest::newRow("15 minutes for both")
            << QByteArray(R"({"extensionType":"fifteenMinutes","coverBoth":true})") << true << false << qint64(900)
            << false << "Your match covered your fee! +15 min";
        QTest::newRow("unlimited for both") << QByteArray(R"({"extensionType":"unlimited","coverBoth":true})") << true
                                            << false << qint64(0) << true << "Friend request received!";
        QTest::newRow("for themself only")
            << QByteArray(R"({"extensionType":"fifteenMinutes"})") << false << true << qint64(0) << false << QString();
        QTest::newRow("no type: ignored")
            << QByteArray(R"({"coverBoth":true})") << false << false << qint64(0) << false << QString();
        // One field of the wrong type discards the whole message: the valid "unlimited" beside it
        // must not take effect either.
        QTest::newRow("cover not a bool: dropped") << QByteArray(R"({"extensionType":"unlimited","coverBoth":"yes"})")
                                                   << false << false << qint64(0) << false << QString();
    }

    void partnerExtension()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, sheetCloses);
        QFETCH(bool, committed);
        QFETCH(qint64, remaining);
        QFETCH(bool, unlimited);
        QFETCH(QString, message);
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        rig.api.clock.advance(121'000);
        QVERIFY(rig.sheet());
        // The rows hold raw JSON text, so missing keys and wrong types reach the room just as
        // written.
        rig.receive(QStringLiteral("extension"), Json::parse(data.toStdString()));
        QCOMPARE(rig.room().partnerCommittedNotifier()->value(), committed);
        // The partner counts as having extended only if they covered both, which is the same
        // condition that closes the sheet.
        QCOMPARE(rig.room().partnerExtendedNotifier()->value(), sheetCloses);
        QCOMPARE(rig.room().remainingSeconds(), remaining);
        QCOMPARE(rig.room().isUnlimited(), unlimited);
        QCOMPARE(rig.room().extensionSuccessMessage(), message);
        // Rows without a message expect no confirmation at all, rather than an empty one.
        QCOMPARE(rig.room().showExtensionSuccess(), !message.isEmpty());
        QCOMPARE(rig.room().extensionCount(), remaining == 900 ? 1 : 0);
        if (sheetCloses)
            QVERIFY(rig.runUntil([&] { return !rig.sheet() && !rig.room().isTimesUpModalShowing(); }));
        else
            QVERIFY(rig.sheet());
        QCOMPARE(rig.room().isTimesUpModalShowing(), !sheetCloses);
        // The "yes" in the data singles out the row with the wrong type, the only one that logs an
        // error. A missing type is passed over without a log line.
        QCOMPARE(rig.log.linesStartingWith(QStringLiteral("DesktopVideo: Error parsing data message: ")).size(),
            data.contains("yes") ? 1 : 0);
    }

    // Searching again: after 30 s without the partner, or when the times-up sheet runs out. Escape
    // leaves the sheet (and the call stopped at 00:00) as it is.
    void requeue_data()
    {
        // The first flag decides why the room searches again, the second where the user lands: on
        // the waiting screen if the queue takes them, on the results if it refuses.
        QTest::addColumn<bool>("partnerCame");
        QTest::addColumn<bool>("queueJoins");
        QTest::addColumn<bool>("escapeOnSheet");
        QTest::newRow("no-show, queue joined") << false << true << false;
        QTest::newRow("no-show, queue refused") << false << false << false;
        QTest::newRow("times up, queue joined") << true << true << false;
        QTest::newRow("times up, queue refused") << true << false << false;
        QTest::newRow("times up, Escape on the sheet, queue refused") << true << false << true;
    }

    void requeue()
    {
        QFETCH(bool, partnerCame);
        QFETCH(bool, queueJoins);
        QFETCH(bool, escapeOnSheet);
        DesktopRoomRig rig;
        // An accepted join also needs the status answer, which the waiting screen's search asks
        // for; a refused one fails with a 500 before that.
        if (queueJoins) {
            rig.api.server.on("POST", kQueueJoin, FakeResponse::json(waitingStatus("WAITING")));
            rig.api.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        } else {
            rig.api.server.on("POST", kQueueJoin, FakeResponse::json({ { "error", "down" } }, 500));
        }
        QVERIFY(rig.join(partnerCame));
        // What the waiting screen was opened with, and where it ended up (it goes on with the
        // search after).
        std::optional<bool> requeueMessage;
        int depthWithWaiting = 0;
        // Listening to route changes catches the waiting screen as soon as it is on top. Looking
        // for it at the end could miss it, since the search moves on.
        QObject::connect(&rig.root.navigator, &Navigator::routesChanged, &rig.root.navigator, [&] {
            if (auto* waiting = rig.top<MatchmakingWaitingScreen>()) {
                requeueMessage = waiting->controller().options().showRequeueMessage;
                // Where its route is: the requeue notice may show above it.
                for (int i = 0; i < rig.root.navigator.depth(); ++i) {
                    // The index counts from 0 and the depth from 1: a route at index 1 is recorded
                    // as depth 2. A value left at 0 means the screen was not seen.
                    if (rig.root.navigator.routeAt(i)->widget() == waiting)
                        depthWithWaiting = i + 1;
                }
            }
        });
        // The earliest moment the call can end, used below as the lower bound of the duration. For
        // a no-show it is the wait for the partner.
        qint64 endsAt = DesktopVideoRoomController::kPartnerJoinMs;
        if (partnerCame) {
            rig.api.clock.advance(121'000);
            const QPointer<ExtensionModal> sheet = rig.sheet();
            QVERIFY(sheet);
            if (escapeOnSheet) {
                QWidget* focused = QApplication::focusWidget();
                // A real key press goes to the focused widget, so it is sent there if the focus is
                // inside the sheet, and to the sheet itself otherwise.
                QTest::keyClick(focused && sheet->isAncestorOf(focused) ? focused : sheet.data(), Qt::Key_Escape);
                rig.api.clock.advance(5000);
                // It must be the same sheet object, not one closed and opened anew, and the count,
                // the page state and the paused camera stay with it.
                QCOMPARE(rig.sheet(), sheet.data());
                QVERIFY(rig.room().isTimesUpModalShowing());
                QCOMPARE(rig.room().remainingSeconds(), 0);
                QCOMPARE(rig.count(QStringLiteral("setTimesUpState(false)")), 0);
                QVERIFY(rig.room().isVideoOff());
            }
            // The Escape row has already used 5 s of the sheet's 70, so 65 remain. Both ways it
            // runs out 121 + 70 = 191 s after the join.
            rig.api.clock.advance(escapeOnSheet ? 65'000 : 70'000);
            endsAt = 191'000;
        } else {
            rig.api.clock.advance(DesktopVideoRoomController::kPartnerJoinMs);
        }
        QVERIFY(rig.runUntil([&] { return !rig.screen; }, 20'000));

        const QList<RecordedRequest> joins = rig.api.server.requestsTo(kQueueJoin);
        QVERIFY(!joins.isEmpty());
        QCOMPARE(joins.first().header("Authorization"), QByteArray("Bearer id-token-1"));
        // The backend room is left exactly once, whether or not the queue accepts the user.
        QCOMPARE(rig.api.server.requestsTo(QStringLiteral("/video/room/leave")).size(), 1);
        // A requeue sends the partner no endCall message, unlike the endings further down, which
        // send exactly one.
        QVERIFY(rig.sentOfType("endCall").isEmpty());
        // Moderation has to stop while the page is still in the meeting, so its script comes
        // before the one that leaves.
        QVERIFY(rig.ranInOrder({ QStringLiteral("stopModeration()"), QStringLiteral("leaveMeeting()") }));
        if (queueJoins) {
            QVERIFY(requeueMessage.has_value());
            // Right above the first route.
            QCOMPARE(depthWithWaiting, 2);
            // The notice belongs to the no-show only; after a call that ran out of time the
            // waiting screen opens without it.
            QCOMPARE(*requeueMessage, !partnerCame);
        } else {
            auto* results = rig.top<VideoCallResultsScreen>();
            QVERIFY(results);
            // A refused queue must not leave the user stranded: the call then ends as completed,
            // with its results at the depth the room had.
            QCOMPARE(results->result.reason, SessionEndReason::completed);
            // The upper bound allows 2 s for the failed join between the trigger and the end of
            // the call.
            QVERIFY(results->result.durationMs >= endsAt && results->result.durationMs < endsAt + 2000);
            QCOMPARE(rig.root.navigator.depth(), 3);
        }
    }

    // While the partner has not come, the room says whom it waits for.
    void noShowWaitsVisibly()
    {
        DesktopRoomRig rig(QStringLiteral("partner-priya"));
        // The view exists from the start but stays hidden until the join is through.
        QVERIFY(!rig.screen->partnerWaitingView()->isVisible());
        QVERIFY(rig.join(false));
        DesktopRoomPartnerWaitingView* waiting = rig.screen->partnerWaitingView();
        QVERIFY(waiting->isVisible());
        QCOMPARE(waiting->name()->text(), QStringLiteral("Maya"));
        QStringList texts;
        for (const QLabel* label : waiting->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(DesktopRoomPartnerWaitingView::waitingText()));
        // Over the page, under the call's controls.
        const QObjectList layers = rig.screen->callView()->children();
        // Qt paints sibling widgets in the order of their parent's child list, later ones on top,
        // so comparing indexes checks what covers what.
        QVERIFY(layers.indexOf(rig.page()->view()) < layers.indexOf(waiting));
        QVERIFY(layers.indexOf(waiting) < layers.indexOf(rig.screen->topBar()));
    }

    // The search after the call is a plain one, whatever found the match: an empty interest
    // list with every other preference at its default, and the waiting screen opens with no
    // interests.
    void searchesAgainWithNoInterests_data()
    {
        // The flags vary where the search came from and why it is repeated; the join request must
        // look the same in all three rows.
        QTest::addColumn<bool>("searchKnown");
        QTest::addColumn<bool>("timesUp");
        QTest::newRow("no-show after a search with an intention and preferences") << true << false;
        QTest::newRow("no-show, no search known") << false << false;
        QTest::newRow("times up after a search with an intention and preferences") << true << true;
    }
    void searchesAgainWithNoInterests()
    {
        QFETCH(bool, searchKnown);
        QFETCH(bool, timesUp);
        // Filled with values that differ from the defaults, so that anything carried over from the
        // old search would show up in the request.
        MatchmakingJoinOptions options;
        options.intentionText = QStringLiteral("Someone to pray with");
        options.genderPreference = QStringLiteral("female");
        std::optional<MatchmakingSearch> search;
        if (searchKnown)
            search = MatchmakingSearch { .interests = { QStringLiteral("bible_study") }, .options = options };
        DesktopRoomRig rig(QStringLiteral("partner-priya"), search);
        rig.api.server.on("POST", kQueueJoin, FakeResponse::json(waitingStatus("WAITING")));
        rig.api.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        // The partner comes only in the times-up row; in the other two the missing partner is what
        // starts the new search.
        QVERIFY(rig.join(timesUp));

        // What the next waiting screen was opened with (it goes on with the search after).
        std::optional<MatchmakingWaitingOptions> next;
        QObject::connect(&rig.root.navigator, &Navigator::routesChanged, &rig.root.navigator, [&] {
            if (auto* waitingScreen = rig.top<MatchmakingWaitingScreen>())
                next = waitingScreen->controller().options();
        });
        if (timesUp) {
            rig.api.clock.advance(121'000);
            QVERIFY(rig.sheet());
            rig.api.clock.advance(70'000);
        } else {
            rig.api.clock.advance(DesktopVideoRoomController::kPartnerJoinMs);
        }
        QVERIFY(rig.runUntil([&] { return !rig.screen; }, 20'000));
        const QList<RecordedRequest> joins = rig.api.server.requestsTo(kQueueJoin);
        // Exactly one join: the room and the waiting screen it opens must not both ask the queue.
        QCOMPARE(joins.size(), 1);
        const Json join = joins.first().json();
        QVERIFY(join["interests"] == Json::array());
        // Nothing but what every join carries: no intent, no intention, no preference.
        QStringList keys;
        // Comparing the full list of keys, not single fields, also catches a field nobody thought
        // to check.
        for (const auto& [key, value] : join.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, (QStringList { "interests", "max_group_size_preference", "platform" }));
        // The key is sent even without a preference, holding null.
        QVERIFY(join["max_group_size_preference"].is_null());
        QVERIFY(next);
        // "No interests" has two forms here: the request carries an empty array, while the waiting
        // screen's options hold no list at all.
        QVERIFY(!next->interests.has_value());
        QCOMPARE(next->showRequeueMessage, !timesUp);
    }

    // The partner comes: the room stops saying it waits.
    void thePartnerComes()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join(true));
        QVERIFY(!rig.screen->partnerWaitingView()->isVisible());
    }

    // Each way a call ends, with its reason; the results take the room's place.
    void endings_data()
    {
        // The trigger names the branch taken in endings(); "disconnected" is matched by the final
        // else.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<SessionEndReason>("reason");
        QTest::newRow("end tap") << "tap" << true << SessionEndReason::completed;
        QTest::newRow("end tap while connecting") << "tap" << false << SessionEndReason::completed;
        // The same button ends the call with two reasons: a tap completes it, while holding it
        // down counts as leaving early.
        QTest::newRow("end long press") << "longPress" << true << SessionEndReason::leftEarly;
        QTest::newRow("sheet's end call") << "sheet" << true << SessionEndReason::completed;
        QTest::newRow("block") << "block" << true << SessionEndReason::leftEarly;
        QTest::newRow("partner's endCall") << "message" << true << SessionEndReason::completed;
        QTest::newRow("partner left") << "left" << true << SessionEndReason::completed;
        QTest::newRow("connection lost") << "disconnected" << true << SessionEndReason::disconnected;
    }

    void endings()
    {
        QFETCH(QString, trigger);
        QFETCH(bool, joined);
        QFETCH(SessionEndReason, reason);
        DesktopRoomRig rig;
        rig.api.server.on("POST", "/blockUser", FakeResponse::json({ { "success", true } }));
        if (joined) {
            QVERIFY(rig.join());
            // The sheet row needs the 121st second for its sheet to be open; for the others any
            // time inside the two minutes will do.
            rig.api.clock.advance(trigger == QLatin1String("sheet") ? 121'000 : 42'000);
        }
        // Read before the trigger, this is the lower bound for the duration. The 1500 ms allowed
        // on top cover the one-second press and the half second after a block.
        const qint64 elapsed = rig.room().callElapsedMs();
        const qint64 endedAt = rig.api.clock.nowMs();

        StandaloneReactionButton* heart = rig.screen->heartColumn();
        const QPoint atEnd = heart->endRect().center().toPoint();
        // QTest delivers a click straight to the widget it is given, with no search for the child
        // under the point. The child is therefore looked up first, with the heart itself as
        // fallback, and the point is mapped into its coordinates.
        QWidget* column = heart->childAt(atEnd) ? heart->childAt(atEnd) : heart;
        const QPoint end = column->mapFrom(heart, atEnd);
        if (trigger == QLatin1String("tap")) {
            QTest::mouseClick(column, Qt::LeftButton, {}, end);
        } else if (trigger == QLatin1String("longPress")) {
            // The call may end while the button is still held and take the widget with it. The
            // QPointer turns null then, and the release is skipped.
            QPointer<QWidget> pressed(column);
            QTest::mousePress(column, Qt::LeftButton, {}, end);
            rig.api.clock.advance(1000);
            if (pressed)
                QTest::mouseRelease(pressed, Qt::LeftButton, {}, end);
        } else if (trigger == QLatin1String("sheet")) {
            QVERIFY(rig.sheet());
            rig.sheet()->endCall();
        } else if (trigger == QLatin1String("block")) {
            rig.screen->features()->reportBlock().blockUser(QStringLiteral("Maya"));
        } else if (trigger == QLatin1String("message")) {
            rig.receive(QStringLiteral("endCall"), { { "timestamp", 5 } });
        } else if (trigger == QLatin1String("left")) {
            // The page reports this for any attendee; the id sent here is the partner's, so the
            // call is over.
            rig.post(QStringLiteral(R"({"event":"attendeeLeft","attendeeId":"%1"})")
                         .arg(QLatin1String(DesktopRoomRig::kPartnerAttendee)));
        } else {
            // The page reporting its connection as lost is the one trigger with the reason
            // disconnected.
            rig.post(QStringLiteral(R"({"event":"connected","value":false})"));
        }
        QVERIFY(rig.runUntil([&] { return !rig.screen; }));

        auto* results = rig.top<VideoCallResultsScreen>();
        QVERIFY(results);
        // The results replace the room and do not stack on it: the depth stays at 3, and the
        // sheet's route is gone too.
        QCOMPARE(rig.root.navigator.depth(), 3);
        const VideoSessionResult& result = results->result;
        QCOMPARE(result.reason, reason);
        QCOMPARE(result.roomId, QStringLiteral("room-42"));
        QCOMPARE(result.sessionId, QStringLiteral("room-42"));
        QCOMPARE(result.partnerId, std::optional<QString>(QStringLiteral("partner-maya")));
        QCOMPARE(result.partnerName, std::optional<QString>(QStringLiteral("Maya")));
        QCOMPARE(result.participants, QStringList({ QStringLiteral("partner-maya") }));
        // Never joined: no duration. The block ends half a second after its answer.
        if (!joined)
            QCOMPARE(result.durationMs, qint64(0));
        else
            QVERIFY(result.durationMs >= elapsed && result.durationMs <= elapsed + 1500);
        // The end time is an absolute one on the virtual clock, so it cannot lie before the moment
        // of the trigger.
        QVERIFY(result.endTime.toMSecsSinceEpoch() >= endedAt);
        // The partner hears of it (even before the join), the page and the backend room are left.
        const QList<Json> ends = rig.sentOfType("endCall");
        // One message in every row, even where the partner ended the call or had already left.
        QCOMPARE(ends.size(), 1);
        QVERIFY(ends.first()["data"].contains("timestamp"));
        // Other chat messages may have gone out before; the last one is the endCall.
        const QString endScript = rig.scriptsStartingWith(QStringLiteral("sendDataMsg('chat', '")).last();
        // The message travels through the meeting page, so it has to be sent before the page
        // leaves the meeting.
        QVERIFY(rig.ranInOrder({ endScript, QStringLiteral("stopModeration()"), QStringLiteral("leaveMeeting()") }));
        // The screen may be gone before the leave request has reached the server, hence the
        // separate wait.
        QVERIFY(
            rig.runUntil([&] { return !rig.api.server.requestsTo(QStringLiteral("/video/room/leave")).isEmpty(); }));
        QCOMPARE(rig.api.server.requestsTo(QStringLiteral("/video/room/leave")).first().body,
            QByteArray(R"({"room_id":"room-42"})"));
    }

    // Whatever comes first wins; later endings and requeues do nothing.
    void endsOnce()
    {
        DesktopRoomRig rig;
        QVERIFY(rig.join());
        // The first call fixes the reason. Each of the next three would show if it got through:
        // another reason, another route, or a join request.
        rig.room().endCall(SessionEndReason::leftEarly);
        rig.room().endCall(SessionEndReason::completed);
        rig.receive(QStringLiteral("endCall"));
        rig.room().requeueForMatchmaking(true);
        QVERIFY(rig.runUntil([&] { return !rig.screen; }));
        // leftEarly shows that the completed of the second call did not overwrite it.
        QCOMPARE(rig.top<VideoCallResultsScreen>()->result.reason, SessionEndReason::leftEarly);
        QCOMPARE(rig.root.navigator.depth(), 3);
        // The late requeue must be dropped before it reaches the server, or the user would wait in
        // the queue behind the results.
        QVERIFY(rig.api.server.requestsTo(kQueueJoin).isEmpty());
    }
};

TALVIO_TEST_MAIN(TestDesktopRoomCall)
#include "tst_desktop_room_call.moc"

/*
 * Drives the connect tab with keys, clicks, drags and wheel events, then checks what the
 * controller, the widgets and the navigator hold. Apart from the how-it-works steps, which read a
 * bare sheet, each test opens the tab in its own ConnectTabRig and calls settle where a move, a
 * fade or a route change has to finish before the check. Tests of the match cards first go through
 * toSubOptions, because those cards belong to a chosen intention. Platform, camera and window
 * settings are made before the tab opens.
 */
#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_action_card.h"
#include "app/features/connect/home/connect_home_overlay.h"
#include "app/features/connect/home/connect_selfie_camera.h"
#include "app/features/connect/home/connect_selfie_preview.h"
#include "app/features/connect/home/how_it_works_sheet.h"
#include "app/features/connect/home/intention_wheel.h"
#include "app/features/connect/rooms/create_room_screen.h"
#include "app/features/connect/rooms/room_browser_screen.h"
#include "app/features/history/match_history_screen.h"
#include "tests/connect/connect_tab_rig.h"
#include "tests/support/test_registration.h"

#include <QTest>
#include <QWheelEvent>

namespace {

// Qt counts 120 units of angle delta for one notch, and a negative y turns down. So notches of 1
// sends -120 and moves to the next card, while -1 sends 120 and moves back. sendEvent delivers the
// event before it returns.
void turnWheel(IntentionWheel* wheel, int notches)
{
    const QPointF at(wheel->width() / 2.0, wheel->height() / 2.0);
    QWheelEvent event(at, wheel->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(wheel, &event);
}

// A point on a card that lies inside the wheel's viewport.
QPoint onCard(IntentionWheel* wheel, int index)
{
    // A side card can reach past the viewport, where its centre would miss it. The height is
    // therefore held at least 4 pixels inside both edges of the viewport, which begins below the
    // up arrow. std::clamp needs its lower bound not above its upper one, so the viewport must be
    // at least 8 pixels high.
    const QRectF card = wheel->cardRect(index);
    const double y = std::clamp(card.center().y(), double(IntentionWheel::kArrowHeight + 4),
        double(IntentionWheel::kArrowHeight + wheel->viewportHeight() - 4));
    return QPoint(int(card.left() + 16), int(y));
}

} // namespace

class TestConnectViews : public QObject {
    Q_OBJECT

private slots:
    // ---- the wheel ----

    // Keys, the mouse wheel, a drag, the arrows and a tap on a side card all turn the wheel
    // without choosing; the arrows dim at the ends.
    void wheel_data()
    {
        // Start and end are card indices from 0 to 2. The action is a small command that wheel()
        // takes apart: a kind, then a direction, a card index or a distance in pixels.
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("end");
        QTest::newRow("down key") << 0 << "key down" << 1;
        // The ends hold: a turn past the first or the last card leaves the wheel where it is
        // instead of wrapping round.
        QTest::newRow("up key at the first") << 0 << "key up" << 0;
        QTest::newRow("down key at the last") << 2 << "key down" << 2;
        QTest::newRow("wheel down") << 0 << "wheel down" << 1;
        QTest::newRow("wheel up") << 2 << "wheel up" << 1;
        QTest::newRow("wheel up at the first") << 0 << "wheel up" << 0;
        // The number is the index of the card to tap, not a step, so the same "tap 1" turns down
        // from card 0 and up from card 2.
        QTest::newRow("tap the card below") << 0 << "tap 1" << 1;
        QTest::newRow("tap the card above") << 2 << "tap 1" << 1;
        QTest::newRow("down arrow") << 1 << "arrow down" << 2;
        QTest::newRow("up arrow") << 1 << "arrow up" << 0;
        QTest::newRow("up arrow at the first") << 0 << "arrow up" << 0;
        // Dragging up by 70 pixels is enough to reach the next card, while 30 pixels falls back to
        // the card it started on.
        QTest::newRow("drag up") << 0 << "drag 70" << 1;
        QTest::newRow("short drag snaps back") << 1 << "drag 30" << 1;
    }
    void wheel()
    {
        QFETCH(int, start);
        QFETCH(QString, action);
        QFETCH(int, end);
        ConnectTabRig r;
        r.open();
        IntentionWheel* wheel = r.tab->overlay()->wheel();
        QVERIFY(wheel);
        // The starting card is set through the controller and the wheel follows with its usual
        // move. The wait covers that move plus 50 ms to spare, and the offset check below makes
        // sure that the action does not begin from a wheel still turning.
        r.controller()->setSelectedIndex(start);
        r.settle(IntentionWheel::kMoveMs + 50);
        QCOMPARE(wheel->offset(), double(start * IntentionWheel::kItemExtent));
        // The key must be reported as handled even at the ends, where the wheel does not turn, as
        // in the "up key at the first" row.
        if (action == QLatin1String("key down") || action == QLatin1String("key up"))
            QVERIFY(r.tab->handleGlobalKey(action.endsWith("down") ? Qt::Key_Down : Qt::Key_Up));
        else if (action.startsWith(QLatin1String("wheel")))
            turnWheel(wheel, action.endsWith("down") ? 1 : -1);
        else if (action.startsWith(QLatin1String("tap")))
            QTest::mouseClick(wheel, Qt::LeftButton, {}, onCard(wheel, action.section(' ', 1).toInt()));
        else if (action.startsWith(QLatin1String("arrow")))
            QTest::mouseClick(wheel, Qt::LeftButton, {},
                (action.endsWith("down") ? wheel->downArrowRect() : wheel->upArrowRect()).center());
        else {
            // The drag starts in the middle of the viewport, whose top lies kArrowHeight below the
            // wheel's own top.
            const QPoint from(wheel->width() / 2, IntentionWheel::kArrowHeight + IntentionWheel::kViewportHeight / 2);
            const int distance = action.section(' ', 1).toInt();
            QTest::mousePress(wheel, Qt::LeftButton, {}, from);
            // The pointer moves up in steps of 5 pixels, so "drag 70" sends 14 moves and "drag 30"
            // sends 6 before the release at the full distance.
            for (int dy = 5; dy <= distance; dy += 5)
                QTest::mouseMove(wheel, from - QPoint(0, dy));
            QTest::mouseRelease(wheel, Qt::LeftButton, {}, from - QPoint(0, distance));
        }
        // The wait allows for the whole move followed by the whole arrow fade, because the
        // opacities compared below are the final ones.
        r.settle(IntentionWheel::kMoveMs + IntentionWheel::kArrowFadeMs + 50);
        QVERIFY(!wheel->isMoving());
        QCOMPARE(r.controller()->selectedIndex(), end);
        // The index and the offset are checked separately, since the controller could name the
        // right card while the wheel rests elsewhere. For end 2 the offset must be exactly twice
        // kItemExtent.
        QCOMPARE(wheel->offset(), double(end * IntentionWheel::kItemExtent));
        // Turning never chooses.
        QVERIFY(!r.controller()->selectedCategory());
        QCOMPARE(r.controller()->phase(), ConnectHomeController::Phase::categories);
        // With three cards, index 0 dims only the up arrow, index 2 only the down arrow, and index
        // 1 leaves both fully shown.
        QCOMPARE(wheel->upArrowOpacity(), end == 0 ? IntentionWheel::kArrowDimmed : IntentionWheel::kArrowShown);
        QCOMPARE(wheel->downArrowOpacity(), end == 2 ? IntentionWheel::kArrowDimmed : IntentionWheel::kArrowShown);
    }

    // A second key press during a move turns on to the card after.
    void quickKeysFollowTheLastOne()
    {
        // The second press comes 100 ms after the first. It has to count from the card the first
        // one was heading for, so the wheel ends at card 2; counting from the position in between
        // could end at card 1.
        ConnectTabRig r;
        r.open();
        r.tab->handleGlobalKey(Qt::Key_Down);
        r.settle(100);
        r.tab->handleGlobalKey(Qt::Key_Down);
        r.settle(IntentionWheel::kMoveMs + 50);
        QCOMPARE(r.tab->overlay()->wheel()->offset(), 2.0 * IntentionWheel::kItemExtent);
        QCOMPARE(r.controller()->selectedIndex(), 2);
    }

    // A tap on the middle card chooses its intention.
    void tapOnTheMiddleCardChooses()
    {
        ConnectTabRig r;
        r.open();
        // Card 1 has to be brought to the middle first, because a tap on a side card only turns
        // the wheel.
        r.controller()->setSelectedIndex(1);
        r.settle(IntentionWheel::kMoveMs + 50);
        IntentionWheel* wheel = r.tab->overlay()->wheel();
        QTest::mouseClick(wheel, Qt::LeftButton, {}, wheel->cardRect(1).center().toPoint());
        // Read straight after the click: the choice is made by the tap itself and does not wait
        // for a transition.
        QCOMPARE(r.controller()->selectedCategory(), std::optional<QString>("emotional_support"));
    }

    // ---- the ways to match ----

    // Under the platform's own answer every intention is group-only; the switch shows the
    // other platforms' subtitles and the match-mode sheet.
    void soloCard_data()
    {
        // With -1 no override is made, and 0 forces the answer to "not group-only". The test would
        // read 1 as forcing group-only, but no row needs it.
        QTest::addColumn<int>("apple"); // -1: the platform's own answer
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("asksMode");
        QTest::newRow("Fellowship here") << -1 << "make_friends"
                                         << "Match me into a group" << false;
        QTest::newRow("Support here") << -1 << "emotional_support"
                                      << "Match me into a group" << false;
        QTest::newRow("Bible study here") << -1 << "bible_study"
                                          << "Join a Bible study group" << false;
        QTest::newRow("Fellowship elsewhere") << 0 << "make_friends"
                                              << "Match me with someone" << true;
        QTest::newRow("Support elsewhere") << 0 << "emotional_support"
                                           << "Match me with someone" << true;
        // Bible study stays a group affair on either answer, so its subtitle does not change and
        // no mode is asked for.
        QTest::newRow("Bible study elsewhere") << 0 << "bible_study"
                                               << "Join a Bible study group" << false;
    }
    void soloCard()
    {
        QFETCH(int, apple);
        QFETCH(QString, intent);
        QFETCH(QString, subtitle);
        QFETCH(bool, asksMode);
        ConnectTabRig r;
        // The override is made before the tab opens, so that the cards are built and tapped under
        // the same answer.
        if (apple >= 0)
            ConnectHomeController::setAppleGroupOnlyPlatformOverride(apple == 1);
        r.open();
        r.toSubOptions(intent);
        ConnectActionCard* solo = r.tab->overlay()->soloCard();
        QVERIFY(solo);
        QCOMPARE(solo->subtitle(), subtitle);
        QTest::mouseClick(solo, Qt::LeftButton);
        r.settle();
        // Where a mode is asked for, the tap alone must neither start a search nor remember
        // anything; that is left to the sheet. Otherwise the same tap remembers "group" and starts
        // searching at once.
        if (asksMode) {
            QCOMPARE(r.topRouteName(), QString("match_mode_sheet"));
            QVERIFY(!r.controller()->isMatchFlowRunning());
            QCOMPARE(ConnectTabRig::lastMode(intent), QString());
        } else {
            QCOMPARE(ConnectTabRig::lastMode(intent), QString("group"));
            QVERIFY(r.controller()->isMatchFlowRunning());
            QCOMPARE(r.controller()->matchMode(), std::optional<QString>("group"));
        }
    }

    // The sheet's choice is remembered and starts a solo search in that mode; dismissed, nothing.
    void matchModeSheet_data()
    {
        QTest::addColumn<QString>("choice"); // "barrier", "escape", "drag" or an option's name
        QTest::addColumn<QString>("mode");
        // An option's row is named by the object name of its widget, which the test looks up
        // inside the sheet. The dismissing rows carry no mode, and that is how the test tells the
        // two outcomes apart.
        QTest::newRow("1-on-1") << "mode_1on1"
                                << "1on1";
        QTest::newRow("group") << "mode_group"
                               << "group";
        QTest::newRow("barrier") << "barrier" << QString();
        QTest::newRow("Escape") << "escape" << QString();
        QTest::newRow("dragged down") << "drag" << QString();
    }
    void matchModeSheet()
    {
        QFETCH(QString, choice);
        QFETCH(QString, mode);
        ConnectTabRig r;
        // Without this the solo tap could go straight to a group search, as soloCard's "here" rows
        // show, and no sheet would open.
        ConnectHomeController::setAppleGroupOnlyPlatformOverride(false);
        r.open();
        r.toSubOptions(QStringLiteral("make_friends"));
        r.tab->overlay()->onSoloTapped();
        r.settle();
        QWidget* sheet = r.topWidget();
        QCOMPARE(r.topRouteName(), QString("match_mode_sheet"));
        // The input below goes to the sheet itself, so it waits until the sheet is really visible.
        QTRY_VERIFY(sheet->isVisible());
        if (choice == QLatin1String("barrier")) {
            // The tap goes to the sheet's parent, near its top left corner, to land on the barrier
            // rather than on the sheet.
            QTest::mouseClick(sheet->parentWidget(), Qt::LeftButton, {}, QPoint(10, 10));
        } else if (choice == QLatin1String("escape")) {
            QTest::keyClick(sheet, Qt::Key_Escape);
        } else if (choice == QLatin1String("drag")) {
            // The drag takes hold 12 pixels below the sheet's top edge and ends at 120, which
            // makes 108 pixels downwards in two moves.
            QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(100, 12));
            QTest::mouseMove(sheet, QPoint(100, 60));
            QTest::mouseMove(sheet, QPoint(100, 120));
            QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(100, 120));
        } else {
            QTest::mouseClick(sheet->findChild<QWidget*>(choice), Qt::LeftButton);
        }
        r.settle();
        QVERIFY(r.topRouteName() != QLatin1String("match_mode_sheet"));
        QCOMPARE(ConnectTabRig::lastMode(QStringLiteral("make_friends")), mode);
        // A dismissed sheet leaves the flow stopped and nothing remembered; a choice does both,
        // and the controller then has to hold the same mode as the stored one.
        QCOMPARE(r.controller()->isMatchFlowRunning(), !mode.isEmpty());
        if (!mode.isEmpty())
            QCOMPARE(r.controller()->matchMode(), std::optional<QString>(mode));
    }

    // While a search starts both cards are busy, but the group buttons still push their screens.
    void busyCardsLeaveTheGroupButtons()
    {
        ConnectTabRig r;
        r.open();
        r.toSubOptions(QStringLiteral("bible_study"));
        ConnectHomeOverlay* overlay = r.tab->overlay();
        // Bible study is used because its solo card starts a search at once, with no sheet in
        // between to hold it up.
        QTest::mouseClick(overlay->soloCard(), Qt::LeftButton);
        // There is no settle between the click and these checks, because the busy state lasts only
        // while the search is starting and has to be caught right away.
        QVERIFY(r.controller()->isBusy());
        QVERIFY(overlay->soloCard()->isBusy());
        QVERIFY(overlay->partyCard()->isBusy());
        r.settle(ConnectActionCard::kFadeMs + 50);
        QCOMPARE(overlay->partyCard()->opacity(), 0.6);
        // A busy card must ignore the tap. Had it gone through, the remembered mode would now be
        // "party", as in partyCardRemembersTheParty, and not the "group" left by the solo card.
        QTest::mouseClick(overlay->partyCard(), Qt::LeftButton);
        QCOMPARE(ConnectTabRig::lastMode(QStringLiteral("bible_study")), QString("group"));
        QCOMPARE(r.controller()->matchMode(), std::optional<QString>("group"));

        QTest::mouseClick(overlay->findChild<QWidget*>(QStringLiteral("createGroup")), Qt::LeftButton);
        QTRY_VERIFY(dynamic_cast<CreateRoomScreen*>(r.root.navigator.topRoute()->widget()));
        // The create screen now lies on top, but QTest hands the click to the button directly, so
        // the overlay need not be in front. The room browser then becomes the top route.
        QTest::mouseClick(overlay->findChild<QWidget*>(QStringLiteral("joinGroup")), Qt::LeftButton);
        QTRY_VERIFY(dynamic_cast<RoomBrowserScreen*>(r.root.navigator.topRoute()->widget()));
    }

    // "Invite Friends" remembers the party and starts the party flow.
    void partyCardRemembersTheParty()
    {
        ConnectTabRig r;
        r.open();
        r.toSubOptions(QStringLiteral("emotional_support"));
        QTest::mouseClick(r.tab->overlay()->partyCard(), Qt::LeftButton);
        QCOMPARE(ConnectTabRig::lastMode(QStringLiteral("emotional_support")), QString("party"));
        QVERIFY(r.controller()->isMatchFlowRunning());
        // A party is remembered as the last mode but is not a match mode: the flow runs while the
        // controller's mode stays without a value, unlike after a solo tap.
        QVERIFY(!r.controller()->matchMode());
    }

    // ---- the top bars ----

    void topBarButtons_data()
    {
        // Buttons are found by object name. What they open is a route name, except for "history",
        // which the test recognises by the type of the screen.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("opens");
        QTest::newRow("?") << "howItWorksButton"
                           << "how_it_works_sheet";
        QTest::newRow("history") << "historyButton"
                                 << "history";
        QTest::newRow("gear") << "preferencesButton"
                              << "match_preferences_sheet";
    }
    void topBarButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, opens);
        ConnectTabRig r;
        r.open();
        QTest::mouseClick(r.tab->overlay()->findChild<QWidget*>(button), Qt::LeftButton);
        r.settle();
        if (opens == QLatin1String("history"))
            QVERIFY(qobject_cast<MatchHistoryScreen*>(r.topWidget()));
        else
            QCOMPARE(r.topRouteName(), opens);
        // Keys belong to whatever lies above the tab.
        QVERIFY(!r.tab->handleGlobalKey(Qt::Key_Down));
        // Once the sheet is closed nothing lies above the tab, so the same key that was refused a
        // moment ago must be taken again.
        if (opens == QLatin1String("how_it_works_sheet")) {
            QTest::mouseClick(r.topWidget()->findChild<QWidget*>(QStringLiteral("closeButton")), Qt::LeftButton);
            r.settle();
            QVERIFY(r.tab->handleGlobalKey(Qt::Key_Down));
        }
    }

    // The how-it-works sheet's four steps, each a title and its text.
    void howItWorksSteps_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("mode") << "Choose your match mode"
                              << "Pick Meet People for one-on-one conversations, or Bible Study for a group session.";
        QTest::newRow("party") << "Solo or with friends"
                               << "Queue up by yourself, or create a party and invite friends to queue together.";
        QTest::newRow("match") << "Get matched"
                               << "Our algorithm thoughtfully finds someone to match you with based on your "
                                  "preferences.";
        QTest::newRow("video") << "Rapid video introductions"
                               << "Jump into a 2-minute video call. If the conversation is going well, you can "
                                  "extend it.";
    }
    void howItWorksSteps()
    {
        QFETCH(QString, title);
        HowItWorksSheet sheet;
        QStringList texts;
        // Each title is matched as a whole text, and its explanation is expected to be the very
        // next StyledText. This relies on the sheet creating the two one after the other, since
        // findChildren lists siblings in that order.
        for (const StyledText* text : sheet.findChildren<StyledText*>())
            texts << text->text();
        const qsizetype at = texts.indexOf(title);
        QVERIFY(at >= 0);
        // QTEST fetches the "text" column itself, so it has no QFETCH above. If the title came
        // last, value() would give an empty string instead of reading past the end, and the
        // comparison would fail.
        QTEST(texts.value(at + 1), "text");
    }

    // The sub-options' back arrow returns to the wheel; its chip opens the preferences.
    // However small the window, the controls stay below the top bar: the wheel gives up height,
    // and the camera's placeholder gives way rather than show under a card. A window of the
    // default size keeps the whole wheel and the placeholder between the controls.
    void controlsKeepApartInEveryWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("shrunk");
        QTest::newRow("smallest") << QSize(400, 400) << true;
        QTest::newRow("default") << QSize(480, 860) << false;
    }
    void controlsKeepApartInEveryWindow()
    {
        QFETCH(QSize, window);
        QFETCH(bool, shrunk);
        ConnectTabRig r;
        // Only a camera that cannot be used brings up the placeholder, so it is made unavailable
        // before the tab opens and asks for it.
        PluginRegistry::instance().find<FakeCamera>()->available = false;
        r.root.navigator.resize(window);
        r.open();
        // Reaching that state can take several steps. The loop gives it up to 20 waits of 500 ms,
        // 10 seconds in all, and stops as soon as it is there; the state is compared again below,
        // so running out of rounds fails the test.
        for (int i = 0; i < 20 && r.tab->camera()->state() != ConnectSelfieCamera::State::unavailable; ++i)
            r.settle(500);
        ConnectHomeOverlay* overlay = r.tab->overlay();
        const QRect bar = overlay->topBar()->geometry();
        const QRect content = overlay->content()->geometry();
        // A failure prints both edges, for example "40 < 55", which shows how far the controls
        // reach into the bar.
        QVERIFY2(
            content.top() >= bar.bottom(), qPrintable(QStringLiteral("%1 < %2").arg(content.top()).arg(bar.bottom())));
        QVERIFY(overlay->rect().contains(content));
        QCOMPARE(overlay->wheel()->viewportHeight() < IntentionWheel::kViewportHeight, shrunk);
        QCOMPARE(r.tab->camera()->state(), ConnectSelfieCamera::State::unavailable);
        // The camera is unavailable in both windows, so the only thing that hides the placeholder
        // in the small one is the lack of room.
        QCOMPARE(r.tab->preview()->isPlaceholderShown(), !shrunk);
        // Only the default window promises a free area between the bar and the controls, so its
        // edges are not checked in the small one.
        if (!shrunk) {
            QVERIFY(overlay->freeArea().top() >= bar.bottom());
            QVERIFY(overlay->freeArea().bottom() <= content.top());
        }
    }

    void subOptionsTopBar()
    {
        ConnectTabRig r;
        r.open();
        r.toSubOptions(QStringLiteral("make_friends"));
        QTest::mouseClick(r.tab->overlay()->findChild<QWidget*>(QStringLiteral("preferencesChip")), Qt::LeftButton);
        r.settle();
        QCOMPARE(r.topRouteName(), QString("match_preferences_sheet"));
        // The sheet is popped through the navigator because the test is about the chip opening it,
        // not about how it is closed. It has to be gone before the back arrow is tried.
        r.root.navigator.pop();
        r.settle();
        QTest::mouseClick(r.tab->overlay()->findChild<QWidget*>(QStringLiteral("backButton")), Qt::LeftButton);
        // The way back to the wheel is not immediate, so the phase is polled for up to 10 waits of
        // 100 ms.
        for (int i = 0; i < 10 && r.controller()->phase() != ConnectHomeController::Phase::categories; ++i)
            r.settle(100);
        QCOMPARE(r.controller()->phase(), ConnectHomeController::Phase::categories);
        // Going back must also drop the chosen intention; otherwise the wheel would show while a
        // choice was still held.
        QVERIFY(!r.controller()->selectedCategory());
    }
};

TALVIO_TEST_MAIN(TestConnectViews)
#include "tst_connect_views.moc"

/*
 * Checks the call's reactions on a virtual clock, so that removals, long presses and animation
 * progress fall on exact milliseconds. CallReactionList holds the picks and drops them when their
 * time is up, and FloatingReactionsOverlay follows the list with FloatingReaction widgets. An
 * emoji's path has two steps that are tested without a widget: Motion::from turns a clock reading
 * into offsets, delay and duration, and frameAt turns a motion, a progress from 0 to 1 and a
 * screen size into position, scale, opacity and rotation. The button column and the picker report
 * through callbacks, which the tests collect in string lists.
 */
#include "app/features/call/views/call_reaction_list.h"
#include "app/features/call/views/captions_overlay.h"
#include "app/features/call/views/floating_reaction.h"
#include "app/features/call/views/floating_reactions_overlay.h"
#include "app/features/call/views/reactions_picker.h"
#include "app/features/call/views/standalone_reaction_button.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QPointer>
#include <QTest>

#include <memory>

// Emoji reactions float for 2 s on the sender's screen only, each with its own motion; the heart
// and end column reports its taps.
class TestCallReactions : public QObject {
    Q_OBJECT

private slots:
    // Three picks within a second float on their own and each goes 2 s after its pick.
    void reactionsGoAfterTwoSeconds()
    {
        TestEnvironment environment;
        VirtualClock clock;
        CallReactionList list;
        QWidget call;
        call.resize(400, 800);
        // Declared after both the list it follows and its parent widget, so it is destroyed first.
        // The other way round the parent would delete a child that lives on the stack.
        FloatingReactionsOverlay overlay(&list, &call);
        overlay.resize(call.size());
        // The picks fall at 0, 400 and 800 ms, so their removals are due at 2000, 2400 and 2800
        // ms.
        list.add("❤️");
        clock.advance(400);
        list.add("🔥");
        clock.advance(400);
        list.add("💯");
        QCOMPARE(overlay.shown().size(), 3);
        // Found by its emoji, so the test does not depend on the order in which the overlay lists
        // its widgets.
        FloatingReaction* first = nullptr;
        for (FloatingReaction* emoji : overlay.shown()) {
            if (emoji->emoji() == "❤️")
                first = emoji;
        }
        QVERIFY(first);
        // 800 + 1199 = 1999 ms, one short of the first removal; the next millisecond brings it.
        clock.advance(1199);
        QCOMPARE(list.reactions().size(), 3);
        clock.advance(1);
        QCOMPARE(list.reactions().size(), 2);
        QCOMPARE(overlay.shown().size(), 2);
        // The widget may already be deleted here, so the pointer is compared but not followed.
        QVERIFY(!overlay.shown().contains(first));
        clock.advance(800);
        QCOMPARE(overlay.shown().size(), 0);
        QVERIFY(list.reactions().isEmpty());
    }

    // Two picks in one millisecond share an id: the first removal takes both.
    void sameMillisecondSharesAnId()
    {
        TestEnvironment environment;
        VirtualClock clock;
        CallReactionList list;
        list.add("😂");
        list.add("👍");
        // The virtual clock stands still between the two adds, so both read the same time.
        QCOMPARE(list.reactions()[0].id, list.reactions()[1].id);
        // Both removals fall due here, and the one that runs second has to cope with finding its
        // id gone.
        clock.advance(2000);
        QVERIFY(list.reactions().isEmpty());
    }

    // A room that closes takes its pending removals with it.
    void closedRoomRemovesNothing()
    {
        TestEnvironment environment;
        VirtualClock clock;
        auto list = std::make_unique<CallReactionList>();
        list->add("🎉");
        list.reset();
        // Passes the moment the removal was due. There is nothing left to compare: a removal that
        // still ran would reach into the destroyed list.
        clock.advance(2000);
    }

    // An emoji keeps its animation while others come and go, and lets taps through.
    void emojiKeepsItsAnimation()
    {
        TestEnvironment environment;
        VirtualClock clock;
        CallReactionList list;
        FloatingReactionsOverlay overlay(&list);
        overlay.resize(400, 800);
        list.add("😍");
        FloatingReaction* emoji = overlay.shown().first();
        QVERIFY(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
        // The start delay is at most 149 ms, so this stops by 1149 ms: the animation is under way
        // and the removal at 2000 ms is still ahead.
        clock.advance(emoji->motion().startDelayMs + 1000);
        QVERIFY(emoji->hasStarted());
        const double before = emoji->progress();
        QVERIFY(before > 0.0);
        // The overlay must add a widget for the new entry and leave the old ones in place.
        // Rebuilding them all would change the pointer and restart the progress.
        list.add("😮");
        QVERIFY(overlay.shown().contains(emoji));
        QCOMPARE(emoji->progress(), before);
    }

    void motionFromTheClock_data()
    {
        QTest::addColumn<quint64>("micros");
        QTest::addColumn<double>("horizontal");
        QTest::addColumn<double>("vertical");
        QTest::addColumn<double>("sway");
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<qint64>("duration");
        // All remainders are 0, which leaves the lowest value of each range.
        QTest::newRow("zero") << quint64(0) << -15.0 << -30.0 << 15.0 << qint64(0) << qint64(2500);
        // a mod 30 = 23, (a >> 8) mod 60 = 9, (a >> 16) mod 20 = 3, (a >> 24) mod 150 = 149, a mod 700 = 33.
        QTest::newRow("mixed") << quint64(0x953B291D) << 8.0 << -21.0 << 18.0 << qint64(149) << qint64(2533);
    }

    void motionFromTheClock()
    {
        QFETCH(quint64, micros);
        QFETCH(double, horizontal);
        QFETCH(double, vertical);
        QFETCH(double, sway);
        QFETCH(qint64, delay);
        QFETCH(qint64, duration);
        const FloatingReaction::Motion motion = FloatingReaction::Motion::from(micros);
        QCOMPARE(motion.startHorizontalOffset, horizontal);
        QCOMPARE(motion.startVerticalOffset, vertical);
        QCOMPARE(motion.swayAmplitude, sway);
        QCOMPARE(motion.startDelayMs, delay);
        QCOMPARE(motion.durationMs, duration);
    }

    // Each reaction takes its variations from one reading of the clock in microseconds: the
    // system clock's own microseconds (so the offsets and durations vary within a millisecond),
    // the virtual clock's milliseconds in tests.
    void motionReadsTheClockInMicroseconds()
    {
        bool belowAMillisecond = false;
        // A true microsecond reading can by chance fall on a whole millisecond, so one reading
        // proves nothing; a single one with a remainder is enough to stop.
        for (int reading = 0; reading < 50 && !belowAMillisecond; ++reading) {
            const qint64 before = QDateTime::currentMSecsSinceEpoch();
            const qint64 micros = FloatingReaction::nowMicros();
            QVERIFY(micros >= before * 1000 && micros < (before + 1000) * 1000);
            belowAMillisecond = micros % 1000 != 0;
        }
        QVERIFY(belowAMillisecond);

        // Made only now, because the loop above needs the system clock and the virtual one takes
        // over from here.
        TestEnvironment environment;
        VirtualClock clock;
        clock.advance(1234);
        const FloatingReaction emoji(QStringLiteral("🎉"));
        // Time has not moved since the emoji was made, so the same reading gives the same motion.
        const FloatingReaction::Motion expected
            = FloatingReaction::Motion::from(quint64(Clock::instance().nowMs()) * 1000);
        QCOMPARE(emoji.motion().durationMs, expected.durationMs);
        QCOMPARE(emoji.motion().startHorizontalOffset, expected.startHorizontalOffset);
    }

    // Its bottom edge starts 40 % up from the screen's bottom (plus its vertical offset) at half
    // size, sinks by 350, and has faded by t = 0.85.
    void motionFrames()
    {
        const FloatingReaction::Motion motion = FloatingReaction::Motion::from(0);
        const QSizeF screen(400, 800);
        const FloatingReaction::Frame start = FloatingReaction::frameAt(motion, 0.0, screen);
        // Across: half of 400 is 200, less 24, less the offset of 15, gives 161. Down: 40 % of 800
        // is 320, less 30 leaves 290 above the bottom, so y is 510.
        QCOMPARE(start.bottomLeft, QPointF(200 - 24 - 15, 800 - (320 - 30)));
        QCOMPARE(start.scale, 0.5);
        QCOMPARE(start.opacity, 1.0);
        QCOMPARE(start.rotation, -0.1);
        QCOMPARE(FloatingReaction::frameAt(motion, 0.5, screen).opacity, 1.0);
        // Compared with a tolerance, since QCOMPARE's fuzzy match is relative and allows no
        // rounding error against 0.
        QVERIFY(qAbs(FloatingReaction::frameAt(motion, 0.85, screen).opacity) < 1e-6);
        const FloatingReaction::Frame end = FloatingReaction::frameAt(motion, 1.0, screen);
        // 290 - 350 = -60, so the emoji ends at y = 860, 60 below the screen's bottom edge.
        QVERIFY(qAbs(end.bottomLeft.y() - (800 - (320 - 30 - 350.0))) < 1e-6);
        QVERIFY(end.bottomLeft.y() > start.bottomLeft.y());
        QVERIFY(qAbs(end.scale - 0.8) < 1e-6);
        QVERIFY(qAbs(end.rotation - 0.1) < 1e-6);
    }

    void heartAndEnd()
    {
        TestEnvironment environment;
        VirtualClock clock;
        QStringList calls;
        // The column starts out extended, which fills the heart; a tap on the heart is reported
        // even so.
        StandaloneReactionButton column({ .wasExtended = true,
            .onExtend = [&] { calls << "extend"; },
            .onEnd = [&] { calls << "end"; },
            .onEndLongPress = [&] { calls << "end long"; } });
        QVERIFY(column.showsFilledHeart());
        // The targets are looked up by position, so this also checks that the rectangles the
        // column reports lie over two different child widgets.
        QWidget* heart = column.childAt(column.heartRect().center().toPoint());
        QWidget* end = column.childAt(column.endRect().center().toPoint());
        QVERIFY(heart && end && heart != end);
        QTest::mouseClick(heart, Qt::LeftButton, {}, heart->rect().center());
        QTest::mouseClick(end, Qt::LeftButton, {}, end->rect().center());
        QTest::mousePress(end, Qt::LeftButton, {}, end->rect().center());
        // The hold becomes a long press on the virtual clock. The release after it must not count
        // as a tap too, or the list would hold a second "end".
        clock.advance(500);
        QTest::mouseRelease(end, Qt::LeftButton, {}, end->rect().center());
        QCOMPARE(calls, QStringList({ "extend", "end", "end long" }));
    }

    void captionsTakeNoRoom()
    {
        CaptionsOverlay captions;
        QCOMPARE(captions.size(), QSize(0, 0));
    }

    // The picker's eight emoji in two rows of four; an emoji closes the sheet and is handed on,
    // the close button, a click beside the panel and Escape close it and hand nothing on.
    void pickerSendsOneEmoji_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("picked");
        QTest::newRow("emoji") << "emoji" << QStringList { "🔥" };
        QTest::newRow("close button") << "close" << QStringList {};
        QTest::newRow("beside the panel") << "outside" << QStringList {};
        QTest::newRow("escape") << "escape" << QStringList {};
    }
    void pickerSendsOneEmoji()
    {
        QFETCH(QString, action);
        TestEnvironment environment;
        VirtualClock clock;
        QWidget call;
        call.resize(420, 860);
        call.show();
        QStringList picked;
        // A QPointer, because the picker deletes itself after closing; it turns null then, where a
        // plain pointer would dangle.
        QPointer<ReactionsPicker> picker = ReactionsPicker::show(&call, [&](const QString& emoji) { picked << emoji; });
        QCOMPARE(ReactionsPicker::reactions(), (QStringList { "❤️", "😍", "😂", "👍", "🎉", "🔥", "😮", "💯" }));
        const QList<QRectF> tiles = picker->emojiRects();
        QCOMPARE(tiles.size(), 8);
        // The tiles run row by row: tile 4 opens the second row, straight below tile 0. Gaps can
        // be compared exactly because QRectF's right and bottom are the true edges, unlike
        // QRect's.
        QCOMPARE(tiles[4].left(), tiles[0].left());
        QCOMPARE(tiles[1].left() - tiles[0].right(), 12.0);
        QCOMPARE(tiles[4].top() - tiles[0].bottom(), 12.0);
        QCOMPARE(tiles[0].width(), tiles[0].height());
        QCOMPARE(picker->panelRect().bottom(), 860.0);
        if (action == "emoji")
            QTest::mouseClick(picker, Qt::LeftButton, {}, tiles[5].center().toPoint());
        else if (action == "close")
            QTest::mouseClick(picker, Qt::LeftButton, {}, picker->closeRect().center().toPoint());
        else if (action == "outside")
            QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(200, 100));
        else
            QTest::keyClick(picker, Qt::Key_Escape);
        QVERIFY(picker->isHidden());
        QTEST(picked, "picked");
        // Closing hides the sheet at once but puts off its deletion. No event loop runs here to
        // carry that out, so the deferred delete is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!picker);
    }
};

TALVIO_TEST_MAIN(TestCallReactions)
#include "tst_call_reactions.moc"

/*
 * Checks the two call views as plain widgets, without a call around them. The reconnecting overlay
 * is handed its seconds, by the constructor or setSeconds(), so its tests pick a second and read
 * texts, layout and clicks. The connecting transition is animated, so its motion test moves the
 * virtual clock and samples the view after each step. The environment and the clock are built
 * before the view in each test and therefore outlive it. The _data functions supply the rows for
 * the tests of the same name.
 */
#include "app/features/call/reconnecting_overlay.h"
#include "app/features/call/video_connecting_transition.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

#include <algorithm>
#include <cmath>

// Lets the icon travel through QTest::addColumn and QFETCH, which store their values by Qt meta
// type.
Q_DECLARE_METATYPE(MaterialIcon)

// The call's two connection views: what they say as the seconds pass, the place kept for
// "End Call", and the connecting transition's motion on the virtual clock.
class TestConnectionOverlays : public QObject {
    Q_OBJECT

private slots:
    // The rows sit on the seconds where a text changes: the headline at 5, 15 and 30, the help
    // line at 10 and 20. The 4 s row pins the last second before the first change, when "End Call"
    // is still missing.
    void reconnectingTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("help");
        QTest::addColumn<bool>("endCall");
        const QString wait = "Please wait while we restore your connection";
        const QString move = "Try moving to an area with better signal";
        const QString check = "You may want to check your internet connection";
        QTest::newRow("0 s") << 0 << "Reconnecting..." << wait << false;
        QTest::newRow("4 s") << 4 << "Reconnecting..." << wait << false;
        QTest::newRow("5 s") << 5 << "Still trying to reconnect..." << wait << true;
        QTest::newRow("10 s") << 10 << "Still trying to reconnect..." << move << true;
        QTest::newRow("15 s") << 15 << "Connection is taking longer than usual..." << move << true;
        QTest::newRow("20 s") << 20 << "Connection is taking longer than usual..." << check << true;
        QTest::newRow("30 s") << 30 << "Having trouble reconnecting..." << check << true;
    }

    void reconnectingTexts()
    {
        QFETCH(int, seconds);
        QFETCH(QString, headline);
        QFETCH(QString, help);
        QFETCH(bool, endCall);
        TestEnvironment environment;
        VirtualClock clock;
        int ended = 0;
        ReconnectingOverlay overlay(seconds, [&] { ++ended; });
        overlay.resize(420, 860);

        QCOMPARE(overlay.headline(), headline);
        QCOMPARE(overlay.helpLine(), help);
        QCOMPARE(overlay.pillText(), QString::number(seconds) + "s");
        QCOMPARE(overlay.showsEndCall(), endCall);

        // A tap where the button is (or will be) ends the call only once it shows.
        const QPoint button = overlay.layoutParts().endCall.center().toPoint();
        // At 4 s this click lands on the reserved but empty place and must leave the count at 0;
        // from 5 s on the same spot gives 1.
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, button);
        QCOMPARE(ended, endCall ? 1 : 0);
        // The pill is no button: a click on it must not add to the count, so a row with "End Call"
        // stays at 1.
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, overlay.layoutParts().pill.center().toPoint());
        QCOMPARE(ended, endCall ? 1 : 0);
    }

    // The button's height is kept below 5 s: nothing moves when it shows up, nor when the
    // texts grow longer.
    void endCallMovesNothing()
    {
        TestEnvironment environment;
        VirtualClock clock;
        ReconnectingOverlay overlay(4, [] {});
        overlay.resize(420, 860);
        const ReconnectingOverlay::Layout before = overlay.layoutParts();
        // Has to be rendered before the loop, while the overlay still stands at 4 s; it is the
        // picture without the button.
        const QImage early = WidgetTest::render(&overlay, overlay.size());
        for (const int seconds : { 5, 15, 30 }) {
            overlay.setSeconds(seconds);
            const ReconnectingOverlay::Layout after = overlay.layoutParts();
            QCOMPARE(after.badge, before.badge);
            QCOMPARE(after.headline, before.headline);
            QCOMPARE(after.helpLine, before.helpLine);
            // Only the vertical centre is compared for the pill, because its text changes from
            // "4s" to "15s" and its width may follow.
            QCOMPARE(after.pill.center().y(), before.pill.center().y());
            QCOMPARE(after.endCall, before.endCall);
        }
        // The button is painted only from 5 s on.
        const QPoint button = before.endCall.center().toPoint() + QPoint(0, int(before.endCall.height() / 2) - 3);
        // The loop has left the overlay at 30 s. The compared pixel lies 3 px above the button's
        // lower edge, away from the label in its middle.
        const QImage late = WidgetTest::render(&overlay, overlay.size());
        QVERIFY(early.pixelColor(button) != late.pixelColor(button));
    }

    void connectingTexts_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::addColumn<QString>("title");
        QTest::addColumn<MaterialIcon>("icon");
        QTest::newRow("video") << false << "Getting you connected" << MaterialIcon::videocam;
        QTest::newRow("audio only") << true << "Setting up audio" << MaterialIcon::headset_mic;
    }

    void connectingTexts()
    {
        QFETCH(bool, audioOnly);
        QFETCH(QString, title);
        QFETCH(MaterialIcon, icon);
        TestEnvironment environment;
        VirtualClock clock;
        VideoConnectingTransition view(audioOnly);
        QCOMPARE(view.title(), title);
        QCOMPARE(VideoConnectingTransition::subtitle(), QStringLiteral("This will only take a moment"));
        QCOMPARE(view.badgeIcon(), icon);
    }

    // Fades in over 800 ms; the disc breathes between 0.8 and 1.2 every 1.8 s; the rings grow
    // from 80 to 140 every 2.4 s, half a cycle apart.
    void connectingMotion()
    {
        TestEnvironment environment;
        VirtualClock clock;
        VideoConnectingTransition view(false);
        QCOMPARE(view.opacity(), 0.0);
        clock.advance(400);
        // A linear fade would stand at exactly 0.5 after 400 of 800 ms, so the strict bound asks
        // for a curve that runs ahead of it.
        QVERIFY(view.opacity() > 0.5 && view.opacity() < 1.0);
        clock.advance(400);
        QCOMPARE(view.opacity(), 1.0);

        // Both start outside the 0.8 to 1.2 range, so the first sample replaces them.
        double low = 2.0;
        double high = 0.0;
        QList<double> firstRing;
        // 150 steps of 16 ms make 2400 ms: one full ring cycle and one and a third breaths of the
        // disc, enough to meet both extremes of each.
        for (int step = 0; step < 2400 / 16; ++step) {
            clock.advance(16);
            low = std::min(low, view.pulseScale());
            high = std::max(high, view.pulseScale());
            const QList<double> rings = view.ringSizes();
            QVERIFY(rings[0] >= 80.0 && rings[0] <= 140.0);
            // The rings are 30 apart, but either may be the larger. Adding 60 keeps fmod's input
            // from going negative: 120 and 90 give 90, 85 and 115 give 30, and both leave 30.
            QVERIFY(qAbs(std::fmod(rings[0] - rings[1] + 60.0, 60.0) - 30.0) < 0.5);
            firstRing << rings[0];
        }
        // Samples 16 ms apart can miss the exact turning point, so the extremes get a margin of
        // 0.01 inwards and none outwards.
        QVERIFY(low >= 0.8 && low < 0.81);
        QVERIFY(high <= 1.2 && high > 1.19);
        // At an even pace 60 px over 150 steps is 0.4 px a step, so some sample must fall within 1
        // px of each end.
        QVERIFY(*std::min_element(firstRing.begin(), firstRing.end()) < 81.0);
        QVERIFY(*std::max_element(firstRing.begin(), firstRing.end()) > 139.0);
    }
};

// The Q_OBJECT class is declared in a .cpp, so moc's output has to be included after it.
TALVIO_TEST_MAIN(TestConnectionOverlays)
#include "tst_connection_overlays.moc"

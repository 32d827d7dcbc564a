/*
 * Checks motion from the bottom up: curves as plain functions, then controllers and property
 * animations stepped by a virtual clock, then page transitions that bring the two together. The
 * timed tests create their clock before the object that runs on it and move time with advance, so
 * a midway state can be examined without waiting. Midway values get a margin because animation
 * moves in frames, while end values are compared exactly. The transform test reuses points from
 * the curve table, such as 0.33875 giving 0.72875, so a broken curve shows up in both.
 */
#include "app/core/design/page_transitions.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/clock_animation_driver.h"
#include "packages/design_system/foundation/curves.h"
#include "tests/support/virtual_clock.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

namespace {

// Holds a number as a property, for property animations.
class Dial : public QObject {
    Q_OBJECT
    Q_PROPERTY(double level READ level WRITE setLevel)
public:
    double level() const { return m_level; }
    void setLevel(double level) { m_level = level; }

private:
    // Starts outside the animated range of 0 to 10, so reading 0 later proves that the animation
    // wrote it.
    double m_level = -1.0;
};

// A page filled with one flat colour, so that its share of a blended picture can be told from the
// pixels. It has no parent yet; the caller must give it one.
QWidget* page(QRgb colour)
{
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    w->setPalette(QPalette(QColor::fromRgba(colour)));
    return w;
}

} // namespace

class TestDesignMotion : public QObject {
    Q_OBJECT
private slots:
    void curvesPassThroughTheirEnds()
    {
        for (const Curve& curve : { Curves::easeInOutSine, Curves::easeOutCubic, Curves::easeInCubic, Curves::easeOut,
                 Curve::elasticOut(0.4), Curves::linear }) {
            // QCOMPARE's margin for doubles is relative, so against 0.0 nothing but an exact zero
            // passes. A curve that is solved numerically still has to hit its ends exactly.
            QCOMPARE(curve.transform(0.0), 0.0);
            QCOMPARE(curve.transform(1.0), 1.0);
        }
    }

    // Points of the named curves, checked against the cubic in closed form.
    void cubicCurveValues()
    {
        QFETCH(double, t);
        QFETCH(double, expected);
        QFETCH(Curve, curve);
        // A cubic must first be solved for the parameter whose x equals t; 1e-4 leaves room for an
        // approximate solution.
        QVERIFY2(std::abs(curve.transform(t) - expected) < 1e-4,
            qPrintable(QStringLiteral("%1 vs %2").arg(curve.transform(t)).arg(expected)));
    }
    void cubicCurveValues_data()
    {
        // The t column is a curve's x, not its parameter. At the parameter 0.5 a coordinate is (3a
        // + 3b + 1) / 8 for control values a and b; for easeOutQuart, x = (0.495 + 1.32 + 1) / 8 =
        // 0.351875.
        QTest::addColumn<Curve>("curve");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("expected");
        // (0.445, 0.05, 0.55, 0.95) at the parameter 0.5: x = 0.498125, y = 0.5.
        QTest::newRow("easeInOutSine") << Curves::easeInOutSine << 0.498125 << 0.5;
        // (0.215, 0.61, 0.355, 1) at the parameter 0.5: x = 0.33875, y = 0.72875.
        QTest::newRow("easeOutCubic") << Curves::easeOutCubic << 0.33875 << 0.72875;
        // (0.55, 0.055, 0.675, 0.19) at the parameter 0.5: x = 0.584375, y = 0.216875.
        QTest::newRow("easeInCubic") << Curves::easeInCubic << 0.584375 << 0.216875;
        // (0.645, 0.045, 0.355, 1) at the parameter 0.5: x = 0.5, y = 0.516875.
        QTest::newRow("easeInOutCubic") << Curves::easeInOutCubic << 0.5 << 0.516875;
        // (0.165, 0.84, 0.44, 1) at the parameter 0.5: x = 0.351875, y = 0.815.
        QTest::newRow("easeOutQuart") << Curves::easeOutQuart << 0.351875 << 0.815;
        // (0.175, 0.885, 0.32, 1.275) at the parameter 0.5: x = 0.310625, y = 0.935.
        QTest::newRow("easeOutBack") << Curves::easeOutBack << 0.310625 << 0.935;
        QTest::newRow("linear") << Curves::linear << 0.3 << 0.3;
    }

    void easeOutBackOvershootsAndAnIntervalWaitsForItsStart()
    {
        double peak = 0.0;
        for (int i = 1; i < 100; ++i)
            peak = std::max(peak, Curves::easeOutBack.transform(i / 100.0));
        // The second control point's y of 1.275 is what carries the curve past 1 before it comes
        // back.
        QVERIFY(peak > 1.05);
        QCOMPARE(intervalCurve(0.3, 1.0, Curves::easeOutCubic, 0.2), 0.0);
        QCOMPARE(intervalCurve(0.3, 1.0, Curves::easeOutCubic, 0.3), 0.0);
        // The interval is stretched to the full range before the curve applies: (0.65 - 0.3) /
        // (1.0 - 0.3) = 0.5. The linear curve lets that scaling show by itself.
        QVERIFY(std::abs(intervalCurve(0.3, 1.0, Curves::linear, 0.65) - 0.5) < 1e-9);
        QCOMPARE(intervalCurve(0.3, 1.0, Curves::easeOutCubic, 1.0), 1.0);
    }

    void elasticOutOvershootsAndSettles()
    {
        const Curve elastic = Curve::elasticOut(0.4);
        double peak = 0.0;
        for (int i = 1; i < 100; ++i)
            peak = std::max(peak, elastic.transform(i / 100.0));
        QVERIFY(peak > 1.0);
        // The swing has to have died down to within 1 % before the end, or the last frames would
        // visibly jump.
        QVERIFY(std::abs(elastic.transform(0.95) - 1.0) < 0.01);
    }

    void closedFormQuad()
    {
        // The values fit 2t² in the first half, 2 × 0.0625 = 0.125, and its mirror 1 - 2(1 - t)²
        // in the second, 1 - 0.125 = 0.875.
        QCOMPARE(easeInOutQuadClosed(0.25), 0.125);
        QCOMPARE(easeInOutQuadClosed(0.5), 0.5);
        QCOMPARE(easeInOutQuadClosed(0.75), 0.875);
    }

    // The controller moves only when the clock does, and reports its ends.
    void controllerRunsOnTheClock()
    {
        VirtualClock clock;
        AnimationController controller(400);
        QSignalSpy status(&controller, &AnimationController::statusChanged);
        controller.forward();
        QCOMPARE(controller.status(), AnimationController::Status::forward);
        clock.advance(200);
        // 0.05 of 400 ms is 20 ms, a little more than one frame at 60 per second.
        QVERIFY(std::abs(controller.value() - 0.5) < 0.05);
        // 450 ms in total overshoots the duration of 400, and the value must stop at exactly 1.
        clock.advance(250);
        QCOMPARE(controller.value(), 1.0);
        QCOMPARE(controller.status(), AnimationController::Status::completed);
        QVERIFY(!controller.isAnimating());
        controller.reverse();
        clock.advance(100);
        // Going back takes the same 400 ms for the whole range, so 100 ms costs a quarter.
        QVERIFY(std::abs(controller.value() - 0.75) < 0.05);
        controller.stop();
        const double held = controller.value();
        clock.advance(1000);
        QCOMPARE(controller.value(), held);
        // Reversing again picks up from the held value near 0.75 and runs down to 0.
        controller.reverse();
        clock.advance(1000);
        QCOMPARE(controller.value(), 0.0);
        QCOMPARE(controller.status(), AnimationController::Status::dismissed);
    }

    void repeatingControllerWrapsAround()
    {
        VirtualClock clock;
        AnimationController controller(1000);
        controller.repeat();
        clock.advance(2500);
        // 2500 ms is two and a half rounds of 1000, so the third round is half done.
        QVERIFY(std::abs(controller.value() - 0.5) < 0.02);
        QVERIFY(controller.isAnimating());
        QCOMPARE(controller.status(), AnimationController::Status::forward);
        controller.stop();
        controller.reset();
        QCOMPARE(controller.value(), 0.0);
    }

    // A property animation advanced by the clock writes its property at each frame.
    void propertyAnimationFollowsTheClock()
    {
        VirtualClock clock;
        Dial dial;
        QPropertyAnimation animation(&dial, "level");
        animation.setStartValue(0.0);
        animation.setEndValue(10.0);
        animation.setDuration(300);
        ClockAnimationDriver driver(&animation);
        QSignalSpy finished(&driver, &ClockAnimationDriver::finished);
        driver.play(true, 0);
        // The start value is written by play itself, before the clock has moved.
        QCOMPARE(dial.level(), 0.0);
        clock.advance(150);
        QVERIFY(std::abs(dial.level() - 5.0) < 0.6);
        // 350 ms in total passes the 300 ms end: the value lands on 10, the end is reported once
        // and no timer is left behind.
        clock.advance(200);
        QCOMPARE(dial.level(), 10.0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(clock.pendingCount(), 0);
    }

    // Push: the new page comes in from the right and fades in; the page below drifts 30 % left
    // and fades out; both through the ease-out cubic. Pop uses the ease-in cubic.
    void transitionTransforms()
    {
        using B = CPageTransitionsBuilder;
        // The first number is the page's own progress, and true after it selects the pop curve.
        // The third is the progress of a page covering this one. Offsets are fractions of the
        // width, so 1 is just off the right edge.
        B::PageTransform settled = B::buildTransitions(1.0, false, 0.0, false);
        QCOMPARE(settled.offset, QPointF(0, 0));
        QCOMPARE(settled.opacity, 1.0);
        B::PageTransform entering = B::buildTransitions(0.0, false, 0.0, false);
        QCOMPARE(entering.offset, QPointF(1, 0));
        QCOMPARE(entering.opacity, 0.0);
        B::PageTransform covered = B::buildTransitions(1.0, false, 1.0, false);
        QVERIFY(std::abs(covered.offset.x() + 0.3) < 1e-9);
        QCOMPARE(covered.opacity, 0.0);
        B::PageTransform pushing = B::buildTransitions(0.33875, false, 0.0, false);
        // Progress 0.33875 is eased to 0.72875, which leaves 0.27125 of the width still to travel.
        QVERIFY(std::abs(pushing.offset.x() - (1.0 - 0.72875)) < 1e-4);
        QVERIFY(std::abs(pushing.opacity - 0.72875) < 1e-4);
        B::PageTransform popping = B::buildTransitions(0.584375, true, 0.0, false);
        QVERIFY(std::abs(popping.offset.x() - (1.0 - 0.216875)) < 1e-4);
        B::PageTransform drifting = B::buildTransitions(1.0, false, 0.33875, false);
        // The covered page has gone 0.3 × 0.72875 = 0.218625 of the width to the left and keeps
        // 0.27125 of its opacity.
        QVERIFY(std::abs(drifting.offset.x() + 0.3 * 0.72875) < 1e-4);
        QVERIFY(std::abs(drifting.opacity - (1.0 - 0.72875)) < 1e-4);
        QCOMPARE(B::transitionDurationMs, 300);
    }

    // The transition covers its host with magenta and pictures of both pages, then goes away
    // after 300 ms and says so.
    void transitionPlaysForThreeHundredMilliseconds()
    {
        QFETCH(CPageTransition::Kind, kind);
        VirtualClock clock;
        QWidget host;
        host.resize(200, 100);
        host.show();
        QWidget* below = page(0xFF00FF00);
        QWidget* above = page(0xFF0000FF);
        below->setParent(&host);
        above->setParent(&host);
        bool done = false;
        // The transition goes away by itself when it ends. QPointer turns null at that moment,
        // where a raw pointer would dangle.
        QPointer<CPageTransition> transition = CPageTransition::start(kind, &host, below, above, [&] { done = true; });
        QCOMPARE(transition->geometry(), host.rect());
        clock.advance(150);
        QVERIFY(transition);
        const double progress = transition->progress();
        QVERIFY(progress > 0.4 && progress < 0.6);
        const QImage frame = transition->grab().toImage();
        const bool push = kind == CPageTransition::Kind::push;
        // Mid-way the pushed page covers the right part of the host, in part translucent.
        const double aboveX = transition->aboveTransform().offset.x();
        // Half-way, ease-out leaves about 0.12 of the width to go, some 25 of 200 pixels, while
        // ease-in has the page about 0.86 out, near pixel 171. Pixel 195 is under the upper page
        // in both cases.
        QVERIFY(push ? aboveX > 0 && aboveX < 0.2 : aboveX > 0.5 && aboveX < 0.9);
        QVERIFY(qBlue(frame.pixel(195, 50)) > 0);
        // The page below has drifted left, uncovering magenta behind it only as it fades.
        QVERIFY(transition->belowTransform().offset.x() < 0);
        QVERIFY(!done);
        // 350 ms in total, past the end at 300.
        clock.advance(200);
        QVERIFY(done);
        QVERIFY(!transition);
    }
    void transitionPlaysForThreeHundredMilliseconds_data()
    {
        QTest::addColumn<CPageTransition::Kind>("kind");
        QTest::newRow("push") << CPageTransition::Kind::push;
        QTest::newRow("pop") << CPageTransition::Kind::pop;
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestDesignMotion)
#include "tst_design_motion.moc"

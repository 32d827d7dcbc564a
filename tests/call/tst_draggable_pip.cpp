#include "app/features/call/views/draggable_pip_controller.h"
#include "app/features/call/views/draggable_pip_widget.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(PiPCorner)

namespace {

// A container with one floating window, and the corners it reported.
struct PipRig {
    VirtualClock clock;
    // The container is a child, so its resizes reach the window at once.
    QWidget host;
    QWidget container;
    DraggablePiPController controller;
    QList<PiPCorner> reported;
    std::unique_ptr<DraggablePiPWidget> pip;

    explicit PipRig(QSize size = QSize(400, 800))
    {
        host.resize(size + QSize(200, 200));
        container.setParent(&host);
        container.resize(size);
        container.show();
        host.show();
        pip = std::make_unique<DraggablePiPWidget>(new QWidget,
            DraggablePiPWidget::Inputs { .width = 140,
                .height = 186,
                .controller = &controller,
                .onCornerChanged = [this](PiPCorner corner) { reported << corner; } },
            &container);
        pip->show();
    }

    void send(QEvent::Type type, const QPointF& inContainer, Qt::MouseButtons buttons)
    {
        const QPointF global = container.mapToGlobal(inContainer);
        QMouseEvent event(type, pip->mapFromGlobal(global), global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pip.get(), &event);
    }

    // Drags the window's top-left corner to x (y kept) in steps over durationMs, then lets go.
    void drag(const QPointF& by, qint64 durationMs, int steps = 5)
    {
        const QPointF start = pip->frameRect().center();
        send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        for (int i = 1; i <= steps; ++i) {
            clock.advance(durationMs / steps);
            send(QEvent::MouseMove, start + by * (double(i) / steps), Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, start + by, Qt::NoButton);
        clock.advance(400);
    }

    void doubleClick()
    {
        const QPointF centre = pip->frameRect().center();
        send(QEvent::MouseButtonPress, centre, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, centre, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, centre, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, centre, Qt::NoButton);
        clock.advance(400);
    }
};

QPointF pipTopRight(const PipRig& rig)
{
    return QPointF(rig.container.width() - rig.pip->currentSize().width() - 8, 8);
}

} // namespace

// The floating video window: where it rests, where a drag or a fling leaves it, its two sizes and
// the pinch between them, and the controller's slots.
class TestDraggablePip : public QObject {
    Q_OBJECT

private slots:
    void restsTopRight()
    {
        TestEnvironment environment;
        PipRig rig;
        QCOMPARE(rig.pip->frameRect(), QRectF(252, 8, 140, 186));
        QCOMPARE(rig.reported, QList<PiPCorner>({ PiPCorner::topRight }));
    }

    // A slow drag settles at the nearer top corner; the middle itself goes right.
    void slowDragMiddleRule_data()
    {
        QTest::addColumn<double>("leftEdge");
        QTest::addColumn<PiPCorner>("corner");
        // (W - w) / 2 = 130 in a 400-wide container.
        QTest::newRow("left of the middle") << 129.0 << PiPCorner::topLeft;
        QTest::newRow("on the middle") << 130.0 << PiPCorner::topRight;
        QTest::newRow("right of the middle") << 131.0 << PiPCorner::topRight;
    }

    void slowDragMiddleRule()
    {
        QFETCH(double, leftEdge);
        QFETCH(PiPCorner, corner);
        TestEnvironment environment;
        PipRig rig;
        // 122 pixels in a second: far below a fling.
        rig.drag(QPointF(leftEdge - 252, 0), 1000, 1);
        QCOMPARE(rig.pip->currentCorner(), corner);
        QCOMPARE(rig.reported.last(), corner);
        const double x = corner == PiPCorner::topLeft ? 8 : 252;
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(x, 8));
        QVERIFY(!rig.pip->isDragging());
    }

    // Faster than 1.5 px/ms on average is a fling: across goes to the other top corner either way;
    // up or down goes to bottomLeft (drawn at the top right), and from there to topLeft.
    void flings()
    {
        TestEnvironment environment;
        PipRig rig;
        rig.drag(QPointF(-60, 0), 20); // 3 px/ms to the left, from the right corner
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::topLeft);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(8, 8));

        rig.drag(QPointF(-40, 0), 20); // already at the left edge: held there, so no fling
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::topLeft);

        rig.drag(QPointF(50, 0), 10); // right again
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::topRight);
        QCOMPARE(rig.pip->frameRect().topLeft(), pipTopRight(rig));

        rig.drag(QPointF(0, 120), 40); // down
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::bottomLeft);
        QCOMPARE(rig.pip->frameRect().topLeft(), pipTopRight(rig));
        rig.drag(QPointF(0, 120), 40); // down again
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::topLeft);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(8, 8));
        rig.drag(QPointF(0, 120), 40);
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::bottomLeft);
        rig.drag(QPointF(-100, 10), 20); // across, from bottomLeft
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::topRight);
    }

    // The speed is the average from the start: a slow drag that ends in a jerk is no fling.
    void flingIsTheAverage()
    {
        TestEnvironment environment;
        PipRig rig;
        const QPointF start = rig.pip->frameRect().center();
        rig.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        rig.clock.advance(100);
        rig.send(QEvent::MouseMove, start + QPointF(-20, 0), Qt::LeftButton);
        rig.clock.advance(400);
        rig.send(QEvent::MouseMove, start + QPointF(-30, 0), Qt::LeftButton);
        rig.clock.advance(1);
        rig.send(QEvent::MouseMove, start + QPointF(-60, 0), Qt::LeftButton);
        rig.send(QEvent::MouseButtonRelease, start + QPointF(-60, 0), Qt::NoButton);
        rig.clock.advance(400);
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::topRight);
    }

    // A long press then a drag moves the window however fast, and never flings.
    void longPressDrag()
    {
        TestEnvironment environment;
        PipRig rig;
        const QPointF start = rig.pip->frameRect().center();
        rig.send(QEvent::MouseButtonPress, start, Qt::LeftButton);
        rig.clock.advance(DraggablePiPWidget::kLongPressMs);
        rig.send(QEvent::MouseMove, start + QPointF(-200, 0), Qt::LeftButton);
        QVERIFY(rig.pip->isDragging());
        rig.send(QEvent::MouseButtonRelease, start + QPointF(-200, 0), Qt::NoButton);
        rig.clock.advance(400);
        QCOMPARE(rig.pip->currentCorner(), PiPCorner::topLeft);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(8, 8));
    }

    void tapAndDoubleClick()
    {
        TestEnvironment environment;
        VirtualClock clock;
        QWidget container;
        container.resize(400, 800);
        container.show();
        int taps = 0;
        DraggablePiPWidget pip(new QWidget, { .onTap = [&] { ++taps; } }, &container);
        const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            const QPointF local(70, 90);
            QMouseEvent event(type, local, pip.mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(&pip, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        QVERIFY(pip.isPressed());
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        QVERIFY(!pip.isPressed());
        clock.advance(DraggablePiPWidget::kDoubleTapMs);
        QCOMPARE(taps, 1);

        // A double-click grows the window at its corner and is no tap.
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        clock.advance(175);
        QVERIFY(pip.currentSize().width() > 140 && pip.currentSize().width() < 200.2);
        QCOMPARE(pip.frameRect().right(), 392.0);
        clock.advance(400);
        QCOMPARE(taps, 1);
        QVERIFY(pip.isLarge());
        QCOMPARE(pip.currentSize(), QSizeF(200.2, 265.98));
        QCOMPARE(pip.frameRect().topLeft(), QPointF(400 - 200.2 - 8, 8));

        // P toggles it back.
        QTest::keyClick(&pip, Qt::Key_P);
        clock.advance(400);
        QCOMPARE(pip.currentSize(), QSizeF(140, 186));
        QVERIFY(!pip.isLarge());
    }

    void pinchWithTwoFingers()
    {
        TestEnvironment environment;
        PipRig rig;
        QPointingDevice* touchscreen = QTest::createTouchDevice();
        const QPoint a(40, 90);
        QTest::touchEvent(rig.pip.get(), touchscreen).press(0, a).press(1, QPoint(100, 90));
        // 1.5 times apart: clamped to 200 × 266.
        QTest::touchEvent(rig.pip.get(), touchscreen).move(0, a).move(1, QPoint(130, 90));
        QCOMPARE(rig.pip->currentSize(), QSizeF(200, 266));
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(400 - 200 - 8, 8));
        // Fingers turned by more than 5 degrees: ignored.
        QTest::touchEvent(rig.pip.get(), touchscreen).move(0, a).move(1, QPoint(69, 64));
        QCOMPARE(rig.pip->currentSize(), QSizeF(200, 266));
        // Back to 1.3 × (182 × 241.8): above the mean of the two areas, so it settles large.
        QTest::touchEvent(rig.pip.get(), touchscreen).move(0, a).move(1, QPoint(118, 90));
        QCOMPARE(rig.pip->currentSize(), QSizeF(182, 241.8));
        QTest::touchEvent(rig.pip.get(), touchscreen).release(0, a).release(1, QPoint(118, 90));
        rig.clock.advance(400);
        QVERIFY(rig.pip->isLarge());
        QCOMPARE(rig.pip->currentSize(), QSizeF(200.2, 265.98));
    }

    void pinchLimitsAndSettle_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSizeF>("during");
        QTest::addColumn<bool>("large");
        QTest::newRow("0.5: floor") << 0.5 << QSizeF(80, 106) << false;
        QTest::newRow("1.1: below the mean") << 1.1 << QSizeF(154, 204.6) << false;
        QTest::newRow("1.3: above the mean") << 1.3 << QSizeF(182, 241.8) << true;
        QTest::newRow("2: ceiling") << 2.0 << QSizeF(200, 266) << true;
    }

    void pinchLimitsAndSettle()
    {
        QFETCH(double, scale);
        QFETCH(QSizeF, during);
        QFETCH(bool, large);
        TestEnvironment environment;
        PipRig rig;
        rig.pip->pinchStart();
        rig.pip->pinchUpdate(scale, 0.08); // 4.6 degrees: still a pinch
        QCOMPARE(rig.pip->currentSize(), during);
        rig.pip->pinchEnd();
        rig.clock.advance(400);
        QCOMPARE(rig.pip->isLarge(), large);
        QCOMPARE(rig.pip->currentSize(), large ? QSizeF(200.2, 265.98) : QSizeF(140, 186));
    }

    // A window made in a container before the container is laid out takes the top-right corner
    // of the container's first real size, not of Qt's default size.
    void placedOnceTheContainerIsSized()
    {
        TestEnvironment environment;
        VirtualClock clock;
        QWidget host;
        host.resize(600, 1000);
        auto* container = new QWidget(&host);
        QList<PiPCorner> reported;
        DraggablePiPWidget pip(new QWidget,
            { .width = 140, .height = 186, .onCornerChanged = [&](PiPCorner corner) { reported << corner; } },
            container);
        container->setGeometry(0, 0, 400, 800);
        host.show();
        QCOMPARE(pip.frameRect(), QRectF(252, 8, 140, 186));
        QCOMPARE(reported, QList<PiPCorner>({ PiPCorner::topRight }));
    }

    void containerShrinksAndGrows()
    {
        TestEnvironment environment;
        PipRig rig;
        rig.container.resize(300, 800);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(152, 8));
        rig.container.resize(500, 800);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(152, 8));
        // Too small for the window and its margins: pinned at 8, 8.
        rig.container.resize(100, 100);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(8, 8));
    }

    void controllerMovesAndSlots()
    {
        TestEnvironment environment;
        PipRig rig;
        rig.controller.moveToCorner(PiPCorner::bottomLeft);
        rig.clock.advance(400);
        QCOMPARE(rig.reported.last(), PiPCorner::bottomLeft);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(252, 8));
        rig.controller.moveToCorner(PiPCorner::topLeft);
        rig.clock.advance(400);
        QCOMPARE(rig.pip->frameRect().topLeft(), QPointF(8, 8));
        rig.controller.toggleSize();
        rig.clock.advance(400);
        QVERIFY(rig.pip->isLarge());

        // A second window with the same controller takes the slots; the first one's end leaves
        // them alone.
        auto second = std::make_unique<DraggablePiPWidget>(
            new QWidget, DraggablePiPWidget::Inputs { .controller = &rig.controller }, &rig.container);
        rig.pip.reset();
        QVERIFY(rig.controller.isAttached());
        rig.controller.toggleSize();
        rig.clock.advance(400);
        QVERIFY(second->isLarge());
        second.reset();
        QVERIFY(!rig.controller.isAttached());
        // Nothing attached: nothing happens, nothing is remembered.
        rig.controller.toggleSize();
        rig.controller.moveToCorner(PiPCorner::topLeft);
    }
};

TALVIO_TEST_MAIN(TestDraggablePip)
#include "tst_draggable_pip.moc"

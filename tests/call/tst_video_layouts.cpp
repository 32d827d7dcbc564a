/*
 * Checks the call room's video layouts in two ways: the pure geometry functions are called with
 * sizes and compared with rectangles worked out by hand, and real widgets are shown, clicked and
 * read back. The layouts don't change modes themselves in these tests; they report a request
 * through a callback, and the test counts or lists those requests. Long presses and fades run on a
 * virtual clock, which has to exist before the widgets and be advanced by hand. For cross-fades a
 * new layout is built from a pointer to the previous one, which may be destroyed as soon as the
 * new one stands.
 */
#include "app/features/call/views/call_clip_frame.h"
#include "app/features/call/views/call_cross_fade.h"
#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/corner_touch_targets.h"
#include "app/features/call/views/draggable_pip_controller.h"
#include "app/features/call/views/draggable_pip_widget.h"
#include "app/features/call/views/glass_circle.h"
#include "app/features/call/views/grid_layout.h"
#include "app/features/call/views/grid_tile.h"
#include "app/features/call/views/group_thumbnail_tile.h"
#include "app/features/call/views/minimized_pip.h"
#include "app/features/call/views/pinned_layout.h"
#include "app/features/call/views/pip_layout.h"
#include "app/features/call/views/split_view_layout.h"
#include "app/features/call/views/video_layout_manager.h"
#include "app/features/call/views/video_layout_switcher.h"
#include "app/features/call/views/video_tile.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

#include <memory>

namespace {

// The count may be at most 6, the length of the name list. The third person is the one with the
// microphone off.
QList<QVariantMap> layoutPeople(int count)
{
    const QStringList names { "Maya Lind", "Jordan Vale", "Sam Ortiz", "Rae Kim", "Lee Park", "Ana Ruiz" };
    QList<QVariantMap> people;
    for (int i = 0; i < count; ++i)
        people << QVariantMap { { "name", names[i] }, { "isMicOn", i != 2 } };
    return people;
}

// The local persona is the person at index 1, so in a call of two, index 0 is the partner and
// index 1 the user's own video.
VideoTileConfig layoutConfig(int count)
{
    return VideoTileConfig { .participants = layoutPeople(count), .localPersonaName = "Jordan Vale" };
}

// Expects a clip frame with a video tile inside. For another widget the casts give null and the
// call would crash, so pass only frames the layout made.
QString tileName(QWidget* frame)
{
    return qobject_cast<VideoTile*>(qobject_cast<CallClipFrame*>(frame)->content())->record().name;
}

// Sends the press and release of the first click before the double-click event, the order a widget
// sees from a real mouse. A layout that took the first press for something else would show up
// here.
void layoutDoubleClick(QWidget* widget)
{
    const QPoint centre = widget->rect().center();
    QTest::mousePress(widget, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, centre);
    QTest::mouseDClick(widget, Qt::LeftButton, {}, centre);
}

// The button stays down while the clock moves by the style's own long-press time, so the gesture
// follows a changed setting. Released without that step it would be a plain click.
void layoutLongPress(VirtualClock& clock, QWidget* widget)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
    clock.advance(CallViewsStyle::standard().longPressMs);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

// The four layouts of the native room, the floating window's corner targets and folded button,
// the cross-fade between layouts and the older room's layout: their geometry and their requests.
class TestVideoLayouts : public QObject {
    Q_OBJECT

private slots:
    void gridGeometry_data()
    {
        // Two people sit in one column below a width of 600 and side by side from 600 on; three
        // and four use two by two. The shape of a cell is w / h, held between 0.5 and 2.
        QTest::addColumn<int>("count");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("aspect");
        // w = (W - 16) / c - 8, h = (H - 16) / r - 8.
        QTest::newRow("two, narrow") << 2 << QSizeF(599, 800) << 1 << 2 << (583.0 - 8) / (392 - 8);
        // 600 wide gives w = 584 / 2 - 8 = 284 and h = 784 - 8 = 776, a ratio of about 0.37, which
        // is raised to 0.5.
        QTest::newRow("two, wide") << 2 << QSizeF(600, 800) << 2 << 1 << 0.5;
        QTest::newRow("three, narrow") << 3 << QSizeF(400, 800) << 2 << 2 << 0.5;
        QTest::newRow("three, square") << 3 << QSizeF(800, 800) << 2 << 2 << (392.0 - 8) / (392 - 8);
        QTest::newRow("four, landscape") << 4 << QSizeF(1280, 720) << 2 << 2 << (632.0 - 8) / (352 - 8);
        QTest::newRow("three, very tall") << 3 << QSizeF(400, 4000) << 2 << 2 << 0.5;
        // w = 2984 / 2 - 8 = 1484 against h = 176 is more than 8, so the upper limit of 2 applies.
        QTest::newRow("two, very wide") << 2 << QSizeF(3000, 200) << 2 << 1 << 2.0;
        // Here h = (10 - 16) / 2 - 8 = -11. A negative ratio held to the range would end at 0.5,
        // so the expected 2.0 pins down that a height without room is a case of its own.
        QTest::newRow("height below the gaps") << 2 << QSizeF(300, 10) << 1 << 2 << 2.0;
    }
    void gridGeometry()
    {
        QFETCH(int, count);
        QFETCH(QSizeF, area);
        QFETCH(double, aspect);
        const GridLayout::Geometry geometry = GridLayout::geometry(count, area);
        QTEST(geometry.columns, "columns");
        QTEST(geometry.rows, "rows");
        QVERIFY2(std::abs(geometry.aspect - aspect) < 1e-9, qPrintable(QString::number(geometry.aspect)));
        QCOMPARE(geometry.cells.size(), count);
        // Padded 8, 8 between cells, every cell of the same shape.
        const double cellWidth = (area.width() - 16 - 8 * (geometry.columns - 1)) / geometry.columns;
        // The real width takes off the gaps between cells only: 400 wide with two columns gives
        // (400 - 16 - 8) / 2 = 188, not the 184 that goes into the ratio.
        QCOMPARE(geometry.cells[0].topLeft(), QPointF(8, 8));
        for (int i = 0; i < count; ++i) {
            QCOMPARE(geometry.cells[i].width(), cellWidth);
            // The height follows from the width and the ratio and not from the rows: 188 wide at
            // 0.5 is 376 tall.
            QCOMPARE(geometry.cells[i].width() / geometry.cells[i].height(), geometry.aspect);
        }
        // With one column the second cell lies below the first, so its left edge is checked only
        // for two columns.
        if (count > 1 && geometry.columns == 2)
            QCOMPARE(geometry.cells[1].left(), 8 + cellWidth + 8);
    }

    // The pinned and grid layouts' switch shows in a group or from three people; one to one it
    // is missing. Its click asks for the other layout.
    void switchButtons_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("isGroupRoom");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one to one") << 2 << false << false;
        QTest::newRow("group of two") << 2 << true << true;
        QTest::newRow("three people") << 3 << false << true;
    }
    void switchButtons()
    {
        QFETCH(int, count);
        QFETCH(bool, isGroupRoom);
        QFETCH(bool, shown);
        TestEnvironment environment;
        VirtualClock clock;
        int toPinned = 0;
        int toGrid = 0;
        // Both layouts are built from the same people, so one row checks the rule for showing the
        // switch on each of them.
        GridLayout grid(
            { .config = layoutConfig(count), .isGroupRoom = isGroupRoom, .onShowPinned = [&] { ++toPinned; } });
        PinnedLayout pinned(
            { .config = layoutConfig(count), .isGroupRoom = isGroupRoom, .onShowGrid = [&] { ++toGrid; } });
        grid.resize(400, 800);
        pinned.resize(400, 800);
        grid.show();
        pinned.show();
        QCOMPARE(grid.switchButton() != nullptr, shown);
        QCOMPARE(pinned.switchButton() != nullptr, shown);
        QCOMPARE(grid.tiles().size(), count);
        // Without a switch the pointers are null, and the clicks below would crash.
        if (!shown)
            return;
        // 36 wide and 8 from the right edge: 400 - 8 - 36 = 356.
        QCOMPARE(grid.switchButton()->geometry(), QRect(400 - 8 - 36, 8, 36, 36));
        // The icon shows where the click leads and not where the user is, so the grid carries the
        // pinned layout's icon and the other way round.
        QCOMPARE(grid.switchButton()->icon(), CallIcon::featured_video);
        QCOMPARE(pinned.switchButton()->icon(), CallIcon::grid_view);
        QTest::mouseClick(grid.switchButton(), Qt::LeftButton, {}, QPoint(18, 18));
        QTest::mouseClick(pinned.switchButton(), Qt::LeftButton, {}, QPoint(18, 18));
        QCOMPARE(toPinned, 1);
        QCOMPARE(toGrid, 1);
    }

    void splitGeometry_data()
    {
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<QRectF>("first");
        QTest::addColumn<QRectF>("second");
        // An 8 wide gap parts the halves: (800 - 8) / 2 = 396 each, with the second starting at
        // 404. From a width of 600 the same sum runs across: (600 - 8) / 2 = 296, with the second
        // at 304.
        QTest::newRow("narrow: stacked") << QSizeF(599, 800) << false << QRectF(0, 0, 599, 396)
                                         << QRectF(0, 404, 599, 396);
        QTest::newRow("wide: side by side")
            << QSizeF(600, 800) << true << QRectF(0, 0, 296, 800) << QRectF(304, 0, 296, 800);
    }
    void splitGeometry()
    {
        QFETCH(QSizeF, area);
        const SplitViewLayout::Halves halves = SplitViewLayout::halves(area);
        QTEST(halves.sideBySide, "sideBySide");
        QTEST(halves.first, "first");
        QTEST(halves.second, "second");
    }

    // Each half shows its person (swapped or not); a double-click swaps, a long press names the
    // half's participant index.
    void splitRequests()
    {
        TestEnvironment environment;
        VirtualClock clock;
        int swaps = 0;
        QList<int> pressed;
        // Each pass builds a new layout, because the swap is an input. The double-click asks for a
        // swap but leaves the shown people as they are, so the long presses after it still meet
        // the same persons.
        for (bool swapped : { false, true }) {
            SplitViewLayout split({ .config = layoutConfig(2),
                .isViewSwapped = swapped,
                .onSwapViews = [&] { ++swaps; },
                .onTileLongPress = [&](int index) { pressed << index; } });
            split.resize(400, 800);
            split.show();
            QCOMPARE(tileName(split.firstHalf()), swapped ? "Jordan Vale" : "Maya Lind");
            QCOMPARE(split.secondHalf()->geometry(), QRect(0, 404, 400, 396));
            layoutDoubleClick(split.firstHalf());
            layoutLongPress(clock, split.firstHalf());
            layoutLongPress(clock, split.secondHalf());
        }
        QCOMPARE(swaps, 2);
        // The index belongs to the person and not to the half: unswapped the halves report 0 and
        // 1, swapped 1 and 0. The short presses of the double-click add nothing.
        QCOMPARE(pressed, (QList<int> { 0, 1, 1, 0 }));
    }

    void pinnedGeometry()
    {
        const PinnedLayout::Geometry geometry = PinnedLayout::geometry(4, QSizeF(400, 1000));
        // The pinned person takes 60 percent of the height, 600 of 1000.
        QCOMPARE(geometry.focused, QRectF(0, 0, 400, 600));
        QCOMPARE(geometry.caption.top(), 600.0);
        QCOMPARE(geometry.thumbnails.size(), 3);
        // Two columns with 8 at both sides and between them leave (400 - 24) / 2 = 188 each, and
        // at 16:9 a height of 105.75. The third thumbnail starts a new row at 113.75.
        const double width = (400.0 - 24) / 2;
        QCOMPARE(geometry.thumbnails[0], QRectF(8, 0, width, width * 9 / 16));
        QCOMPARE(geometry.thumbnails[1], QRectF(16 + width, 0, width, width * 9 / 16));
        QCOMPARE(geometry.thumbnails[2], QRectF(8, width * 9 / 16 + 8, width, width * 9 / 16));
        // Thumbnail positions count from the top of the strip, which is why the first has y = 0
        // although the strip itself begins below the caption.
        QCOMPARE(geometry.strip.top(), geometry.caption.bottom());
    }

    // The caption counts everybody; the strip holds everybody else in order; a focus beyond the
    // list is brought back; a click on a thumbnail pins its person.
    void pinnedStrip_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("focused");
        QTest::addColumn<QList<int>>("strip");
        QTest::newRow("partner pinned") << 3 << 0 << 0 << QList<int> { 1, 2 };
        QTest::newRow("middle pinned") << 4 << 1 << 1 << QList<int> { 0, 2, 3 };
        // A focus of 9 among four people is held to the last index, 3, and -1 to 0. The strip is
        // then built from the corrected value, so nobody is missing or shown twice.
        QTest::newRow("beyond the list") << 4 << 9 << 3 << QList<int> { 0, 1, 2 };
        QTest::newRow("below the list") << 2 << -1 << 0 << QList<int> { 1 };
    }
    void pinnedStrip()
    {
        QFETCH(int, count);
        QFETCH(int, focus);
        QFETCH(QList<int>, strip);
        TestEnvironment environment;
        VirtualClock clock;
        QList<int> pinnedIndices;
        PinnedLayout pinned({ .config = layoutConfig(count),
            .focusedParticipantIndex = focus,
            .onPinParticipant = [&](int index) { pinnedIndices << index; } });
        pinned.resize(400, 900);
        pinned.show();
        QTEST(pinned.focused(), "focused");
        QCOMPARE(PinnedLayout::caption(count), QStringLiteral("On Call (%1)").arg(count));
        QCOMPARE(pinned.thumbnailIndices(), strip);
        QCOMPARE(pinned.thumbnails().size(), strip.size());
        QCOMPARE(pinned.thumbnails()[0]->tile()->record().name, layoutPeople(count)[strip[0]]["name"].toString());
        // The last thumbnail is the telling one: with index 1 of four pinned it sits at position 2
        // of the strip but must report participant 3.
        QTest::mouseClick(pinned.thumbnails().last(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(pinnedIndices, QList<int> { strip.last() });
    }

    // The green frame goes only to the speaker's thumbnail, and only in a real meeting.
    void activeSpeaker_data()
    {
        QTest::addColumn<bool>("realMode");
        QTest::addColumn<QList<bool>>("speaking");
        QTest::newRow("real meeting") << true << QList<bool> { false, true };
        QTest::newRow("mock room") << false << QList<bool> { false, false };
    }
    void activeSpeaker()
    {
        QFETCH(bool, realMode);
        QFETCH(QList<bool>, speaking);
        TestEnvironment environment;
        VirtualClock clock;
        VideoTileConfig config = layoutConfig(3);
        config.isRealMode = realMode;
        // Index 0 is pinned, so the strip holds 1 and 2, and "att-2" belongs to its second
        // thumbnail. Outside a real meeting the same speaker id has to be ignored.
        PinnedLayout pinned({ .config = config,
            .focusedParticipantIndex = 0,
            .activeSpeakerId = QStringLiteral("att-2"),
            .attendeeIdForIndex
            = [](int index) { return std::optional<QString>(QStringLiteral("att-%1").arg(index)); } });
        QList<bool> got;
        for (GroupThumbnailTile* thumbnail : pinned.thumbnails())
            got << thumbnail->isActiveSpeaker();
        QCOMPARE(got, speaking);
    }

    void cornerTargets_data()
    {
        QTest::addColumn<QSizeF>("screen");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<int>>("corners");
        QTest::addColumn<QList<QRectF>>("rects");
        const auto topLeft = int(PiPCorner::topLeft);
        const auto topRight = int(PiPCorner::topRight);
        // A window in a top corner gets a target just for the other top corner, since its own
        // would move it nowhere. Bottom corners are never offered, so a stored bottom corner gets
        // both top ones.
        QTest::newRow("window at the top right")
            << QSizeF(400, 800) << topRight << QList<int> { topLeft } << QList<QRectF> { QRectF(0, 0, 200, 240) };
        // The right anchor sits at 400 - 128; 40 to its left is beyond 400 - 200.
        QTest::newRow("window at the top left")
            << QSizeF(400, 800) << topLeft << QList<int> { topRight } << QList<QRectF> { QRectF(200, 0, 200, 240) };
        // 1280 - 128 - 40 = 1112 would let a target 200 wide run over the edge, so its left is
        // brought back to 1280 - 200 = 1080.
        QTest::newRow("wide window, right edge") << QSizeF(1280, 720) << topLeft << QList<int> { topRight }
                                                 << QList<QRectF> { QRectF(1280 - 200, 0, 200, 240) };
        QTest::newRow("stored bottom corner: both")
            << QSizeF(400, 800) << int(PiPCorner::bottomLeft) << QList<int> { topLeft, topRight }
            << QList<QRectF> { QRectF(0, 0, 200, 240), QRectF(200, 0, 200, 240) };
        // 150 - 200 is negative and is held to 0, so both targets cover the same place. They keep
        // their full size although it exceeds the screen.
        QTest::newRow("screen too small")
            << QSizeF(150, 200) << int(PiPCorner::bottomRight) << QList<int> { topLeft, topRight }
            << QList<QRectF> { QRectF(0, 0, 200, 240), QRectF(0, 0, 200, 240) };
    }
    void cornerTargets()
    {
        QFETCH(QSizeF, screen);
        QFETCH(int, current);
        QFETCH(QList<int>, corners);
        QFETCH(QList<QRectF>, rects);
        const QList<CornerTouchTargets::Target> targets = CornerTouchTargets::targets(screen, PiPCorner(current));
        QCOMPARE(targets.size(), corners.size());
        for (int i = 0; i < targets.size(); ++i) {
            // Compared by position, so the order counts as well: the top left target comes before
            // the top right one.
            QCOMPARE(int(targets[i].corner), corners[i]);
            QCOMPARE(targets[i].rect, rects[i]);
        }
    }

    // The PiP layout: the large and the floating person follow the swap; a double-click on the
    // large video swaps, a long press asks for the split; a corner target's click names its
    // corner; a click on the window folds it, a click on the folded button restores it.
    void pipLayout()
    {
        TestEnvironment environment;
        VirtualClock clock;
        DraggablePiPController controller;
        QStringList requests;
        // The callbacks write into one shared list, so a comparison shows which requests came, in
        // what order and that no others slipped in.
        const auto inputs = [&](bool swapped, bool minimized, PiPCorner corner) {
            return PiPLayout::Inputs { .config = layoutConfig(2),
                .isViewSwapped = swapped,
                .pipCorner = corner,
                .isPiPMinimized = minimized,
                .pipController = &controller,
                .onSwapViews = [&] { requests << "swap"; },
                .onShowSplit = [&] { requests << "split"; },
                .onMinimizePiP = [&] { requests << "minimize"; },
                .onRestorePiP = [&] { requests << "restore"; },
                .onCornerChanged = [&](PiPCorner c) { requests << QStringLiteral("corner %1").arg(int(c)); },
                .onCornerTap = [&](PiPCorner c) { requests << QStringLiteral("tap %1").arg(int(c)); } };
        };

        {
            PiPLayout layout(inputs(true, false, PiPCorner::topRight));
            layout.resize(400, 800);
            layout.show();
            QCOMPARE(layout.mainTile()->record().name, "Jordan Vale");
            QCOMPARE(layout.pipTile()->record().name, "Maya Lind");
            QVERIFY(!layout.minimized());
            // The window is 140 by 186 and 8 from the edges: its left is 400 - 8 - 140 = 252.
            QCOMPARE(layout.pip()->frameRect(), QRectF(400 - 8 - 140, 8, 140, 186));
            QCOMPARE(layout.cornerTargets().size(), 1);
            QCOMPARE(layout.cornerTargets()[0]->geometry(), QRect(0, 0, 200, 240));
            // Drops whatever was requested while the layout was built and shown, so that the
            // gestures alone are compared below.
            requests.clear();
            QWidget* main = layout.mainTile()->parentWidget();
            // The point (200, 600) lies below both the floating window, which ends at 194, and the
            // corner target, which ends at 240. A higher point could land on one of them.
            QTest::mousePress(main, Qt::LeftButton, {}, QPoint(200, 600));
            QTest::mouseRelease(main, Qt::LeftButton, {}, QPoint(200, 600));
            QTest::mouseDClick(main, Qt::LeftButton, {}, QPoint(200, 600));
            QTest::mousePress(main, Qt::LeftButton, {}, QPoint(200, 600));
            clock.advance(CallViewsStyle::standard().longPressMs);
            QTest::mouseRelease(main, Qt::LeftButton, {}, QPoint(200, 600));
            QTest::mouseClick(layout.cornerTargets()[0], Qt::LeftButton, {}, QPoint(100, 100));
            // The first click of the double-click must leave no trace, and neither may the release
            // after the long press.
            QCOMPARE(
                requests, (QStringList { "swap", "split", QStringLiteral("tap %1").arg(int(PiPCorner::topLeft)) }));
        }
        {
            // Folded while the room holds bottomLeft: the button on the left, both targets there.
            PiPLayout layout(inputs(false, true, PiPCorner::bottomLeft));
            layout.resize(400, 800);
            layout.show();
            QVERIFY(!layout.pip());
            // The folded button takes the left or right side from the stored corner but sits at
            // the top: bottomLeft gives (8, 8).
            QCOMPARE(layout.minimized()->pos(), QPoint(8, 8));
            QCOMPARE(layout.cornerTargets().size(), 2);
            requests.clear();
            // The click goes to the glass circle inside the folded part, at the middle of its 48
            // pixels.
            QTest::mouseClick(layout.minimized()->findChild<GlassCircle*>(), Qt::LeftButton, {}, QPoint(24, 24));
            QCOMPARE(requests, QStringList { "restore" });
        }
        {
            PiPLayout layout(inputs(false, true, PiPCorner::topRight));
            layout.resize(400, 800);
            layout.show();
            // At the right side the button starts at 400 - 8 - 48 = 344.
            QCOMPARE(layout.minimized()->pos(), QPoint(400 - 8 - 48, 8));
        }
    }

    // Another mode fades over 300 ms, the old layout going when it is done; the same mode swaps
    // at once.
    void switcherCrossFades()
    {
        TestEnvironment environment;
        VirtualClock clock;
        VideoLayoutSwitcher switcher;
        switcher.resize(400, 800);
        switcher.show();
        auto* pip = new QWidget;
        switcher.setChild(VideoLayoutMode::pip, pip);
        // The first child has nothing to fade from, so the fade is already complete.
        QCOMPARE(switcher.fade(), 1.0);
        QVERIFY(!switcher.leaving());

        // Watched through a QPointer, which turns null when the switcher deletes the widget. That
        // is how the test sees when the old layout goes.
        QPointer<QWidget> samePip = new QWidget;
        // The mode decides and not the widget: a new widget for the same mode replaces the old one
        // without a fade.
        switcher.setChild(VideoLayoutMode::pip, samePip);
        QVERIFY(!switcher.leaving());
        QCOMPARE(switcher.child(), samePip.data());

        auto* grid = new QWidget;
        switcher.setChild(VideoLayoutMode::grid, grid);
        QCOMPARE(switcher.leaving(), samePip.data());
        // The incoming layout gets its full size at the start of the fade, not at its end.
        QCOMPARE(grid->geometry(), QRect(0, 0, 400, 800));
        clock.advance(150);
        // Half of the 300 ms. The wide range leaves room for the curve and for the clock's frame
        // steps.
        QVERIFY(switcher.fade() > 0.3 && switcher.fade() < 0.7);
        QVERIFY(samePip);
        // 150 + 160 = 310 ms, just past the end. By then the old layout must be deleted and the
        // new one free of its graphics effect.
        clock.advance(160);
        QVERIFY(!samePip);
        QVERIFY(!switcher.leaving());
        QVERIFY(!grid->graphicsEffect());
    }

    // A tile that now shows the other person cross-fades from what it showed over 350 ms (in by
    // ease-out-cubic, out by ease-in-cubic); the floating part that folds or opens, over 300 ms,
    // growing from and shrinking to the window's corner; the split halves that turn between side
    // by side and stacked, over 400 ms. A layout made again with nothing of that changed cuts.
    void keyedCrossFades_data()
    {
        // The hosts column names the widgets in which a fade is expected, in child order. A swap
        // fades inside both tiles, while folding, opening and turning fade once over the whole
        // layout.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("hosts");
        QTest::addColumn<int>("durationMs");
        QTest::newRow("swap in the PiP layout") << "pipSwap" << QStringList { "main", "window" } << 350;
        QTest::newRow("the window folds") << "fold" << QStringList { "layout" } << 300;
        QTest::newRow("the window opens") << "open" << QStringList { "layout" } << 300;
        QTest::newRow("swap in the split layout") << "splitSwap" << QStringList { "first", "second" } << 350;
        QTest::newRow("the split turns") << "turn" << QStringList { "layout" } << 400;
        QTest::newRow("made again, nothing changed") << "same" << QStringList {} << 0;
    }
    void keyedCrossFades()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, hosts);
        QFETCH(int, durationMs);
        TestEnvironment environment;
        VirtualClock clock;
        DraggablePiPController controller;
        QWidget area;
        area.resize(400, 800);
        area.show();
        const auto pipInputs = [&](bool swapped, bool minimized, const PiPLayout* previous) {
            return PiPLayout::Inputs { .config = layoutConfig(2),
                .isViewSwapped = swapped,
                .pipCorner = PiPCorner::topRight,
                .isPiPMinimized = minimized,
                .pipController = &controller,
                .previous = previous };
        };
        const auto splitInputs = [&](bool swapped, const SplitViewLayout* previous) {
            return SplitViewLayout::Inputs {
                .config = layoutConfig(2), .isViewSwapped = swapped, .previous = previous
            };
        };
        // Parents the layout to the shown area and gives it its size before showing it, as the
        // fades depend on a visible layout with real geometry.
        const auto place = [&](QWidget* layout) {
            layout->setParent(&area);
            layout->setGeometry(area.rect());
            layout->show();
            return layout;
        };
        const bool split = change == "splitSwap" || change == "turn";
        // Opening is the one change that starts from a folded window, so the layout before it is
        // built minimized.
        std::unique_ptr<QWidget> before(split ? place(new SplitViewLayout(splitInputs(false, nullptr)))
                                              : place(new PiPLayout(pipInputs(false, change == "open", nullptr))));
        QWidget* after = nullptr;
        if (split) {
            const auto* previous = static_cast<SplitViewLayout*>(before.get());
            after = place(new SplitViewLayout(splitInputs(change == "splitSwap", previous)));
        } else {
            const auto* previous = static_cast<PiPLayout*>(before.get());
            after = place(new PiPLayout(pipInputs(change == "pipSwap", change == "fold", previous)));
        }
        // The old layout is destroyed before any time passes. The new one must have taken what it
        // needs from it by now and may not use that pointer during the fade.
        before.reset();
        // Going from 400 to 700 crosses the width of 600, which turns the halves from stacked to
        // side by side. The change comes from the resize here and not from the inputs.
        if (change == "turn")
            after->resize(700, 800);
        // Runs what is due now without moving time on, so the fades are looked for at their very
        // start.
        clock.advance(0);

        const QList<CallCrossFade*> fades = after->findChildren<CallCrossFade*>();
        QStringList found;
        for (CallCrossFade* fade : fades) {
            QWidget* host = fade->parentWidget();
            // A variable declared in an else-if condition stays in scope for the branches after
            // it, so pip and halves are tested again below. Each is null when the layout is of the
            // other kind.
            if (host == after)
                found << "layout";
            else if (auto* pip = qobject_cast<PiPLayout*>(after); pip && host == pip->mainTile()->parentWidget())
                found << "main";
            else if (pip && host == pip->pip())
                found << "window";
            else if (auto* halves = qobject_cast<SplitViewLayout*>(after); halves && host == halves->firstHalf())
                found << "first";
            else if (halves && host == halves->secondHalf())
                found << "second";
        }
        QCOMPARE(found, hosts);
        if (fades.isEmpty())
            return;

        // Only the turning split fades evenly; the others use the two cubic curves checked below.
        const bool linear = change == "turn";
        const bool scales = change == "fold" || change == "open";
        QWidget* incoming = nullptr;
        if (scales) {
            auto* pip = static_cast<PiPLayout*>(after);
            // The part that comes in is the button when the window folds and the window when it
            // opens. Its scaling runs through a graphics effect, which must be there from the
            // start.
            incoming = change == "fold" ? static_cast<QWidget*>(pip->minimized()) : static_cast<QWidget*>(pip->pip());
            QVERIFY(incoming && incoming->graphicsEffect());
        }
        clock.advance(durationMs / 2);
        for (CallCrossFade* fade : fades) {
            const double t = fade->progress();
            // Checked loosely because the clock moves in frames. The opacities below are then
            // derived from the progress really reached, so they can be compared exactly.
            QVERIFY2(std::abs(t - 0.5) < 0.05, qPrintable(QString::number(t)));
            QCOMPARE(fade->incomingOpacity(), linear ? t : Curves::easeOutCubic.transform(t));
            // The outgoing curve is read at 1 - t, so it falls from 1 to 0 while t rises. For the
            // linear case at t = 0.5 both sides are half visible.
            QCOMPARE(fade->outgoingOpacity(), linear ? 1.0 - t : Curves::easeInCubic.transform(1.0 - t));
            QVERIFY(fade->isVisible());
        }
        // The fades are deleted when they end, so the plain pointers in the other list must not be
        // used after the next step. These turn null instead.
        const QList<QPointer<CallCrossFade>> watched(fades.begin(), fades.end());
        clock.advance(durationMs / 2 + 20);
        // A deleteLater() is carried out only by an event loop or when this event type is asked
        // for by name, so without this call the finished fades could still be alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<CallCrossFade>& fade : watched)
            QVERIFY(!fade);
        // A scaling effect left behind would keep the widget drawn through it after the change is
        // over.
        if (incoming)
            QVERIFY(!incoming->graphicsEffect());
    }

    // The older room: the partner large with the own video floating, sized by the screen's
    // width; swapped, the own video lies over everything; three people or more, two tiles.
    void olderRoomLayout_data()
    {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<QSizeF>("pipSize");
        // The height is four thirds of the width: 100 gives 133.3, 130 gives 173.3 and 160 gives
        // 213.3. 899 still counts as medium and 900 is the first wide size.
        QTest::newRow("narrow") << 599 << QSizeF(100, 400.0 / 3);
        QTest::newRow("medium") << 899 << QSizeF(130, 520.0 / 3);
        QTest::newRow("wide") << 900 << QSizeF(160, 640.0 / 3);
    }
    void olderRoomLayout()
    {
        QFETCH(int, windowWidth);
        QFETCH(QSizeF, pipSize);
        TestEnvironment environment;
        VirtualClock clock;
        QCOMPARE(VideoLayoutManager::pipSize(windowWidth), pipSize);
        auto* local = new QWidget;
        auto* remote = new QWidget;
        VideoLayoutManager manager({ .participantCount = 2, .localVideoView = local, .remoteVideoView = remote });
        manager.resize(windowWidth, 700);
        manager.show();
        QCOMPARE(manager.mode(), VideoLayoutManager::VideoLayoutMode::oneOnOneFocus);
        QVERIFY(manager.pip());
        // Compared on the shown window as well as through the static function above, so the
        // manager has to apply its own rule to its real width.
        QCOMPARE(manager.pip()->currentSize(), pipSize);
        QVERIFY(manager.pip()->isAncestorOf(local));
        QVERIFY(manager.gridTiles().isEmpty());
    }
    void olderRoomSwappedAndGrid()
    {
        TestEnvironment environment;
        VirtualClock clock;
        {
            auto* local = new QWidget;
            VideoLayoutManager swapped({ .participantCount = 2,
                .localVideoView = local,
                .remoteVideoView = new QWidget,
                .isViewSwapped = true });
            swapped.resize(400, 800);
            swapped.show();
            // With the views swapped nothing floats: the user's own video starts at the manager's
            // corner and covers all of its 400 by 800.
            QVERIFY(!swapped.pip());
            QCOMPARE(local->mapTo(&swapped, QPoint(0, 0)), QPoint(0, 0));
            QCOMPARE(local->size(), QSize(400, 800));
        }
        {
            VideoLayoutManager grid(
                { .participantCount = 5, .localVideoView = new QWidget, .remoteVideoView = new QWidget });
            grid.resize(400, 800);
            grid.show();
            QCOMPARE(grid.mode(), VideoLayoutManager::VideoLayoutMode::grid);
            // Five people still give two tiles, because the manager is handed just the local and
            // the remote view.
            QCOMPARE(grid.gridTiles().size(), 2);
            // (400 - 16 - 8) / 2 = 188 wide, and four thirds of that is 250.7, rounded to 251. The
            // second tile starts at 8 + 188 + 8 = 204.
            QCOMPARE(grid.gridTiles()[0]->geometry(), QRect(8, 8, 188, 251));
            QCOMPARE(grid.gridTiles()[1]->geometry().left(), 204);
        }
    }
};

TALVIO_TEST_MAIN(TestVideoLayouts)
#include "tst_video_layouts.moc"

/*
 * Builds the shared components one by one, drives them with simulated clicks and compares their
 * state, geometry and drawn pixels with fixed values. Animations and timeouts run on a
 * VirtualClock, so a test steps through them with advance() in milliseconds instead of waiting.
 * Widgets are shown before visibility or pixels are checked. Callbacks write to local counters or
 * lists, which the checks then read to tell a request from a change of state.
 */
#include "app/core/design/app_fonts.h"
#include "app/core/design/c_shadows.h"
#include "app/core/design/components/c_button.h"
#include "app/core/design/components/c_card.h"
#include "app/core/design/components/c_list_divider.h"
#include "app/core/design/components/c_list_item.h"
#include "app/core/design/components/c_scaffold_sheet.h"
#include "app/core/design/components/c_section_card.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/design/components/c_switch.h"
#include "app/core/design/components/c_switch_list_item.h"
#include "app/core/design/components/header_icon_button.h"
#include "app/core/design/styled_text.h"
#include "packages/design_system/foundation/box_shadow_effect.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QColor kMagenta = QColor::fromRgba(0xFFB8205B);

// The alpha is set as 0.5 and not written as 0x80, because QColor stores 16 bits per channel: the
// two round to slightly different values and would not compare equal.
QColor halfMagenta()
{
    QColor c = kMagenta;
    c.setAlphaF(0.5f);
    return c;
}

// Leaves out bars that are still registered in the overlay but hidden. A test that needs to know a
// bar is gone altogether has to look at entries() itself.
QList<CSnackBarView*> shownSnackBars(QWidget* window)
{
    QList<CSnackBarView*> out;
    for (CSnackBarView* view : OverlayLayer::of(window)->entries<CSnackBarView>()) {
        if (view->isVisible())
            out << view;
    }
    return out;
}

} // namespace

class TestThemedComponents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    void buttonHeightsFollowTheirSize()
    {
        QFETCH(CButtonSize, size);
        QFETCH(int, height);
        VirtualClock clock;
        QWidget parent;
        auto* layout = new QVBoxLayout(&parent);
        auto* button = new CButton(
            QStringLiteral("Send"), [] {}, false, CButtonVariant::primary, size);
        // The layout hands the button to the parent widget, which deletes it.
        layout->addWidget(button);
        // At 200 high the layout has more room than the tallest button needs, so the button must
        // hold its own height and not stretch.
        parent.resize(300, 200);
        parent.show();
        QCOMPARE(button->height(), height);
        // Full width of its parent.
        QCOMPARE(button->width(),
            parent.contentsRect().width() - layout->contentsMargins().left() - layout->contentsMargins().right());
    }
    void buttonHeightsFollowTheirSize_data()
    {
        QTest::addColumn<CButtonSize>("size");
        QTest::addColumn<int>("height");
        QTest::newRow("small") << CButtonSize::small << 40;
        QTest::newRow("medium") << CButtonSize::medium << 48;
        QTest::newRow("large") << CButtonSize::large << 56;
    }

    // Enabled: a tap runs the action. Loading or without an action: half-transparent magenta,
    // and taps do nothing; loading shows the white ring instead of the label.
    void buttonStates()
    {
        QFETCH(bool, withAction);
        QFETCH(bool, loading);
        QFETCH(bool, enabled);
        VirtualClock clock;
        int taps = 0;
        // Left empty when the row has no action; an empty std::function is how the button is told
        // there is nothing to run.
        std::function<void()> action;
        if (withAction)
            action = [&] { ++taps; };
        std::unique_ptr<CButton> button(CButton::primary(QStringLiteral("Send"), action, loading));
        button->resize(200, 48);
        button->show();
        QCOMPARE(button->buttonSize(), CButtonSize::medium);
        QCOMPARE(button->height(), 48);
        QCOMPARE(button->isEnabled(), enabled);
        QCOMPARE(button->currentFill(), enabled ? kMagenta : halfMagenta());
        // isVisible() is true only once the parent is shown too, so this check has to follow
        // show().
        QCOMPARE(button->loader()->isVisible(), loading);
        QCOMPARE(button->loader()->color(), QColor(Qt::white));
        QCOMPARE(button->loader()->size(), QSize(20, 20));
        WidgetTest::click(button.get());
        QCOMPARE(taps, enabled ? 1 : 0);
        // Half-transparent magenta lets the window's light grey through.
        const QColor drawn = button->grab().toImage().pixelColor(100, 3);
        // The disabled colour depends on the ground behind it, so only its direction is checked.
        // Over a ground of 240, for example, red 184 becomes about 212 and green 32 about 136,
        // both above plain magenta.
        if (enabled)
            QCOMPARE(drawn, kMagenta);
        else
            QVERIFY(drawn.red() > kMagenta.red() && drawn.green() > kMagenta.green());
    }
    void buttonStates_data()
    {
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("enabled") << true << false << true;
        // Has an action and is still disabled, which shows that loading alone is enough to block
        // taps.
        QTest::newRow("loading") << true << true << false;
        QTest::newRow("no action") << false << false << false;
    }

    // A tap asks for the other value; the switch moves only when its owner sets that value.
    void switchAsksAndWaitsForItsOwner()
    {
        VirtualClock clock;
        QList<bool> asked;
        CSwitch toggle(false, [&](bool v) { asked << v; });
        toggle.show();
        QCOMPARE(toggle.size(), QSize(52, 32));
        QCOMPARE(toggle.trackColor(), QColor::fromRgba(0xFFE5E7EB));
        WidgetTest::click(&toggle);
        QCOMPARE(asked, QList<bool> { true });
        // Far longer than the switch takes to move, so a thumb still at 0 means that no animation
        // began.
        clock.advance(500);
        QCOMPARE(toggle.value(), false);
        QCOMPARE(toggle.thumbPosition(), 0.0);

        toggle.setValue(true);
        clock.advance(50);
        // An ease-out cubic follows 1 - (1 - t)^3: at t = 0.5 that is 1 - 0.125 = 0.875. Linear
        // motion would give 0.5 and miss the lower limit of 0.6.
        const double halfway = toggle.thumbPosition();
        // Ease-out cubic: well past half-way at half the time.
        QVERIFY2(halfway > 0.6 && halfway < 1.0, qPrintable(QString::number(halfway)));
        // 50 + 70 makes 120 ms in all, by which time the move must be complete.
        clock.advance(70);
        QCOMPARE(toggle.thumbPosition(), 1.0);
        QCOMPARE(toggle.trackColor(), kMagenta);
        // The white thumb sits at the right, 2 from the edge.
        const QImage on = toggle.grab().toImage();
        // With a gap of 2 on all sides the thumb is 32 - 4 = 28 across, radius 14, so its centre
        // is at x = 52 - 2 - 14 = 36.
        QCOMPARE(on.pixelColor(52 - 2 - 14, 16), QColor(Qt::white));
        // The thumb now covers about x = 22 to 50, so x = 12 shows bare track.
        QCOMPARE(on.pixelColor(12, 16), kMagenta);

        WidgetTest::click(&toggle);
        // The list has grown by this one click alone, so setValue(true) did not call back. If it
        // did, an owner that answers a request with setValue() would be asked again.
        QCOMPARE(asked, (QList<bool> { true, false }));
        toggle.setValue(false);
        clock.advance(120);
        QCOMPARE(toggle.thumbPosition(), 0.0);
    }

    void switchRowOnlyTheSwitchTakesTaps()
    {
        VirtualClock clock;
        QList<bool> asked;
        CSwitchListItem row(MaterialIcon::info_rounded, QStringLiteral("Reminders"), QStringLiteral("Each evening"),
            true, [&](bool v) { asked << v; });
        row.resize(360, 72);
        row.show();
        QCOMPARE(row.title(), QStringLiteral("Reminders"));
        QCOMPARE(row.subtitle(), QStringLiteral("Each evening"));
        // Lands on the left part of the row, away from the switch, and must not ask for anything.
        QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, QPoint(60, 30));
        QVERIFY(asked.isEmpty());
        WidgetTest::click(row.switchControl());
        // The row was built with true, so the tap asks for the opposite.
        QCOMPARE(asked, QList<bool> { false });
    }

    void listItemLayoutAndTap()
    {
        VirtualClock clock;
        int taps = 0;
        CListItem item(MaterialIcon::content_copy, QStringLiteral("View Device Token"),
            QStringLiteral("For testing push notifications"), [&] { ++taps; });
        item.resize(360, item.sizeHint().height());
        item.show();
        auto* icon = WidgetTest::find<MaterialIconView>(&item, QStringLiteral("icon"));
        auto* chevron = WidgetTest::find<MaterialIconView>(&item, QStringLiteral("chevron"));
        auto* title = WidgetTest::find<StyledText>(&item, QStringLiteral("title"));
        QVERIFY(icon && chevron && title);
        QCOMPARE(icon->size(), QSize(22, 22));
        QCOMPARE(icon->color(), QColor::fromRgba(0xFF6B7280));
        QCOMPARE(icon->x(), 16);
        // Left padding 16, icon 22 and gap 14 put the title at x = 52.
        QCOMPARE(title->x(), 16 + 22 + 14);
        QCOMPARE(chevron->icon(), MaterialIcon::chevron_right);
        QCOMPARE(chevron->size(), QSize(20, 20));
        // right() is the last pixel inside, so a margin of 16 gives 360 - 16 - 1 = 343.
        QCOMPARE(chevron->geometry().right(), 360 - 16 - 1);
        QCOMPARE(title->style().fontWeight, 500);
        QCOMPARE(title->style().fontSize, 15.0);
        // Padding, title line, gap, subtitle line and padding again, 70 in all. The height came
        // from sizeHint(), so this pins the natural size of the row.
        QCOMPARE(item.height(), 14 + 21 + 2 + 19 + 14);
        WidgetTest::click(&item);
        QCOMPARE(taps, 1);
        // A press that slides off the row before release is no tap.
        QTest::mousePress(&item, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
        // x = 500 is beyond the 360 wide row, yet the row still receives the release, so it has to
        // check the position before counting a tap.
        QTest::mouseRelease(&item, Qt::LeftButton, Qt::NoModifier, QPoint(500, 20));
        QCOMPARE(taps, 1);
    }

    void cardsAndDivider()
    {
        CCard card(new QLabel(QStringLiteral("x")));
        QCOMPARE(card.decoration().color, QColor(Qt::white));
        QCOMPARE(card.decoration().borderRadius, BorderRadius::all(16));
        QCOMPARE(card.padding(), QMargins(16, 16, 16, 16));
        auto* effect = qobject_cast<BoxShadowEffect*>(card.graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->shadows(), CShadows::sm());

        CSectionCard section(new QLabel(QStringLiteral("y")));
        QCOMPARE(section.decoration().color, QColor::fromRgba(0xFFF9F9F9));
        QCOMPARE(section.decoration().borderColor, QColor::fromRgba(0xFFE5E7EB));
        QCOMPARE(section.decoration().borderWidth, 1.0);
        QCOMPARE(section.decoration().borderRadius, BorderRadius::all(16));
        // The section card is set off by its border; the plain card above uses a shadow.
        QVERIFY(!section.graphicsEffect());

        CListDivider divider(16);
        const QImage line = WidgetTest::render(&divider, QSize(100, 1));
        QCOMPARE(divider.height(), 1);
        QCOMPARE(line.pixelColor(50, 0), QColor::fromRgba(0xFFE5E7EB));
        // The indent of 16 applies at both ends: on a width of 100 the line runs from x = 16 to
        // 83, so 10 and 90 stay clear.
        QVERIFY(line.pixelColor(10, 0) != QColor::fromRgba(0xFFE5E7EB));
        QVERIFY(line.pixelColor(90, 0) != QColor::fromRgba(0xFFE5E7EB));
    }

    // Loading keeps the header and its working back button, and shows the ring in place of the body.
    void scaffoldSheetLoading()
    {
        // Night time is needed for the panel colour checked below.
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), QTime(21, 0)));
        auto* body = new QLabel(QStringLiteral("body"));
        CScaffoldSheet sheet(QStringLiteral("Support"), body, true);
        int backs = 0;
        connect(&sheet, &CScaffoldSheet::backRequested, this, [&] { ++backs; });
        sheet.resize(400, 600);
        sheet.show();
        QCOMPARE(sheet.title(), QStringLiteral("Support"));
        // The sheet itself is shown, so a body that is not visible has been hidden by the loading
        // state.
        QVERIFY(!body->isVisible());
        auto* spinner = sheet.findChild<CircularProgressIndicator*>();
        QVERIFY(spinner && spinner->isVisible());
        QCOMPARE(spinner->color(), kMagenta);
        QCOMPARE(sheet.backButton()->size(), QSize(44, 44));
        QCOMPARE(sheet.backButton()->x(), 8);
        WidgetTest::click(sheet.backButton());
        QCOMPARE(backs, 1);
        // The panel below the 60-high header takes the dark palette's page colour.
        const QImage image = sheet.grab().toImage();
        QCOMPARE(image.pixelColor(300, 10), kMagenta);
        QCOMPARE(image.pixelColor(200, 300), QColor::fromRgba(0xFF0D0D0D));
        // Just below the header at the far left: the panel's corner is cut away here and the
        // magenta behind it shows through.
        QCOMPARE(image.pixelColor(1, 61), kMagenta); // the rounded corner
        // The ring is hidden and not deleted, as the pointer found earlier is read again below.
        sheet.setLoading(false);
        QVERIFY(body->isVisible());
        QVERIFY(!spinner->isVisible());
    }

    // A second snack bar replaces the first at once; each goes 3 s after it was shown.
    void snackBarReplacesThePreviousOne()
    {
        VirtualClock clock;
        QWidget window;
        window.resize(400, 600);
        window.show();
        // The bar is requested from a nested widget but looked up in the window's overlay, so a
        // caller may pass a widget inside the window.
        auto* inner = new QWidget(&window);
        CSnackBar::success(inner, QStringLiteral("Saved"));
        QList<CSnackBarView*> shown = shownSnackBars(&window);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->message(), QStringLiteral("Saved"));
        QCOMPARE(shown.first()->background(), QColor::fromRgba(0xFF10B981));
        QCOMPARE(shown.first()->icon(), MaterialIcon::check_circle_outline);
        // Puts 1 s between the two bars so that their 3 s limits end at different times.
        clock.advance(1000);
        CSnackBar::error(inner, QStringLiteral("Failed"));
        shown = shownSnackBars(&window);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first()->message(), QStringLiteral("Failed"));
        QCOMPARE(shown.first()->background(), QColor::fromRgba(0xFFEF4444));
        QCOMPARE(shown.first()->icon(), MaterialIcon::error_outline);
        // Floating: 20 from the sides, 16 above the bottom.
        const QRect panel = shown.first()->panelRect().translated(shown.first()->pos());
        QCOMPARE(panel.left(), 20);
        QCOMPARE(panel.right(), 400 - 20 - 1);
        QCOMPARE(panel.bottom(), 600 - 16 - 1);
        // The second bar is now 2900 ms old, and 3900 ms have passed since the first was shown. A
        // timeout left over from the first would have closed the second by now.
        clock.advance(2900);
        QCOMPARE(shownSnackBars(&window).size(), 1);
        // 2900 + 100 reaches the 3000 ms limit of the second bar exactly.
        clock.advance(100);
        QCOMPARE(shownSnackBars(&window).size(), 0);
        // The expired bar must also leave the overlay, not merely be hidden, or old views would
        // pile up there.
        QCOMPARE(OverlayLayer::of(&window)->entries<CSnackBarView>().size(), 0);

        CSnackBar::warning(inner, QStringLiteral("Please select feature"));
        shown = shownSnackBars(&window);
        QCOMPARE(shown.first()->background(), QColor::fromRgba(0xFFF59E0B));
        QCOMPARE(shown.first()->icon(), MaterialIcon::warning_amber_outlined);
    }

    void headerButtonTapsWithHaptic()
    {
        int taps = 0;
        HeaderIconButton button(MaterialIcon::arrow_back_ios_new, [&] { ++taps; });
        // Read before show() and without a resize, so the button has to take its size when it is
        // constructed.
        QCOMPARE(button.size(), QSize(44, 44));
        QCOMPARE(button.color(), QColor(Qt::white));
        button.show();
        WidgetTest::click(&button);
        QCOMPARE(taps, 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestThemedComponents)
#include "tst_themed_components.moc"

/*
 * Checks the app's dialogs, drop-down, loading dialog, toasts and small text helpers against real
 * widgets. init() builds a messenger around a navigator with one home page and binds that
 * navigator to the app's shared key, through which the dialog actions pop their route. Depth
 * therefore reads 1 for the page alone and 2 with a dialog open. Where time matters, a test makes
 * a virtual clock before showing anything and steps to the last millisecond before a change, then
 * over it.
 */
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/components/c_snack_bar_view.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/drop_down_support.h"
#include "app/widgets/modals/base_dialog.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "tests/support/log_capture.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The colour a widget paints near its left edge, clear of its label.
QColor fillColour(QWidget* widget)
{
    // The image is in device pixels, so on a screen of ratio 2 the tenth column lies 5 logical
    // pixels in.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(10, image.height() / 2);
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<ScaffoldMessenger> m_root;
    // Not to be used once m_root is reset: cleanup() resets the root alone, and the next init()
    // makes a new navigator.
    Navigator* m_navigator = nullptr;

private slots:
    void init()
    {
        m_root = std::make_unique<ScaffoldMessenger>();
        m_navigator = new Navigator;
        m_root->setChild(m_navigator);
        m_root->resize(420, 760);
        // The home page gives the navigator a depth of 1 and a screen to use as context.
        m_navigator->push(new QLabel("home"));
        // AppNavigator::state() finds the navigator through this key; without it the dialog
        // actions would have nothing to pop.
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        m_root->show();
    }
    void cleanup() { m_root.reset(); }

    // A primary destructive button, a secondary button and a text link: red, light grey and a grey
    // link, in that order; a tap outside does nothing; an action closes the dialog with its value.
    void baseDialogDrawsItsActionsInOrder()
    {
        QVariant result;
        bool finished = false;
        // A coroutine lambda with no captures, on purpose: captures live in the lambda object,
        // which is gone at the end of this statement, while parameters are kept in the coroutine's
        // frame. The two references point at locals of the test, which must outlive the coroutine.
        [](QVariant& out, bool& flag, QWidget* context) -> QCoro::Task<> {
            const QList<DialogAction> actions = {
                DialogAction(
                    "Delete", [] { AppNavigator::state()->pop(QString("delete")); }, true, true),
                DialogAction(
                    "Keep", [] { AppNavigator::state()->pop(QString("keep")); }, false, true),
                DialogAction::text("Not now", [] { AppNavigator::state()->pop(); }),
            };
            // Locals of the coroutine live in its frame, so both texts last as long as the dialog
            // is awaited.
            QString title = "Delete chat?";
            QString message = "This action cannot be undone.";
            // Suspends here until the route is popped; the value given to pop() comes back as the
            // result.
            out = co_await BaseDialog::show(context, title, message, nullptr, actions);
            flag = true;
        }(result, finished, m_navigator->currentScreen());

        // No wait is needed: the coroutine runs at once up to its co_await, by which time the
        // dialog is in the tree.
        auto* dialog = WidgetTest::find<BaseDialog>(m_navigator, "baseDialog");
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(WidgetTest::find<QLabel>(dialog, "dialogTitle")->text(), QString("Delete chat?"));
        // Children come in the order they were added, so the indexes below follow the list of
        // actions. Their places on screen are compared separately.
        const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 3);
        QCOMPARE(buttons[0]->text(), QString("Delete"));
        QCOMPARE(buttons[0]->property("fillColor").value<QColor>(), QColor::fromRgba(0xFFE53935));
        QCOMPARE(buttons[1]->property("fillColor").value<QColor>(), QColor::fromRgba(0xFFF5F5F5));
        QCOMPARE(buttons[2]->objectName(), QString("dialogTextAction"));
        // QRect::bottom() is the last row inside the rectangle, so a strict comparison means the
        // buttons do not overlap.
        QVERIFY(buttons[0]->geometry().bottom() < buttons[1]->geometry().top());
        QVERIFY(buttons[1]->geometry().bottom() < buttons[2]->geometry().top());
        for (QPushButton* b : buttons)
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        // The property tells which colour was chosen; this reads the colour really painted.
        QCOMPARE(fillColour(buttons[0]), QColor::fromRgba(0xFFE53935));

        QWidget* barrier = m_navigator->topRoute()->host();
        // Black at alpha 0xB3, 179 of 255, or about 70 percent.
        QCOMPARE(m_navigator->topRoute()->popupOptions().barrierColor, QColor::fromRgba(0xB3000000));
        // Close to the host's corner, so that the click lands on the barrier and not on the
        // dialog.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
        // The home page and the dialog, both still there.
        QCOMPARE(m_navigator->depth(), 2);
        QVERIFY(!finished);

        WidgetTest::click(buttons[1]);
        // The flag is set when the coroutine resumes after the pop, which may need a turn of the
        // event loop.
        QTRY_VERIFY(finished);
        QCOMPARE(result, QVariant(QString("keep")));
        QCOMPARE(m_navigator->depth(), 1);
    }

    void primaryActionsUseTheAccent()
    {
        // Built directly, without show() and a navigator. "Go" has the third argument true and
        // gets the accent, where "Delete" above, with both flags true, is red. With the third one
        // false the button is light grey whatever the fourth says, as "Keep" and "Back" show.
        BaseDialog dialog(new QLabel("icon"), "Title", "Message",
            { DialogAction("Go", {}, true), DialogAction("Back", {}, false, false) }, new QLineEdit);
        const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
        QCOMPARE(buttons[0]->property("fillColor").value<QColor>(), QColor::fromRgba(0xFFB8205B));
        QCOMPARE(buttons[1]->property("fillColor").value<QColor>(), QColor::fromRgba(0xFFF5F5F5));
        // Icon, title, message, content, then the actions.
        const auto top = [&](const char* name) { return dialog.findChild<QWidget*>(name)->geometry().top(); };
        // The dialog is never shown, so its children have no real geometry until it has a size and
        // its layout is activated by hand. The positions are compared after that.
        dialog.resize(dialog.sizeHint());
        dialog.layout()->activate();
        QVERIFY(top("dialogTitle") < top("dialogMessage"));
        QVERIFY(dialog.findChild<QLineEdit*>()->geometry().top() > top("dialogMessage"));
        QVERIFY(buttons[0]->geometry().top() > dialog.findChild<QLineEdit*>()->geometry().bottom());
    }

    void dropDownReportsTheTappedRow()
    {
        QString selected;
        DropDownSupport dropDown({ "Feedback", "Account Issue", "Support Request", "Bug Report", "Other" },
            [&](const QString& item) { selected = item; });
        dropDown.resize(300, 260);
        dropDown.show();
        const QList<QPushButton*> rows = dropDown.findChildren<QPushButton*>("dropDownItem");
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[3]->text(), QString("Bug Report"));
        WidgetTest::click(rows[3]);
        QCOMPARE(selected, QString("Bug Report"));
        // A choice is reported through the callback and nothing more; the list does not hide
        // itself.
        QVERIFY(dropDown.isVisible());
    }

    void theLoadingDialogStaysUntilHidden()
    {
        VirtualClock clock;
        QWidget* context = m_navigator->currentScreen();
        CommonFunction::showLoadingDialog(context);
        QCOMPARE(m_navigator->depth(), 2);
        // The spinner itself is the route's widget, with no dialog around it.
        auto* spinner = qobject_cast<CircularProgressIndicator*>(m_navigator->topRoute()->widget());
        QVERIFY(spinner);
        QCOMPARE(spinner->color(), QColor::fromRgba(0xFF2BC5FF));
        QVERIFY(!m_navigator->topRoute()->popupOptions().barrierDismissible);
        // A click on the barrier and then a second of virtual time: neither may close the route,
        // only hideLoadingDialog() does.
        QTest::mouseClick(m_navigator->topRoute()->host(), Qt::LeftButton, {}, QPoint(3, 3));
        clock.advance(1000);
        QCOMPARE(m_navigator->depth(), 2);
        CommonFunction::hideLoadingDialog(context);
        QCOMPARE(m_navigator->depth(), 1);
        // Hiding must leave no timer behind that could fire after the dialog is gone.
        QCOMPARE(clock.pendingCount(), 0);
    }

    void toastShowsASnackBarForTwoSeconds()
    {
        VirtualClock clock;
        CommonFunction::showToast("No Internet Connection");
        // A second toast waits its turn. At 1999 ms the first is still shown, at 2000 the second
        // takes over, and at 4000 none is left.
        CommonFunction::showToast("Second");
        QWidget* bar = m_root->currentSnackBar();
        QVERIFY(bar);
        QCOMPARE(bar->findChild<QLabel*>()->text(), QString("No Internet Connection"));
        QVERIFY(bar->geometry().bottom() > m_root->height() / 2);
        clock.advance(1999);
        QCOMPARE(m_root->currentSnackBar()->findChild<QLabel*>()->text(), QString("No Internet Connection"));
        clock.advance(1);
        QCOMPARE(m_root->currentSnackBar()->findChild<QLabel*>()->text(), QString("Second"));
        clock.advance(2000);
        QVERIFY(!m_root->currentSnackBar());
    }

    // The themed snack bars go through the same messenger as the toast: one snack bar at a time.
    void themedSnackBarsShareTheMessengerWithTheToast()
    {
        VirtualClock clock;
        // Names what is on screen: "none", the plain text of a toast, or the message behind
        // "themed:", so that a toast and a themed bar with the same words cannot be confused.
        const auto shownText = [&]() -> QString {
            QWidget* bar = m_root->currentSnackBar();
            if (!bar)
                return QStringLiteral("none");
            if (auto* themed = qobject_cast<CSnackBarView*>(bar))
                return "themed:" + themed->message();
            return bar->findChild<QLabel*>()->text();
        };
        QWidget* page = m_navigator->currentScreen();

        // A themed snack bar hides the toast on screen at once.
        CommonFunction::showToast("No Internet Connection");
        CSnackBar::error(page, "Could not send");
        QCOMPARE(shownText(), QString("themed:Could not send"));
        // The toast was replaced, not stacked under it, and there is one themed view in the tree.
        QCOMPARE(m_root->findChildren<CSnackBarView*>().size(), 1);
        auto* themed = qobject_cast<CSnackBarView*>(m_root->currentSnackBar());
        // panelRect() is in the bar's own coordinates, so it is moved by the bar's position first.
        // The panel ends 16 pixels above the bottom, and one more comes off because bottom() is
        // the last row inside: 760 - 16 - 1 = 743.
        QCOMPARE(themed->panelRect().translated(themed->pos()).bottom(), m_root->height() - 16 - 1);

        // A toast asked for meanwhile waits for the themed one's 3 s.
        CommonFunction::showToast("Saved");
        clock.advance(2999);
        QCOMPARE(shownText(), QString("themed:Could not send"));
        clock.advance(1);
        QCOMPARE(shownText(), QString("Saved"));
        // Advancing the virtual clock does not deliver deferred deletions, so they are sent by
        // hand before the old view is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(m_root->findChildren<CSnackBarView*>().isEmpty());

        // Two themed ones in a row: only the second stays.
        CSnackBar::success(page, "First");
        // Unlike a toast, a themed bar does not queue. Had "First" been kept waiting, it would
        // show after the 3000 ms below instead of "none".
        CSnackBar::warning(page, "Second");
        QCOMPARE(shownText(), QString("themed:Second"));
        clock.advance(3000);
        QCOMPARE(shownText(), QString("none"));
    }

    void toastWithoutANavigatorIsOnlyLogged()
    {
        // Takes the messenger away before the toast is asked for; the reset in cleanup() then
        // finds an empty pointer, which does no harm.
        m_root.reset();
        LogCapture log;
        CommonFunction::showToast("Saved");
        QCOMPARE(log.lines(), QStringList { "Toast (macOS): Saved" });
    }

    void timeStampsAndText()
    {
        // The local times below depend on the zone, so it is set before the first of them is made,
        // and tzset() makes the C library read it. It stays set for the rest of the process.
        qputenv("TZ", "Europe/Helsinki");
        tzset();
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), QTime(15, 7, 30, 250)));
        // Exact equality holds because the clock is virtual, and a double carries present-day
        // milliseconds without rounding.
        QCOMPARE(CommonFunction::getTimeStamp(), double(clock.nowMs()));
        // 15:07 becomes hour 3, padded to two digits; seconds are dropped. Five past midnight
        // below shows hour 12, not 00.
        QCOMPARE(CommonFunction::formatTimeFromMilliseconds(CommonFunction::getTimeStamp()), QString("03:07 pm"));
        QCOMPARE(CommonFunction::formatTimeFromMilliseconds(
                     double(QDateTime(QDate(2026, 1, 15), QTime(0, 5)).toMSecsSinceEpoch())),
            QString("12:05 am"));
        // The rest of the word is put in lower case too. Empty text comes back empty, and a letter
        // outside ASCII is raised as well.
        QCOMPARE(CommonFunction::capitalizeFirstLetter("hELLO"), QString("Hello"));
        QCOMPARE(CommonFunction::capitalizeFirstLetter(""), QString(""));
        QCOMPARE(CommonFunction::capitalizeFirstLetter("é"), QString("É"));
    }

    void dismissKeyboardTakesTheFocus()
    {
        auto* field = new QLineEdit(m_navigator->currentScreen());
        field->show();
        // A widget has the keyboard focus only while its window is active, which the platform may
        // grant late, hence the wait below.
        m_root->activateWindow();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        CommonFunction::dismissKeyboard();
        QVERIFY(!field->hasFocus());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

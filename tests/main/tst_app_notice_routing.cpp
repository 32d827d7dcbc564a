/*
 * Checks that a notice posted to AppNotices reaches the screen in the right form and leaves it at
 * the right moment. A test builds a NoticeWindow, posts through the AppNotices singleton, then
 * reads the result back from the messenger for a snack bar or from the navigator's overlay layer
 * for a toast. The window must exist before the post, because the result is read from it straight
 * afterwards. Time comes from the fixture's clock, which moves only when a test advances it, so a
 * duration is tested to the millisecond: one short of the limit, then one more.
 */
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/notices/app_notices.h"
#include "app/main/notice_snack_bar.h"
#include "packages/design_system/foundation/overlay_layer.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"
#include "packages/design_system/tokens/app_colors.h"
#include "packages/design_system/tokens/color_scheme.h"
#include "tests/support/api_test_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using Look = AppNotices::SnackBar;

// The app's window as the notices find it: the messenger over the root navigator.
struct NoticeWindow {
    ScaffoldMessenger messenger;
    Navigator* navigator = new Navigator;

    NoticeWindow()
    {
        // The key is what AppNavigator finds its navigator by, so it is set before a test posts
        // its first notice.
        navigator->setNavigatorKey(AppNavigator::navigatorKey());
        messenger.setChild(navigator);
        messenger.resize(420, 760);
        navigator->push(new QLabel(QStringLiteral("home")));
        messenger.show();
    }

    // Toasts live in the overlay layer over the navigator, not in the messenger. The list is in
    // the order they were posted, which the colour test relies on.
    QList<ToastWidget*> toasts() const { return OverlayLayer::of(navigator)->entries<ToastWidget>(); }
    // Reads either sort of bar: one with its own look is asked for its message, another is
    // searched for the label with the object name snackBarMessage. An empty result means no bar or
    // a bar without that label, so compare it with a text that is not empty.
    QString snackBarText() const
    {
        QWidget* bar = messenger.currentSnackBar();
        if (!bar)
            return {};
        if (auto* own = qobject_cast<NoticeSnackBar*>(bar))
            return own->message();
        auto* label = bar->findChild<QLabel*>(QStringLiteral("snackBarMessage"));
        return label ? label->text() : QString();
    }
    // Null both when no bar is on screen and when the bar is not a NoticeSnackBar.
    NoticeSnackBar* noticeSnackBar() const { return qobject_cast<NoticeSnackBar*>(messenger.currentSnackBar()); }
};

} // namespace

// Every notice shows as its kind says: the plain ones as the 2 s snack bar, the others as the
// toast of their style for 3 s; a snack bar with a look of its own draws it.
class TestAppNoticeRouting : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;

private slots:
    // Runs before each data row too, so no row starts with time already spent on the clock.
    void init() { m_f = std::make_unique<ApiTestFixture>(); }
    void cleanup() { m_f.reset(); }

    void eachNoticeShowsAsItsKind_data()
    {
        QTest::addColumn<AppNotices::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("toast"); // the toast's style, -1 for the snack bar
        QTest::addColumn<qint64>("shownMs");
        QTest::newRow("a plain notice: the floating snack bar")
            << AppNotices::Kind::Plain << "No Internet Connection" << -1 << qint64(2000);
        QTest::newRow("a warning: the warning toast")
            << AppNotices::Kind::Warning << "Please enter a message" << ToastType::warning.index() << qint64(3000);
        QTest::newRow("an error: the error toast")
            << AppNotices::Kind::Error << "Connection issue. Tap to retry." << ToastType::error.index() << qint64(3000);
        QTest::newRow("a success: the success toast")
            << AppNotices::Kind::Success << "Saved" << ToastType::success.index() << qint64(3000);
        QTest::newRow("an info: the info toast")
            << AppNotices::Kind::Info << "Resuming previous conversation..." << ToastType::info.index() << qint64(3000);
    }
    void eachNoticeShowsAsItsKind()
    {
        QFETCH(AppNotices::Kind, kind);
        QFETCH(QString, text);
        QFETCH(int, toast);
        QFETCH(qint64, shownMs);
        NoticeWindow window;
        AppNotices::instance().post(text, kind);
        // Captures by reference and looks at the window afresh on each call, so the same condition
        // serves before and after the clock moves. For a toast it also demands that there is
        // exactly one.
        const auto shown = [&] {
            if (toast < 0)
                return window.snackBarText() == text;
            const QList<ToastWidget*> toasts = window.toasts();
            return toasts.size() == 1 && toasts.first()->message() == text && toasts.first()->type().index() == toast;
        };
        QVERIFY(shown());
        // The other channel must stay empty, or a notice shown both ways would pass.
        if (toast < 0)
            QVERIFY(window.toasts().isEmpty());
        else
            QVERIFY(!window.messenger.currentSnackBar());
        // For a plain notice this is 1999 ms, with the bar still up; the one millisecond after it
        // makes 2000 and takes it down.
        m_f->clock.advance(shownMs - 1);
        QVERIFY(shown());
        m_f->clock.advance(1);
        // Widgets released with deleteLater() go only when their deferred delete is delivered. No
        // event loop runs here to do so, and a toast still waiting for it could be counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.messenger.currentSnackBar());
        QVERIFY(window.toasts().isEmpty());
    }

    // A toast's style is its icon and colour.
    void theToastsCarryTheirStylesColour()
    {
        NoticeWindow window;
        AppNotices::instance().post(QStringLiteral("Failed to delete message"), AppNotices::Kind::Error);
        AppNotices::instance().post(
            QStringLiteral("Please re-authenticate to save messages"), AppNotices::Kind::Warning);
        // Both toasts are up together: unlike snack bars, the second does not wait for the first.
        const QList<ToastWidget*> toasts = window.toasts();
        QCOMPARE(toasts.size(), 2);
        QCOMPARE(toasts.at(0)->type().config().color, argb(AppColors::error));
        QCOMPARE(toasts.at(1)->type().config().color, argb(AppColors::warning));
    }

    // The snack bars of the chat: a done action's check mark in the theme's primary colour, and a
    // guest's lost connection (error colour, "Dismiss", kept until dismissed) or network error
    // (warning colour, the no-network icon, for the default 4 s).
    void snackBarsDrawTheirOwnLook_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Look>("look");
        QTest::addColumn<QColor>("panel");
        // A row without an icon gives a default QColor, which compares equal to the invalid colour
        // the bar must then report.
        QTest::addColumn<QColor>("icon"); // invalid: no icon
        QTest::addColumn<bool>("dismiss");
        QTest::newRow("a deleted message, with its check mark")
            << "Message deleted" << Look { .icon = Look::Icon::checkMark, .durationMs = 2000, .hidesCurrent = true }
            << argb(AppColors::snackBarBackground) << ColorScheme::brand().primary << false;
        QTest::newRow("a copied message, plain")
            << "Message copied to clipboard" << Look { .durationMs = 2000, .hidesCurrent = true }
            << argb(AppColors::snackBarBackground) << QColor() << false;
        QTest::newRow("a guest's lost connection")
            << "Connection lost. The server may be experiencing issues. Please try again."
            << Look { .icon = Look::Icon::error,
                   .panel = Look::Panel::error,
                   .durationMs = 5000,
                   .dismissAction = true }
            << argb(AppColors::error) << argb(AppColors::white) << true;
        QTest::newRow("a guest's network error")
            << "Network error occurred. Please check your connection and try again."
            << Look { .icon = Look::Icon::noNetwork, .panel = Look::Panel::warning, .durationMs = 4000 }
            << argb(AppColors::warning) << argb(AppColors::white) << false;
    }
    void snackBarsDrawTheirOwnLook()
    {
        QFETCH(QString, text);
        QFETCH(Look, look);
        QFETCH(QColor, panel);
        QFETCH(QColor, icon);
        QFETCH(bool, dismiss);
        NoticeWindow window;
        AppNotices::instance().postSnackBar(text, look);
        NoticeSnackBar* bar = window.noticeSnackBar();
        QVERIFY(bar);
        QCOMPARE(bar->message(), text);
        QCOMPARE(bar->panelColour(), panel);
        QCOMPARE(bar->iconColour(), icon);
        // The button exists just where the look asks for the action, so a null pointer is the
        // expected answer in the other rows.
        QCOMPARE(bar->dismissButton() != nullptr, dismiss);
        QVERIFY(window.toasts().isEmpty());
        if (dismiss) {
            // Kept past its 5 s until the action is taken.
            m_f->clock.advance(60'000);
            // 60 s is twelve times the 5000 ms in the look, and it is still the same bar, not a
            // new one with the same text.
            QCOMPARE(window.noticeSnackBar(), bar);
            QCOMPARE(bar->dismissButton()->text(), QStringLiteral("Dismiss"));
            QTest::mouseClick(bar->dismissButton(), Qt::LeftButton);
        } else {
            // A bar without the action keeps to its own duration: the 4000 ms look is still up at
            // 3999 and gone at 4000.
            m_f->clock.advance(look.durationMs - 1);
            QCOMPARE(window.noticeSnackBar(), bar);
            m_f->clock.advance(1);
        }
        QVERIFY(!window.messenger.currentSnackBar());
    }

    // A done action's snack bar takes the place of the one on screen at once; a plain notice
    // waits its turn.
    void aDoneActionReplacesTheSnackBarOnScreen()
    {
        NoticeWindow window;
        AppNotices::instance().post(QStringLiteral("No Internet Connection"));
        AppNotices::instance().post(QStringLiteral("Session expired"));
        QCOMPARE(window.snackBarText(), QStringLiteral("No Internet Connection"));
        // The second notice has waited behind the first and comes up as soon as the first one's
        // 2000 ms are over.
        m_f->clock.advance(2000);
        QCOMPARE(window.snackBarText(), QStringLiteral("Session expired"));
        AppNotices::instance().postSnackBar(
            QStringLiteral("Bookmark removed"), { .durationMs = 2000, .hidesCurrent = true });
        // The clock has not moved since the post, so the new bar can be here only by pushing out
        // Session expired, which had its full 2000 ms left.
        QCOMPARE(window.snackBarText(), QStringLiteral("Bookmark removed"));
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestAppNoticeRouting)
#include "tst_app_notice_routing.moc"

/*
 * Checks the navigator's stack of routes through pushes, pops, replacements, named routes, page
 * transitions and popups, and the app-wide shortcuts that find the navigator through a key. Each
 * test starts from a new navigator holding one page, home, and mostly reads the outcome from the
 * object names of the pages, bottom to top. The stack changes within the call itself, but a
 * route's result, the deletion of a popped page and the end of a transition may need the event
 * loop, so the tests wait for those.
 */
#include "app/core/design/page_transitions.h"
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/features/auth/terms_and_privacy.h"
#include "app/features/profile/profile_edit_screen.h"
#include "app/features/settings/settings_screen.h"
#include "app/features/settings/support_and_feedback_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/main/app_routes.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

QWidget* screen(const QString& name)
{
    // The object name is what names() and the currentScreen() checks compare.
    auto* w = new QLabel(name);
    w->setObjectName(name);
    return w;
}

QStringList names(const Navigator& navigator)
{
    QStringList out;
    for (int i = 0; i < navigator.depth(); ++i)
        out << navigator.routeAt(i)->widget()->objectName();
    return out;
}

// Runs a pushed route's task to its end in the background and keeps what it completed with.
struct Outcome {
    // Tells a route that ended without a result from one that is still open, since value is
    // invalid in both cases.
    bool done = false;
    QVariant value;
};
// The task is taken by value and the outcome is shared, so both live in the coroutine's frame
// until the route ends, even after the caller has returned.
QCoro::Task<> keep(QCoro::Task<QVariant> task, std::shared_ptr<Outcome> outcome)
{
    const QVariant value = co_await task;
    // Stored before done is set, so a test that sees done can read the value.
    outcome->value = value;
    outcome->done = true;
}
std::shared_ptr<Outcome> watch(QCoro::Task<QVariant> task)
{
    auto outcome = std::make_shared<Outcome>();
    // A QCoro task starts at once and runs on when its Task object is dropped, so the returned
    // task need not be kept. The push itself has already happened when watch is called.
    keep(std::move(task), outcome);
    return outcome;
}

} // namespace

class TestAppNavigator : public QObject {
    Q_OBJECT

    std::unique_ptr<Navigator> m_navigator;
    // Usable only while m_navigator is set; a test that resets it early must not call this
    // afterwards.
    Navigator& nav() { return *m_navigator; }

private slots:
    void init()
    {
        m_navigator = std::make_unique<Navigator>();
        AppRoutes::install(*m_navigator);
        m_navigator->resize(400, 700);
        // The first route cannot be popped, so a test starts at depth 1 and can count on home
        // being there until it replaces it. The navigator is not shown yet; tests that look at
        // visibility or transitions call show() themselves.
        m_navigator->push(screen("home"), RouteSettings { "/", {} });
    }
    void cleanup() { m_navigator.reset(); }

    // Runs first: before the application view is built there is no root navigator.
    void withoutARootNavigatorNothingIsShown()
    {
        // The navigator made by init does exist, but no key has been set on it, so the global
        // lookup finds nothing.
        QVERIFY(!AppNavigator::state());
        QVERIFY(!AppNavigator::context());
        QWidget orphan;
        // This push has to complete by itself with an invalid value: without a navigator there is
        // no route that anyone could pop, and the wait would not end.
        const QVariant result = TaskTest::waitForTask(appNavigator().push(&orphan, screen("lost")));
        QVERIFY(!result.isValid());
    }

    void pushShowsOnlyTheTopPageAndPopCompletesItsTask()
    {
        nav().show();
        const auto details = watch(nav().push(screen("details")));
        QCOMPARE(names(nav()), (QStringList { "home", "details" }));
        QCOMPARE(nav().currentScreen()->objectName(), QString("details"));
        QVERIFY(nav().routeAt(1)->widget()->isVisible());
        QVERIFY(!nav().routeAt(0)->widget()->isVisible());
        QCOMPARE(nav().routeAt(1)->widget()->geometry(), nav().rect());

        // Turns null once the page is deleted, which may come after pop() has returned.
        QPointer<QWidget> popped = nav().routeAt(1)->widget();
        QVERIFY(nav().pop(QString("saved")));
        QTRY_VERIFY(details->done);
        QCOMPARE(details->value, QVariant(QString("saved")));
        QVERIFY(nav().routeAt(0)->widget()->isVisible());
        QTRY_VERIFY(!popped);
        // The last route stays.
        QVERIFY(!nav().canPop());
        QVERIFY(!nav().pop());
        QCOMPARE(nav().depth(), 1);
    }

    void replaceAndRemoveUntil()
    {
        nav().push(screen("a"), RouteSettings { "/a", {} });
        nav().push(screen("b"));
        // The outcome b follows page c, the top page. The replacement below takes c off the stack
        // and completes its task with 7, while the page named b stays.
        const auto b = watch(nav().push(screen("c")));
        const auto replaced = watch(nav().pushReplacement(screen("d"), {}, 7));
        QCOMPARE(names(nav()), (QStringList { "home", "a", "b", "d" }));
        QTRY_VERIFY(b->done);
        QCOMPARE(b->value, QVariant(7));

        // Routes are removed from the top until one matches, and the match stays: from home, a, b,
        // d the pages d and b go, and e lands on a. The task of d completes with an invalid value,
        // as no result was given.
        nav().pushAndRemoveUntil(screen("e"), Navigator::withName("/a"));
        QCOMPARE(names(nav()), (QStringList { "home", "a", "e" }));
        QTRY_VERIFY(replaced->done);
        QVERIFY(!replaced->value.isValid());

        // With a predicate that matches nothing the whole stack goes, home included, and the new
        // page becomes the first route.
        nav().pushAndRemoveUntil(screen("only"), Navigator::never());
        QCOMPARE(names(nav()), QStringList { "only" });
        QVERIFY(nav().isFirst(*nav().topRoute()));
    }

    void popUntilStopsAtTheMatchingRoute()
    {
        nav().push(screen("a"), RouteSettings { "/a", {} });
        nav().push(screen("b"));
        nav().push(screen("c"));
        nav().popUntil(Navigator::withName("/a"));
        QCOMPARE(names(nav()), (QStringList { "home", "a" }));
        nav().push(screen("x"));
        // Any predicate on a route will do; this one matches only the bottom route, so everything
        // above home is popped.
        nav().popUntil([&](const NavigatorRoute& r) { return nav().isFirst(r); });
        QCOMPARE(names(nav()), QStringList { "home" });
    }

    void namedRoutesAndTheGenerator()
    {
        nav().setRoutes({ { "/chat", [](const RouteSettings&) { return screen("chat"); } } });
        nav().setOnGenerateRoute([](const RouteSettings& s) -> QWidget* {
            // Skipping empty parts drops the one before the leading slash, so /join/ABC123 gives
            // "join" and "ABC123". /chat gives a single part and is refused here, so that page can
            // only come from the route table.
            const QStringList parts = s.name.split('/', Qt::SkipEmptyParts);
            if (parts.size() >= 2 && parts[0] == "join")
                return screen("join-" + parts[1]);
            // A null widget means that the name is unknown: pushNamed then logs a warning,
            // completes with an invalid value and leaves the stack alone.
            return nullptr;
        });
        nav().pushNamed("/chat");
        QCOMPARE(nav().topRoute()->settings().name, QString("/chat"));
        nav().pushNamed("/join/ABC123", 5);
        QCOMPARE(nav().currentScreen()->objectName(), QString("join-ABC123"));
        QCOMPARE(nav().topRoute()->settings().arguments, QVariant(5));
        // Has to be announced before the call that logs it; the test also fails if the message
        // does not come.
        QTest::ignoreMessage(QtWarningMsg, "[Navigator] no route named /party/ABC");
        const QVariant none = TaskTest::waitForTask(nav().pushNamed("/party/ABC"));
        QVERIFY(!none.isValid());
        QCOMPARE(nav().depth(), 3);
    }

    // Pages pushed or popped on screen slide over magenta; the stack changes at once.
    void pagesOnScreenPlayTheAppWideTransition()
    {
        VirtualClock clock;
        // Counts the transition layers lying directly on the navigator, not anything nested inside
        // the pages.
        const auto layers
            = [&] { return nav().findChildren<CPageTransition*>(QString(), Qt::FindDirectChildrenOnly).size(); };
        // Off screen nothing is played.
        nav().push(screen("hidden"));
        QCOMPARE(layers(), 0);
        nav().pop();

        nav().show();
        nav().push(screen("details"));
        QCOMPARE(nav().currentScreen()->objectName(), QString("details"));
        QCOMPARE(layers(), 1);
        auto* push = nav().findChild<CPageTransition*>();
        QCOMPARE(push->kind(), CPageTransition::Kind::push);
        QCOMPARE(push->geometry(), nav().rect());
        // A page placed later stays beneath the running transition.
        nav().resize(420, 700);
        QVERIFY(push->isVisible());
        QCOMPARE(push->geometry(), nav().rect());
        // Goes a little past the full duration so that the transition has run out; the layer's
        // removal may still need the event loop, hence the waiting compare.
        clock.advance(CPageTransitionsBuilder::transitionDurationMs + 16);
        QTRY_COMPARE(layers(), 0);

        nav().pop();
        QCOMPARE(nav().currentScreen()->objectName(), QString("home"));
        QCOMPARE(nav().findChild<CPageTransition*>()->kind(), CPageTransition::Kind::pop);
        clock.advance(CPageTransitionsBuilder::transitionDurationMs + 16);
        QTRY_COMPARE(layers(), 0);

        nav().pushReplacement(screen("replaced"));
        QCOMPARE(layers(), 1);
        clock.advance(CPageTransitionsBuilder::transitionDurationMs + 16);
        QTRY_COMPARE(layers(), 0);

        // Dialogs come without the page transition.
        nav().pushPopup(new QLabel("dialog"), PopupRouteOptions {});
        nav().pop();
        // One check covers both opening and closing: the clock has not moved since, so a layer
        // from either call would still be there.
        QCOMPARE(layers(), 0);
    }

    void popupsStayAboveTheirPage()
    {
        nav().show();
        auto* content = new QLabel("dialog");
        PopupRouteOptions options;
        options.barrierDismissible = false;
        const auto dialog = watch(nav().pushPopup(content, options));
        // The host is the barrier around the content and takes the clicks. The point (2, 2) used
        // below lies in its corner, away from the centred dialog.
        QWidget* barrier = nav().topRoute()->host();
        QVERIFY(barrier != content);
        QVERIFY(nav().routeAt(0)->widget()->isVisible());
        QVERIFY(content->isVisible());
        // A popup counts in depth() but not as a screen, so home stays the current screen beneath
        // it.
        QCOMPARE(nav().currentScreen()->objectName(), QString("home"));
        // A tap on the barrier of a non-dismissible popup does nothing.
        QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(nav().depth(), 2);
        nav().pop(true);
        QTRY_VERIFY(dialog->done);
        QCOMPARE(dialog->value, QVariant(true));

        // Under the default options a tap on the barrier closes the popup, and its task completes
        // with an invalid value, just as a pop without a result does.
        const auto dismissible = watch(nav().pushPopup(new QLabel("menu"), PopupRouteOptions {}));
        QTest::mouseClick(nav().topRoute()->host(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(nav().depth(), 1);
        QTRY_VERIFY(dismissible->done);
        QVERIFY(!dismissible->value.isValid());
    }

    // A popup of fixed width with wrapping text (the community guidelines): centred at its own
    // width, as tall as its text needs there, nothing cut off.
    void aFixedWidthPopupIsCentredAndWhole()
    {
        nav().resize(480, 860);
        nav().show();
        auto* content = new QWidget;
        content->setFixedWidth(300);
        auto* column = new QVBoxLayout(content);
        auto* first = new QLabel(QStringLiteral("Treat everyone with kindness and respect. ").repeated(4));
        first->setWordWrap(true);
        column->addWidget(first);
        column->addWidget(new QLabel(QStringLiteral("I Understand")));
        nav().pushPopup(content, PopupRouteOptions {});
        // Lets pending layout events run before the geometry is read.
        QCoreApplication::processEvents();
        QCOMPARE(content->width(), 300);
        // One pixel of tolerance is needed because QRect::center() rounds down: a width of 300 in
        // 480 starts at 90 and ends at 389, so its centre is 239 while half the navigator is 240.
        QVERIFY(std::abs(content->geometry().center().x() - nav().width() / 2) <= 1);
        QVERIFY(std::abs(content->geometry().center().y() - nav().height() / 2) <= 1);
        // A label lower than the height its text needs at this width would cut off wrapped lines.
        QVERIFY(first->height() >= first->heightForWidth(first->width()));
        QVERIFY(first->geometry().top() >= 0);
    }

    void theKeyFindsTheRootNavigator()
    {
        nav().setNavigatorKey(AppNavigator::navigatorKey());
        QCOMPARE(AppNavigator::state(), m_navigator.get());
        QCOMPARE(AppNavigator::context(), m_navigator.get());
        QCOMPARE(Navigator::of(nav().currentScreen()), m_navigator.get());
        // Destroying the navigator must also empty the global lookup, or later callers would get a
        // dangling pointer. The reset in cleanup then finds nothing to do.
        m_navigator.reset();
        QVERIFY(!AppNavigator::state());
    }

    void shortcutsPushTheirScreens()
    {
        nav().setNavigatorKey(AppNavigator::navigatorKey());
        // Home stays in the stack under the pages pushed next, so it can serve as the context for
        // all four shortcuts.
        QWidget* context = nav().currentScreen();
        appNavigator().toSettings(context);
        QVERIFY(dynamic_cast<SettingsScreen*>(nav().currentScreen()));
        appNavigator().toSupportAndFeedback(context);
        QVERIFY(dynamic_cast<SupportAndFeedbackScreen*>(nav().currentScreen()));
        appNavigator().toProfileEdit(context);
        QVERIFY(dynamic_cast<ProfileEditScreen*>(nav().currentScreen()));
        appNavigator().toTermsAndPrivacy(context);
        auto* terms = dynamic_cast<TermsAndPrivacy*>(nav().currentScreen());
        QVERIFY(terms);
        QVERIFY(!terms->isFirstTime);
        QVERIFY(!terms->onAccept);
        // Home and the four pages: these shortcuts stack up and replace nothing.
        QCOMPARE(nav().depth(), 5);
        // Every page pushed through the shortcuts is a plain page, the same as push.
        for (int i = 1; i < nav().depth(); ++i)
            QVERIFY(!nav().routeAt(i)->isPopup());

        // Unlike the shortcuts above, this one clears the stack, so the depth falls from 5 to 1
        // and the wrapper is the only route left.
        appNavigator().toChatHomeWrapper(nav().currentScreen(), "We just talked for 5 minutes");
        QCOMPARE(nav().depth(), 1);
        auto* shell = dynamic_cast<ChatHomeWrapper*>(nav().currentScreen());
        QVERIFY(shell);
        QCOMPARE(shell->initialMessage, std::optional<QString>("We just talked for 5 minutes"));
        QVERIFY(!shell->sessionId);
    }

    void aPoppedShortcutCompletes()
    {
        nav().setNavigatorKey(AppNavigator::navigatorKey());
        bool done = false;
        // The lambda captures nothing and gets all it needs as parameters, which are kept in the
        // coroutine's frame. Captures would live in the temporary lambda object, gone once this
        // statement ends, while the coroutine is still waiting. The flag is a reference, so done
        // has to outlive the wait.
        [](bool& flag, QWidget* context) -> QCoro::Task<> {
            co_await appNavigator().toSettings(context);
            flag = true;
        }(done, nav().currentScreen());
        // The shortcut's task stays open as long as its page is on the stack; only the pop lets
        // the coroutine go on.
        QVERIFY(!done);
        nav().pop();
        QTRY_VERIFY(done);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestAppNavigator)
#include "tst_app_navigator.moc"

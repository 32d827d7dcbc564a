/*
 * Drives real windows with the keyboard to check what Escape closes, where the focus lands
 * afterwards, and when the focus ring is drawn. A test builds a Navigator through openNavigator(),
 * or through openSignIn() or openShell() on top of it, puts something over the root, sends keys to
 * the native window and then reads the route stack, the focus widget or a grabbed picture. Time is
 * the fixture's clock, so fades and slides move when a test advances it through settle(). The
 * fixture and the navigator are shared state, made anew for each data row and torn down navigator
 * first.
 */
#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_key.h"
#include "app/core/session/user_session.h"
#include "app/features/auth/email_step_view.h"
#include "app/features/auth/password_step_view.h"
#include "app/features/auth/signup_step_view.h"
#include "app/features/auth/social_sign_in_button.h"
#include "app/features/auth/unified_auth_flow.h"
#include "app/features/auth/unified_auth_screen.h"
#include "app/features/call/in_call/chat_feature.h"
#include "app/features/call/in_call/messages_overlay.h"
#include "app/features/coins/coins_celebration_dialog.h"
#include "app/features/results/clip_player_screen.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/features/shell/swipeable_dismiss_drawer.h"
#include "app/features/social/confirm_dialog.h"
#include "app/features/social/friends/user_profile_sheet.h"
#include "app/platform/plugin_registry.h"
#include "app/services/ban_status_service.h"
#include "app/widgets/bottom_sheet_frame.h"
#include "app/widgets/common_functions.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/molecules/feedback/focus_ring.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_camera.h"
#include "tests/support/fake_network_video_player.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page of the stack with a name and, when asked, a text field.
QWidget* keysPage(const QString& name, bool withField = false)
{
    // The field is named after the page: "second" gives "secondField", which textOpensFocused
    // looks up with findChild. The page has no parent here, so the caller has to hand it to a
    // navigator.
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* column = new QVBoxLayout(page);
    column->addWidget(new QLabel(name, page));
    if (withField) {
        auto* field = new QLineEdit(page);
        field->setObjectName(name + QStringLiteral("Field"));
        column->addWidget(field);
    }
    column->addStretch(1);
    return page;
}

// A plain white sheet.
BottomSheetFrame* whiteSheet()
{
    // The panel colour is the one setting changed; the rest of the look keeps its defaults.
    // Callers add their content through column() before they show the sheet.
    BottomSheetFrame::Look look;
    look.panel = Qt::white;
    return new BottomSheetFrame(look);
}

// The line edit inside one of the design system's fields.
QWidget* editorOf(AppTextField* field)
{
    // A null field gives a null editor, which QVERIFY(expected) in textOpensFocused then reports
    // as a failed check.
    return field ? field->editor() : nullptr;
}

// How far apart two colours are, channel by channel.
int colourDistance(const QColor& a, const QColor& b)
{
    // The largest channel difference counts and alpha is ignored: (10, 20, 30) against (40, 25,
    // 30) gives max(30, 5, 0) = 30, which the ring test's limit of 40 still takes for the same
    // colour.
    return std::max({ std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()) });
}

} // namespace

class TestEscapeAndFocus : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    // Declared after the fixture, so that plain member destruction would also take the navigator
    // first, as cleanup() does by hand.
    std::unique_ptr<Navigator> m_navigator;
    QPointer<QWidget> m_home;

    // Dereferences without a check, so openNavigator() must have run before.
    Navigator& nav() { return *m_navigator; }

    // Builds a new navigator and makes the given widget, or a page named "home", its first route.
    // m_home then points at that root whatever its name is, and the tests use it as the context
    // for opening sheets and dialogs.
    void openNavigator(QWidget* root = nullptr, QSize size = QSize(420, 800))
    {
        m_navigator = std::make_unique<Navigator>();
        m_navigator->setNavigatorKey(AppNavigator::navigatorKey());
        m_navigator->resize(size);
        m_home = root ? root : keysPage(QStringLiteral("home"));
        m_navigator->push(m_home);
        m_navigator->show();
        // QApplication::focusWidget() follows the active window, so without this call the focus
        // checks could read null even though a field had been given the focus.
        QApplication::setActiveWindow(m_navigator.get());
    }
    // Escape as the window gets it from the keyboard: to whatever has the focus.
    void pressEscape() { QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Escape); }
    // Moves the clock twice with an event pass between, so that work started by posted events also
    // gets its time. One call therefore advances twice the given amount: settle(1500) moves the
    // clock by 3000 ms.
    void settle(qint64 ms = UnifiedAuthScreen::kFadeDurationMs + 200)
    {
        m_f->clock.advance(ms);
        QCoreApplication::processEvents();
        m_f->clock.advance(ms);
    }
    // The screen is opened first and switched to the wanted step afterwards, so a step is reached
    // by a mode change, as in use, and not as a start state. For AuthMode::initial there is
    // nothing to switch.
    UnifiedAuthScreen* openSignIn(AuthMode mode)
    {
        auto* screen = new UnifiedAuthScreen;
        openNavigator(screen);
        settle();
        if (mode != AuthMode::initial) {
            screen->updateAuthMode(mode, QStringLiteral("a@b.co"));
            settle();
        }
        return screen;
    }
    // The user id and the token are stored before the shell is built, and waitForTask() holds the
    // test until the save has ended, so the shell starts with a session in place.
    ChatHomeWrapper* openShell()
    {
        m_f->env.preferences().setValue("user_id", QStringLiteral("u-1"));
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3600)));
        auto* shell = new ChatHomeWrapper(std::nullopt);
        openNavigator(shell);
        m_f->clock.advance(1000);
        return shell;
    }
    // An empty name stands for two cases, no route at all and a route whose widget is gone, so
    // comparing it with a page's name is safe in both.
    QString topName() const
    {
        const NavigatorRoute* top = m_navigator->topRoute();
        return top && top->widget() ? top->widget()->objectName() : QString();
    }

private slots:
    // Qt Test calls this before each data row. The ban status cache belongs to a singleton that
    // outlives the fixture, so it has to be emptied here or one row's answer would reach the next.
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        BanStatusService::instance().clearCache();
    }
    void cleanup()
    {
        // The navigator goes while the fixture still exists, because its screens may use the
        // fixture's clock and server as they are torn down. The video plugin sits in a
        // process-wide registry and would otherwise stay for later rows.
        m_navigator.reset();
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(NetworkVideoPlayerPlugin::kChannel));
        m_f.reset();
    }

    // Escape closes what lies on top, wherever the keyboard focus is: the e-mail steps go back to
    // the sign-in choice, every sheet, dialog and drawer closes, a page pops without a value.
    void escapeClosesWhatIsOnTop_data()
    {
        // The strings select the branch in escapeClosesWhatIsOnTop(). "page" and "unfocused" have
        // no branch of their own and share the last one, where a misspelt name would end up too.
        QTest::addColumn<QString>("what");
        QTest::newRow("e-mail page") << "email";
        QTest::newRow("password page") << "password";
        QTest::newRow("found-user sheet") << "foundUser";
        QTest::newRow("are-you-sure dialog") << "confirm";
        QTest::newRow("bottom sheet") << "bottomSheet";
        QTest::newRow("camera dialog") << "camera";
        QTest::newRow("sessions drawer") << "drawer";
        QTest::newRow("clip player") << "clipPlayer";
        QTest::newRow("page with a field") << "page";
        QTest::newRow("nothing focused") << "unfocused";
    }
    void escapeClosesWhatIsOnTop()
    {
        QFETCH(QString, what);
        // Each branch that reaches the common checks sets isOpen. The two tasks stay empty unless
        // the thing opened reports a result, and the end of the test checks those that were
        // filled.
        std::function<bool()> isOpen;
        std::optional<TaskTest::Running<QVariant>> route;
        std::optional<TaskTest::Running<bool>> confirmed;
        if (what == "email" || what == "password") {
            UnifiedAuthScreen* screen = openSignIn(what == "email" ? AuthMode::email : AuthMode::password);
            // The steps live inside one screen, so nothing is popped here: closed means that the
            // mode is back at the initial choice.
            isOpen = [screen] { return screen->authMode() != AuthMode::initial; };
        } else if (what == "foundUser") {
            openNavigator();
            QPointer<UserProfileSheet> sheet = UserProfileSheet::show(
                m_home, QStringLiteral("u-2"), QStringLiteral("sam"), QStringLiteral("Sam"), {});
            // The QPointer turns null when the sheet is destroyed, so a sheet that was merely
            // hidden would still count as open.
            isOpen = [sheet] { return !sheet.isNull(); };
        } else if (what == "confirm") {
            openNavigator();
            confirmed.emplace(confirmWithDialog(m_home, QStringLiteral("Remove Friend"),
                QStringLiteral("Are you sure you want to remove Sam?"), QStringLiteral("Remove")));
            isOpen = [this] { return nav().topRoute()->isPopup(); };
        } else if (what == "bottomSheet") {
            openNavigator();
            auto* sheet = whiteSheet();
            sheet->column()->addWidget(new QLabel(QStringLiteral("A choice"), sheet));
            route.emplace(BottomSheetFrame::show(m_home, sheet, QStringLiteral("sheet")));
            isOpen = [this] { return nav().topRoute()->isPopup(); };
        } else if (what == "camera") {
            PluginRegistry::instance().registerPlugin(std::make_unique<FakeCamera>());
            openNavigator();
            // This result is an optional path, which fits neither of the shared tasks, so the
            // branch makes its own checks and returns. It expects the popup to be off the stack
            // straight after the key press, before the clock moves, and a closed dialog to report
            // no photo.
            TaskTest::Running<std::optional<QString>> photo(MacOSCameraCaptureDialog::show(m_home));
            isOpen = [this] { return nav().topRoute()->isPopup(); };
            QVERIFY(isOpen());
            pressEscape();
            QVERIFY(!isOpen());
            QVERIFY(m_f->clock.advanceUntil([&] { return photo.done(); }, 1000));
            QCOMPARE(photo.result(), std::nullopt);
            return;
        } else if (what == "drawer") {
            ChatHomeWrapper* shell = openShell();
            shell->openSessionsDrawer();
            m_f->clock.advance(SwipeableDismissDrawer::kOpenMs);
            QPointer<SwipeableDismissDrawer> drawer = shell->drawer();
            // A drawer counts as closed from the moment it starts to slide out; a drawer already
            // destroyed counts as closed too.
            isOpen = [drawer] { return drawer && !drawer->isClosing(); };
        } else if (what == "clipPlayer") {
            PluginRegistry::instance().registerPlugin(std::make_unique<FakeNetworkVideoPlayerPlugin>());
            openNavigator();
            ClipItem clip;
            clip.clipId = QStringLiteral("c-1");
            clip.videoUrl = QStringLiteral("https://cdn.talvio.app/clips/c-1.webm");
            auto* player = new ClipPlayerScreen(clip);
            // topName() reads object names, so the player needs one before isOpen can recognise
            // it.
            player->setObjectName(QStringLiteral("clipPlayer"));
            route.emplace(nav().push(player));
            isOpen = [this] { return topName() == QLatin1String("clipPlayer"); };
        } else {
            openNavigator();
            route.emplace(nav().push(keysPage(QStringLiteral("second"), true)));
            // Both rows push the same page with a field. Here the focus is dropped first, so
            // Escape has to work without a focused widget to receive it.
            if (what == "unfocused")
                CommonFunction::dismissKeyboard();
            isOpen = [this] { return topName() == QLatin1String("second"); };
        }
        // Without this check a thing that never opened would pass as closed.
        QVERIFY(isOpen());
        pressEscape();
        settle();
        QVERIFY(!isOpen());
        // Leaving the stack is not enough, the caller waiting on the push must be released as
        // well. An invalid QVariant is how a pop without a value shows.
        if (route) {
            QVERIFY(m_f->clock.advanceUntil([&] { return route->done(); }, 1000));
            QVERIFY(!route->result().isValid());
        }
        // Escape on the question has to count as "no", never as consent to the removal.
        if (confirmed) {
            QVERIFY(m_f->clock.advanceUntil([&] { return confirmed->done(); }, 1000));
            QCOMPARE(confirmed->result(), false);
        }
        // The keyboard is back on what is now on top.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(focus->isVisible());
    }

    // Escape leaves alone what only its own controls may close, and the last route.
    void escapeKeeps_data()
    {
        // "root" has no branch in escapeKeeps(): nothing is pushed, and the depth of 1 has to
        // survive the key.
        QTest::addColumn<QString>("what");
        QTest::newRow("loading dialog") << "loading";
        QTest::newRow("screen that keeps itself") << "keeping";
        QTest::newRow("the only route") << "root";
        QTest::newRow("coins celebration") << "celebration";
    }
    void escapeKeeps()
    {
        QFETCH(QString, what);
        openNavigator();
        std::optional<TaskTest::Running<void>> celebration;
        if (what == "loading") {
            CommonFunction::showLoadingDialog(m_home);
        } else if (what == "celebration") {
            celebration.emplace(CoinsCelebrationDialog::show(m_home, 5, 12));

        } else if (what == "keeping") {
            QWidget* page = keysPage(QStringLiteral("room"));
            // The mark is set on the page itself before it is pushed, so it already holds when the
            // route takes over.
            Navigator::setClosesOnEscape(page, false);
            nav().push(page);
        }
        // Read after the opening, so the comparison covers the route just added as well as those
        // beneath it.
        const int depth = nav().depth();
        pressEscape();
        settle();
        QCOMPARE(nav().depth(), depth);
        if (celebration)
            QVERIFY(!celebration->done());
        // The same dialog that ignored Escape must still close through its own call, at once and
        // without a settle(), leaving the home page alone on the stack.
        if (what == "loading") {
            CommonFunction::hideLoadingDialog(m_home);
            QCOMPARE(nav().depth(), 1);
            QCOMPARE(topName(), QStringLiteral("home"));
        }
    }

    // A page or panel that takes text opens with the keyboard in its first field (the in-call
    // chat once its field is clicked), and a route that closes gives the focus back where it was.
    void textOpensFocused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("e-mail page") << "email";
        QTest::newRow("password page") << "password";
        QTest::newRow("sign-up page") << "signup";
        QTest::newRow("in-call chat, once its field is clicked") << "inCallChat";
        QTest::newRow("pushed page") << "page";
        QTest::newRow("sheet with a field") << "sheet";
        QTest::newRow("back from a dialog") << "back";
    }
    void textOpensFocused()
    {
        QFETCH(QString, what);
        QPointer<QWidget> expected;
        if (what == "email" || what == "password" || what == "signup") {
            const AuthMode mode
                = what == "email" ? AuthMode::email : (what == "password" ? AuthMode::password : AuthMode::signup);
            UnifiedAuthScreen* screen = openSignIn(AuthMode::initial);
            // The choice page must not have a text field focused beforehand, or the check at the
            // end would prove nothing about the step's own opening. Having no focus widget at all
            // is accepted.
            QVERIFY(!QApplication::focusWidget() || !qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            screen->updateAuthMode(mode, QStringLiteral("a@b.co"));
            settle();
            UnifiedAuthFlow* flow = screen->authFlow();
            QVERIFY(flow);
            // The address is handed over with the mode change, so on the sign-up page, as on the
            // password page, the password field is the one expected to have the focus.
            if (mode == AuthMode::email)
                expected = editorOf(flow->findChild<EmailStepView*>()->emailField());
            else if (mode == AuthMode::password)
                expected = editorOf(flow->findChild<PasswordStepView*>()->passwordField()->field());
            else
                expected = editorOf(flow->findChild<SignUpStepView*>()->passwordField()->field());
        } else if (what == "inCallChat") {
            // The in-call chat panel leaves the focus where it was when it opens (the room's keys
            // act on); its field takes the focus when clicked.
            openNavigator();
            // May be null if nothing is focused. The test asks for the same widget after the
            // opening, whatever it was.
            QPointer<QWidget> before = QApplication::focusWidget();
            ChatFeature chat({});
            auto* overlay = new MessagesOverlay(chat, QStringLiteral("You"), {}, m_home);
            overlay->hide();
            overlay->show();
            settle();
            QCOMPARE(QApplication::focusWidget(), before.data());
            QTest::mouseClick(overlay->field(), Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), overlay->field());
            return;
        } else if (what == "page") {
            openNavigator();
            nav().push(keysPage(QStringLiteral("second"), true));
            expected = nav().findChild<QLineEdit*>(QStringLiteral("secondField"));
        } else if (what == "sheet") {
            openNavigator();
            auto* sheet = whiteSheet();
            auto* field = new QLineEdit(sheet);
            // The field joins the sheet before show(). No settle() follows, so the focus has to be
            // in it as soon as show() returns.
            sheet->column()->addWidget(field);
            BottomSheetFrame::show(m_home, sheet, QStringLiteral("sheet"));
            expected = field;
        } else {
            openNavigator(keysPage(QStringLiteral("home"), true));
            auto* second = m_home->findChild<QLineEdit*>(QStringLiteral("homeField"));
            // The root page has put the focus in its first field. It is then moved to a second
            // one, so that a dialog which merely refocused the first field on closing would be
            // caught.
            QCOMPARE(QApplication::focusWidget(), second);
            auto* other = new QLineEdit(m_home);
            m_home->layout()->addWidget(other);
            other->show();
            other->setFocus();
            QCOMPARE(QApplication::focusWidget(), other);
            confirmWithDialog(
                m_home, QStringLiteral("Leave?"), QStringLiteral("Are you sure?"), QStringLiteral("Leave"));
            QVERIFY(nav().topRoute()->isPopup());
            // The dialog must have taken the focus away, otherwise finding it on the field after
            // Escape would say nothing about restoring it.
            QVERIFY(QApplication::focusWidget() != other);
            pressEscape();
            expected = other;
        }
        QVERIFY(expected);
        QCOMPARE(QApplication::focusWidget(), expected.data());
    }

    // The sign-in choices show where the keyboard is: a ring around the focused button, drawn
    // over whatever the button paints, and none once the mouse is used.
    void focusRingOnSignInChoices_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("Google") << 0;
        QTest::newRow("Apple") << 1;
        QTest::newRow("e-mail") << 2;
    }
    void focusRingOnSignInChoices()
    {
        QFETCH(int, index);
        FocusRing::install();
        openSignIn(AuthMode::initial);
        // The picture taken before the first Tab has to show a finished page, or a later
        // difference could come from an animation and not from the ring.
        settle(1500);
        const QList<SocialSignInButton*> buttons = nav().findChildren<SocialSignInButton*>();
        // The count guards the indexing below. The rows' indexes 0, 1 and 2 rely on the order in
        // which findChildren() returns the buttons.
        QCOMPARE(buttons.size(), 3);
        SocialSignInButton* button = buttons[index];
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        QWidget* window = nav().window();
        // Where the ring's dark line runs: just left of the button, half way down.
        const QRect area(button->mapTo(window, QPoint(0, 0)), button->size());
        // The line's middle lies a gap and half a line width outside the button, and one more
        // pixel steps off its left edge. With a gap of 2, a line of 2 and a left edge at 100, the
        // point would be 100 - 3 - 1 = 96.
        const QPoint onRing(area.left() - int(FocusRing::kGap + FocusRing::kLineWidth / 2) - 1, area.center().y());
        const QImage before = window->grab().toImage();

        // Tabs until the button has the focus, so the number of stops before it does not matter.
        // The limit of 12 ends the loop if it is never reached, and the next comparison then
        // fails.
        for (int tab = 0; tab < 12 && QApplication::focusWidget() != button; ++tab)
            QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        QCoreApplication::processEvents();
        const QImage focused = window->grab().toImage();
        // A distance under 40 counts as the ring's dark colour. The same pixel must have been at
        // least 40 away before, which shows that the ring darkened it and not the page's
        // background.
        QVERIFY(colourDistance(focused.pixelColor(onRing), argb(AppColors::focusRingDark)) < 40);
        QVERIFY(colourDistance(before.pixelColor(onRing), argb(AppColors::focusRingDark)) >= 40);
        QVERIFY(focused.copy(area.adjusted(-8, -8, 8, 8)) != before.copy(area.adjusted(-8, -8, 8, 8)));

        // A click ends the keyboard's turn: no ring, though the focus stays.
        QTest::mouseClick(m_home, Qt::LeftButton, {}, QPoint(2, 2));
        QCoreApplication::processEvents();
        const QImage clicked = window->grab().toImage();
        QVERIFY(colourDistance(clicked.pixelColor(onRing), argb(AppColors::focusRingDark)) >= 40);
    }

    // Back from the e-mail step by Escape, the page's scroll area holds the focus: no ring around
    // the whole page, and the next Tab rings a button again.
    void noRingAroundAWholePage()
    {
        FocusRing::install();
        UnifiedAuthScreen* screen = openSignIn(AuthMode::email);
        pressEscape();
        settle();
        QCOMPARE(screen->authMode(), AuthMode::initial);
        // Kept for the whole test: the same ring object is asked again after another page has been
        // pushed.
        FocusRing* ring = FocusRing::of(screen);
        QVERIFY(ring);
        QVERIFY(!ring->isShown());
        QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QVERIFY(qobject_cast<SocialSignInButton*>(QApplication::focusWidget()));
        QVERIFY(ring->isShown());

        // A page without a control to take the focus holds it itself, for its keys: no ring.
        auto* page = new QWidget;
        page->setFocusPolicy(Qt::StrongFocus);
        m_navigator->push(page);
        settle();
        // Shift is keyboard input that moves no focus, so the page keeps the focus while the ring
        // gets a reason to appear.
        QTest::keyClick(m_navigator->windowHandle(), Qt::Key_Shift);
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::focusWidget(), page);
        QVERIFY(!ring->isShown());
    }
};

// The class has Q_OBJECT in a source file, so moc's output has to be included below for its
// meta-object to be built.
TALVIO_TEST_MAIN(TestEscapeAndFocus)
#include "tst_escape_and_focus.moc"

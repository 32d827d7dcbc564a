#include "app/config/feature_flags.h"
#include "app/core/design/drawer_scaffold.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/call/desktop_room/desktop_video_room_screen.h"
#include "app/features/chat/chat_attachment_picker.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/report_pop_up.h"
#include "app/features/insights/session_graph_screen.h"
#include "app/features/intake/intake_profile_picture_page.h"
#include "app/features/intake/intake_question.h"
#include "app/features/intake/intake_wizard.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/features/shell/chat_home_wrapper_state.h"
#include "app/features/shell/sessions_drawer.h"
#include "app/features/shell/sessions_drawer_state.h"
#include "app/features/shell/shell_blob.h"
#include "app/features/shell/shell_header.h"
#include "app/features/shell/shell_pager.h"
#include "app/features/shell/swipeable_dismiss_drawer.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/inbox/dm_inbox_list_view.h"
#include "app/features/social/inbox/dm_inbox_screen.h"
#include "app/features/social/inbox/dm_inbox_search_bar.h"
#include "app/services/ban_status_service.h"
#include "app/services/profile/profile_image_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using nlohmann::ordered_json;

namespace {

// A mouse event at global, given to target (which may move under the pointer).
void shellMouse(QWidget* target, QEvent::Type type, QPointF global)
{
    const QPointF local = target->mapFromGlobal(global);
    static quint64 shellEventTime = 0;
    const bool move = type == QEvent::MouseMove;
    QMouseEvent event(type, local, global, move ? Qt::NoButton : Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    event.setTimestamp(++shellEventTime);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestChatHomeWrapper : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;
    std::unique_ptr<RootNavigator> m_root;

    ChatHomeWrapper* openShell(std::optional<QString> sessionId = std::nullopt)
    {
        auto* shell = new ChatHomeWrapper(std::move(sessionId));
        m_root->navigator.resize(420, 760);
        m_root->navigator.push(shell);
        m_root->navigator.show();
        m_f->clock.advance(1000);
        return shell;
    }
    // A key pressed where the keyboard is, as the user presses it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_root->navigator.window();
        QTest::keyClick(target, key, modifiers);
        m_f->clock.advance(600);
    }
    // A screen pushed above the shell (or the drawer over it, or a field of one of its pages), the
    // control of it that takes the keys (none: the keyboard stays where the user left it), and
    // what it shows.
    struct AboveTheShell {
        QPointer<QWidget> focus;
        std::function<QString()> shows;
        bool keepsFocus = false;
    };
    static std::function<QString()> caretOf(QLineEdit* field)
    {
        return [field = QPointer<QLineEdit>(field)] {
            return field ? QStringLiteral("%1, caret at %2").arg(field->text()).arg(field->cursorPosition())
                         : QStringLiteral("field gone");
        };
    }
    AboveTheShell openAbove(ChatHomeWrapper* shell, const QString& name)
    {
        Navigator& navigator = m_root->navigator;
        if (name == "messagesSearch" || name == "messagesSearchThenChatTab") {
            auto* inbox = qobject_cast<DMInboxScreen*>(shell->pager()->page(ChatHomeWrapperState::messagesPage));
            if (!inbox)
                return {};
            WidgetTest::click(inbox->searchButton());
            QLineEdit* field = inbox->searchBar()->field();
            if (!QTest::qWaitFor([field] { return field->hasFocus(); }))
                return {};
            if (name == "messagesSearch")
                return { field, caretOf(field) };
            // Typed into, then left for the chat page by its tab.
            QTest::keyClicks(field, QStringLiteral("abc"));
            QTest::mouseClick(
                shell->header(), Qt::LeftButton, Qt::NoModifier, shell->header()->cellRect(0).center().toPoint());
            m_f->clock.advance(1000);
            if (shell->state().currentPage() != ChatHomeWrapperState::chatPage || !shell->chatPage())
                return {};
            return { field, caretOf(field), true };
        }
        if (name == "drawerSearch") {
            m_f->server.on("GET", "/getPastSessions", FakeResponse::json({ { "sessions", ordered_json::array() } }));
            shell->openSessionsDrawer();
            m_f->clock.advance(SwipeableDismissDrawer::kOpenMs);
            auto* drawer = qobject_cast<SessionsDrawer*>(shell->drawer()->panel());
            return { drawer->searchField(), caretOf(drawer->searchField()) };
        }
        if (name == "conversation") {
            DmChatScreen::Args args;
            args.channelId = QStringLiteral("ch");
            args.contactName = QStringLiteral("Maya");
            auto* conversation = DmChatScreen::preview(args, {}, QStringLiteral("u-1"));
            navigator.push(conversation);
            m_f->clock.advance(1000);
            return { conversation->input(), caretOf(conversation->input()) };
        }
        if (name == "inbox") {
            DMChannel ana;
            ana.channelId = QStringLiteral("ch-ana");
            ana.name = QStringLiteral("Ana");
            ana.participants
                = { DMParticipant { QStringLiteral("u-ana"), QStringLiteral("Ana"), std::nullopt, false } };
            // The conversation it opens stays on the device.
            FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), true);
            auto* inbox = DMInboxScreen::preview(true, { ana }, QStringLiteral("u-1"));
            navigator.push(inbox);
            m_f->clock.advance(1000);
            return { inbox->listView(), [on = &navigator] {
                        auto* conversation = qobject_cast<DmChatScreen*>(on->currentScreen());
                        return conversation ? QStringLiteral("conversation with ") + conversation->args.contactName
                                            : QStringLiteral("inbox");
                    } };
        }
        if (name == "report") {
            auto* form = new ReportPopUp(QStringLiteral("reply-1"), {}, {});
            navigator.pushPopup(form, PopupRouteOptions { .barrierDismissible = false });
            m_f->clock.advance(1000);
            return { form->reasonChips().first(), [form] {
                        const std::optional<int> chosen = form->state().selectedIndex();
                        return chosen ? QStringLiteral("reason %1 chosen").arg(*chosen) : QStringLiteral("none chosen");
                    } };
        }
        if (name == "call") {
            FakeMeetingPagePlugin::install();
            m_f->server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
            m_f->server.on("POST", "/video/room/leave", FakeResponse::json({ { "success", true } }));
            auto* room = new DesktopVideoRoomScreen(QStringLiteral("room-42"), QStringLiteral("id-token-1"),
                QStringLiteral("partner-maya"), QStringLiteral("Maya"), true, false);
            navigator.push(room);
            m_f->clock.advance(1000);
            QWidget* focus = QApplication::focusWidget();
            return { focus && room->isAncestorOf(focus) ? focus : room, [] { return QStringLiteral("call"); } };
        }
        // The intake at its photo step, with the source sheet open.
        m_f->env.preferences().remove(QStringLiteral("profile_image_url"));
        InTakeModelRequest answered;
        answered.gender = QStringLiteral("Female");
        answered.dob = QStringLiteral("1990-05-01");
        auto* wizard = new IntakeWizard(IntakeOrigin::connectGate, answered, kPhase1Questions());
        navigator.push(wizard);
        if (!ServerTime::runUntil(m_f->clock, [wizard] { return wizard->currentPage() != nullptr; }))
            return {};
        wizard->controller()->next();
        m_f->clock.advance(1000);
        auto* photo = qobject_cast<IntakeProfilePicturePage*>(wizard->currentPage());
        if (!photo)
            return {};
        WidgetTest::click(photo->mainButton());
        if (!photo->sourceSheet()->isOpen())
            return {};
        return { QApplication::focusWidget(), [wizard = QPointer<IntakeWizard>(wizard)] {
                    if (!wizard)
                        return QStringLiteral("intake closed");
                    auto* shown = qobject_cast<IntakeProfilePicturePage*>(wizard->currentPage());
                    return wizard->currentPageKey()
                        + (shown && shown->sourceSheet()->isOpen() ? QStringLiteral(", sheet open")
                                                                   : QStringLiteral(", sheet closed"));
                } };
    }
    // Drags on the shell's current page from x to x + travel in steps, stepMs apart.
    // A drag across the current page, or across the header above it (onHeader).
    void drag(ChatHomeWrapper* shell, double x, double travel, int steps, qint64 stepMs, bool onHeader = false)
    {
        QWidget* page = shell->pager()->page(shell->pager()->currentPage());
        QWidget* target = onHeader ? shell->header()->childAt(int(x), shell->header()->height() / 2) : page;
        if (!target)
            target = shell->header();
        const QPointF origin = onHeader ? shell->header()->mapToGlobal(QPointF(0, shell->header()->height() / 2.0))
                                        : shell->pager()->mapToGlobal(QPointF(0, 300));
        shellMouse(target, QEvent::MouseButtonPress, origin + QPointF(x, 0));
        for (int i = 1; i <= steps; ++i) {
            m_f->clock.advance(stepMs);
            shellMouse(target, QEvent::MouseMove, origin + QPointF(x + travel * i / steps, 0));
        }
        shellMouse(target, QEvent::MouseButtonRelease, origin + QPointF(x + travel, 0));
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        BanStatusService::instance().clearCache();
        m_f->env.preferences().setValue("user_id", QStringLiteral("u-1"));
        m_f->env.preferences().setValue("first_name", QStringLiteral("maya"));
        m_f->env.preferences().setValue("profile_image_url", QStringLiteral("https://cdn.talvio.app/m.png"));
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3600)));
        m_root = std::make_unique<RootNavigator>();
    }
    void cleanup()
    {
        FeatureFlags::removeOverride(QStringLiteral("dm_mock_data"));
        m_root.reset();
        m_f.reset();
    }

    // The header's avatar follows the profile photo at once: a photo uploaded (first or another
    // one) shows, a removed one gives the initials back.
    void theAvatarFollowsThePhoto_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("after");
        const QString old = QStringLiteral("https://cdn.talvio.app/m.png");
        QTest::newRow("first photo") << QString() << "upload"
                                     << "/photo/1.jpg";
        QTest::newRow("another photo") << old << "upload"
                                       << "/photo/1.jpg";
        QTest::newRow("photo removed") << old << "remove" << QString();
    }
    void theAvatarFollowsThePhoto()
    {
        QFETCH(QString, before);
        QFETCH(QString, change);
        QFETCH(QString, after);
        m_f->env.preferences().setValue("profile_image_url", before);
        const QString base = m_f->server.baseUrl().toString(QUrl::StripTrailingSlash);
        m_f->server.on("GET", "/getUserInfo", FakeResponse::json({ { "user_id", "u-1" }, { "first_name", "maya" } }));
        m_f->server.on("POST", "/getProfileImageUploadUrl",
            FakeResponse::json({ { "upload_url", base + "/put/1" }, { "public_url", base + "/photo/1.jpg" } }));
        m_f->server.on("PUT", "/put/1", FakeResponse::reply(200, QByteArray()));
        m_f->server.on("PUT", "/updateUserInfo", FakeResponse::json({ { "success", true } }));
        ChatHomeWrapper* shell = openShell();
        // The shell has read the profile (from the backend when no photo is kept).
        QVERIFY(ServerTime::runUntil(m_f->clock, [&] { return shell->header()->initials() == QLatin1String("M"); }));
        QCOMPARE(shell->header()->avatarUrl(), before);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("me.jpg"));
        QFile photo(file);
        QVERIFY(photo.open(QIODevice::WriteOnly));
        photo.write(QByteArray("\xFF\xD8\xFF\xE0 a tiny jpeg", 16));
        photo.close();
        ProfileImageService service;
        if (change == "upload")
            QVERIFY(TaskTest::waitForTask(service.uploadProfileImage(file, QStringLiteral("u-1"))).isUploaded());
        else
            QVERIFY(TaskTest::waitForTask(service.deleteProfileImage()));
        // No sign-in, no new shell: the header that is on screen.
        QCOMPARE(shell->header()->avatarUrl(), after.isEmpty() ? QString() : base + after);
        if (after.isEmpty())
            QVERIFY(!shell->header()->hasAvatarPhoto());
    }

    // Only the page on screen is built; a tab jump builds its page and none on the way.
    void pagesAreBuiltWhenShown()
    {
        ChatHomeWrapper* shell = openShell();
        QCOMPARE(shell->state().currentPage(), 2);
        for (int i : { 0, 1, 3, 4 })
            QVERIFY(!shell->pager()->page(i));
        QVERIFY(shell->pager()->page(2)->isVisible());
        QTest::mouseClick(
            shell->header(), Qt::LeftButton, Qt::NoModifier, shell->header()->cellRect(0).center().toPoint());
        QCOMPARE(shell->state().currentPage(), 0);
        QVERIFY(shell->chatPage());
        QVERIFY(!shell->pager()->page(1));
        QVERIFY(!shell->pager()->page(2)->isVisible());
        m_f->clock.advance(400);
        QCOMPARE(shell->header()->tabValue(), 0.0);
    }

    // A quick rightward drag from the left edge (of the pages or of the header above them) opens
    // the drawer on any page; a slow one, one that starts further in, or a leftward one does not.
    void edgeSwipe_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("travel");
        QTest::addColumn<qint64>("stepMs");
        QTest::addColumn<bool>("onHeader");
        QTest::addColumn<bool>("opens");
        QTest::newRow("quick") << 5.0 << 60.0 << qint64(10) << false << true;
        QTest::newRow("quick, across the header") << 5.0 << 60.0 << qint64(10) << true << true;
        QTest::newRow("200 px/s") << 5.0 << 60.0 << qint64(100) << false << false;
        QTest::newRow("outside the strip") << 30.0 << 60.0 << qint64(10) << false << false;
        QTest::newRow("leftward") << 15.0 << -10.0 << qint64(10) << false << false;
    }
    void edgeSwipe()
    {
        QFETCH(double, x);
        QFETCH(double, travel);
        QFETCH(qint64, stepMs);
        QFETCH(bool, onHeader);
        QFETCH(bool, opens);
        ChatHomeWrapper* shell = openShell();
        drag(shell, x, travel, 3, stepMs, onHeader);
        QCOMPARE(shell->drawer() != nullptr, opens);
        QCOMPARE(shell->state().currentPage(), 2);
    }

    // On the empty chat page a leftward drag from the right edge pulls out the page's side menu;
    // the pages stay where they are, and Escape closes the menu, not the shell.
    void theChatPagesEdgePullsItsSideMenu()
    {
        ChatHomeWrapper* shell = openShell();
        shell->state().animateToTab(0);
        m_f->clock.advance(400);
        ChatHomeScreen* chat = shell->chatPage();
        QVERIFY(chat && chat->state().chatsMessages().isEmpty());
        QWidget* edge = chat->findChild<QWidget*>(QStringLiteral("drawerEdge"));
        QVERIFY(edge && edge->isVisible());
        const QPointF start = edge->mapToGlobal(QPointF(10, 300));
        shellMouse(edge, QEvent::MouseButtonPress, start);
        for (int i = 1; i <= 5; ++i) {
            m_f->clock.advance(30);
            shellMouse(edge, QEvent::MouseMove, start - QPointF(50.0 * i, 0));
        }
        shellMouse(edge, QEvent::MouseButtonRelease, start - QPointF(250, 0));
        m_f->clock.advance(400);
        QVERIFY(chat->isEndDrawerOpen());
        QCOMPARE(shell->state().currentPage(), 0);
        QCOMPARE(shell->pager()->position(), 0.0);

        QTest::keyClick(shell->window(), Qt::Key_Escape);
        m_f->clock.advance(400);
        QVERIFY(!chat->isEndDrawerOpen());
        QCOMPARE(m_root->navigator.currentScreen(), shell);
    }

    // A drag across the pages follows the pointer and settles on the nearest page, or the next
    // one after a flick.
    void swipePages()
    {
        ChatHomeWrapper* shell = openShell();
        drag(shell, 300, -120, 6, 50); // slow, under half a page: back to Connect
        m_f->clock.advance(400);
        QCOMPARE(shell->state().currentPage(), 2);
        QCOMPARE(shell->pager()->position(), 2.0);
        drag(shell, 300, -120, 3, 10); // a flick: on to the inbox
        m_f->clock.advance(400);
        QCOMPARE(shell->state().currentPage(), 3);
        QCOMPARE(shell->state().tabIndex(), 3);
        QCOMPARE(shell->header()->tabValue(), 3.0);
        drag(shell, 300, -300, 6, 50); // past half way: the profile
        m_f->clock.advance(400);
        QCOMPARE(shell->state().currentPage(), 4);
        QCOMPARE(shell->state().previousPage(), 3);
    }

    // The open drawer closes once a drag has gone more than 80 px to the left; 80 is not enough.
    void drawerDragDismiss_data()
    {
        QTest::addColumn<double>("travel");
        QTest::addColumn<bool>("closes");
        QTest::newRow("80") << 80.0 << false;
        QTest::newRow("81") << 81.0 << true;
    }
    void drawerDragDismiss()
    {
        QFETCH(double, travel);
        QFETCH(bool, closes);
        m_f->server.on("GET", "/getPastSessions", FakeResponse::json({ { "sessions", ordered_json::array() } }));
        ChatHomeWrapper* shell = openShell(QStringLiteral("s-1"));
        shell->openSessionsDrawer();
        m_f->clock.advance(SwipeableDismissDrawer::kOpenMs);
        QPointer<SwipeableDismissDrawer> drawer = shell->drawer();
        QWidget* panel = drawer->panel();
        const QPointF start = panel->mapToGlobal(QPointF(200, 400));
        shellMouse(panel, QEvent::MouseButtonPress, start);
        shellMouse(panel, QEvent::MouseMove, start - QPointF(travel, 0));
        shellMouse(panel, QEvent::MouseButtonRelease, start - QPointF(travel, 0));
        m_f->clock.advance(SwipeableDismissDrawer::kCloseMs + 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(drawer.isNull(), closes);
    }

    // Escape closes the drawer; the menu button opens it on the chat page only.
    void menuAndEscape()
    {
        m_f->server.on("GET", "/getPastSessions", FakeResponse::json({ { "sessions", ordered_json::array() } }));
        ChatHomeWrapper* shell = openShell();
        const QPoint menu = shell->header()->menuRect().center().toPoint();
        QTest::mouseClick(shell->header(), Qt::LeftButton, Qt::NoModifier, menu);
        QVERIFY(!shell->drawer());
        shell->state().animateToTab(0);
        QTest::mouseClick(shell->header(), Qt::LeftButton, Qt::NoModifier, menu);
        QVERIFY(shell->drawer());
        m_f->clock.advance(SwipeableDismissDrawer::kOpenMs);
        QTest::keyClick(shell->window(), Qt::Key_Escape);
        QVERIFY(shell->drawer()->isClosing());
    }

    // Each press of an arrow key switches a page, also when Qt hands over the next press in the
    // same place as the last one.
    void arrowsPressedAgain()
    {
        ChatHomeWrapper* shell = openShell();
        QCOMPARE(shell->state().currentPage(), 2);
        for (const int page : { 1, 0, 3 }) {
            QTest::keyClick(shell->window(), Qt::Key_Left);
            QCOMPARE(shell->state().currentPage(), page);
            m_f->clock.advance(400);
        }
    }

    // On the chat page "+" and "=" open the photo sheet and close it again; Escape closes it too,
    // and the next "=" opens it anew.
    void plusTogglesThePhotoSheet()
    {
        ChatHomeWrapper* shell = openShell(QStringLiteral("s-1"));
        QVERIFY(shell->chatPage());
        const auto sheetOnTop = [&] {
            const NavigatorRoute* top = m_root->navigator.topRoute();
            return top && top->settings().name == ChatAttachmentPicker::routeName();
        };
        const auto press = [&](Qt::Key key) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : shell->window();
            QTest::keyClick(target, key);
            m_f->clock.advance(500);
            QCoreApplication::processEvents();
        };
        press(Qt::Key_Plus);
        QVERIFY(sheetOnTop());
        QVERIFY(!shell->chatPage()->state().isTextInputMode());
        press(Qt::Key_Equal);
        QVERIFY(!sheetOnTop());
        press(Qt::Key_Equal);
        QVERIFY(sheetOnTop());
        press(Qt::Key_Escape);
        QVERIFY(!sheetOnTop());
        QCOMPARE(m_root->navigator.topRoute()->widget(), shell);
        press(Qt::Key_Equal);
        QVERIFY(sheetOnTop());
    }

    // The blob flies from the messages tab to the avatar when the avatar opens the profile page,
    // and back when the avatar or the page's back action closes it, or a swipe leaves it; a tab
    // chosen on the profile page (tapped, or the Left arrow) brings the tabs back without it.
    void theBlobFliesOnlyByTheAvatarBackOrSwipe_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("blobs");
        QTest::newRow("avatar tapped again") << "avatar" << 1;
        QTest::newRow("back action") << "back" << 1;
        QTest::newRow("swipe") << "swipe" << 1;
        QTest::newRow("tab tapped") << "tab" << 0;
        QTest::newRow("Left arrow") << "left" << 0;
    }
    void theBlobFliesOnlyByTheAvatarBackOrSwipe()
    {
        QFETCH(QString, way);
        QFETCH(int, blobs);
        ChatHomeWrapper* shell = openShell();
        const auto blobsFlying = [shell] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return int(shell->findChildren<ShellBlob*>().size());
        };
        const QPoint avatar = shell->header()->avatarRect().center().toPoint();
        QTest::mouseClick(shell->header(), Qt::LeftButton, Qt::NoModifier, avatar);
        QCOMPARE(shell->state().currentPage(), 4);
        QCOMPARE(blobsFlying(), 1);
        m_f->clock.advance(1000);
        QCOMPARE(blobsFlying(), 0);

        if (way == "avatar")
            QTest::mouseClick(shell->header(), Qt::LeftButton, Qt::NoModifier, avatar);
        else if (way == "back")
            shell->state().goBackFromProfile();
        else if (way == "swipe")
            drag(shell, 100, 300, 6, 50);
        else if (way == "tab")
            QTest::mouseClick(
                shell->header(), Qt::LeftButton, Qt::NoModifier, shell->header()->cellRect(1).center().toPoint());
        else
            QTest::keyClick(shell->window(), Qt::Key_Left);
        // A swipe leaves once its pages come to rest.
        QVERIFY(m_f->clock.advanceUntil([shell] { return shell->state().currentPage() != 4; }, 1000, 10));
        QCOMPARE(blobsFlying(), blobs);
    }

    // With no one signed in, the sign-in screen takes the shell's route; the routes below stay.
    void noOneSignedInReplacesTheShellsRouteOnly()
    {
        m_f->env.preferences().remove(QStringLiteral("user_id"));
        TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        auto* created = new ChatHomeWrapper;
        QPointer<ChatHomeWrapper> shell(created);
        m_root->navigator.resize(420, 760);
        m_root->navigator.push(created);
        m_root->navigator.show();
        QVERIFY(m_f->clock.advanceUntil(
            [&] {
                return m_root->navigator.currentScreen()->metaObject()->className() == QByteArray("UnifiedAuthScreen");
            },
            5000, 50));
        QCOMPARE(m_root->navigator.depth(), 2);
        QCOMPARE(m_root->navigator.routeAt(0)->widget()->objectName(), QStringLiteral("home"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!shell || shell->isHidden());
    }

    // Under a screen pushed above the shell only Ctrl+F is the shell's: it opens the standalone
    // inbox on top. The arrows leave the shell's page alone, and each Escape closes one screen. A
    // shell opened above another takes the keys for itself.
    void keysUnderARouteAboveTheShell()
    {
        ChatHomeWrapper* shell = openShell();
        QCOMPARE(shell->state().currentPage(), 2);
        auto* above = new QLabel(QStringLiteral("above"));
        above->setObjectName(QStringLiteral("above"));
        m_root->navigator.push(above);
        m_f->clock.advance(1000);
        QVERIFY(!shell->isVisible());
        QSignalSpy pages(&shell->state(), &ChatHomeWrapperState::pageChanged);
        press(Qt::Key_Left);
        press(Qt::Key_Right);
        QCOMPARE(pages.count(), 0);
        QCOMPARE(m_root->top(), QStringLiteral("above"));
        press(Qt::Key_F, Qt::ControlModifier);
        auto* inbox = qobject_cast<DMInboxScreen*>(m_root->navigator.currentScreen());
        QVERIFY(inbox && inbox->isStandalone);
        press(Qt::Key_Escape);
        QCOMPARE(m_root->top(), QStringLiteral("above"));
        press(Qt::Key_Escape);
        QCOMPARE(m_root->navigator.currentScreen(), shell);
        QCOMPARE(m_root->navigator.depth(), 2);

        auto* second = new ChatHomeWrapper;
        m_root->navigator.push(second);
        m_f->clock.advance(1000);
        QCOMPARE(second->state().currentPage(), 2);
        press(Qt::Key_Left);
        QCOMPARE(second->state().currentPage(), 1);
        QCOMPARE(shell->state().currentPage(), 2);
        press(Qt::Key_Escape);
        QCOMPARE(m_root->navigator.currentScreen(), shell);
        QCOMPARE(m_root->navigator.depth(), 2);
    }

    // Escape pressed twice within 500 ms acts once, whatever it closes: a screen pushed above the
    // shell, the sessions drawer, the chat page's side menu over its text bar. A press 500 ms
    // after the one that acted closes the next thing.
    void escapeTwiceWithin500msActsOnce_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("two screens above the shell")
            << "screens" << QStringList { "second, first, shell", "first, shell", "shell" };
        QTest::newRow("sessions drawer") << "drawer" << QStringList { "drawer, shell", "shell", "home" };
        QTest::newRow("side menu over the text bar")
            << "side menu" << QStringList { "side menu, text bar, shell", "text bar, shell", "shell" };
    }
    void escapeTwiceWithin500msActsOnce()
    {
        QFETCH(QString, what);
        QFETCH(QStringList, shown);
        m_f->server.on("GET", "/getPastSessions", FakeResponse::json({ { "sessions", ordered_json::array() } }));
        QPointer<ChatHomeWrapper> shell = openShell(QStringLiteral("s-1"));
        Navigator& navigator = m_root->navigator;
        if (what == "screens") {
            for (const char* name : { "first", "second" }) {
                auto* screen = new QLabel(QString::fromLatin1(name));
                screen->setObjectName(QString::fromLatin1(name));
                navigator.push(screen);
            }
        } else if (what == "drawer") {
            shell->openSessionsDrawer();
        } else {
            shell->chatPage()->state().openTextInputMode();
            m_f->clock.advance(1000);
            shell->chatPage()->scaffold()->openEndDrawer();
        }
        m_f->clock.advance(1000);
        // What lies on top, from the top down to the shell.
        const auto onTop = [&] {
            QStringList names;
            for (int i = navigator.depth() - 1; i >= 0; --i) {
                QWidget* screen = navigator.routeAt(i)->widget();
                if (screen != shell) {
                    names << screen->objectName();
                    if (i == 0)
                        break;
                    continue;
                }
                if (shell->drawer() && !shell->drawer()->isClosing())
                    names << QStringLiteral("drawer");
                if (ChatHomeScreen* chat = shell->chatPage(); chat && chat->isEndDrawerOpen())
                    names << QStringLiteral("side menu");
                if (ChatHomeScreen* chat = shell->chatPage(); chat && chat->state().isTextInputMode())
                    names << QStringLiteral("text bar");
                names << QStringLiteral("shell");
                break;
            }
            return names.join(QStringLiteral(", "));
        };
        const auto escape = [&] {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : navigator.window();
            QTest::keyClick(target, Qt::Key_Escape);
        };
        QCOMPARE(onTop(), shown[0]);
        escape();
        m_f->clock.advance(250);
        escape();
        m_f->clock.advance(249);
        QCOMPARE(onTop(), shown[1]);
        escape();
        m_f->clock.advance(1);
        QCOMPARE(onTop(), shown[1]);
        escape();
        m_f->clock.advance(500);
        QCOMPARE(onTop(), shown[2]);
    }

    // Ctrl+F opens the standalone inbox on every page, also under the sessions drawer and under
    // the chat page's side menu.
    void theInboxShortcutUnderADrawer_data()
    {
        QTest::addColumn<QString>("drawer");
        QTest::newRow("sessions drawer") << "sessions drawer";
        QTest::newRow("side menu") << "side menu";
    }
    void theInboxShortcutUnderADrawer()
    {
        QFETCH(QString, drawer);
        m_f->server.on("GET", "/getPastSessions", FakeResponse::json({ { "sessions", ordered_json::array() } }));
        ChatHomeWrapper* shell = openShell(QStringLiteral("s-1"));
        if (drawer == "sessions drawer")
            shell->openSessionsDrawer();
        else
            shell->chatPage()->scaffold()->openEndDrawer();
        m_f->clock.advance(1000);
        QVERIFY(shell->drawer() || shell->chatPage()->isEndDrawerOpen());
        press(Qt::Key_F, Qt::ControlModifier);
        auto* inbox = qobject_cast<DMInboxScreen*>(m_root->navigator.currentScreen());
        QVERIFY(inbox && inbox->isStandalone);
    }

    // The keys typed on a screen above the shell are that screen's: a field's caret moves, the
    // inbox opens its highlighted conversation, a chip toggles, a call keeps its keys, a sheet
    // closes alone on Escape. So are the keys typed in the drawer's search, and the arrows in a
    // field of the shell's own pages. Behind, the shell's page stays, no voice mode starts, no
    // photo sheet opens and the chat's text bar stays shut. A field on a page left for another
    // keeps no keys: Return on the chat page opens the text bar, and nothing reaches the field.
    void keysGoToTheScreenAbove_data()
    {
        QTest::addColumn<QString>("above");
        QTest::addColumn<int>("page");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("shows");
        QTest::addColumn<bool>("textBar");
        QTest::newRow("Messages search, Left and Right")
            << "messagesSearch" << 3 << QStringList { "m", "a", "y", "a", "b", "c", "Left", "X", "Right" }
            << "ChatHomeWrapper"
            << "mayabXc, caret at 7" << false;
        QTest::newRow("drawer search, Left")
            << "drawerSearch" << 0 << QStringList { "a", "b", "c", "Left", "X" } << "ChatHomeWrapper"
            << "abXc, caret at 3" << false;
        QTest::newRow("Messages search typed in, chat tab clicked, Return")
            << "messagesSearchThenChatTab" << 3 << QStringList { "Return", "h", "e", "l", "l", "o" }
            << "ChatHomeWrapper"
            << "abc, caret at 3" << true;
        QTest::newRow("conversation input, Left and Right")
            << "conversation" << 3 << QStringList { "a", "b", "c", "d", "e", "f", "Left", "X", "Right" }
            << "DmChatScreen"
            << "abcdeXf, caret at 7" << false;
        QTest::newRow("standalone inbox, Down and Return")
            << "inbox" << 0 << QStringList { "Down", "Return" } << "DmChatScreen"
            << "conversation with Ana" << false;
        QTest::newRow("standalone inbox, Space and +")
            << "inbox" << 0 << QStringList { "Space", "+" } << "DMInboxScreen"
            << "inbox" << false;
        QTest::newRow("report chip, Space") << "report" << 0 << QStringList { "Space" } << "ReportPopUp"
                                            << "reason 0 chosen" << false;
        QTest::newRow("call, Left and Right")
            << "call" << 2 << QStringList { "Left", "Right" } << "DesktopVideoRoomScreen"
            << "call" << false;
        QTest::newRow("intake's photo sheet, Escape") << "intake" << 2 << QStringList { "Esc" } << "IntakeWizard"
                                                      << "profile-picture, sheet closed" << false;
    }
    void keysGoToTheScreenAbove()
    {
        QFETCH(QString, above);
        QFETCH(int, page);
        QFETCH(QStringList, keys);
        QFETCH(QString, top);
        QFETCH(QString, shows);
        QFETCH(bool, textBar);
        LogCapture log;
        ChatHomeWrapper* shell = openShell(page == 0 ? std::optional<QString>("s-1") : std::nullopt);
        shell->state().animateToTab(page);
        m_f->clock.advance(1000);
        QCOMPARE(shell->state().currentPage(), page);
        const AboveTheShell screen = openAbove(shell, above);
        QVERIFY(screen.focus);
        if (!screen.keepsFocus) {
            screen.focus->setFocus(Qt::OtherFocusReason);
            QCOMPARE(QApplication::focusWidget(), screen.focus.data());
        }
        QSignalSpy pages(&shell->state(), &ChatHomeWrapperState::pageChanged);

        for (const QString& key : keys) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : shell->window();
            if (key.size() == 1) {
                QTest::keyClick(target, key.at(0).toLatin1());
            } else {
                const QKeyCombination combination = QKeySequence(key)[0];
                QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
            }
            m_f->clock.advance(50);
        }
        QCOMPARE(screen.shows(), shows);
        QCOMPARE(m_root->navigator.topRoute()->widget()->metaObject()->className(), top.toLatin1());
        QCOMPARE(pages.count(), 0);
        ChatHomeScreen* chat = shell->chatPage();
        QCOMPARE(chat && chat->state().isTextInputMode(), textBar);
        QVERIFY(log.linesStartingWith(QStringLiteral("[ChatHome] Voice mode from the shortcut")).isEmpty());
        for (int i = 0; i < m_root->navigator.depth(); ++i)
            QVERIFY(m_root->navigator.routeAt(i)->settings().name != ChatAttachmentPicker::routeName());
    }

    // A row is as tall as its text at the list's present width, also after the width changed
    // (a title wrapping on a narrow list takes one line on a wide one).
    void drawerRowsFollowTheWidth()
    {
        const QList<SessionsData> sessions {
            { QStringLiteral("s-1"), 1768478400.0,
                QStringLiteral("Getting ready for the interview on Thursday and the gap year") },
            { QStringLiteral("s-2"), 1768392000.0, QStringLiteral("Sleep routine") },
        };
        std::unique_ptr<SessionsDrawer> drawer(SessionsDrawer::preview(sessions, std::nullopt));
        for (const int width : { 260, 700, 320 }) {
            drawer->resize(width, 600);
            drawer->show();
            QCoreApplication::processEvents();
            QListView* list = drawer->list();
            QStyleOptionViewItem option;
            option.initFrom(list->viewport());
            for (int row = 0; row < sessions.size(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                QCOMPARE(list->visualRect(index).height(), list->itemDelegate()->sizeHint(option, index).height());
            }
        }
        QListView* list = drawer->list();
        QVERIFY(list->visualRect(list->model()->index(0, 0)).height()
            > list->visualRect(list->model()->index(1, 0)).height());
    }

    // Picking a past session in the drawer closes it, opens that session's detail and gives the
    // chat page the session; tapping the current session keeps the drawer open.
    void pickSessionFromDrawer()
    {
        m_f->server.on("GET", "/getPastSessions",
            FakeResponse::json({ { "sessions",
                { { { "session_id", "s-1" }, { "timestamp", 1768478400.0 }, { "title", "Today's talk" } },
                    { { "session_id", "s-2" }, { "timestamp", 1768392000.0 }, { "title", "Sleep routine" } } } } }));
        ChatHomeWrapper* shell = openShell(QStringLiteral("s-1"));
        QPointer<ChatHomeScreen> firstChat = shell->chatPage();
        QVERIFY(firstChat);
        shell->openSessionsDrawer();
        auto* drawer = qobject_cast<SessionsDrawer*>(shell->drawer()->panel());
        QVERIFY(ServerTime::runUntil(m_f->clock, [&] { return drawer->listMode() == "list"; }));
        QCOMPARE(drawer->state().rows().size(), 2);

        drawer->onRowTapped(0);
        QVERIFY(!shell->drawer()->isClosing());
        drawer->onRowTapped(1);
        QVERIFY(shell->drawer()->isClosing());
        m_f->clock.advance(99);
        QCOMPARE(shell->state().currentSessionId(), std::optional<QString>("s-1"));
        m_f->clock.advance(1);
        QCOMPARE(shell->state().currentSessionId(), std::optional<QString>("s-2"));
        auto* detail = dynamic_cast<SessionGraphScreen*>(m_root->navigator.currentScreen());
        QVERIFY(detail);
        QCOMPARE(detail->sessionId, QStringLiteral("s-2"));
        QCOMPARE(detail->title, std::optional<QString>("Sleep routine"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(firstChat.isNull());
        QVERIFY(shell->chatPage());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestChatHomeWrapper)
#include "tst_chat_home_wrapper.moc"

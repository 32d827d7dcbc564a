/*
 * Runs the real shell against a fake server whose ban-status reply each test chooses, and checks
 * what the ban gate puts over the pages. A test sets the reply first, then opens the shell, whose
 * gate asks the server by itself, and waits for the banned screen to appear or for the request to
 * arrive. Later replies are swapped in while the shell is open to impose or lift a ban. The ban
 * service, session, preferences and plugin registry are shared instances, so init and cleanup
 * bring them back to a known state around every test.
 */
#include "app/core/design/styled_text.h"
#include "app/core/session/user_session.h"
#include "app/features/account/ban_gate.h"
#include "app/features/account/banned_user_screen.h"
#include "app/features/chat/chat_bottom_bar.h"
#include "app/features/chat/chat_home_screen.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_screen_v2.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/features/shell/chat_home_wrapper_state.h"
#include "app/features/shell/shell_header.h"
#include "app/features/shell/shell_pager.h"
#include "app/platform/plugin_registry.h"
#include "app/services/ban_status_service.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/tracked_events.h"
#include "tests/support/widget_test_helpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

const Json kNotBanned = { { "is_banned", false } };

// A preferences store that keeps what it is given and cannot remove anything.
class RefusingKeyValueStore final : public KeyValueStore {
public:
    // Copies the values once, so the session and settings stay readable while later writes reach
    // only this copy. The dereference relies on keys() listing only keys that have a value.
    explicit RefusingKeyValueStore(const KeyValueStore& from)
        : KeyValueStore(QString::fromLatin1(kChannel))
    {
        for (const QString& key : from.keys())
            m_values.insert(key, *from.value(key));
    }
    std::optional<PrefValue> value(const QString& key) const override
    {
        const auto it = m_values.constFind(key);
        return it == m_values.constEnd() ? std::nullopt : std::optional<PrefValue>(*it);
    }
    bool setValue(const QString& key, const PrefValue& value) override
    {
        // Writing keeps working, so a failure in the test can come only from removing or clearing.
        m_values.insert(key, value);
        return true;
    }
    // Throwing, where the signature also allows false, gives the sign-out path an exception to
    // catch and log.
    bool remove(const QString&) override { throw std::runtime_error("the preferences file is read-only"); }
    bool clear() override { throw std::runtime_error("the preferences file is read-only"); }
    QStringList keys() const override { return m_values.keys(); }
    void reload() override { }

private:
    QHash<QString, PrefValue> m_values;
};

} // namespace

class TestBanGate : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_f;

    void answer(const Json& reply, int status = 200)
    {
        // A second call replaces the reply for later requests, which is how a test changes the ban
        // under an open shell. The request itself is the same for every kind of ban; only body and
        // status differ.
        m_f->server.on("GET", "/safety/ban-status", FakeResponse::json(reply, status));
    }

    // The shell pushed and shown, as after sign-in.
    static ChatHomeWrapper* openShell(RootNavigator& root)
    {
        // The test keeps a plain pointer and deletes nothing, so the pointer is good only while
        // root lives and the shell is on its stack.
        auto* shell = new ChatHomeWrapper;
        root.navigator.push(shell);
        root.navigator.show();
        return shell;
    }

private slots:
    void init()
    {
        m_f = std::make_unique<ApiTestFixture>();
        // The service outlives each test, and a ban remembered from the one before would cover the
        // next shell.
        BanStatusService::instance().clearCache();
        // The user is signed in and the token saved before any shell opens, so the gate's first
        // check runs with a session in place.
        m_f->auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        TaskTest::waitForTask(UserSession::instance().saveToken(QStringLiteral("token-1")));
    }
    void cleanup()
    {
        // The ban is also cached in the preferences, so it is cleared while the fixture that
        // provides them still exists.
        BanStatusService::instance().clearCache();
        m_f.reset();
    }

    // What the notice offers for each kind of ban.
    void theNoticeOffers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("timeNotice");
        QTest::addColumn<bool>("appeal");
        QTest::addColumn<bool>("checkAgain");

        // The server's own message is shown word for word. There is no can_appeal in this reply,
        // and the appeal is offered: only an explicit false takes it away, as the next row shows.
        // A permanent ban gives nothing to check again.
        QTest::newRow("permanent") << QByteArray(
            R"({"is_banned":true,"ban_type":"permanent_ban","ban_message":"Gone for good."})")
                                   << "Account Permanently Suspended"
                                   << "Gone for good." << false << true << false;
        QTest::newRow("permanent, no appeal")
            << QByteArray(R"({"is_banned":true,"ban_type":"permanent_ban","can_appeal":false})")
            << "Account Permanently Suspended"
            << "Your account has been suspended." << false << false << false;
        // The end lies far in the future so that the ban is still running whenever the test is
        // run. The time notice depends on this date: the next row leaves it out and expects no
        // notice.
        QTest::newRow("temporary with an end")
            << QByteArray(R"({"is_banned":true,"ban_type":"temporary_ban","ban_expires_at":"2099-01-01T00:00:00Z"})")
            << "Account Suspended"
            << "Your account has been suspended." << true << true << true;
        QTest::newRow("temporary without an end")
            << QByteArray(R"({"is_banned":true,"ban_type":"temporary_ban"})") << "Account Suspended"
            << "Your account has been suspended." << false << true << true;
        // A device ban comes as an error body without is_banned or ban_type, yet it has to lead to
        // the same screen with its own message.
        QTest::newRow("device") << QByteArray(R"({"error":"device_banned"})") << "Account Suspended"
                                << "This device has been suspended due to a violation of our community guidelines."
                                << false << true << false;
    }
    void theNoticeOffers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, timeNotice);
        QFETCH(bool, appeal);
        QFETCH(bool, checkAgain);
        const Json body = Json::parse(reply.toStdString());
        // The status follows from the body: the device row has an "error" and is sent as 403, the
        // other four as 200.
        answer(body, body.contains("error") ? 403 : 200);

        RootNavigator root;
        ChatHomeWrapper* shell = openShell(root);
        BanGate* gate = shell->findChild<BanGate*>();
        QVERIFY(gate);
        // Nobody calls the gate here. It checks once the shell is up, and the reply arrives later
        // through the event loop, so the screen has to be waited for.
        QVERIFY(WidgetTest::waitFor([&] { return gate->bannedScreen() != nullptr; }));
        BannedUserScreen* screen = gate->bannedScreen();
        QCOMPARE(WidgetTest::find<StyledText>(screen, "banTitle")->text(), title);
        QCOMPARE(WidgetTest::find<StyledText>(screen, "banMessage")->text(), message);
        // find gives null for a part that is not there, so each comparison covers both the
        // presence and the absence of that part.
        QCOMPARE(WidgetTest::find(screen, "timeNotice") != nullptr, timeNotice);
        QCOMPARE(WidgetTest::find(screen, "appealButton") != nullptr, appeal);
        QCOMPARE(WidgetTest::find(screen, "checkAgainButton") != nullptr, checkAgain);
        // Signing out is offered for every kind of ban, hence no column for it.
        QVERIFY(WidgetTest::find(screen, "signOutButton"));
        // The notice fills the whole shell, leaving no strip of the pages to click.
        QCOMPARE(screen->geometry(), shell->rect());
    }

    // The notice takes the pages' place: hidden, they keep no focus and no key reaches them (Enter
    // twice on Connect starts no search, the arrows leave the page, Enter in the chat's input sends
    // nothing), and the block is tracked with the kind of ban. Once the ban is over the keys work.
    void noKeyReachesThePagesWhileBanned_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<QByteArray>("ban");
        QTest::addColumn<bool>("permanent");
        // An empty session opens the shell on Connect, a session id on the chat.
        QTest::newRow("on Connect, temporary")
            << QString() << QByteArray(R"({"is_banned":true,"ban_type":"temporary_ban"})") << false;
        QTest::newRow("on the chat, permanent")
            << QStringLiteral("s-banned") << QByteArray(R"({"is_banned":true,"ban_type":"permanent_ban"})") << true;
    }
    void noKeyReachesThePagesWhileBanned()
    {
        QFETCH(QString, session);
        QFETCH(QByteArray, ban);
        QFETCH(bool, permanent);
        answer(kNotBanned);
        TrackedEvents events;
        RootNavigator root;
        auto* shell = new ChatHomeWrapper(session.isEmpty() ? std::nullopt : std::optional<QString>(session));
        root.navigator.push(shell);
        root.navigator.show();
        // A widget gets keyboard focus only in the active window, and the chat row needs real
        // focus in its input.
        QApplication::setActiveWindow(&root.navigator);
        BanGate* gate = shell->findChild<BanGate*>();
        // The gate's own first request has to be in before the reply changes; otherwise it could
        // pick up the ban meant for the check below.
        QVERIFY(WidgetTest::waitFor([&] { return m_f->server.requestsTo("/safety/ban-status").size() == 1; }));
        const int page = shell->state().currentPage();
        QWidget* input = nullptr;
        if (shell->chatPage()) {
            // The chat's text input open, with something typed and the focus in it.
            ChatHomeState& chat = shell->chatPage()->state();
            chat.toggleTextInputMode();
            // The clock is the fixture's, so the time the input needs to open is passed by hand
            // before the focus is set.
            m_f->clock.advance(400);
            input = shell->chatPage()->bottomBar()->findChild<QPlainTextEdit*>();
            input->setFocus();
            QTRY_VERIFY(input->hasFocus());
            chat.textController()->setText(QStringLiteral("let me back in"));
        }

        answer(Json::parse(ban.toStdString()));
        // Waiting for the task means the outcome is already on screen at the next line, with no
        // polling.
        TaskTest::waitForTask(gate->check(true));
        QVERIFY(gate->bannedScreen());
        QVERIFY(shell->pager()->isHidden());
        QVERIFY(shell->header()->isHidden());
        QWidget* focus = QApplication::focusWidget();
        // No focus at all is fine, and so is focus on the notice; focus inside the hidden pages is
        // not.
        QVERIFY(!focus || !shell->pager()->isAncestorOf(focus));
        const QList<TrackedEvents::Event> blocked = events.take(QStringLiteral("banned_user_blocked"));
        QCOMPARE(blocked.size(), 1);
        // The expected kind is read from the same reply the server sent, so the two rows need no
        // extra column.
        QCOMPARE(blocked.first().properties.value("ban_type").toString(),
            QString::fromStdString(Json::parse(ban.toStdString())["ban_type"].get<std::string>()));
        QCOMPARE(blocked.first().properties.value("is_permanent").toBool(), permanent);

        // Keys go where a user's would: to the focused widget, or to the notice if nothing has the
        // focus.
        QWidget* target = focus ? focus : gate->bannedScreen();
        for (const Qt::Key key : { Qt::Key_Return, Qt::Key_Return, Qt::Key_Left, Qt::Key_Right, Qt::Key_Space }) {
            // Time passes before every key, 3000 ms over the five, so the presses are not one
            // quick burst.
            m_f->clock.advance(600);
            QTest::keyClick(target, key);
        }
        QCOMPARE(shell->state().currentPage(), page);
        QCOMPARE(root.navigator.currentScreen(), shell);
        // Only the Connect row passes this cast; there the two Enters must not have picked a
        // category.
        if (auto* connect = qobject_cast<ConnectHomeScreenV2*>(shell->pager()->page(ChatHomeWrapperState::connectPage)))
            QVERIFY(!connect->controller()->selectedCategory());
        if (input) {
            QVERIFY(!input->hasFocus());
            // The typed text is still whole and no stream request was made, so Enter neither sent
            // nor cleared it.
            QCOMPARE(shell->chatPage()->state().textController()->text(), QStringLiteral("let me back in"));
            QVERIFY(m_f->server.requestsTo("/talkToTalvio/stream/v2").isEmpty());
        }

        // A permanent ban has no "Check Again" button, so the way back exists only in the other
        // row.
        if (permanent)
            return;
        answer(kNotBanned);
        WidgetTest::find<QAbstractButton>(gate->bannedScreen(), "checkAgainButton")->click();
        QVERIFY(WidgetTest::waitFor([&] { return gate->bannedScreen() == nullptr; }));
        QVERIFY(shell->pager()->isVisible());
        m_f->clock.advance(600);
        // This is the counter-check: the same arrow key now turns the page, so the earlier silence
        // came from the ban and not from keys that never work in this set-up.
        QTest::keyClick(shell, Qt::Key_Right);
        QCOMPARE(shell->state().currentPage(), page + 1);
    }

    // "Check Again" asks the backend afresh and gives the shell back once the ban is over.
    void checkAgainUncoversTheShell()
    {
        answer(Json::parse(R"({"is_banned":true,"ban_type":"temporary_ban"})"));
        RootNavigator root;
        ChatHomeWrapper* shell = openShell(root);
        BanGate* gate = shell->findChild<BanGate*>();
        QVERIFY(WidgetTest::waitFor([&] { return gate->bannedScreen() != nullptr; }));
        // The reply changes before the click, since the button sends its request with whatever the
        // server answers then.
        answer(kNotBanned);
        WidgetTest::find<QAbstractButton>(gate->bannedScreen(), "checkAgainButton")->click();
        QVERIFY(WidgetTest::waitFor([&] { return gate->bannedScreen() == nullptr; }));
        // One request from opening the shell and one from the button: a cached answer would leave
        // the count at 1.
        QCOMPARE(m_f->server.requestsTo("/safety/ban-status").size(), 2);
        QCOMPARE(root.navigator.currentScreen(), shell);
    }

    // A check that fails covers nothing and leaves the user signed in. (A backend that refuses even
    // a renewed token ends the session, as for every request.)
    void aFailedCheckSignsNobodyOut()
    {
        answer(Json { { "error", "unavailable" } }, 503);
        RootNavigator root;
        ChatHomeWrapper* shell = openShell(root);
        QVERIFY(WidgetTest::waitFor([&] { return m_f->server.requestsTo("/safety/ban-status").size() == 1; }));
        // A request that has arrived says nothing about its reply. Settling lets the reply be
        // handled first, so that a banned screen would have had its chance to appear.
        QVERIFY(ServerTime::settle());
        QVERIFY(!shell->findChild<BanGate*>()->bannedScreen());
        QCOMPARE(root.navigator.currentScreen(), shell);
        // The token is still held, so the 503 did not count as a lost session.
        QVERIFY(UserSession::instance().heldToken().has_value());
    }

    // A sign-out that fails is logged and leaves the banned screen where it is.
    void aFailedSignOutChangesNothingOnScreen()
    {
        answer(Json::parse(R"({"is_banned":true,"ban_type":"permanent_ban"})"));
        RootNavigator root;
        ChatHomeWrapper* shell = openShell(root);
        BanGate* gate = shell->findChild<BanGate*>();
        QVERIFY(WidgetTest::waitFor([&] { return gate->bannedScreen() != nullptr; }));
        // Swapped in only once the ban shows, so that the copy holds everything the session has
        // stored by then and only the sign-out meets the store that refuses.
        PluginRegistry::instance().registerPlugin(std::make_unique<RefusingKeyValueStore>(m_f->env.preferences()));
        const int signOutsBefore = m_f->auth->signOutCount;
        LogCapture log;
        WidgetTest::find<QAbstractButton>(gate->bannedScreen(), "signOutButton")->click();
        // The screen is meant to stay as it is, so the log line is the only sign that the attempt
        // has ended.
        QVERIFY(WidgetTest::waitFor([&] {
            return !log.linesStartingWith(QStringLiteral("[ChatHomeWrapper] Error during logout: ")).isEmpty();
        }));
        // Gives a late change of screen time to happen before the checks that nothing moved.
        QVERIFY(ServerTime::settle());
        // The auth client was asked once all the same, so the failure lies in the stored data and
        // not in a sign-out that never began.
        QCOMPARE(m_f->auth->signOutCount, signOutsBefore + 1);
        QCOMPARE(root.navigator.currentScreen(), shell);
        // The navigator's first screen and the shell on top of it make 2.
        QCOMPARE(root.navigator.depth(), 2);
        QVERIFY(gate->bannedScreen());
        // The registry is shared, so a store that can remove again goes in before cleanup clears
        // the ban cache.
        PluginRegistry::instance().registerPlugin(std::make_unique<InMemoryKeyValueStore>());
    }

    // "Sign Out" ends the session, forgets the ban and leaves the sign-in screen alone.
    void signOutLeavesForSignIn()
    {
        answer(Json::parse(R"({"is_banned":true,"ban_type":"permanent_ban"})"));
        RootNavigator root;
        ChatHomeWrapper* shell = openShell(root);
        BanGate* gate = shell->findChild<BanGate*>();
        QVERIFY(WidgetTest::waitFor([&] { return gate->bannedScreen() != nullptr; }));
        WidgetTest::find<QAbstractButton>(gate->bannedScreen(), "signOutButton")->click();
        // The sign-in screen is recognised by its class name, which needs no include of its
        // header.
        QVERIFY(WidgetTest::waitFor([&] {
            return root.navigator.currentScreen()->metaObject()->className() == QByteArray("UnifiedAuthScreen");
        }));
        // Depth 1 means the shell is gone from the stack, so going back cannot return to the
        // banned page.
        QCOMPARE(root.navigator.depth(), 1);
        QVERIFY(!UserSession::instance().heldToken().has_value());
        // With the cached ban removed, the next user to sign in on this device does not start with
        // it.
        QCOMPARE(Preferences::instance().getString(QLatin1String(BanStatusService::kCachedKey)), std::nullopt);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestBanGate)
#include "tst_ban_gate.moc"

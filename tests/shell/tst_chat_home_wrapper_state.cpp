/*
 * Drives a ChatHomeWrapperState directly with settled pages, key presses, avatar taps and session
 * picks, then compares the page, tab, signals and callbacks that result. Key tests that need
 * callbacks get them from RecordingTargets: a test sets its flags, sends a key and compares the
 * recorded calls. Cases with a debounce or delay step a VirtualClock by exact milliseconds instead
 * of waiting. The stored-name cases also need a fake server and a saved token, because start() may
 * fetch the user record. A function ending in _data supplies rows to the test of the same name,
 * which runs once per row with a fresh state.
 */
#include "app/core/session/user_session.h"
#include "app/features/shell/chat_home_wrapper_state.h"
#include "app/services/keyboard_shortcut_manager.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/in_memory_key_value_store.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

// Key targets that count what the shell asked of them.
struct RecordingTargets {
    // The defaults describe a chat page at rest with no route to pop, so a test sets only the
    // flags that differ.
    bool chatPage = true;
    bool textInputMode = false;
    bool editingText = false;
    bool pickerClosable = true;
    bool canPop = false;
    // Holds actions in the order they ran. The three yes/no queries about page, text input and
    // editing leave no entry, so a refused key shows up as an empty list.
    QStringList calls;
    // Callback handed over with the latest showPicker. It is empty until then, and calling an
    // empty std::function throws, so a test must open the sheet first.
    std::function<void()> pickerClosed;

    // The lambdas capture this and read the flags when called, so a flag changed after
    // setKeyTargets still takes effect. This object must therefore stay in place and outlive the
    // state that holds the targets; the tests declare it before the state, so it is destroyed
    // after it.
    ShellKeyTargets targets()
    {
        ShellKeyTargets t;
        t.hasChatPage = [this] { return chatPage; };
        t.isTextInputMode = [this] { return textInputMode; };
        t.closeTextInputMode = [this] { calls << "closeTextInput"; };
        t.toggleTextInputMode = [this] { calls << "toggleTextInput"; };
        t.toggleVoiceMode = [this] { calls << "toggleVoice"; };
        t.showAttachmentPicker = [this](std::function<void()> onClosed) {
            calls << "showPicker";
            pickerClosed = std::move(onClosed);
        };
        t.closeAttachmentPicker = [this] {
            // Recorded even when the answer is false, which is how a test sees that closing the
            // sheet was tried before Escape moved on to the route.
            calls << "closePicker";
            return pickerClosable;
        };
        t.isEditingText = [this] { return editingText; };
        t.popTopRoute = [this] {
            // Unlike closeAttachmentPicker, a failed pop leaves no entry, so "pop" in the list
            // means a route was really popped.
            if (!canPop)
                return false;
            calls << "pop";
            return true;
        };
        t.openStandaloneInbox = [this] { calls << "inbox"; };
        return t;
    }
};

// Both sessions get the same timestamp, so only the order of the calls can decide which one wins.
SessionsData shellSession(const QString& id, const QString& title)
{
    return SessionsData { .sessionId = id, .timestamp = 1.0, .title = title };
}

} // namespace

// Page numbers run 0 chat, 1 reels, 2 connect, 3 messages, 4 profile. Only 0 to 3 have a tab; on
// page 4 the tab index keeps the last tab.
class TestChatHomeWrapperState : public QObject {
    Q_OBJECT

private slots:
    // The chat page first only when a session id is handed in; an initial message alone opens on
    // Connect.
    void firstPage_data()
    {
        QTest::addColumn<std::optional<QString>>("sessionId");
        QTest::addColumn<std::optional<QString>>("initialMessage");
        QTest::addColumn<int>("page");
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<QString>() << 2;
        // An empty id counts as no session, just like an absent one.
        QTest::newRow("empty id") << std::optional<QString>("") << std::optional<QString>() << 2;
        QTest::newRow("message only") << std::optional<QString>() << std::optional<QString>("Hi") << 2;
        QTest::newRow("session") << std::optional<QString>("s-1") << std::optional<QString>() << 0;
    }
    void firstPage()
    {
        QFETCH(std::optional<QString>, sessionId);
        QFETCH(std::optional<QString>, initialMessage);
        QFETCH(int, page);
        ChatHomeWrapperState state(sessionId, initialMessage);
        QCOMPARE(state.currentPage(), page);
        QCOMPARE(state.tabIndex(), page);
        QCOMPARE(state.previousPage(), page);
        // The page column doubles as the expected session flag: in these rows page 0 comes first
        // exactly when there is a session.
        QCOMPARE(state.hasSession(), page == 0);
        QCOMPARE(state.initialMessage(), initialMessage);
    }

    // Arrows step through the four tabs and wrap at both ends; the profile page goes left to the
    // messages tab and ignores right, reporting the key as handled either way.
    void arrows_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("chat, left wraps") << 0 << int(Qt::Key_Left) << 3;
        QTest::newRow("reels, left") << 1 << int(Qt::Key_Left) << 0;
        QTest::newRow("connect, right") << 2 << int(Qt::Key_Right) << 3;
        QTest::newRow("messages, right wraps") << 3 << int(Qt::Key_Right) << 0;
        QTest::newRow("profile, left") << 4 << int(Qt::Key_Left) << 3;
        QTest::newRow("profile, right stays") << 4 << int(Qt::Key_Right) << 4;
    }
    void arrows()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, to);
        // The clock is never advanced here, so the second press below comes 0 ms after the first
        // and would be swallowed if arrows were debounced.
        VirtualClock clock;
        ChatHomeWrapperState state(std::nullopt, std::nullopt);
        // Puts the state on the starting page the way a finished swipe would. No key targets are
        // set, so arrows have to work without them.
        state.onPageSettled(from);
        QCOMPARE(state.currentPage(), from);
        QVERIFY(state.handleKey(key, Qt::NoModifier));
        QCOMPARE(state.currentPage(), to);
        // Page 4 has no tab of its own, so there is no tab index to compare with it.
        if (to != 4)
            QCOMPARE(state.tabIndex(), to);
        // Arrows have no debounce: a second press at once moves again.
        if (to != 4) {
            // For example, left from chat goes 0 to 3, and the second left must leave 3 again.
            QVERIFY(state.handleKey(key, Qt::NoModifier));
            QVERIFY(state.currentPage() != to);
        }
    }

    // A key pressed again within 500 ms of its accepted press is swallowed; the window counts
    // from the accepted press, and each key has its own.
    void debounce()
    {
        VirtualClock clock;
        RecordingTargets r;
        ChatHomeWrapperState state(QStringLiteral("s-1"), std::nullopt);
        state.setKeyTargets(r.targets());
        // Return is accepted at 0 ms, swallowed at 300 and 499, and accepted again at 500. If a
        // swallowed press restarted the window, the press at 500 would come only 1 ms into it and
        // the third toggle would be missing. Space at 300 passes because its window is separate.
        // Swallowed presses still return true, so the key counts as handled.
        QVERIFY(state.handleKey(Qt::Key_Return, Qt::NoModifier));
        clock.advance(300);
        QVERIFY(state.handleKey(Qt::Key_Return, Qt::NoModifier));
        QVERIFY(state.handleKey(Qt::Key_Space, Qt::NoModifier));
        clock.advance(199);
        QVERIFY(state.handleKey(Qt::Key_Return, Qt::NoModifier));
        QCOMPARE(r.calls, (QStringList { "toggleTextInput", "toggleVoice" }));
        clock.advance(1);
        QVERIFY(state.handleKey(Qt::Key_Return, Qt::NoModifier));
        QCOMPARE(r.calls, (QStringList { "toggleTextInput", "toggleVoice", "toggleTextInput" }));

        // canPop stays true, so a second pop would succeed if the press at 499 ms got through; the
        // count of one shows that the debounce stopped it.
        r.canPop = true;
        QVERIFY(state.handleKey(Qt::Key_Escape, Qt::NoModifier));
        clock.advance(499);
        QVERIFY(state.handleKey(Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(r.calls.count("pop"), 1);
    }

    // Escape closes the first of: the chat's text input, the attachment sheet, the top route.
    void escapeOrder_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("textInputMode");
        QTest::addColumn<bool>("pickerOpen");
        QTest::addColumn<bool>("pickerClosable");
        QTest::addColumn<bool>("canPop");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("handled");
        QTest::newRow("text input first")
            << 0 << true << true << true << true << QStringList { "closeTextInput" } << true;
        // The text input flag counts only on page 0, so on page 2 Escape goes on to the route.
        QTest::newRow("text input elsewhere ignored")
            << 2 << true << false << true << true << QStringList { "pop" } << true;
        QTest::newRow("attachment sheet")
            << 0 << false << true << true << true << QStringList { "closePicker" } << true;
        // The state believes the sheet is open, but closing it reports false, so the same key
        // press falls through to the route.
        QTest::newRow("sheet gone: route")
            << 0 << false << true << false << true << QStringList { "closePicker", "pop" } << true;
        QTest::newRow("route") << 0 << false << false << true << true << QStringList { "pop" } << true;
        // With nothing to close, Escape returns false, leaving the key unhandled.
        QTest::newRow("nothing to close") << 0 << false << false << true << false << QStringList {} << false;
    }
    void escapeOrder()
    {
        QFETCH(int, page);
        QFETCH(bool, textInputMode);
        QFETCH(bool, pickerOpen);
        QFETCH(bool, pickerClosable);
        QFETCH(bool, canPop);
        QFETCH(QStringList, calls);
        QFETCH(bool, handled);
        VirtualClock clock;
        RecordingTargets r;
        ChatHomeWrapperState state(QStringLiteral("s-1"), std::nullopt);
        state.setKeyTargets(r.targets());
        state.onPageSettled(page);
        // The sheet is opened with a real "=" press, which works only on page 0 with the text
        // input closed. The row's flags are therefore set afterwards, and the list is cleared so
        // that it holds only what Escape causes.
        if (pickerOpen) {
            QVERIFY(state.handleKey(Qt::Key_Equal, Qt::NoModifier));
            r.calls.clear();
        }
        r.textInputMode = textInputMode;
        r.pickerClosable = pickerClosable;
        r.canPop = canPop;
        QCOMPARE(state.handleKey(Qt::Key_Escape, Qt::NoModifier), handled);
        QCOMPARE(r.calls, calls);
        // The sheet stays open only where the text input took the key. In the "sheet gone" row the
        // flag must drop too, although closing reported false.
        QCOMPARE(state.isFilePickerOpen(), textInputMode && page == 0 && pickerOpen);
    }

    // Enter, Space and "=" belong to the chat page at rest: not while typing, not on other pages,
    // never while a call suspends the shortcuts (then no key at all is taken).
    void chatKeys_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("editingText");
        QTest::addColumn<bool>("textInputMode");
        QTest::addColumn<bool>("suspended");
        QTest::addColumn<bool>("handled");
        QTest::newRow("chat page") << 0 << false << false << false << true;
        QTest::newRow("text field focused") << 0 << true << false << false << false;
        QTest::newRow("text input open") << 0 << false << true << false << false;
        QTest::newRow("reels page") << 1 << false << false << false << false;
        QTest::newRow("suspended") << 0 << false << false << true << false;
    }
    void chatKeys()
    {
        QFETCH(int, page);
        QFETCH(bool, editingText);
        QFETCH(bool, textInputMode);
        QFETCH(bool, suspended);
        QFETCH(bool, handled);
        VirtualClock clock;
        RecordingTargets r;
        r.editingText = editingText;
        r.textInputMode = textInputMode;
        // Gives Escape something to pop, so that its refusal in the suspended row can come only
        // from the suspension.
        r.canPop = true;
        ChatHomeWrapperState state(QStringLiteral("s-1"), std::nullopt);
        state.setKeyTargets(r.targets());
        state.onPageSettled(page);
        if (suspended)
            KeyboardShortcutManager::instance().suspendShortcuts();
        // The shortcut manager is shared by the whole process, and a failing QCOMPARE returns from
        // the function early. The guard resumes the shortcuts on that path too, so the suspension
        // can't leak into later tests.
        const auto resume = qScopeGuard([suspended] {
            if (suspended)
                KeyboardShortcutManager::instance().resumeShortcuts();
        });
        // All three keys arrive at the same instant, which works because each has its own debounce
        // window. The recorder notes toggleTextInput without changing textInputMode, so Space and
        // "=" still see a chat page at rest.
        for (int key : { int(Qt::Key_Return), int(Qt::Key_Space), int(Qt::Key_Equal) })
            QCOMPARE(state.handleKey(key, Qt::NoModifier), handled);
        const QStringList expected
            = handled ? QStringList { "toggleTextInput", "toggleVoice", "showPicker" } : QStringList();
        QCOMPARE(r.calls, expected);
        if (suspended) {
            // Arrows and Escape do not depend on the chat page, so they show that suspension
            // blocks keys as a whole.
            QVERIFY(!state.handleKey(Qt::Key_Left, Qt::NoModifier));
            QVERIFY(!state.handleKey(Qt::Key_Escape, Qt::NoModifier));
            QCOMPARE(state.currentPage(), page);
        }
    }

    // "=" opens the attachment sheet, and again closes it; once the sheet closes by itself the
    // next "=" opens it anew. Ctrl+F opens the inbox on any page.
    void attachmentAndInbox()
    {
        VirtualClock clock;
        RecordingTargets r;
        ChatHomeWrapperState state(QStringLiteral("s-1"), std::nullopt);
        state.setKeyTargets(r.targets());
        QVERIFY(state.handleKey(Qt::Key_Equal, Qt::NoModifier));
        QVERIFY(state.isFilePickerOpen());
        // A full 500 ms has to pass; sooner, the second "=" would be swallowed, still return true
        // and leave the sheet open.
        clock.advance(500);
        QVERIFY(state.handleKey(Qt::Key_Equal, Qt::NoModifier));
        QVERIFY(!state.isFilePickerOpen());
        clock.advance(500);
        QVERIFY(state.handleKey(Qt::Key_Equal, Qt::NoModifier));
        // Plays the sheet closing by itself. The state has to clear its open flag from this
        // callback alone, so the list gains no "closePicker" and the last entry stays
        // "showPicker".
        r.pickerClosed();
        QVERIFY(!state.isFilePickerOpen());
        QCOMPARE(r.calls, (QStringList { "showPicker", "closePicker", "showPicker" }));
        state.onPageSettled(3);
        QVERIFY(state.handleKey(Qt::Key_F, Qt::ControlModifier));
        // Sent at the same instant as Ctrl+F, a plain F must be refused outright: swallowing it as
        // a repeat would return true.
        QVERIFY(!state.handleKey(Qt::Key_F, Qt::NoModifier));
        QCOMPARE(r.calls.count("inbox"), 1);
    }

    // Initials are the upper-cased first characters of the two names; an empty name adds nothing,
    // and two empty names give "U".
    void initials_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("initials");
        QTest::newRow("both") << "maya"
                              << "lind"
                              << "ML";
        QTest::newRow("first only") << "maya"
                                    << ""
                                    << "M";
        QTest::newRow("last only") << ""
                                   << "lind"
                                   << "L";
        QTest::newRow("none") << ""
                              << ""
                              << "U";
        // The emoji takes two UTF-16 units and the flag four, as a pair of regional indicators.
        // Taking the first QChar, or even the first code point, would cut the flag apart, so a
        // whole user-visible character has to be taken.
        QTest::newRow("an emoji and a flag first")
            << QString::fromUtf16(u"😀 maya") << QString::fromUtf16(u"🇫🇮lind") << QString::fromUtf16(u"😀🇫🇮");
    }
    void initials()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, initials);
        QCOMPARE(ChatHomeWrapperState::userInitials(first, last), initials);
    }

    // A stored full name gives its first and last word; the user record fills what is missing,
    // the photo address included, and is asked only when no photo address is stored.
    void namesFromPreferences_data()
    {
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("avatar");
        const QString own = QStringLiteral("https://cdn.talvio.app/own.png");
        const QString fetched = QStringLiteral("https://cdn.talvio.app/a.png");
        QTest::newRow("three words") << QVariantMap { { "user_name", "Anna Maria Berg" }, { "profile_image_url", own } }
                                     << "AB" << own;
        QTest::newRow("one word") << QVariantMap { { "user_name", "Cher" }, { "profile_image_url", own } } << "C"
                                  << own;
        // The result is "E", not "EB": with a first name stored, the full name is not split to
        // supply the last one. The stored photo address also means that the record is not fetched,
        // so the last name stays empty.
        QTest::newRow("names win over the full name")
            << QVariantMap { { "first_name", "eli" }, { "user_name", "Anna Berg" }, { "profile_image_url", own } }
            << "E" << own;
        QTest::newRow("all from the record") << QVariantMap {} << "RK" << fetched;
        // No photo address is stored, so the record is fetched; "eli" is kept and only "Kay" is
        // taken from it, giving "EK".
        QTest::newRow("record fills the last name") << QVariantMap { { "first_name", "eli" } } << "EK" << fetched;
    }
    void namesFromPreferences()
    {
        QFETCH(QVariantMap, stored);
        QFETCH(QString, initials);
        QFETCH(QString, avatar);
        ApiTestFixture f;
        f.env.preferences().setValue("user_id", QStringLiteral("u-1"));
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            f.env.preferences().setValue(it.key(), it.value().toString());
        f.server.on("GET", "/getUserInfo",
            FakeResponse::json({ { "user_id", "u-1" }, { "first_name", "Rosa" }, { "last_name", "Kay" },
                { "avatar_url", "https://cdn.talvio.app/a.png" } }));
        // The token is saved and its task awaited before the state starts, so that a fetch of the
        // user record finds a session in place.
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(3600)));
        ChatHomeWrapperState state(std::nullopt, std::nullopt);
        // Connected before start(), so that a signal sent during that call is counted too.
        QSignalSpy profile(&state, &ChatHomeWrapperState::profileChanged);
        state.start();
        QVERIFY(ServerTime::runUntil(f.clock, [&] { return profile.count() > 0; }));
        QCOMPARE(state.userInitials(), initials);
        QCOMPARE(state.avatarUrl(), avatar);
        // A stored photo address must cause no request at all, while a missing one must cause
        // exactly one, even when several fields are missing.
        QCOMPARE(f.server.requestsTo("/getUserInfo").size(), avatar.endsWith("/own.png") ? 0 : 1);
    }

    // Swiping from the inbox to the profile keeps tab 3 and flies there without the pill
    // animation; the avatar then returns to the page shown before, not to the first tab.
    void profilePage()
    {
        ChatHomeWrapperState state(std::nullopt, std::nullopt);
        QSignalSpy transitions(&state, &ChatHomeWrapperState::profileTransition);
        state.onPageSettled(3);
        state.onPageSettled(4);
        QCOMPARE(state.tabIndex(), 3);
        QCOMPARE(state.previousPage(), 3);
        // Of the three signals compared in this test, the first argument is true only on entering
        // the profile, and the third is false only when a tab was chosen to leave it.
        QCOMPARE(transitions.takeFirst(), (QVariantList { true, false, true }));
        // On page 4 the shrink is complete even while the second argument is still 0.
        QCOMPARE(ChatHomeWrapperState::pillShrink(4, 0.0), 1.0);
        state.onAvatarTapped();
        QCOMPARE(state.currentPage(), 3);
        QCOMPARE(transitions.takeFirst(), (QVariantList { false, true, true }));

        state.onPageSettled(1);
        state.onAvatarTapped();
        QCOMPARE(state.currentPage(), 4);
        QCOMPARE(state.previousPage(), 1);
        // Leaving the profile by a swipe to page 3 moves the tab to 3 but keeps previousPage at 1,
        // the page shown before the profile.
        state.onPageSettled(3);
        QCOMPARE(state.previousPage(), 1);
        QCOMPARE(state.tabIndex(), 3);
        // A tab chosen on the profile page brings the glow and the pill back, without the blob.
        state.onAvatarTapped();
        // Drops the signals from the earlier moves and from this avatar tap, so that takeFirst
        // below reads the one caused by choosing the tab.
        transitions.clear();
        state.animateToTab(0);
        QCOMPARE(transitions.takeFirst(), (QVariantList { false, true, false }));
    }

    // The selected tab's icon is white on the pill, the others grey; all grey on the profile page.
    void tabColors()
    {
        for (bool dark : { true, false }) {
            const QColor base = dark ? QColor(AppColors::lightGrey) : QColor(AppColors::greyText);
            QCOMPARE(ChatHomeWrapperState::tabColor(2, 2.0, 0.0, dark), QColor(Qt::white));
            QCOMPARE(ChatHomeWrapperState::tabColor(0, 2.0, 0.0, dark), base);
            // With the third argument at 1.0, even the tab at the current position goes back to
            // the base grey.
            QCOMPARE(ChatHomeWrapperState::tabColor(2, 2.0, 1.0, dark), base);
            // Half way between two tabs both are half way to white, smoothed.
            const QColor half = ChatHomeWrapperState::tabColor(1, 1.5, 0.0, dark);
            QCOMPARE(half, ChatHomeWrapperState::tabColor(2, 1.5, 0.0, dark));
            // Half way means base plus half the distance to 1.0: a base red of 0.6 would give 0.8.
            // The tolerance of 0.01 covers the rounding of stored colour channels.
            QVERIFY(std::abs(half.redF() - (base.redF() + (1.0 - base.redF()) * 0.5)) < 0.01);
        }
    }

    // Of two sessions picked within the 100 ms, only the last reaches the chat page.
    void lastSessionChosenWins()
    {
        VirtualClock clock;
        ChatHomeWrapperState state(std::nullopt, std::nullopt);
        QSignalSpy chosen(&state, &ChatHomeWrapperState::sessionChosen);
        QSignalSpy detail(&state, &ChatHomeWrapperState::sessionDetailRequested);
        // The first pick is due at 100 ms, but the second at 60 replaces it and is due at 160. At
        // 120 nothing may have been sent, although the first deadline has passed; at 160 exactly
        // one signal carries "s-2".
        state.selectSessionSoon(shellSession("s-1", "First"));
        clock.advance(60);
        state.selectSessionSoon(shellSession("s-2", "Second"));
        clock.advance(60);
        QCOMPARE(chosen.count(), 0);
        clock.advance(40);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.takeFirst().first().toString(), QStringLiteral("s-2"));
        QCOMPARE(detail.takeFirst(), (QVariantList { "s-2", "Second" }));
        QCOMPARE(state.currentPage(), 0);
        QCOMPARE(state.currentSessionId(), std::optional<QString>("s-2"));
        // takeFirst emptied the spy, so a count of 0 after another second shows that the replaced
        // pick does not arrive late.
        clock.advance(1000);
        QCOMPARE(chosen.count(), 0);
        // A session without id still switches to the chat, but opens no detail.
        state.onPageSettled(2);
        // Called directly, this takes effect without the 100 ms delay, so the page is checked
        // without advancing the clock. Settling on page 2 first makes the move to page 0 visible.
        state.onSessionSelected(SessionsData {});
        QCOMPARE(state.currentPage(), 0);
        QCOMPARE(detail.count(), 0);
    }
};

#include "tests/support/test_registration.h"
// The .moc include below belongs here because the Q_OBJECT class is defined in a source file, so
// its generated code must be compiled where the class is visible.
TALVIO_TEST_GUILESS_MAIN(TestChatHomeWrapperState)
#include "tst_chat_home_wrapper_state.moc"

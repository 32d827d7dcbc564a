/*
 * Drives the header of a direct-message screen and its menu through clicks and direct calls, then
 * checks what comes out: labels, requests recorded by the fake backend, logged events, snack bars
 * and the navigator's current screen. Each test builds its own HeaderBackend, so requests, log
 * lines and screens don't carry over between data rows. Work that ends on the event loop is
 * awaited with waitFor before its result is read. Timeouts and delays run on the fixture's clock,
 * so a test has to let a request reach the backend before it advances that clock.
 */
#include "app/config/env_config.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/session/user_session.h"
#include "app/features/call/in_call/report_user_dialog.h"
#include "app/features/social/calls/call_service.h"
#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/features/social/contact_profile_screen.h"
#include "app/features/social/dm_action_snack_bar.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_conversation_actions.h"
#include "app/features/social/dm_conversation_menu.h"
#include "app/features/social/dm_conversation_rules.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/dm_message_model.h"
#include "app/platform/shared_preferences.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/user_api_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "app/widgets/modals/dialog_style.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/social/social_backend.h"
#include "tests/support/log_capture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/call_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Held as QString so that they compare directly with ids read from request bodies and can be
// joined into paths such as "/friends/" + kMaya.
const QString kMaya = QString::fromLatin1(DmArea::kSeedPartner);
const QString kJonah = QString::fromLatin1(CallArea::kDecliningPartner);

// The fake backend with the demo user signed in and the root navigator up.
class HeaderBackend : public SocialBackend {
public:
    // A conversation kept on this device (no channel address), so only the header's own requests
    // reach the backend.
    DmChatScreen* open(bool group, std::optional<QString> recipient, std::optional<int> members = std::nullopt)
    {
        // The contact name is fixed to "Maya" whichever recipient is passed, so tests with another
        // user id still expect "Maya" in the header, the snack bars and the profile.
        DmChatScreen::Args args;
        args.channelId = QStringLiteral("channel-7");
        args.contactName = QStringLiteral("Maya");
        args.isGroup = group;
        args.memberCount = members;
        args.recipientUserId = std::move(recipient);
        // Kept in the member because choose() opens the menu on this screen. Call open() before
        // choose(), since the pointer is null until then.
        screen = DmChatScreen::preview(args, {}, myId);
        root.navigator.push(screen);
        return screen;
    }
    // Chooses a menu row as a tap does.
    void choose(const QString& value)
    {
        // The row is located by its value, not its label, and the click lands in the middle of the
        // rectangle the menu reports. The choice therefore goes through the menu's own mouse
        // handling and not straight to the action.
        DmConversationMenu* menu = screen->showMenu();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rowRect(value).center());
    }
    // Answers the confirmation dialog on top with the button labelled label.
    bool answerDialog(const QString& label)
    {
        // The lookup is repeated until the button exists, as the dialog may come up later than the
        // tap that asked for it. Only the top route is searched, so a widget with the same text on
        // the screen below is not hit. If no button turns up the result is false, and the caller's
        // QVERIFY reports it.
        QWidget* button = nullptr;
        if (!WidgetTest::waitFor([&] {
                button = WidgetTest::findByText(root.navigator.topRoute()->widget(), label);
                return button != nullptr;
            }))
            return false;
        WidgetTest::click(button);
        return true;
    }
    // Snack bars are read back from the log. The "DM_CHAT: " prefix stays in the returned lines,
    // so expected texts must carry it too. Lines add up over the life of the fixture: after two
    // notices the list has two entries, which reportTwice counts on.
    QStringList snackTexts() const { return log.linesStartingWith(QStringLiteral("DM_CHAT: ")); }

    LogCapture log;
    DmChatScreen* screen = nullptr;
};

// Returns the texts of the header's visible labels in the order findChildren yields them, so the
// name has to come before the member count in the widget tree for the comparison in header() to
// hold.
QStringList headerTexts(DmChatScreen* screen)
{
    // QLabel::y() is relative to the parent, so y < 64 alone would also accept labels near the top
    // of other containers. The parent's height of exactly 64 is what singles out the header row;
    // if the header gets another height, this list comes back empty. isVisibleTo(screen) asks
    // whether a label would show along with the screen, whether or not the window itself is shown.
    QStringList texts;
    for (QLabel* label : screen->findChildren<QLabel*>()) {
        if (label->isVisibleTo(screen) && label->y() < 64 && label->parentWidget()->height() == 64)
            texts << label->text();
    }
    return texts;
}

} // namespace

// Slots ending in _data fill the table for the slot of the same name without the suffix, and Qt
// Test runs that slot once per row. The column names must match the QFETCH variables exactly.
class TestDmConversationHeader : public QObject {
    Q_OBJECT

private slots:
    // What the menu holds: the actions about the other user only for one-to-one.
    void menuEntries_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("labels");
        // The empty value and label between mute and remove_friend are the divider. Listing it
        // checks its place as well as its presence.
        QTest::newRow("one-to-one") << false
                                    << QStringList { "view_profile", "search", "mute", "", "remove_friend", "report",
                                           "block" }
                                    << QStringList { "View Profile", "Search in Conversation", "Mute Conversation", "",
                                           "Remove Friend", "Report", "Block" };
        QTest::newRow("group") << true << QStringList { "view_profile", "search", "mute" }
                               << QStringList { "View Profile", "Search in Conversation", "Mute Conversation" };
    }
    void menuEntries()
    {
        QFETCH(bool, group);
        QFETCH(QStringList, values);
        QFETCH(QStringList, labels);
        HeaderBackend b;
        // Both rows pass a recipient, so the shorter group menu follows from the group flag and
        // not from a missing user id.
        DmConversationMenu* menu = b.open(group, kMaya)->showMenu();
        QStringList shownValues;
        QStringList shownLabels;
        // Collects the entries as the menu orders them and checks each tone on the way. The
        // divider falls into the last branch, so it has to carry the primary tone as well.
        for (const DmMenuEntry& entry : menu->entries()) {
            shownValues << entry.value;
            shownLabels << entry.label;
            if (entry.value == QLatin1String("remove_friend"))
                QCOMPARE(entry.tone, DmMenuEntry::Tone::warning);
            else if (entry.value == QLatin1String("report") || entry.value == QLatin1String("block"))
                QCOMPARE(entry.tone, DmMenuEntry::Tone::danger);
            else
                QCOMPARE(entry.tone, DmMenuEntry::Tone::primary);
        }
        // Whole lists are compared, so an extra, missing or reordered entry fails, not just a
        // wrong text.
        QCOMPARE(shownValues, values);
        QCOMPARE(shownLabels, labels);
        // The divider does nothing; a tap outside closes the menu without a choice.
        QTest::mouseClick(menu, Qt::LeftButton, {}, QPoint(10, 400));
        // The menu is a child of the screen, so its disappearance from findChild shows that it
        // closed. A depth of 2, the root route plus the chat, shows that the tap neither opened
        // nor left a screen.
        QVERIFY(WidgetTest::waitFor([&] { return !b.screen->findChild<DmConversationMenu*>(); }));
        QCOMPARE(b.root.navigator.depth(), 2);
    }

    // The header: call buttons for one-to-one with a recipient; the member count for groups.
    void header_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("withRecipient");
        // An int column can't say "no count" by itself, so -1 stands for it and header() turns
        // negative values into nullopt before opening the screen.
        QTest::addColumn<int>("members"); // -1: none
        QTest::addColumn<bool>("callButtons");
        QTest::addColumn<QString>("second");
        QTest::newRow("one-to-one") << false << true << -1 << true << QString();
        QTest::newRow("one-to-one without recipient") << false << false << -1 << false << QString();
        // This row has a recipient and still expects no call buttons: being a group is enough to
        // hide them. The next row shows that a group without a count reads as zero members, not as
        // a header without a second line.
        QTest::newRow("group") << true << true << 5 << false << "5 members";
        QTest::newRow("group without a count") << true << false << -1 << false << "0 members";
    }
    void header()
    {
        QFETCH(bool, group);
        QFETCH(bool, withRecipient);
        QFETCH(int, members);
        QFETCH(bool, callButtons);
        QFETCH(QString, second);
        HeaderBackend b;
        DmChatScreen* screen = b.open(group, withRecipient ? std::optional<QString>(kMaya) : std::nullopt,
            members < 0 ? std::nullopt : std::optional<int>(members));
        // A button that is not offered comes back as a null pointer, so the pointers themselves
        // tell whether it exists. Both must agree: there is no case with just one of them.
        QCOMPARE(screen->audioCallButton() != nullptr, callButtons);
        QCOMPARE(screen->videoCallButton() != nullptr, callButtons);
        QVERIFY(screen->menuButton());
        // The second line is expected only where the row names one. For one-to-one the list is
        // just the name, so a stray label in the header would fail the comparison.
        QStringList expected { QStringLiteral("Maya") };
        if (!second.isEmpty())
            expected << second;
        QCOMPARE(headerTexts(screen), expected);
    }

    // Each call button places its kind of call to the recipient; End Call takes it back.
    void callButtons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("audio") << "audio";
        QTest::newRow("video") << "video";
    }
    void callButtons()
    {
        QFETCH(QString, type);
        HeaderBackend b;
        DmChatScreen* screen = b.open(false, kMaya);
        // The accessor returns null where the header has no call buttons, so this needs the
        // one-to-one screen with a recipient opened above.
        WidgetTest::click(type == QLatin1String("audio") ? screen->audioCallButton() : screen->videoCallButton());
        QVERIFY(
            WidgetTest::waitFor([&] { return qobject_cast<OutgoingCallScreen*>(b.root.navigator.currentScreen()); }));
        // Exactly one request is expected, so a click that started the call twice would fail here.
        // The callee and the kind of call are then read from that request's body.
        const QList<RecordedRequest> started = b.requests("POST", QStringLiteral("/call/initiate"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().json()["callee_user_id"].get<QString>(), kMaya);
        QCOMPARE(started.first().json()["call_type"].get<QString>(), type);
        // The event name carries the kind of call: the audio row looks for "dm_audio_call_tapped",
        // the video row for "dm_video_call_tapped".
        const auto tapped = b.f.events.take(QStringLiteral("dm_%1_call_tapped").arg(type));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().properties.value(QStringLiteral("contact_name")).toString(), QStringLiteral("Maya"));
        // End Call is addressed by a rectangle of the call screen, so the click goes to the screen
        // widget at that point and not to a button object.
        auto* ringing = qobject_cast<OutgoingCallScreen*>(b.root.navigator.currentScreen());
        QTest::mouseClick(ringing, Qt::LeftButton, {}, ringing->endCallRect().center());
        QVERIFY(WidgetTest::waitFor([&] { return b.requests("POST", QStringLiteral("/call/cancel")).size() == 1; }));
        // Compared without a further wait: once the cancel request has been recorded, the same
        // chat screen must already be current again, not a new one.
        QCOMPARE(b.root.navigator.currentScreen(), screen);
    }

    // The profile opens after the bio request, with the bio or, when it fails, without one.
    void viewProfile_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("bio") << true;
        QTest::newRow("bio request fails") << false;
    }
    void viewProfile()
    {
        QFETCH(bool, known);
        HeaderBackend b;
        QString target = kMaya;
        // The first row needs a user whose bio can be fetched, so it creates an account, signs in
        // as that user and takes the id from the validated token. The other row keeps kMaya as
        // target, and there the bio request is expected to fail.
        if (known) {
            CognitoArea& pool = b.backend.area<CognitoArea>();
            pool.addAccount(QStringLiteral("friend@talvio.app"), QStringLiteral("Password1!"));
            const QString friendToken = pool.signInIdToken(QStringLiteral("friend@talvio.app"));
            target = pool.validateIdToken(friendToken)->userId;
            // The bio is stored through the app's own service with the friend's token. Checking
            // success here keeps a failed setup from looking like a fault of the profile screen.
            UserApiService users;
            QVERIFY(
                TaskTest::waitForTask(users.updateUserProfile(friendToken, { { "bio", "Plays the cello" } }, target))
                    .success());
        }
        b.open(false, target);
        b.choose(QStringLiteral("view_profile"));
        QVERIFY(
            WidgetTest::waitFor([&] { return qobject_cast<ContactProfileScreen*>(b.root.navigator.currentScreen()); }));
        auto* profile = qobject_cast<ContactProfileScreen*>(b.root.navigator.currentScreen());
        const QVariantMap& contact = *profile->contact();
        // The name comes from the conversation, not from the fetched profile: it is "Maya" even
        // where the target is the account made above.
        QCOMPARE(contact.value("name").toString(), QStringLiteral("Maya"));
        QCOMPARE(contact.value("user_id").toString(), target);
        QCOMPARE(contact.value("isFavorite").toBool(), false);
        // A key missing from a QVariantMap reads as an empty string, so the failing row accepts a
        // contact without a bio entry. The log line checked next shows that the request did fail
        // in that row and only there.
        QCOMPARE(contact.value("bio").toString(), known ? QStringLiteral("Plays the cello") : QString());
        QCOMPARE(
            b.log.linesStartingWith(QStringLiteral("⚠️ Failed to fetch bio for profile: ")).size(), known ? 0 : 1);
        QCOMPARE(b.f.events.take(QStringLiteral("dm_menu_view_profile")).size(), 1);
    }

    // Mute only says so: nothing is stored or sent, and Undo only closes the notice.
    void muteAndUndo()
    {
        // The screen is placed in a ScaffoldMessenger here and not pushed by open(), because the
        // test needs the snack bar widget itself to click its button. The log would give only its
        // text.
        HeaderBackend b;
        ScaffoldMessenger messenger;
        messenger.resize(400, 700);
        DmChatScreen::Args args;
        args.channelId = QStringLiteral("channel-9");
        args.contactName = QStringLiteral("Maya");
        args.recipientUserId = kMaya;
        auto* screen = DmChatScreen::preview(args, {}, b.myId);
        messenger.setChild(screen);
        // Both snapshots are taken after the screen is in place, so that whatever its setup stores
        // or requests is not counted against muting.
        const QStringList keysBefore = SharedPreferences::instance().getKeys();
        const qsizetype requestsBefore = b.backend.server().requests().size();
        // Calls the handler directly with the menu's value and skips the menu itself. The notice
        // must be there as soon as the call returns, as nothing waits for it below.
        screen->actions()->handleMenuAction(QStringLiteral("mute"));
        QCOMPARE(SharedPreferences::instance().getKeys(), keysBefore);
        auto* bar = qobject_cast<DmActionSnackBar*>(messenger.currentSnackBar());
        QVERIFY(bar);
        QCOMPARE(bar->message(), QStringLiteral("Maya muted. You won't receive notifications from this conversation."));
        // It stays until it is answered.
        b.f.clock.advance(60'000);
        // The same bar object must still be current after a minute on the clock, so a bar that
        // timed out or was replaced by an equal one would fail.
        QCOMPARE(messenger.currentSnackBar(), bar);
        WidgetTest::click(bar->actionButton());
        QVERIFY(!messenger.currentSnackBar());
        QCOMPARE(SharedPreferences::instance().getKeys(), keysBefore);
        QCOMPARE(b.backend.server().requests().size(), requestsBefore);
    }

    // Remove, block: asked first, with "Remove" in orange and "Block" in red; the outcome as a
    // snack bar; only a block leaves the conversation.
    void removeAndBlock_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QColor>("confirmColour");
        // The orange comes from the app's colours and the red from the standard dialog style, so a
        // change to either value there doesn't need a change in these rows.
        const QColor orange = argb(AppColors::signalOrange);
        const QColor red = DialogStyle::standard().destructive;
        QTest::newRow("remove, in orange")
            << "remove_friend"
            << "Remove"
            << "/friends/" + kMaya << "Maya removed from friends." << false << "Remove" << orange;
        // An empty path marks a row where the dialog is cancelled: removeAndBlock() then expects
        // no request and doesn't read the snack or closes columns.
        QTest::newRow("remove, cancelled") << "remove_friend"
                                           << "Cancel" << QString() << QString() << false << "Remove" << orange;
        QTest::newRow("block, in red") << "block"
                                       << "Block"
                                       << "/blockUser"
                                       << "Maya has been blocked." << true << "Block" << red;
        QTest::newRow("block, cancelled") << "block"
                                          << "Cancel" << QString() << QString() << false << "Block" << red;
    }
    void removeAndBlock()
    {
        QFETCH(QString, action);
        QFETCH(QString, answer);
        QFETCH(QString, path);
        QFETCH(QString, snack);
        QFETCH(bool, closes);
        QFETCH(QString, confirm);
        QFETCH(QColor, confirmColour);
        HeaderBackend b;
        DmChatScreen* screen = b.open(false, kMaya);
        // Becomes null when the screen is destroyed. The raw pointer can't tell that, so the check
        // at the end has to use this one.
        QPointer<DmChatScreen> alive(screen);
        b.choose(action);
        QPushButton* confirmButton = nullptr;
        // The button is found by object name and not by its text, so that its text and colour can
        // be checked on their own before anything is answered.
        QVERIFY(WidgetTest::waitFor([&] {
            confirmButton
                = b.root.navigator.topRoute()->widget()->findChild<QPushButton*>(QStringLiteral("dialogPrimaryAction"));
            return confirmButton != nullptr;
        }));
        QCOMPARE(confirmButton->text(), confirm);
        QCOMPARE(confirmButton->property("fillColor").value<QColor>(), confirmColour);
        QVERIFY(b.answerDialog(answer));
        if (path.isEmpty()) {
            // Moves the clock on by a second so that something delayed within it would come due
            // before the requests are counted. Both endpoints are added up, as neither action may
            // send anything after Cancel.
            b.f.clock.advance(1000);
            QVERIFY(WidgetTest::waitFor([&] { return b.root.navigator.currentScreen() == screen; }));
            QCOMPARE(b.requests("DELETE", "/friends/" + kMaya).size() + b.requests("POST", "/blockUser").size(), 0);
            return;
        }
        QVERIFY(WidgetTest::waitFor([&] { return b.snackTexts().size() == 1; }));
        QCOMPARE(b.snackTexts(), QStringList { "DM_CHAT: " + snack });
        // Removing is a DELETE with the user id in the path, while blocking is a POST that carries
        // the id in its body. That is why only the block row looks into the request.
        QCOMPARE(b.requests(action == QLatin1String("block") ? "POST" : "DELETE", path).size(), 1);
        if (action == QLatin1String("block"))
            QCOMPARE(b.requests("POST", path).first().json()["target_user_id"].get<QString>(), kMaya);
        // Null for a block, where the screen has been left and destroyed, and still set after a
        // removal, where the conversation stays open.
        QCOMPARE(alive.isNull(), closes);
    }

    // A request that never answers gives up after 30 s on the clock with the fallback text.
    void removeTimesOut()
    {
        HeaderBackend b;
        // Replaces the answer for this route with one that is due after 3,600,000 ms, an hour, and
        // so far beyond the request timeout.
        b.backend.server().on(
            "DELETE", "/friends/{userId}", FakeResponse::json({ { "success", true } }).after(3'600'000));
        b.open(false, kMaya);
        b.choose(QStringLiteral("remove_friend"));
        QVERIFY(b.answerDialog(QStringLiteral("Remove")));
        // The request has to be at the backend before the clock moves. Otherwise the time could
        // pass before the timeout has started, and the steps below would measure nothing.
        QVERIFY(WidgetTest::waitFor([&] { return b.requests("DELETE", "/friends/" + kMaya).size() == 1; }));
        // Stops 100 ms short of the limit and lets pending work settle, so that a notice shown too
        // early would be seen. The last 100 ms then reach the limit exactly.
        b.f.clock.advance(DmConversationActions::kRequestTimeoutMs - 100);
        QVERIFY(ServerTime::settle());
        QVERIFY(b.snackTexts().isEmpty());
        b.f.clock.advance(100);
        QVERIFY(WidgetTest::waitFor([&] { return !b.snackTexts().isEmpty(); }));
        QCOMPARE(b.snackTexts(), QStringList { "DM_CHAT: Failed to remove friend" });
    }

    // The report goes through the dialog; a second one is refused by the backend.
    void reportTwice()
    {
        HeaderBackend b;
        b.open(false, kMaya);
        // Both rounds use the same backend and user, which is what makes the second report a
        // repeat. Each round opens the dialog anew through the menu, so the reason has to be
        // chosen again.
        for (int round = 0; round < 2; ++round) {
            b.choose(QStringLiteral("report"));
            ReportUserDialog* dialog = nullptr;
            QVERIFY(WidgetTest::waitFor([&] {
                dialog = qobject_cast<ReportUserDialog*>(b.root.navigator.topRoute()->widget());
                return dialog != nullptr;
            }));
            // Submitting twice too early shows the order of the checks: first the report type,
            // then the description. Neither attempt may close the dialog, since the same object is
            // used on afterwards.
            if (round == 0) {
                dialog->submitReport();
                QCOMPARE(dialog->errorMessage(), QStringLiteral("Please select a report type"));
                dialog->selectReason(ReportType::harassment);
                dialog->submitReport();
                QCOMPARE(dialog->errorMessage(), QStringLiteral("Please provide a description"));
            } else {
                dialog->selectReason(ReportType::harassment);
            }
            // The spaces around the text are there to be trimmed; the request is checked below for
            // "Rude messages" without them.
            dialog->setDescription(QStringLiteral("  Rude messages  "));
            dialog->submitReport();
            // Notices add up in the log, so one is expected after the first round and two after
            // the second. The chat must also be current again before the next round opens the menu
            // on it.
            QVERIFY(WidgetTest::waitFor([&] { return b.snackTexts().size() == round + 1; }));
            QVERIFY(WidgetTest::waitFor([&] { return qobject_cast<DmChatScreen*>(b.root.navigator.currentScreen()); }));
        }
        QCOMPARE(b.snackTexts(),
            (QStringList { "DM_CHAT: Report submitted. Thank you for keeping our community safe.",
                "DM_CHAT: You have already reported this user" }));
        const RecordedRequest first = b.requests("POST", "/safety/report").first();
        QCOMPARE(first.json()["reported_user_id"].get<QString>(), kMaya);
        QCOMPARE(first.json()["description"].get<QString>(), QStringLiteral("Rude messages"));
        QCOMPARE(first.json()["room_id"].get<QString>(), QStringLiteral("general_report"));
        const auto reported = b.f.events.take(QStringLiteral("dm_menu_report_tapped"));
        // The event counts taps on Report and not accepted reports, so the refused second one is
        // included.
        QCOMPARE(reported.size(), 2);
        QCOMPARE(reported.first().properties.value(QStringLiteral("user_id")).toString(), kMaya);
    }

    // End to end: Jonah declines the call, and the reloaded conversation shows it unanswered.
    void aDeclinedCallShowsInTheConversation()
    {
        HeaderBackend b;
        // Puts a first message into the conversation with Jonah on the backend, so that the
        // channel list requested next has a channel to find.
        b.backend.area<DmArea>().postDirect(b.myId, kJonah, QStringLiteral("Hi Jonah"));
        DMChannel jonah;
        const auto channels = TaskTest::waitForTask(DMService::instance().getChannels(b.token));
        // Picks the channel that has Jonah among its participants. If none matches, jonah keeps
        // its empty id and the check after the loop stops the test.
        for (const DMChannel& channel : channels.data()->channels) {
            for (const DMParticipant& p : channel.participants) {
                if (p.userId == kJonah)
                    jonah = channel;
            }
        }
        QVERIFY(!jonah.channelId.isEmpty());
        // Unlike in open(), the channel address is set, so this screen loads its messages from the
        // backend and the call's outcome can be posted there.
        DmChatScreen::Args args;
        args.channelId = jonah.channelId;
        args.channelArn = jonah.channelArn;
        args.contactName = QStringLiteral("Jonah");
        args.recipientUserId = kJonah;
        auto* screen = new DmChatScreen(args);
        b.root.navigator.push(screen);
        QVERIFY(WidgetTest::waitFor([&] { return !screen->controller()->isLoading(); }));
        WidgetTest::click(screen->videoCallButton());
        QVERIFY(
            WidgetTest::waitFor([&] { return qobject_cast<OutgoingCallScreen*>(b.root.navigator.currentScreen()); }));
        // The decline takes time on the clock, so it is advanced for up to 10,000 ms until the
        // call screen has given way to the chat.
        QVERIFY(ServerTime::runUntil(
            b.f.clock, [&] { return b.root.navigator.currentScreen() == screen; }, 10'000));
        // The call's outcome is sent as a message to the channel. Waiting for it here is needed,
        // because the reloaded screen can only show what the backend has already received.
        QVERIFY(WidgetTest::waitFor(
            [&] { return b.requests("POST", "/dm/channel/" + jonah.channelId + "/message").size() == 1; }));

        // A second screen is built from the same arguments, so the event has to come back from the
        // backend and can't be left over from the first screen's model. Don't use screen after the
        // pop.
        b.root.navigator.pop();
        auto* reloaded = new DmChatScreen(args);
        b.root.navigator.push(reloaded);
        QVERIFY(WidgetTest::waitFor([&] { return !reloaded->controller()->isLoading(); }));
        // Stays empty if no message holds a call event, which the check after the loop catches. An
        // ordinary text such as "Hi Jonah" gives no event and is passed over; with several events
        // the last one in the list would count.
        std::optional<DmCallEventText> shown;
        for (const DMMessage& message : reloaded->controller()->model()->messages()) {
            if (const auto event = DMCallEvent::read(message.content))
                shown = dmCallEventText(*event, message.senderId == b.myId);
        }
        QVERIFY(shown);
        QCOMPARE(shown->title, QStringLiteral("Outgoing video call"));
        QCOMPARE(shown->line, QStringLiteral("No answer"));
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file;
// without the include its meta-object code would be missing at link time.
TALVIO_TEST_MAIN(TestDmConversationHeader)
#include "tst_dm_conversation_header.moc"

/*
 * Drives the direct-message inbox through its own widgets and checks what each control changes:
 * the filter sheet, search, the compose picker, the group name dialog, mute and delete. Tests of
 * whole flows build a ControlsWorld and call open() before anything else, because its helpers read
 * the screen that open() sets. Narrower tests use a preview screen, a bare sheet or picker, or the
 * deletion store alone. In a flow, a click puts a popup on the root navigator and the result
 * arrives later, so tests poll with waitFor and then compare the screen, the requests the fake
 * server recorded and the tracked events.
 */
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/social/dm_action_snack_bar.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/friends/friend_search.h"
#include "app/features/social/friends/friends_screen.h"
#include "app/features/social/friends/user_profile_sheet.h"
#include "app/features/social/inbox/compose_recipient_list_view.h"
#include "app/features/social/inbox/compose_recipient_picker.h"
#include "app/features/social/inbox/compose_recipients.h"
#include "app/features/social/inbox/dm_compose_flow.h"
#include "app/features/social/inbox/dm_deleted_channels.h"
#include "app/features/social/inbox/dm_inbox_controller.h"
#include "app/features/social/inbox/dm_inbox_list_view.h"
#include "app/features/social/inbox/dm_inbox_screen.h"
#include "app/features/social/inbox/dm_inbox_search_bar.h"
#include "app/features/social/inbox/dm_inbox_sheet.h"
#include "app/platform/shared_preferences.h"
#include "app/services/api/dm_service.h"
#include "app/services/messaging/chime_messaging_service.h"
#include "tests/social/social_backend.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/dm_area.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Builds a direct channel between "me" and one other person, whose name is also the channel's
// name. The ARN is derived from the id, so id "a" gives "arn:channel/a".
DMChannel controlsChannel(const QString& id, const QString& userId, const QString& name, qint64 unread = 0)
{
    DMChannel c;
    c.channelId = id;
    c.channelArn = QStringLiteral("arn:channel/") + id;
    c.name = name;
    c.participants = { DMParticipant { QStringLiteral("me"), QStringLiteral("Me"), std::nullopt, false },
        DMParticipant { userId, name, std::nullopt, true } };
    c.lastMessage = DMMessagePreview { QStringLiteral("hi"), userId };
    // Stamped with the current time, so the channel counts as newer than a deletion marked long
    // ago. The deletion test reads this value back instead of taking the time again.
    c.lastMessageAt = IsoDateTime::now();
    c.unreadCount = unread;
    return c;
}

// Without an ARN the recipient stands for a person with no conversation yet, which is the case in
// which compose has to ask the backend for a channel.
ComposeRecipient someone(const QString& id, const QString& name, std::optional<QString> arn = std::nullopt)
{
    ComposeRecipient r;
    r.id = id;
    r.name = name;
    r.channelArn = std::move(arn);
    return r;
}

// Keeps the sheet's row order, so a comparison with this list also fixes which index choose()
// needs for a label.
QStringList rowLabels(const DmInboxSheet* sheet)
{
    QStringList labels;
    for (const DmSheetRow& row : sheet->rows())
        labels << row.label;
    return labels;
}

// The inbox opened on the root navigator against the fake backend, the demo user signed in:
// Maya's conversation, Maya a friend, Jonah's request waiting.
class ControlsWorld : public SocialBackend {
public:
    // Builds a new screen on each call and moves the screen pointer to it. Tests that need a
    // second inbox pop the first one and call this again, after which c() reaches the new
    // controller.
    DMInboxScreen* open(QVariantList contacts = {})
    {
        screen = new DMInboxScreen(std::move(contacts), false);
        root.navigator.push(screen);
        // Waits for three separate conditions: the channels are loaded, at least one friend has
        // arrived and messaging is connected. An account without friends would therefore end in
        // the exception. It throws because QVERIFY expands to a plain return, which a function
        // with a return value can't use.
        if (!WidgetTest::waitFor([this] {
                return !screen->controller()->isLoading() && !screen->controller()->friends().isEmpty()
                    && ChimeMessagingService::instance().isConnected();
            }))
            throw std::runtime_error("the inbox did not open");
        return screen;
    }
    // Needs a completed open() first, since it dereferences the screen pointer without a test.
    DMInboxController& c() { return *screen->controller(); }
    // Gives null both when the navigator has no route and when the top route holds another type of
    // widget. A non-null result thus proves that the expected popup is the topmost one.
    template <class T>
    T* topPopup()
    {
        const NavigatorRoute* top = root.navigator.topRoute();
        return top ? qobject_cast<T*>(top->widget()) : nullptr;
    }
    // Reads channels() and not visibleChannels(), which a search narrows, so a missing id means
    // that the controller doesn't hold the channel and not that it is merely filtered out.
    QStringList channelIds()
    {
        QStringList ids;
        for (const DMChannel& channel : c().channels())
            ids << channel.channelId;
        return ids;
    }
    // Returns a copy, so a test can go on using the id and the ARN after the inbox has dropped the
    // channel or has itself been popped.
    DMChannel mayaChannel()
    {
        for (const DMChannel& channel : c().channels()) {
            // The group test comes first, so the other participant is looked up and dereferenced
            // for direct channels only.
            if (!channel.isGroupChat && c().otherParticipant(channel)->userId == QLatin1String(DmArea::kSeedPartner))
                return channel;
        }
        throw std::runtime_error("no channel with Maya");
    }

    // Null until open() runs, then the inbox opened last.
    DMInboxScreen* screen = nullptr;
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data", so both names of such a pair must change together.
class TestDmInboxControls : public QObject {
    Q_OBJECT
private slots:
    // Covers both sides of the cap: 9 is the last count shown as a number and 10 already reads
    // "9+". Zero gives an empty badge, not "0".
    void partyInviteBadge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("nine") << 9 << QStringLiteral("9");
        QTest::newRow("ten") << 10 << QStringLiteral("9+");
    }
    void partyInviteBadge()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        TestEnvironment env;
        // No navigator takes this sheet, so the test owns it.
        std::unique_ptr<DmInboxSheet> sheet(DmInboxSheet::filterSheet(DMInboxController::Filter::unread, count));
        QCOMPARE(rowLabels(sheet.get()), (QStringList { "All", "Unread", "Party Invites" }));
        QCOMPARE(sheet->rows()[2].badge, badge);
        QVERIFY(sheet->rows()[0].badge.isEmpty());
        // The filter passed in is unread, so row 1 alone is selected; the invite count has no
        // influence on the selection.
        QVERIFY(sheet->rows()[1].selected && !sheet->rows()[0].selected && !sheet->rows()[2].selected);
    }

    // The chip opens the sheet; a row becomes the filter, names the chip and is tracked.
    void filterFromTheSheet()
    {
        ControlsWorld w;
        w.open();
        // Takes out the events tracked while opening, so that the later count concerns the choice
        // in the sheet alone.
        w.f.events.take();
        WidgetTest::click(w.screen->filterChip());
        auto* sheet = w.topPopup<DmInboxSheet>();
        QVERIFY(sheet);
        // Row 1 is "Unread", in the order that the badge test fixes.
        sheet->choose(1);
        // The choice reaches the controller through the sheet's result and may not be there when
        // choose() returns, hence the wait before the chip's text is compared.
        QVERIFY(WidgetTest::waitFor([&] { return w.c().filter() == DMInboxController::Filter::unread; }));
        QCOMPARE(w.screen->filterChip()->text(), QStringLiteral("Unread"));
        const auto events = w.f.events.take(QStringLiteral("dm_inbox_filter_changed"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().properties.value(QStringLiteral("filter")).toString(), QStringLiteral("Unread"));
    }

    // Closing the search bar clears the query: every channel of the filter shows again.
    void searchOpensAndClears()
    {
        // Declared before the screen, so it is destroyed after it and the screen never outlives
        // the services it was built on.
        ApiTestFixture f;
        std::unique_ptr<DMInboxScreen> screen(DMInboxScreen::preview(false,
            { controlsChannel(QStringLiteral("a"), QStringLiteral("u-a"), QStringLiteral("Ana")),
                controlsChannel(QStringLiteral("b"), QStringLiteral("u-b"), QStringLiteral("Ben")) },
            QStringLiteral("me")));
        // isHidden() reports the bar's own flag. isVisible() would also depend on every ancestor
        // being shown, and this test never shows the screen.
        QVERIFY(screen->searchBar()->isHidden());
        screen->toggleSearch();
        QVERIFY(!screen->searchBar()->isHidden());
        // The query is stored in lower case, so "BE" becomes "be" and matches Ben but not Ana,
        // which leaves one of the two channels.
        QTest::keyClicks(screen->searchBar()->field(), QStringLiteral("BE"));
        QCOMPARE(screen->controller()->searchQuery(), QStringLiteral("be"));
        QCOMPARE(screen->controller()->visibleChannels().size(), 1);
        QVERIFY(!screen->searchBar()->clearButton()->isHidden());
        screen->toggleSearch();
        QVERIFY(screen->searchBar()->isHidden());
        QVERIFY(screen->searchBar()->field()->text().isEmpty());
        QCOMPARE(screen->controller()->visibleChannels().size(), 2);
        QList<bool> expanded;
        for (const auto& e : f.events.take(QStringLiteral("dm_inbox_search_toggled")))
            expanded << e.properties.value(QStringLiteral("expanded")).toBool();
        // One event for each toggle, in order: true for opening and false for closing. Typing the
        // query in between adds none.
        QCOMPARE(expanded, (QList<bool> { true, false }));
    }

    // Up to three names are joined in full. Beyond that the first three stay and the rest are
    // counted: four people give 4 - 3 = "+1 more", six give 6 - 3 = "+3 more".
    void defaultGroupNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("wanted");
        QTest::newRow("two") << QStringList { "A", "B" } << QStringLiteral("A, B");
        QTest::newRow("three") << QStringList { "A", "B", "C" } << QStringLiteral("A, B, C");
        QTest::newRow("four") << QStringList { "A", "B", "C", "D" } << QStringLiteral("A, B, C +1 more");
        QTest::newRow("six") << QStringList { "A", "B", "C", "D", "E", "F" } << QStringLiteral("A, B, C +3 more");
    }
    void defaultGroupNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, wanted);
        QList<ComposeRecipient> people;
        for (const QString& name : names)
            people << someone(QStringLiteral("id-") + name, name);
        QCOMPARE(defaultGroupName(people), wanted);
    }

    // Maya is the other member of a direct channel, a contact and a friend: she is offered once,
    // with the channel's ARN. Group channels offer no one; a contact without any id is left out.
    void recipientsOncePerId()
    {
        ControlsWorld w;
        const QString maya = QLatin1String(DmArea::kSeedPartner);
        // Each contact shows another way to get an id: Maya has "id", Sam has "user_id", and Kim
        // has neither, so the avatar's URL serves as the id. The last contact has only a name,
        // which is not enough.
        w.open({ QVariantMap { { "id", maya }, { "name", "Maya from contacts" } },
            QVariantMap { { "user_id", "u-sam" }, { "name", "Sam" }, { "isOnline", true } },
            QVariantMap { { "avatar", "https://pics/kim.png" }, { "name", "Kim" } },
            QVariantMap { { "name", "Nobody" } } });
        const QList<ComposeRecipient> people = composeRecipients(w.c());
        QStringList ids;
        for (const ComposeRecipient& r : people)
            ids << r.id;
        // The order is part of the check: the person from the channel comes first, then the
        // contacts in the order given. Maya's contact and friend entries add nothing, because her
        // id is already taken.
        QCOMPARE(ids, (QStringList { maya, "u-sam", "https://pics/kim.png" }));
        // The ARN must survive the merging, since it is what lets compose open the existing
        // conversation instead of requesting a new channel.
        QCOMPARE(people[0].channelArn, std::optional<QString>(w.mayaChannel().channelArn));
        // Shows that an entry met later doesn't overwrite the first: the contact's name for Maya
        // is dropped.
        QVERIFY(people[0].name != QLatin1String("Maya from contacts"));
        QVERIFY(people[1].isOnline);
        QVERIFY(!people[1].channelArn);
    }

    // The picker: selection in the list's order, chips, the title, "Next" only with a selection,
    // the query and the empty texts.
    void pickerSelection()
    {
        TestEnvironment env;
        ComposeRecipientPicker picker(
            { someone("a", "Ana"), someone("b", "Ben"), someone("c", "Cleo") });
        QCOMPARE(picker.title(), QStringLiteral("New Message"));
        QVERIFY(picker.nextButton()->isHidden());
        // Cleo is chosen before Ana, yet the chips read Ana, Cleo. The chips follow the recipient
        // list and not the order of the taps.
        picker.toggleSelection(QStringLiteral("c"));
        picker.toggleSelection(QStringLiteral("a"));
        QCOMPARE(picker.title(), QStringLiteral("New Message (2 selected)"));
        QCOMPARE(picker.chipNames(), (QStringList { "Ana", "Cleo" }));
        QVERIFY(!picker.nextButton()->isHidden());
        // A second toggle of the same id takes it out again and leaves the other selection as it
        // was.
        picker.toggleSelection(QStringLiteral("a"));
        QCOMPARE(picker.chipNames(), QStringList { "Cleo" });
        // The search ignores case and narrows only the list.
        QTest::keyClicks(picker.searchField(), QStringLiteral("BE"));
        QCOMPARE(picker.filtered().size(), 1);
        QCOMPARE(picker.list()->rows().first().name, QStringLiteral("Ben"));
        // The keys are appended to the text already there, so the query is now "BEzz" and matches
        // no one.
        QTest::keyClicks(picker.searchField(), QStringLiteral("zz"));
        QCOMPARE(picker.list()->emptyText(), QStringLiteral("No contacts found"));
        // With no recipients at all the text differs from that of a search without a match, so the
        // two empty states must stay apart.
        ComposeRecipientPicker none({});
        QCOMPARE(none.list()->emptyText(), QStringLiteral("No contacts yet"));
    }

    // Next over the inbox: the picker takes 65 % of the window and hands over the selection.
    void pickerOverTheInbox()
    {
        ControlsWorld w;
        w.open();
        WidgetTest::click(w.screen->newMessageButton());
        auto* picker = w.topPopup<ComposeRecipientPicker>();
        QVERIFY(picker);
        // The share is cut to whole pixels, not rounded: a navigator 801 high gives 801 * 0.65 =
        // 520.65 and so a picker of 520.
        QCOMPARE(picker->height(), int(w.root.navigator.height() * ComposeRecipientPicker::kHeightShare));
        QCOMPARE(w.f.events.take(QStringLiteral("dm_compose_new_message_tapped")).size(), 1);
        picker->toggleSelection(QLatin1String(DmArea::kSeedPartner));
        WidgetTest::click(picker->nextButton());
        // One person with a real channel: that conversation, no request.
        QVERIFY(WidgetTest::waitFor([&] { return qobject_cast<DmChatScreen*>(w.root.navigator.currentScreen()); }));
        // The recipient already carries the channel's ARN, so nothing has to be created.
        QVERIFY(w.requests("POST", "/dm/channel/create").isEmpty());
    }

    // Compose, Maya (who has a conversation), Next, a message: it goes into that conversation and
    // is stored there once.
    void composeThenSendIsStoredOnce()
    {
        ControlsWorld w;
        w.open();
        // Copied before composing, so the requests and the stored messages can be compared with
        // the conversation that existed beforehand.
        const DMChannel maya = w.mayaChannel();
        WidgetTest::click(w.screen->newMessageButton());
        auto* picker = w.topPopup<ComposeRecipientPicker>();
        QVERIFY(picker);
        picker->toggleSelection(QLatin1String(DmArea::kSeedPartner));
        WidgetTest::click(picker->nextButton());
        DmChatScreen* chat = nullptr;
        // Both parts are needed: the chat screen can be current while its history is still
        // loading, and its message list would then be read too early. The lambda also sets the
        // pointer used below.
        QVERIFY(WidgetTest::waitFor([&] {
            chat = qobject_cast<DmChatScreen*>(w.root.navigator.currentScreen());
            return chat && !chat->controller()->isLoading();
        }));
        // The conversation's history is there, not an empty local one.
        QVERIFY(!chat->controller()->model()->messages().isEmpty());
        const QString text = QStringLiteral("Hello from compose");
        chat->input()->setText(text);
        QTest::keyClick(chat->input(), Qt::Key_Return);
        // The field is cleared of doubt only once sending has ended; counting requests before that
        // could miss a late one.
        QVERIFY(WidgetTest::waitFor([&] { return !chat->controller()->isSending(); }));
        QCOMPARE(w.requests("POST", QStringLiteral("/dm/channel/") + maya.channelId + "/message").size(), 1);
        // Reads the messages back through the service, so the count rests on what the backend
        // stored and not on what the chat screen displays.
        const ApiResponse<GetMessagesResponse> stored
            = TaskTest::waitForTask(DMService::instance().getMessages(maya.channelId, w.token));
        QVERIFY(stored.success() && stored.data());
        int copies = 0;
        for (const DMMessage& m : stored.data()->messages)
            copies += m.content == text ? 1 : 0;
        QCOMPARE(copies, 1);
        // Guards against using the person's id in the place of the channel's id in the path.
        QVERIFY(w.requests("POST", "/dm/channel/" + QLatin1String(DmArea::kSeedPartner)).isEmpty());
    }

    // Covers the three kinds of recipient: no ARN, a demo ARN and a real one. The first two must
    // lead to one create request, the last to none.
    void directConversation_data()
    {
        QTest::addColumn<QString>("arn");
        QTest::addColumn<bool>("asks");
        QTest::newRow("no channel") << QString() << true;
        QTest::newRow("demo channel") << QStringLiteral("mock-channel-1") << true;
        QTest::newRow("real channel") << QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/a/channel/ch-7")
                                      << false;
    }
    void directConversation()
    {
        QFETCH(QString, arn);
        QFETCH(bool, asks);
        SocialBackend b;
        const QString priya = QStringLiteral("partner-priya");
        // The table's column is a plain string, so its empty value is turned into a missing ARN
        // here. Passing it on unchanged would test an ARN that is present but empty.
        const DmConversationArgs args = TaskTest::waitForTask(DmComposeFlow::directConversation(
            someone(priya, "Priya", arn.isEmpty() ? std::nullopt : std::optional<QString>(arn))));
        const QList<RecordedRequest> creates = b.requests("POST", "/dm/channel/create");
        QCOMPARE(creates.size(), asks ? 1 : 0);
        QCOMPARE(args.recipientUserId, std::optional<QString>(priya));
        QVERIFY(!args.isGroup);
        if (!asks) {
            // The channel the ARN names, never the person's id.
            QCOMPARE(args.channelArn, std::optional<QString>(arn));
            // The id is the last segment of the ARN: ".../channel/ch-7" gives "ch-7".
            QCOMPARE(args.channelId, QStringLiteral("ch-7"));
            return;
        }
        // Only the other person is listed; the signed-in user is not part of the request.
        QVERIFY(creates.first().json()["participant_ids"] == Json::array({ priya }));
        // The backend's channel replaces the demo one.
        QVERIFY(args.channelArn && !args.channelArn->startsWith(QLatin1String("mock-")));
        // The person's id is what a failed request leaves as the channel id, so a different value
        // shows that the backend's answer was used.
        QVERIFY(args.channelId != priya);
    }

    // A refused channel leaves the recipient's own values: a local conversation.
    void directConversationRefused()
    {
        SocialBackend b;
        // Must be registered before the conversation is requested, or the fake backend would
        // answer with a channel of its own.
        b.backend.server().on("POST", "/dm/channel/create", FakeResponse::reply(500, R"({"error":"down"})"));
        const DmConversationArgs args = TaskTest::waitForTask(
            DmComposeFlow::directConversation(someone("partner-priya", "Priya", QStringLiteral("mock-9"))));
        // With the request failed, the person's id stands in as the channel id and the ARN stays
        // as it was passed in, so the caller still gets arguments it can open.
        QCOMPARE(args.channelId, QStringLiteral("partner-priya"));
        QCOMPARE(args.channelArn, std::optional<QString>(QStringLiteral("mock-9")));
    }

    // The recipients are Maya, Jonah, Priya and Dee, so the default name shows three and counts
    // one. An empty field and one with only spaces must both end in it. The cancelled row's name
    // is never compared, because that case returns early.
    void groupName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("empty field: the default") << QString() << true << QStringLiteral("Maya, Jonah, Priya +1 more");
        QTest::newRow("spaces only: the default") << QStringLiteral("   ") << true
                                                  << QStringLiteral("Maya, Jonah, Priya +1 more");
        QTest::newRow("typed, trimmed") << QStringLiteral("  Book club ") << true << QStringLiteral("Book club");
        QTest::newRow("cancelled") << QStringLiteral("Book club") << false << QString();
    }
    // Several people: the name dialog, then the group under a progress dialog, then its
    // conversation counting the user too.
    void groupName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, create);
        QFETCH(QString, sentName);
        ControlsWorld w;
        w.open();
        w.f.events.take();
        const QList<ComposeRecipient> four { someone("partner-maya", "Maya"), someone("partner-jonah", "Jonah"),
            someone("partner-priya", "Priya"), someone(w.myId, "Dee") };
        // The task is kept and not awaited here: it can't finish until the dialog is answered, and
        // it is this test that answers it.
        QCoro::Task<> flow = w.screen->compose()->complete(four);
        QLineEdit* field = nullptr;
        // The top route is still the inbox until the dialog is pushed, so the search for the field
        // is repeated on whatever widget is on top at each poll.
        QVERIFY(WidgetTest::waitFor([&] {
            field = WidgetTest::find<QLineEdit>(w.root.navigator.topRoute()->widget(), "groupNameField");
            return field != nullptr;
        }));
        // The placeholder shows the name that is used if nothing is typed.
        QCOMPARE(field->placeholderText(), QStringLiteral("Maya, Jonah, Priya +1 more"));
        QVERIFY(WidgetTest::findByText(w.root.navigator.topRoute()->widget(), QStringLiteral("4 members")));
        field->setText(typed);
        WidgetTest::click(WidgetTest::findByText(
            w.root.navigator.topRoute()->widget(), create ? QStringLiteral("Create") : QStringLiteral("Cancel")));
        if (!create) {
            // The flow must have ended before the checks that follow, since a request or event
            // could otherwise still come after they had passed.
            TaskTest::waitForTask(std::move(flow));
            QCOMPARE(w.root.navigator.topRoute()->widget(), w.screen);
            QVERIFY(w.requests("POST", "/dm/channel/create").isEmpty());
            QVERIFY(w.f.events.take(QStringLiteral("dm_group_chat_created")).isEmpty());
            return;
        }
        DmChatScreen* chat = nullptr;
        // Being the current screen is not enough: the chat must also be the top route, which
        // proves that the progress dialog no longer covers it.
        QVERIFY(WidgetTest::waitFor([&] {
            chat = qobject_cast<DmChatScreen*>(w.root.navigator.currentScreen());
            return chat && w.root.navigator.topRoute()->widget() == chat;
        }));
        const Json body = w.requests("POST", "/dm/channel/create").first().json();
        QCOMPARE(body["name"].get<QString>(), sentName);
        QCOMPARE(body["is_group_chat"].get<bool>(), true);
        QCOMPARE(body["participant_ids"].size(), size_t(4));
        // The count includes the user on top of the four recipients, 4 + 1 = 5, while the
        // request's id list and the event's member count stay at 4.
        QCOMPARE(chat->args.memberCount, std::optional<int>(5));
        QVERIFY(chat->args.isGroup);
        QCOMPARE(chat->args.contactName, sentName);
        const auto events = w.f.events.take(QStringLiteral("dm_group_chat_created"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().properties.value(QStringLiteral("member_count")).toInt(), 4);
        QCOMPARE(events.first().properties.value(QStringLiteral("has_custom_name")).toBool(), true);
    }

    // A refused group: the progress dialog goes and a red snack bar gives the backend's text.
    void groupRefused()
    {
        ControlsWorld w;
        w.open();
        w.backend.server().on("POST", "/dm/channel/create", FakeResponse::reply(400, R"({"error":"Too many"})"));
        // Calls createGroup directly with a name, so no name dialog has to be answered and the
        // task can simply be awaited.
        TaskTest::waitForTask(w.screen->compose()->createGroup(
            { someone("partner-maya", "Maya"), someone("partner-jonah", "Jonah") }, QStringLiteral("Pals")));
        QCOMPARE(w.root.navigator.currentScreen(), w.screen);
        // Checked in addition to the current screen, because a dialog left open would still be the
        // top route over the inbox.
        QCOMPARE(w.root.navigator.topRoute()->widget(), w.screen);
        QVERIFY(w.f.events.take(QStringLiteral("dm_group_chat_created")).isEmpty());
    }

    // Mute, then Undo: unmuted again, tracked twice.
    void muteAndUndo()
    {
        ApiTestFixture f;
        ScaffoldMessenger messenger;
        messenger.resize(400, 700);
        const DMChannel ana = controlsChannel(QStringLiteral("a"), QStringLiteral("u-a"), QStringLiteral("Ana"), 3);
        auto* screen = DMInboxScreen::preview(false, { ana }, QStringLiteral("me"));
        // The screen has to sit in the messenger before the mute, as that is where the snack bar
        // is looked up.
        messenger.setChild(screen);
        screen->toggleMute(ana);
        QVERIFY(screen->controller()->isMuted(QStringLiteral("a")));
        auto* bar = qobject_cast<DmActionSnackBar*>(messenger.currentSnackBar());
        QVERIFY(bar);
        QCOMPARE(bar->message(), QStringLiteral("Ana muted"));
        WidgetTest::click(bar->actionButton());
        QVERIFY(!screen->controller()->isMuted(QStringLiteral("a")));
        // Fetched anew, because undoing brings up its own message; the pointer from before the
        // click belongs to the earlier bar.
        bar = qobject_cast<DmActionSnackBar*>(messenger.currentSnackBar());
        QVERIFY(bar);
        QCOMPARE(bar->message(), QStringLiteral("Ana unmuted"));
        QList<bool> muted;
        for (const auto& e : f.events.take(QStringLiteral("dm_channel_mute_toggled"))) {
            QCOMPARE(e.properties.value(QStringLiteral("channel_name")).toString(), QStringLiteral("Ana"));
            muted << e.properties.value(QStringLiteral("muted")).toBool();
        }
        QCOMPARE(muted, (QList<bool> { true, false }));
        // The snack bar goes after 2 s.
        f.clock.advance(DmInboxStyle::kMuteSnackMs + 1);
        QVERIFY(!messenger.currentSnackBar());
    }

    // Mutes live in the inbox's memory: nothing is stored or sent, and a new inbox starts with no
    // channel muted.
    void aNewInboxStartsUnmuted()
    {
        ControlsWorld w;
        w.open();
        const DMChannel maya = w.mayaChannel();
        // Both snapshots are taken after opening has settled, so a difference could only come from
        // the mute.
        const QStringList keysBefore = SharedPreferences::instance().getKeys();
        const qsizetype requestsBefore = w.backend.server().requests().size();
        w.screen->toggleMute(maya);
        QVERIFY(w.c().isMuted(maya.channelId));
        QCOMPARE(SharedPreferences::instance().getKeys(), keysBefore);
        QCOMPARE(w.backend.server().requests().size(), requestsBefore);
        w.root.navigator.pop();
        w.open();
        QVERIFY(!w.c().isMuted(maya.channelId));
    }

    // Delete through the channel's sheet and the dialog: gone from the inbox, also from later
    // loads and a new inbox, until Maya writes again.
    void deletedUntilANewerMessage()
    {
        ControlsWorld w;
        w.open();
        const DMChannel maya = w.mayaChannel();
        w.f.events.take();
        // The menu takes a position among the visible channels, not an id, so the index is looked
        // up right before the call.
        w.screen->showChannelMenu(int(w.c().visibleChannels().indexOf(maya)));
        auto* sheet = w.topPopup<DmInboxSheet>();
        QVERIFY(sheet);
        QCOMPARE(rowLabels(sheet), (QStringList { "Mute", "Delete" }));
        sheet->choose(1);
        QWidget* dialog = nullptr;
        // The sheet may still be on top when polling begins. Matching the full question, with the
        // channel's display name in it, makes sure that the confirm dialog was found before its
        // button is clicked.
        QVERIFY(WidgetTest::waitFor([&] {
            dialog = w.root.navigator.topRoute()->widget();
            return WidgetTest::findByText(dialog, QStringLiteral("Delete your conversation with ")
                    + maya.displayName() + QStringLiteral("? This can't be undone."));
        }));
        WidgetTest::click(WidgetTest::findByText(dialog, QStringLiteral("Delete")));
        QVERIFY(WidgetTest::waitFor([&] { return !w.channelIds().contains(maya.channelId); }));
        QCOMPARE(w.f.events.take(QStringLiteral("dm_channel_deleted")).size(), 1);
        // A reload asks the backend for the list again, so this shows that the removal doesn't
        // rest on the controller's memory alone.
        TaskTest::waitForTask(w.c().loadChannels());
        QVERIFY(!w.channelIds().contains(maya.channelId));
        QVERIFY(DmDeletedChannels::load(w.myId).contains(maya.channelId));
        // A new inbox keeps it out too.
        w.root.navigator.pop();
        w.open();
        QVERIFY(!w.channelIds().contains(maya.channelId));
        // Maya writes: the conversation is back for good.
        w.f.clock.advance(1000);
        w.backend.area<DmArea>().postDirect(QLatin1String(DmArea::kSeedPartner), w.myId, QStringLiteral("Still there?"));
        TaskTest::waitForTask(w.c().loadChannels());
        QVERIFY(w.channelIds().contains(maya.channelId));
        // The stored mark is dropped once the channel is listed again, so later loads no longer
        // compare it with the old deletion time.
        QVERIFY(!DmDeletedChannels::load(w.myId).contains(maya.channelId));
    }

    // A long press on a row opens its sheet and is no tap: no conversation opens.
    void longPressOpensTheSheet()
    {
        ControlsWorld w;
        w.open();
        QListView* list = w.screen->listView();
        // visualRect() gives viewport coordinates, which is why the mouse events go to the
        // viewport and not to the list view.
        const QPoint row = list->visualRect(list->model()->index(0, 0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, row);
        // Advances the fixture's clock by exactly the long-press time while the button is still
        // down.
        w.f.clock.advance(DmInboxListView::kLongPressMs);
        QVERIFY(WidgetTest::waitFor([&] { return w.topPopup<DmInboxSheet>() != nullptr; }));
        // The release comes after the sheet is open and ends the same press, so it must not be
        // taken as a tap. The last line checks this: the inbox is still the current screen.
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, row);
        w.topPopup<DmInboxSheet>()->choose(0);
        QVERIFY(WidgetTest::waitFor([&] { return w.c().isMuted(w.c().visibleChannels().first().channelId); }));
        QCOMPARE(w.root.navigator.currentScreen(), w.screen);
    }

    // A deletion is per account.
    void deletionsArePerAccount()
    {
        TestEnvironment env;
        // The time is in microseconds since the epoch, the same unit as the channel's last message
        // further down.
        DmDeletedChannels::markDeleted(QStringLiteral("me"), QStringLiteral("a"), 100);
        const QList<DMChannel> mine = DmDeletedChannels::keepListed(QStringLiteral("me"),
            { controlsChannel(QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("A")) });
        QCOMPARE(mine.size(), 1); // its message is newer than 100 µs after the epoch
        // Deleted at the moment of its last message: it has said nothing since. (Read from the
        // channel itself: the real clock may move on between two readings.)
        DMChannel quiet = controlsChannel(QStringLiteral("b"), QStringLiteral("u"), QStringLiteral("B"));
        // Equal times are the edge case: a channel is listed again only if its last message is
        // later than the deletion, not at the same moment.
        DmDeletedChannels::markDeleted(QStringLiteral("me"), QStringLiteral("b"), quiet.lastMessageAt->microsecondsSinceEpoch());
        QCOMPARE(DmDeletedChannels::keepListed(QStringLiteral("me"), { quiet }).size(), 0);
        QCOMPARE(DmDeletedChannels::keepListed(QStringLiteral("other"), { quiet }).size(), 1);
        // A channel without any last message has nothing newer than the deletion, so the mark
        // still hides it.
        quiet.lastMessageAt.reset();
        QCOMPARE(DmDeletedChannels::keepListed(QStringLiteral("me"), { quiet }).size(), 0);
        // Without an account there are no marks to apply, and the list passes through whole.
        QCOMPARE(DmDeletedChannels::keepListed(std::nullopt, { quiet }).size(), 1);
    }

    // What the run script walks through: accept Jonah, find Priya and send her a request, start
    // a group with Maya and Jonah.
    void theScriptedWalk()
    {
        ControlsWorld w;
        w.open();
        WidgetTest::click(w.screen->friendsButton());
        FriendsScreen* friends = nullptr;
        QVERIFY(WidgetTest::waitFor([&] {
            friends = qobject_cast<FriendsScreen*>(w.root.navigator.currentScreen());
            return friends && !friends->controller().receivedRequests().isEmpty();
        }));
        const FriendRequest jonah = friends->controller().receivedRequests().first();
        QCOMPARE(jonah.fromUserId, QStringLiteral("partner-jonah"));
        TaskTest::waitForTask(friends->controller().acceptRequest(jonah));
        // Maya was a friend from the start, so accepting Jonah makes two.
        QVERIFY(WidgetTest::waitFor([&] { return friends->controller().friends().size() == 2; }));

        QTest::keyClicks(friends->searchField(), QStringLiteral("pri"));
        // The search waits for a pause in typing, so the clock has to pass the debounce time
        // before a result can arrive.
        w.f.clock.advance(FriendSearch::kDebounceMs);
        QVERIFY(WidgetTest::waitFor([&] { return friends->search().hasSearched(); }));
        QCOMPARE(friends->search().results().size(), 1);
        friends->showUserProfile(friends->search().results().first());
        UserProfileSheet* sheet = nullptr;
        // Waits until the sheet has settled on having no relation with Priya, because the action
        // button depends on that state and only then sends a request.
        QVERIFY(WidgetTest::waitFor([&] {
            sheet = w.topPopup<UserProfileSheet>();
            return sheet && sheet->state() == UserProfileSheet::State::none;
        }));
        WidgetTest::click(sheet->actionButton());
        QVERIFY(WidgetTest::waitFor([&] { return sheet->state() == UserProfileSheet::State::sent; }));
        QCOMPARE(w.requests("POST", "/friend-request/send").first().json()["to_user_id"].get<QString>(),
            QStringLiteral("partner-priya"));

        // Back to a fresh inbox, whose friends now count Jonah.
        while (w.root.navigator.depth() > 1)
            w.root.navigator.pop();
        w.open();
        WidgetTest::click(w.screen->newMessageButton());
        auto* picker = w.topPopup<ComposeRecipientPicker>();
        QVERIFY(picker);
        picker->toggleSelection(QStringLiteral("partner-maya"));
        picker->toggleSelection(QStringLiteral("partner-jonah"));
        QCOMPARE(picker->selectedRecipients().size(), 2);
        WidgetTest::click(picker->nextButton());
        QVERIFY(WidgetTest::waitFor([&] {
            QWidget* top = w.root.navigator.topRoute()->widget();
            return WidgetTest::find<QLineEdit>(top, QStringLiteral("groupNameField")) != nullptr;
        }));
        // The name field is left empty, so the group gets the default name.
        WidgetTest::click(WidgetTest::findByText(w.root.navigator.topRoute()->widget(), QStringLiteral("Create")));
        DmChatScreen* chat = nullptr;
        QVERIFY(WidgetTest::waitFor([&] {
            chat = qobject_cast<DmChatScreen*>(w.root.navigator.topRoute()->widget());
            return chat != nullptr;
        }));
        // Two recipients and the user.
        QCOMPARE(chat->args.memberCount, std::optional<int>(3));
        // The default name: both names joined.
        QVERIFY(chat->args.contactName.contains(QStringLiteral(", ")));
        QVERIFY(w.requests("POST", "/dm/channel/create").first().json()["participant_ids"]
            == Json::array({ "partner-maya", "partner-jonah" }));
    }
};

// The class is declared in a source file with Q_OBJECT, so its generated moc code has to be
// included at the end; without it the test wouldn't link.
TALVIO_TEST_MAIN(TestDmInboxControls)
#include "tst_dm_inbox_controls.moc"

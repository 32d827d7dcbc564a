/*
 * Checks the party lobby and what opens over it: the leave dialog, the member sheet and the invite
 * sheet, and the change to the waiting screen once the party is matched. Some tests show a widget
 * alone with given data; the others push a lobby onto a navigator and let PartyRig play the
 * server. There, a test changes rig.status to make the next poll tell a new story, waits with
 * runUntil for the lobby to follow, and then counts the requests sent. Waiting before acting
 * matters, since the avatars and popups exist only after an answer has come in.
 */
#include "app/core/navigation/navigator.h"
#include "app/core/navigation/navigator_route.h"
#include "app/features/connect/match_preview_views.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/party_invite_sheet.h"
#include "app/features/connect/party_leave_dialog.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/connect/party_member_avatar.h"
#include "app/features/connect/party_member_sheet.h"
#include "app/features/shell/chat_home_wrapper.h"
#include "app/main/app_routes.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/connect/party_rig.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace {

using Preview = PartyLobbyController::Preview;

// Builds the user and count - 1 others: 3 gives "me", user-1 (Ruth) and user-2 (Samuel). The user
// is in the list even for a count of 0, so a caller that wants no members must pass an empty list
// itself. Beyond six members the names run out and value() gives empty ones.
QList<PartyMember> previewMembers(int count)
{
    QList<PartyMember> members { { "me", "Me", std::nullopt } };
    const QStringList names { "Ruth", "Samuel", "Lydia", "Mark", "Anna" };
    for (int i = 1; i < count; ++i)
        members << PartyMember { QStringLiteral("user-%1").arg(i), names.value(i - 1), std::nullopt };
    return members;
}

// Three friends with the same last name, so that a search can tell them apart by first name; the
// tests refer to them by these ids.
Json friendsAnswer()
{
    Json friends = Json::array();
    const QList<std::pair<const char*, const char*>> people { { "friend-maya", "Maya" }, { "friend-jonah", "Jonah" },
        { "friend-ruth", "Ruth" } };
    for (const auto& [id, name] : people)
        friends.push_back({ { "user_id", id }, { "first_name", name }, { "last_name", "Lee" } });
    return Json { { "friends", friends }, { "count", friends.size() } };
}

// Gives null when there is no route, when the top route is a plain screen, or when the popup holds
// another type of widget. A popup lying under another one is not found.
template <class T> T* topPopup(Navigator& navigator)
{
    const NavigatorRoute* route = navigator.topRoute();
    return route && route->isPopup() ? qobject_cast<T*>(route->widget()) : nullptr;
}

// The popup of type T once it is on top, or none when it does not come.
template <class T> T* awaitPopup(Navigator& navigator)
{
    // The popup is looked up again after the wait, because the condition reports just that it
    // came.
    return WidgetTest::waitFor([&] { return topPopup<T>(navigator) != nullptr; }) ? topPopup<T>(navigator) : nullptr;
}

} // namespace

class TestPartyScreens : public QObject {
    Q_OBJECT

private slots:
    // One row for each look of the lobby. "starred" is the index of the avatar with the leader's
    // mark, or -1 for none; "emptySlots" is what remains of the four places.
    void lobbyViews_data()
    {
        QTest::addColumn<bool>("leader");
        QTest::addColumn<bool>("searching");
        QTest::addColumn<bool>("party");
        QTest::addColumn<int>("members");
        QTest::addColumn<QString>("actions");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("emptySlots");
        QTest::addColumn<bool>("inviteButton");
        QTest::addColumn<int>("starred");
        QTest::newRow("leader") << true << false << true << 2 << "leader"
                                << "2 of 4" << 2 << true << 0;
        // The mark is expected on the first avatar although the user does not lead: it goes with
        // the place in the list here, not with the user's own role.
        QTest::newRow("member") << false << false << true << 3 << "waiting"
                                << "3 of 4" << 1 << true << 0;
        // With all four places taken there is nobody left to invite, so the button is gone.
        QTest::newRow("full") << false << false << true << 4 << "waiting"
                              << "4 of 4" << 0 << false << 0;
        // A running search takes away the start button but leaves the free places and the invite
        // button.
        QTest::newRow("searching") << true << true << true << 2 << "searching"
                                   << "2 of 4" << 2 << true << 0;
        // No party is not the same as an empty one: there are no free places to show either, so
        // emptySlots is 0 and not 4.
        QTest::newRow("without a party") << false << false << false << 0 << "waiting"
                                         << "0 of 4" << 0 << false << -1;
    }
    void lobbyViews()
    {
        QFETCH(bool, leader);
        QFETCH(bool, searching);
        QFETCH(bool, party);
        QFETCH(int, members);
        PartyLobbyScreen screen(QStringLiteral("make_friends"));
        // The preview data stands in for a server, so this test needs neither a rig nor a
        // navigator.
        screen.showPreview({ .userId = "me",
            .partyId = party ? std::optional<QString>("party-1") : std::nullopt,
            .isLeader = leader,
            .isSearching = searching,
            .members = members ? previewMembers(members) : QList<PartyMember>() });
        screen.resize(420, 860);
        // The screen has to be shown before the checks, as isVisible() is false for any child of a
        // hidden window.
        screen.show();
        QTEST(screen.actionsView(), "actions");
        QTEST(screen.countText(), "count");
        QTEST(int(screen.emptyAvatars().size()), "emptySlots");
        QTEST(screen.inviteButton() != nullptr, "inviteButton");
        QCOMPARE(screen.showsEmptyState(), members == 0);
        QCOMPARE(screen.startButton()->isVisible(), leader && !searching);
        QCOMPARE(screen.microphoneButton(), nullptr);
        const QList<PartyMemberAvatar*> avatars = screen.memberAvatars();
        QCOMPARE(avatars.size(), members);
        // Starts at -1 so that a lobby without a marked avatar gives the value of the last row.
        int starred = -1;
        for (int i = 0; i < avatars.size(); ++i) {
            if (avatars[i]->look().leader)
                starred = i;
        }
        QTEST(starred, "starred");
        if (members) {
            QCOMPARE(avatars[0]->look().label, QStringLiteral("You"));
            QVERIFY(avatars[0]->look().own);
            // Only the leader may mute, and never themselves.
            QVERIFY(!avatars[0]->hasLongPress());
            // The others can be long-pressed just when the user leads; in the member rows the
            // gesture is absent altogether.
            if (members > 1)
                QCOMPARE(avatars[1]->hasLongPress(), leader);
        }
    }

    // "joins" decides the role: with a party id the user enters somebody else's party, without one
    // they get their own. An empty title stands for leaving without a question.
    void leavingAsks_data()
    {
        QTest::addColumn<bool>("joins");
        QTest::addColumn<QString>("title");
        QTest::newRow("member") << true << "Leave Party?";
        QTest::newRow("leader alone") << false << QString();
    }
    void leavingAsks()
    {
        QFETCH(bool, joins);
        QFETCH(QString, title);
        PartyRig rig;
        // The host is listed before the user, which makes the user a plain member of a party of
        // two.
        rig.answerJoin({ { "members",
            Json::array({ PartyRig::member("user-host", "Host"), PartyRig::member(PartyRig::kMe, "Me") }) } });
        RootNavigator root;
        root.navigator.show();
        auto* screen = new PartyLobbyScreen(
            QStringLiteral("make_friends"), joins ? std::optional<QString>(PartyRig::kParty) : std::nullopt);
        root.navigator.push(screen);
        // Leaving is tried after loading has ended, when the answer about the party and its
        // members is in.
        QVERIFY(rig.runUntil([&] { return !screen->controller()->isLoading(); }));
        // The push's transition over.
        rig.run(1000);
        // Taken before the dialog opens, as the sharp picture that the blurred one is measured
        // against.
        const QImage before = root.navigator.grab().toImage();
        screen->leaveParty();
        // Where no dialog is expected the top is read at once; awaitPopup would sit out its whole
        // time limit.
        auto* dialog = title.isEmpty() ? topPopup<PartyLeaveDialog>(root.navigator)
                                       : awaitPopup<PartyLeaveDialog>(root.navigator);
        // A missing dialog counts as an empty title, so one comparison serves both rows.
        QCOMPARE(dialog ? dialog->title() : QString(), title);
        if (dialog) {
            QCOMPARE(dialog->message(), QStringLiteral("Are you sure you want to leave this party?"));
            // The lobby above the card is blurred under the half-dark barrier: dimming alone would
            // keep half of its edges.
            const QRect band(0, 0, root.navigator.width(), dialog->mapTo(&root.navigator, QPoint(0, 0)).y());
            // The strip above the card must have some height, or there would be too few edges to
            // measure.
            QVERIFY(band.height() > 20);
            const qint64 sharp = WidgetTest::edgeSharpness(before, band);
            QVERIFY(sharp > 0);
            // The sharpness must fall below a quarter. From 1000, dimming by half would leave
            // about 500 and fail, while a blur has to bring it under 250.
            QVERIFY(QTest::qWaitFor(
                [&] { return WidgetTest::edgeSharpness(root.navigator.grab().toImage(), band) * 4 < sharp; }, 3000));
            // Cancelling must return to the same lobby and send nothing.
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            rig.run(300);
            QCOMPARE(root.navigator.currentScreen(), screen);
            QCOMPARE(rig.requests(QStringLiteral("/party/party-1/leave")), 0);
            screen->leaveParty();
            // Asking again opens a new dialog, so the pointer is fetched anew instead of using the
            // one just cancelled.
            dialog = awaitPopup<PartyLeaveDialog>(root.navigator);
            QVERIFY(dialog);
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        }
        // Both rows end on the home screen with exactly one leave request, whether or not there
        // was a question.
        QVERIFY(rig.runUntil([&] { return root.top() == QLatin1String("home"); }));
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/leave")), 1);
    }

    // Opened after sign-in as the only screen, a closing lobby leaves the shell, not an empty
    // window.
    void aLoneLobbyClosesIntoTheShell()
    {
        PartyRig rig;
        // The status is set before the lobby exists, so the party is already disbanded when the
        // lobby first asks.
        rig.status = PartyRig::statusAnswer("disbanded", Json::array());
        Navigator navigator;
        // The app's own routes are needed here, because the closing lobby has to open the real
        // shell.
        navigator.setRoutes(AppRoutes::named());
        navigator.resize(400, 700);
        navigator.show();
        auto* screen = new PartyLobbyScreen(QStringLiteral("make_friends"));
        navigator.push(screen);
        QVERIFY(rig.runUntil([&] { return dynamic_cast<ChatHomeWrapper*>(navigator.currentScreen()) != nullptr; }));
        // A depth of 1 shows that the shell took the lobby's place and was not laid on top of it.
        QCOMPARE(navigator.depth(), 1);
        // A party that is already disbanded is not left once more.
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/leave")), 0);
    }

    void theLeaderMutesAMember()
    {
        PartyRig rig;
        rig.status = PartyRig::statusAnswer(
            "lobby", Json::array({ PartyRig::member(PartyRig::kMe, "Me"), PartyRig::member("user-2", "Ruth") }));
        RootNavigator root;
        root.navigator.show();
        auto* screen = new PartyLobbyScreen(QStringLiteral("make_friends"));
        root.navigator.push(screen);
        // The avatars come with the status answer. Index 0 is the user, who cannot be
        // long-pressed, so Ruth at index 1 has to be there.
        QVERIFY(rig.runUntil([&] { return screen->memberAvatars().size() == 2; }));
        screen->memberAvatars().at(1)->longPress();
        auto* sheet = awaitPopup<PartyMemberSheet>(root.navigator);
        QVERIFY(sheet);
        QCOMPARE(sheet->actionText(), QStringLiteral("Mute"));
        sheet->choose();
        QVERIFY(rig.runUntil([&] { return screen->controller()->mutedIds().contains("user-2"); }));
        // The controller knows of the mute before the avatar need show it. The list is read afresh
        // at each try, and value(1) gives null instead of failing if the avatar is not there at
        // that moment.
        QVERIFY(
            rig.runUntil([&] { return screen->memberAvatars().value(1) && screen->memberAvatars()[1]->look().muted; }));
        QCOMPARE(root.navigator.currentScreen(), screen);
    }

    // The member's sheet does what its row said when it was tapped, even when a status poll
    // changed the member's state while the sheet was open.
    void theMuteSheetActsAsItsRowSaid_data()
    {
        QTest::addColumn<bool>("mutedAtFirst");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("sentMute");
        // If the sheet decided by the current state it would send the opposite: Ruth is muted by
        // the time of the tap, so a toggle would unmute her.
        QTest::newRow("Mute, muted meanwhile") << false << "Mute" << true;
        QTest::newRow("Unmute, unmuted meanwhile") << true << "Unmute" << false;
    }
    void theMuteSheetActsAsItsRowSaid()
    {
        QFETCH(bool, mutedAtFirst);
        QFETCH(QString, row);
        QFETCH(bool, sentMute);
        PartyRig rig;
        const Json members = Json::array({ PartyRig::member(PartyRig::kMe, "Me"), PartyRig::member("user-2", "Ruth") });
        // The server's list of muted members, holding either Ruth or nobody.
        const auto mutedList = [](bool muted) { return muted ? Json::array({ "user-2" }) : Json::array(); };
        rig.status = PartyRig::statusAnswer("lobby", members, mutedList(mutedAtFirst));
        RootNavigator root;
        root.navigator.show();
        auto* screen = new PartyLobbyScreen(QStringLiteral("make_friends"));
        root.navigator.push(screen);
        // Both conditions are needed: the sheet's row depends on the mute state at the moment it
        // opens.
        QVERIFY(rig.runUntil([&] {
            return screen->memberAvatars().size() == 2
                && screen->controller()->mutedIds().contains("user-2") == mutedAtFirst;
        }));
        screen->memberAvatars().at(1)->longPress();
        auto* sheet = awaitPopup<PartyMemberSheet>(root.navigator);
        QVERIFY(sheet);
        QCOMPARE(sheet->actionText(), row);
        // A poll lands while the sheet is open: the member's state has already changed.
        rig.status = PartyRig::statusAnswer("lobby", members, mutedList(!mutedAtFirst));
        // The tap must wait for this, or the sheet would still be acting on the state it was
        // opened with and the test would prove nothing.
        QVERIFY(rig.runUntil([&] { return screen->controller()->mutedIds().contains("user-2") != mutedAtFirst; }));
        sheet->choose();
        const QString path = QStringLiteral("/party/%1/mute-member").arg(PartyRig::kParty);
        QVERIFY(rig.runUntil([&] { return rig.requests(path) == 1; }));
        const Json sent = rig.f.server.requestsTo(path).constFirst().json();
        // The whole body is compared, so an additional or missing field fails as well.
        QVERIFY(sent == Json({ { "member_user_id", "user-2" }, { "mute", sentMute } }));
        QVERIFY(rig.runUntil([&] { return screen->controller()->mutedIds().contains("user-2") == sentMute; }));
    }

    // A party matched while a sheet or the leave dialog is open over its lobby: what is open over
    // the lobby closes, and the waiting screen takes the lobby's place, with the group's size.
    void matchedUnderASheet_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("invite sheet") << "invite";
        QTest::newRow("Leave Party?") << "leave";
        QTest::newRow("mute sheet") << "mute";
    }
    void matchedUnderASheet()
    {
        QFETCH(QString, open);
        PartyRig rig;
        // The invite sheet's calls check the session's token.
        PartyRig::signIn(PartyRig::jwt(), QString::fromLatin1(PartyRig::kMe));
        rig.f.server.on("GET", "/friends", FakeResponse::json(friendsAnswer()));
        rig.status = PartyRig::statusAnswer(
            "lobby", Json::array({ PartyRig::member(PartyRig::kMe, "Me"), PartyRig::member("user-2", "Ruth") }));
        RootNavigator root;
        root.navigator.show();
        // A QPointer turns null when its object is deleted, which is how the test notices that the
        // lobby has gone.
        QPointer<PartyLobbyScreen> screen = new PartyLobbyScreen(QStringLiteral("make_friends"));
        root.navigator.push(screen);
        QVERIFY(rig.runUntil([&] { return screen->memberAvatars().size() == 2; }));
        if (open == QLatin1String("invite"))
            screen->showInviteSheet();
        else if (open == QLatin1String("leave"))
            screen->leaveParty();
        else
            screen->memberAvatars().at(1)->longPress();
        // The popup must be on top before the status changes, otherwise the match would find a
        // bare lobby.
        QVERIFY(rig.runUntil([&] { return root.navigator.topRoute()->isPopup(); }));

        rig.status = PartyRig::statusAnswer(
            "matched", Json::array({ PartyRig::member(PartyRig::kMe, "Me"), PartyRig::member("user-2", "Ruth") }));
        // The total of 4 differs from the two members listed, so the label "4 people" further down
        // can come from this field and not from the list.
        rig.status["room_id"] = "group-room";
        rig.status["total_participants"] = 4;
        QVERIFY(rig.runUntil([&] { return !screen; }));
        auto* waiting = qobject_cast<MatchmakingWaitingScreen*>(root.navigator.currentScreen());
        QVERIFY(waiting);
        // The waiting screen is itself the top route, so no popup was left over it.
        QCOMPARE(root.navigator.topRoute()->widget(), waiting);
        // The first screen and the waiting screen make 2; a lobby still lying underneath would
        // make it 3.
        QCOMPARE(root.navigator.depth(), 2);
        // The screen comes first and its content may follow, so the view is looked up after this
        // key appears.
        QVERIFY(rig.runUntil([&] { return waiting->contentKey() == QLatin1String("party_match_preview"); }));
        auto* preview = qobject_cast<GroupPreviewView*>(waiting->currentView());
        QVERIFY(preview);
        QCOMPARE(preview->sizeLabel()->text(), QStringLiteral("4 people"));
        // Closing what was open answered nothing.
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/leave")), 0);
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/mute-member")), 0);
    }

    // The sheet of a lobby: a second tap while inviting sends nothing more; a search that finds
    // nobody leaves an empty list; the link of a code not known yet is not offered; "Copied!"
    // shows for 2 s.
    void inviteSheet()
    {
        PartyRig rig;
        rig.f.server.on("GET", "/friends", FakeResponse::json(friendsAnswer()));
        // The 200 ms delay keeps the invitation open long enough for a second tap to fall into it.
        rig.f.server.on("POST", "/party/party-1/invite", [](const RecordedRequest&) {
            FakeResponse answer = FakeResponse::json({ { "success", true } });
            answer.delayMs = 200;
            return answer;
        });
        // Declared before the sheet, whose callback holds a reference to it.
        QStringList invited;
        PartyInviteSheet sheet({ .token = PartyRig::jwt(),
            .partyId = PartyRig::kParty,
            .shareCode = std::nullopt,
            .alreadyInvited = { "friend-jonah" },
            .onInvited = [&](const QString& id) { invited << id; } });
        sheet.resize(420, 600);
        sheet.show();
        QVERIFY(rig.runUntil([&] { return !sheet.isLoading(); }));
        QCOMPARE(sheet.friendsView(), QStringLiteral("list"));
        QCOMPARE(sheet.rowState("friend-jonah"), PartyInviteSheet::RowState::invited);

        sheet.inviteFriend("friend-maya");
        // The row changes within the call itself: no time has run since the tap.
        QCOMPARE(sheet.rowState("friend-maya"), PartyInviteSheet::RowState::inviting);
        sheet.inviteFriend("friend-maya");
        // A friend who was invited before the sheet opened is passed over too, so the count below
        // stays at 1.
        sheet.inviteFriend("friend-jonah");
        QVERIFY(rig.runUntil([&] { return sheet.rowState("friend-maya") == PartyInviteSheet::RowState::invited; }));
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/invite")), 1);
        QCOMPARE(invited, QStringList { "friend-maya" });

        // The search ignores case and looks inside the names: "RU" finds Ruth and neither Maya nor
        // Jonah.
        sheet.searchField()->setText(QStringLiteral("RU"));
        QCOMPARE(sheet.shownFriends().size(), 1);
        sheet.searchField()->setText(QStringLiteral("nobody"));
        QVERIFY(sheet.shownFriends().isEmpty());
        QCOMPARE(sheet.friendsView(), QStringLiteral("list"));

        QCOMPARE(sheet.shareView(), QStringLiteral("unavailable"));
    }

    void inviteSheetWithoutFriends()
    {
        PartyRig rig;
        // A failed load ends in the same view as having no friends, in contrast to a search
        // without a hit, which keeps the "list" view.
        rig.f.server.on("GET", "/friends", FakeResponse::json({ { "error", "down" } }, 500));
        PartyInviteSheet sheet({ .token = PartyRig::jwt(), .partyId = PartyRig::kParty });
        // Loading has to come to an end despite the error; this wait is given a limit of its own,
        // 60 s.
        QVERIFY(rig.runUntil([&] { return !sheet.isLoading(); }, 60'000));
        QCOMPARE(sheet.friendsView(), QStringLiteral("empty"));
    }

    void copiedForTwoSeconds()
    {
        PartyRig rig;
        rig.f.server.on("GET", "/friends", FakeResponse::json(friendsAnswer()));
        // The link is built from the code alone, so it is checked without waiting for the friends
        // to load.
        PartyInviteSheet sheet({ .token = PartyRig::jwt(), .partyId = PartyRig::kParty, .shareCode = "SHARE7" });
        QCOMPARE(sheet.shareView(), QStringLiteral("link"));
        QVERIFY(sheet.shareLink().endsWith(QStringLiteral("/join/SHARE7")));
        sheet.copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), sheet.shareLink());
        QVERIFY(sheet.isCopied());
        QCOMPARE(sheet.copyButton()->text(), QStringLiteral("Copied!"));
        // One millisecond before the end the label must still stand, and the next millisecond must
        // take it away.
        rig.f.clock.advance(PartyInviteSheet::kCopiedMs - 1);
        QVERIFY(sheet.isCopied());
        rig.f.clock.advance(1);
        QVERIFY(!sheet.isCopied());
        QCOMPARE(sheet.copyButton()->text(), QStringLiteral("Copy Link"));

        // Sharing the text also goes through the clipboard and replaces the bare link that
        // copyLink put there.
        sheet.shareLinkText();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Join my party on Talvio! ") + sheet.shareLink());
    }
};

TALVIO_TEST_MAIN(TestPartyScreens)
#include "tst_party_screens.moc"

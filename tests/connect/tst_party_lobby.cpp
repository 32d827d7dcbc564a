/*
 * Checks the lobby's controller without its screen: a small holder records the signals a screen
 * would act on, and the tests read those records next to the controller's own state. Two tests run
 * against a stateful backend; most others use a rig whose status answer is swapped in mid-test,
 * after which they wait for the next poll to bring it in. What a poll reports drives members,
 * search, mutes, match and disbanding, while a fake meeting stands for the lobby audio. Since
 * polls and audio run on by themselves, a test first waits for a visible effect and only then
 * checks what must not have happened.
 */
#include "app/features/call/in_call/in_call_notice.h"
#include "app/features/connect/party_lobby_controller.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/party_service.h"
#include "app/services/call/chime_service.h"
#include "tests/connect/party_rig.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/server_time.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/friend_area.h"
#include "tools/fake-backend/party_area.h"

#include <QTest>

#include <memory>

namespace {

using Lobby = PartyLobbyController;

// A lobby over the rig, with what it asked of its screen.
struct OpenLobby {
    // Held by pointer so that a test can destroy the controller while the records beside it live
    // on.
    std::unique_ptr<Lobby> lobby;
    int closes = 0;
    QStringList snacks;
    QList<MatchmakingWaitingOptions> matches;

    // The signals are connected before start(), so nothing emitted during the start is missed. The
    // lambdas keep this, so the object has to stay where it was built and must not be moved.
    OpenLobby(const QString& intent, std::optional<QString> partyId)
        : lobby(std::make_unique<Lobby>(intent, std::move(partyId)))
    {
        QObject::connect(lobby.get(), &Lobby::closeRequested, lobby.get(), [this] { ++closes; });
        QObject::connect(
            lobby.get(), &Lobby::snackBar, lobby.get(), [this](const QString& text, qint64) { snacks << text; });
        QObject::connect(lobby.get(), &Lobby::matched, lobby.get(),
            [this](const MatchmakingWaitingOptions& options) { matches << options; });
        lobby->start();
    }
    // With this, lobby->x reaches the controller while lobby.x reads what was recorded:
    // lobby->members() against lobby.closes.
    Lobby* operator->() const { return lobby.get(); }
};

// The user id is what the lobby's live ids are made of; the attendee id names the place in the
// meeting, so putting the same one again updates that attendee.
MeetingAttendee attendee(const QString& id, const QString& userId, bool muted)
{
    MeetingAttendee attendee;
    attendee.attendeeId = id;
    attendee.externalUserId = userId;
    attendee.isMuted = muted;
    return attendee;
}

Json twoMembers()
{
    return Json::array({ PartyRig::member(PartyRig::kMe, "Me"), PartyRig::member("user-2", "Ruth") });
}

// The user counts as the first member and the others are numbered from user-2: a count of 3 gives
// the user, user-2 and user-3. A count of 0 still gives the user alone.
Json membersOf(int count)
{
    Json members = Json::array({ PartyRig::member(PartyRig::kMe, "Me") });
    for (int i = 1; i < count; ++i)
        members.push_back(PartyRig::member(QStringLiteral("user-%1").arg(i + 1).toUtf8().constData(), "Someone"));
    return members;
}

} // namespace

class TestPartyLobby : public QObject {
    Q_OBJECT

private slots:
    // Against the stateful fake backend: the user creates a party, invites Maya, she comes in at
    // the next poll, the leader starts (one ping), the party is queued and then matched, and the
    // waiting screen is asked for with the group's size and room.
    void aPartyFromCreationToMatch()
    {
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        FakeShortSoundPlayer* sounds = FakeShortSoundPlayer::install();
        const QString token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        // The user id comes from the backend's own reading of the token, so session and backend
        // mean the same person.
        PartyRig::signIn(token, backend.area<CognitoArea>().validateIdToken(token)->userId);

        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        const auto settle
            = [&](const std::function<bool()>& done) { return ServerTime::runUntil(f.clock, done, 20'000); };
        QVERIFY(settle([&] { return !lobby->isLoading(); }));
        QVERIFY(lobby->partyId());
        // A created party knows its share code at once, whereas a joined one has to wait for a
        // poll.
        QCOMPARE(lobby->shareCode(), backend.area<PartyArea>().shareCodeOf(*lobby->partyId()));
        QVERIFY(lobby->lobbyRoomId());
        QVERIFY(lobby->isLeader());
        QCOMPARE(lobby->members().size(), 1);
        QCOMPARE(lobby->leaderIndex(), 0);

        // The invite sheet lists the friends first: Maya is everyone's friend from then on.
        QVERIFY(TaskTest::waitForTask(FriendRequestService::instance().getFriends(token)).success());
        const QString maya = QString::fromLatin1(FriendArea::kSeedFriend);
        QVERIFY(TaskTest::waitForTask(PartyService::inviteToParty(maya, *lobby->partyId(), token)));
        // The invitation went past the controller, straight through the service, so only a poll
        // can tell the lobby of the new member.
        QVERIFY(settle([&] { return lobby->members().size() == 2; }));
        QCOMPARE(lobby->members().at(1).userId, maya);
        QVERIFY(lobby->members().at(1).displayName.startsWith(QStringLiteral("Maya")));

        lobby->startMatchmaking();
        QVERIFY(settle([&] { return lobby->isSearching(); }));
        QCOMPARE(sounds->played, QStringList { ":/assets/sounds/matchmaking_ping.wav" });
        QVERIFY(settle([&] { return !lobby.matches.isEmpty(); }));
        // Compared again after the match: neither further polls that say queued nor the match
        // itself may play a second ping.
        QCOMPARE(sounds->played, QStringList { ":/assets/sounds/matchmaking_ping.wav" });
        const MatchmakingWaitingOptions options = lobby.matches.constFirst();
        QCOMPARE(options.partyId, lobby->partyId());
        QCOMPARE(options.partyIntent, QStringLiteral("make_friends"));
        // The party as it is: two people.
        QCOMPARE(options.groupSize, std::optional(2));
        QVERIFY(options.roomId && !options.roomId->isEmpty());
        QCOMPARE(options.token, token);
        QVERIFY(!options.isMockMode && !options.isLocalMode && !options.showRequeueMessage && !options.interests);
        // Polling ends with the match, and the lobby does not ask to be closed, because the
        // matched signal already hands the user on.
        QVERIFY(!lobby->isPolling());
        QCOMPARE(lobby.closes, 0);
        // The override is static and outlives this test, while the backend behind it ends with the
        // function.
        EnvConfig::setApiBaseUrlOverride({});
    }

    // Once the backend has refused the session's token and the session has renewed it, each lobby
    // action (a poll, the start, a mute, the leave) goes out once, with the renewed token, although
    // the lobby read the refused one when it opened.
    void aRenewedTokenReachesEveryLobbyRequest()
    {
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        FakeShortSoundPlayer::install();
        CognitoArea& cognito = backend.area<CognitoArea>();
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        const QString refused = cognito.signInIdToken(email);
        // The fake sign-in client and the session start from the same token, so the later renewal
        // replaces the one the lobby read when it opened.
        f.auth->signIn(refused);
        PartyRig::signIn(refused, cognito.validateIdToken(refused)->userId);
        const auto settle
            = [&](const std::function<bool()>& done) { return ServerTime::runUntil(f.clock, done, 20'000); };
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(settle([&] { return !lobby->isLoading() && lobby->partyId(); }));
        QCOMPARE(lobby->token(), refused);

        // Every token so far is refused; the sign-in service gives the session a new one.
        cognito.refuseIdTokens();
        // The order matters: a token issued before the refusal would be refused along with the
        // others.
        const QString renewed = cognito.signInIdToken(email);
        f.auth->refreshedIdToken = renewed;
        const QString status = QStringLiteral("/party/%1/status").arg(*lobby->partyId());
        QVERIFY(settle([&] { return UserSession::instance().heldToken() == renewed; }));
        // A session that holds the new token is not enough. The last poll must also carry it, and
        // earlier polls in the list may still show the refused one.
        QVERIFY(settle([&] {
            const QList<RecordedRequest> polls = backend.server().requestsTo(status, "GET");
            return !polls.isEmpty() && polls.last().header("Authorization") == "Bearer " + renewed.toUtf8();
        }));
        QVERIFY(ServerTime::settle());
        // Drops the refused requests and their repeats, so that the list below holds only what the
        // lobby sends after the renewal.
        backend.server().clearRequests();

        // One poll interval on the clock makes the next poll due. Each action after it is awaited
        // before the next begins, which fixes the order of the requests compared at the end.
        f.clock.advance(Lobby::kPollMs);
        QVERIFY(settle([&] { return !backend.server().requestsTo(status, "GET").isEmpty(); }));
        TaskTest::waitForTask(lobby->startMatchmaking());
        TaskTest::waitForTask(lobby->toggleMuteMember(QStringLiteral("user-2"), true));
        TaskTest::waitForTask(lobby->leave());
        QVERIFY(ServerTime::settle());
        const QString party = QStringLiteral("/party/") + *lobby->partyId();
        QStringList sent;
        for (const RecordedRequest& request : backend.server().requests()) {
            // Requests outside this party, such as those for the audio room, do not count. For the
            // rest the party's prefix is cut off, so a status poll is listed as "GET /status".
            if (!request.path.startsWith(party))
                continue;
            sent << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path.mid(party.size());
            QCOMPARE(request.header("Authorization"), "Bearer " + renewed.toUtf8());
        }
        // An exact list catches repeats too: an action first sent with the old token and then
        // again with the new one would appear twice.
        QCOMPARE(sent, (QStringList { "GET /status", "POST /matchmaking", "POST /mute-member", "POST /leave" }));
        EnvConfig::setApiBaseUrlOverride({});
    }

    // The pings are those after the search was set up. So queued gives 1 to someone not yet
    // searching, for whom the poll is the first news of it, and 0 to someone whose own start
    // already made the sound.
    void statusWhileSearchingOrNot_data()
    {
        QTest::addColumn<bool>("searching");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("searchingAfter");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<int>("pings");
        const QString failed = QStringLiteral("Match didn't go through. Ready to search again!");
        // Falling back from queued to lobby means that the match failed, and only this change is
        // announced. The same answer without a search says nothing.
        QTest::newRow("lobby while searching") << true << "lobby" << false << failed << 0;
        QTest::newRow("lobby while not searching") << false << "lobby" << false << QString() << 0;
        QTest::newRow("queued while not searching") << false << "queued" << true << QString() << 1;
        QTest::newRow("queued while searching") << true << "queued" << true << QString() << 0;
        QTest::newRow("another status") << false << "forming" << false << QString() << 0;
    }
    // Every answer but "matched" and "disbanded" also refreshes the members.
    void statusWhileSearchingOrNot()
    {
        QFETCH(bool, searching);
        QFETCH(QString, status);
        PartyRig rig;
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(rig.runUntil([&] { return !lobby->isLoading(); }));
        if (searching) {
            // The backend already says "queued": polls before the test's answer change nothing.
            rig.status = PartyRig::statusAnswer("queued", Json::array({ PartyRig::member(PartyRig::kMe, "Me") }));
            lobby->startMatchmaking();
            QVERIFY(rig.runUntil([&] { return lobby->isSearching(); }));
        }
        // Taken after the start, so that its own ping is left out of the difference.
        const qsizetype pingsBefore = rig.sounds->played.size();

        rig.status = PartyRig::statusAnswer(status.toUtf8().constData(), twoMembers());
        // Up to now the user was alone in the lobby, so a second member shows that the poll with
        // the test's answer has been taken in.
        QVERIFY(rig.runUntil([&] { return lobby->members().size() == 2; }));
        rig.run(100);
        QTEST(lobby->isSearching(), "searchingAfter");
        QFETCH(QString, snack);
        QCOMPARE(lobby.snacks, snack.isEmpty() ? QStringList() : QStringList { snack });
        QTEST(int(rig.sounds->played.size() - pingsBefore), "pings");
        QVERIFY(lobby->isPolling());
    }

    // The lobby holds two members when the answer comes. A total of 6 therefore shows that the
    // backend's number wins, and 2 shows the fallback to the member count.
    void matchedAnswers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("groupSize");
        QTest::addColumn<QString>("roomId");
        QTest::newRow("group size and room")
            << R"({"status":"matched","room_id":"group-room","total_participants":6})" << 6 << "group-room";
        QTest::newRow("no group size: the members")
            << R"({"status":"matched","room_id":"group-room"})" << 2 << "group-room";
        QTest::newRow("no room") << R"({"status":"matched","total_participants":4})" << 4 << QString();
    }
    void matchedAnswers()
    {
        QFETCH(QString, answer);
        PartyRig rig;
        OpenLobby lobby(QStringLiteral("bible_study"), std::nullopt);
        // The audio has to be running before the match, or the checks that it ends would prove
        // nothing.
        QVERIFY(rig.runUntil([&] { return lobby->hasMicrophone(); }));
        rig.status = PartyRig::statusAnswer("lobby", twoMembers());
        QVERIFY(rig.runUntil([&] { return lobby->members().size() == 2; }));

        rig.status = WireJson::parse(answer);
        QVERIFY(rig.runUntil([&] { return !lobby.matches.isEmpty(); }));
        const MatchmakingWaitingOptions options = lobby.matches.constFirst();
        QFETCH(int, groupSize);
        QCOMPARE(options.groupSize, std::optional(groupSize));
        QFETCH(QString, roomId);
        // A missing room arrives as no value at all, not as an empty string.
        QCOMPARE(options.roomId, roomId.isEmpty() ? std::nullopt : std::optional(roomId));
        QCOMPARE(options.partyIntent, QStringLiteral("bible_study"));
        QVERIFY(!lobby->isPolling());
        // The lobby lets go of its engine at once, but the meeting itself ends a little later and
        // has to be waited for.
        QVERIFY(!lobby->lobbyEngine());
        QVERIFY(rig.runUntil([&] { return !rig.meeting->isActive(); }));
        // The server goes on answering matched. Were the lobby still listening, the waiting screen
        // would be asked for twice.
        rig.run(6000);
        QCOMPARE(lobby.matches.size(), 1);
        // The party goes on into the match, so giving up the lobby must not take the user out of
        // it.
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/leave")), 0);
    }

    void disbandedClosesWithoutLeaving()
    {
        PartyRig rig;
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(rig.runUntil([&] { return lobby->hasMicrophone(); }));
        rig.status = PartyRig::statusAnswer("disbanded", twoMembers());
        QVERIFY(rig.runUntil([&] { return lobby.closes == 1; }));
        QCOMPARE(lobby.snacks, QStringList { QStringLiteral("Party has been disbanded") });
        QVERIFY(!lobby->isPolling());
        QVERIFY(!lobby->lobbyEngine());
        // The disbanded answer lists two members, yet the lobby keeps the one it had: this status
        // ends the lobby before any refresh.
        QCOMPARE(lobby->members().size(), 1);
        // There is no party left to leave, so closing sends nothing to the backend.
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/leave")), 0);
    }

    // The lobby audio comes in video off and microphone off; the live ids follow the meeting's
    // unmuted attendees, compared as sets.
    void lobbyAudioAndLiveMicrophones()
    {
        PartyRig rig;
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(rig.runUntil([&] { return lobby->hasMicrophone() && lobby->isSelfMuted(); }));
        QCOMPARE(WireJson::text(rig.f.server.requestsTo(QStringLiteral("/video/room/join")).value(0).json()["room_id"]),
            QString::fromLatin1(PartyRig::kLobbyRoom));
        QVERIFY(lobby->isSelfMuted());
        QVERIFY(rig.meeting->localAttendee()->isMuted);
        QVERIFY(!rig.meeting->localAttendee()->isVideoOn);

        rig.meeting->putAttendee(attendee("a2", "user-2", false));
        QVERIFY(rig.runUntil([&] { return lobby->liveIds() == QSet<QString> { "user-2" }; }));
        // A muted attendee must change nothing. Some time has to pass first, since the set would
        // look right even before the meeting's update arrived.
        rig.meeting->putAttendee(attendee("a3", "user-3", true));
        rig.run(200);
        QCOMPARE(lobby->liveIds(), QSet<QString> { "user-2" });
        // The same attendee id as before, now muted, so the user drops out of the live ids without
        // leaving the meeting.
        rig.meeting->putAttendee(attendee("a2", "user-2", true));
        QVERIFY(rig.runUntil([&] { return lobby->liveIds().isEmpty(); }));

        lobby->toggleMicrophone();
        QVERIFY(rig.runUntil([&] { return !lobby->isSelfMuted(); }));
        QVERIFY(!rig.meeting->localAttendee()->isMuted);
    }

    // Without a microphone the button still toggles the engine's audio; the engine refuses to
    // unmute, and the lobby shows what the engine holds: muted, with a word why.
    void microphoneButtonWithoutAMicrophone()
    {
        PartyRig rig;
        // The devices are taken away before the lobby opens, so that its audio join already finds
        // none.
        rig.meeting->setDevices({ .camera = false, .microphone = false });
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        // hasMicrophone() is true here although the engine reports no microphone: it tells that
        // the lobby's audio is up, not that a device exists.
        QVERIFY(rig.runUntil([&] { return lobby->hasMicrophone() && lobby->isSelfMuted(); }));
        ChimeService* engine = lobby->lobbyEngine();
        QVERIFY(!engine->isMicrophoneAvailable());
        const int before = rig.meeting->toggleMuteCount;

        lobby->toggleMicrophone();
        QVERIFY(rig.runUntil([&] { return !lobby.snacks.isEmpty(); }));
        // The press has to reach the meeting once even though it cannot succeed. A lobby that held
        // it back would leave the count unchanged.
        QCOMPARE(rig.meeting->toggleMuteCount, before + 1);
        QVERIFY(!engine->isAudioEnabled());
        QCOMPARE(lobby->isSelfMuted(), !engine->isAudioEnabled());
        QVERIFY(rig.meeting->localAttendee()->isMuted);
        QCOMPARE(lobby.snacks, QStringList { QString::fromLatin1(InCallNotice::kNoMicrophone) });
    }

    // The member may be live or already silent when the leader mutes. As the meeting offers a
    // toggle, a silent microphone must be left alone, because one toggle too many would open it.
    void mutedByTheLeader_data()
    {
        QTest::addColumn<bool>("microphoneOn");
        QTest::addColumn<int>("toggles");
        QTest::newRow("microphone on: switched off") << true << 1;
        QTest::newRow("microphone already off: left alone") << false << 0;
    }
    void mutedByTheLeader()
    {
        QFETCH(bool, microphoneOn);
        PartyRig rig;
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(rig.runUntil([&] { return lobby->hasMicrophone() && lobby->isSelfMuted(); }));
        if (microphoneOn) {
            lobby->toggleMicrophone();
            QVERIFY(rig.runUntil([&] { return !lobby->isSelfMuted(); }));
        }
        // Taken after the member's own switching, so that the difference holds only what the
        // leader's mute causes.
        const int before = rig.meeting->toggleMuteCount;

        rig.status = PartyRig::statusAnswer("lobby", twoMembers(), Json::array({ PartyRig::kMe }));
        QVERIFY(rig.runUntil([&] { return lobby->mutedIds().contains(PartyRig::kMe); }));
        // The server keeps naming the user as muted, and repeated news of the same mute must not
        // toggle the microphone again.
        rig.run(300);
        QTEST(rig.meeting->toggleMuteCount - before, "toggles");
        QVERIFY(lobby->isSelfMuted());
        QVERIFY(rig.meeting->localAttendee()->isMuted);

        const int afterMute = rig.meeting->toggleMuteCount;
        lobby->toggleMicrophone();
        rig.run(300);
        QCOMPARE(lobby.snacks, QStringList { QStringLiteral("You have been muted by the party leader") });
        // While the leader's mute stands, a press on the button gives the message and never gets
        // to the meeting.
        QCOMPARE(rig.meeting->toggleMuteCount, afterMute);

        // Unmuted by the leader: the member switches the microphone on again.
        rig.status = PartyRig::statusAnswer("lobby", twoMembers());
        QVERIFY(rig.runUntil([&] { return lobby->mutedIds().isEmpty(); }));
        // Lifting the mute only gives back the right to speak. The microphone stays off until the
        // member presses the button.
        QVERIFY(lobby->isSelfMuted());
        lobby->toggleMicrophone();
        QVERIFY(rig.runUntil([&] { return !lobby->isSelfMuted(); }));
    }

    void muteAMember()
    {
        PartyRig rig;
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(rig.runUntil([&] { return !lobby->isLoading(); }));
        // The set of muted ids follows a successful request directly, and it accepts user-2
        // although the lobby's member list does not hold that user.
        TaskTest::waitForTask(lobby->toggleMuteMember(QStringLiteral("user-2"), true));
        QCOMPARE(lobby->mutedIds(), QSet<QString> { "user-2" });
        TaskTest::waitForTask(lobby->toggleMuteMember(QStringLiteral("user-2"), false));
        QVERIFY(lobby->mutedIds().isEmpty());
        const QList<RecordedRequest> sent = rig.f.server.requestsTo(QStringLiteral("/party/party-1/mute-member"));
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent.at(0).json() == Json({ { "member_user_id", "user-2" }, { "mute", true } }));
        QVERIFY(sent.at(1).json() == Json({ { "member_user_id", "user-2" }, { "mute", false } }));

        // From here on the backend refuses. The id must not stay in the set, and the failure
        // passes without a message.
        rig.f.server.on("POST", "/party/party-1/mute-member", FakeResponse::json({ { "error", "no" } }, 500));
        TaskTest::waitForTask(lobby->toggleMuteMember(QStringLiteral("user-2"), true));
        QVERIFY(lobby->mutedIds().isEmpty());
        QVERIFY(lobby.snacks.isEmpty());
    }

    // The question depends on what leaving would do: nothing is asked of a leader who is alone or
    // of a lobby without a party, a leader of others is asked about disbanding, and a member about
    // leaving. leaveCalls is 0 only where the creation failed, as there is no party id to leave.
    void leaving_data()
    {
        QTest::addColumn<bool>("joins");
        QTest::addColumn<bool>("creationFails");
        QTest::addColumn<int>("members");
        QTest::addColumn<Lobby::LeaveQuestion>("question");
        QTest::addColumn<int>("leaveCalls");
        QTest::newRow("leader alone") << false << false << 1 << Lobby::LeaveQuestion::none << 1;
        QTest::newRow("leader of others") << false << false << 2 << Lobby::LeaveQuestion::disband << 1;
        QTest::newRow("member") << true << false << 2 << Lobby::LeaveQuestion::leave << 1;
        QTest::newRow("after a failed creation") << false << true << 0 << Lobby::LeaveQuestion::none << 0;
    }
    void leaving()
    {
        QFETCH(bool, joins);
        QFETCH(bool, creationFails);
        QFETCH(int, members);
        PartyRig rig;
        if (creationFails)
            rig.f.server.on("POST", "/party/create", FakeResponse::json({ { "error", "down" } }, 503));
        // Only the member row uses this answer, because the lobby asks to join just when it opens
        // with a party id.
        rig.answerJoin({ { "party_id", PartyRig::kParty }, { "lobby_room_id", PartyRig::kLobbyRoom },
            { "is_leader", false }, { "members", membersOf(members) } });
        OpenLobby lobby(QStringLiteral("make_friends"),
            joins ? std::optional(QString::fromLatin1(PartyRig::kParty)) : std::nullopt);
        QVERIFY(rig.runUntil([&] { return !lobby->isLoading(); }));
        // A created party starts with the user alone, so the others have to come in through a
        // poll. A member already has them from the join answer.
        if (!joins && members > 1) {
            rig.status = PartyRig::statusAnswer("lobby", membersOf(members));
            QVERIFY(rig.runUntil([&] { return lobby->members().size() == members; }));
        }
        QCOMPARE(lobby->partyId().has_value(), !creationFails);

        // Read before leave(), while the lobby still stands as the user would see it.
        QTEST(lobby->leaveQuestion(), "question");
        lobby->leave();
        QVERIFY(rig.runUntil([&] { return lobby.closes == 1; }));
        QTEST(rig.requests(QStringLiteral("/party/party-1/leave")), "leaveCalls");
        // An audio join still under way when the user left does not come back to life.
        rig.run(2000);
        QVERIFY(!lobby->lobbyEngine());
        QVERIFY(!rig.meeting->isActive());
        QVERIFY(!lobby->isPolling());
    }

    void leavingStillClosesWhenTheBackendRefuses()
    {
        PartyRig rig;
        // A refused leave must not hold the user in the lobby: it closes once, as after a
        // successful one.
        rig.f.server.on("POST", "/party/party-1/leave", FakeResponse::json({ { "error", "gone" } }, 500));
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(rig.runUntil([&] { return !lobby->isLoading(); }));
        lobby->leave();
        QVERIFY(rig.runUntil([&] { return lobby.closes == 1; }));
    }

    // The free places are the intent's capacity less the members, and never below zero. In
    // make_friends one member leaves 3 of 4 places, and five members give 0, not -1. An unknown
    // intent also holds 4, so three members leave 1, while bible_study holds 12, so four members
    // leave 8.
    void inviteSlots_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("freeSlots");
        QTest::addColumn<bool>("canInvite");
        QTest::newRow("fellowship, one") << "make_friends" << 1 << 3 << true;
        QTest::newRow("fellowship, full") << "make_friends" << 4 << 0 << false;
        QTest::newRow("fellowship, over") << "make_friends" << 5 << 0 << false;
        QTest::newRow("unknown intent") << "chess" << 3 << 1 << true;
        QTest::newRow("prayer, full") << "emotional_support" << 4 << 0 << false;
        QTest::newRow("bible study") << "bible_study" << 4 << 8 << true;
    }
    void inviteSlots()
    {
        QFETCH(QString, intent);
        QFETCH(int, members);
        PartyRig rig;
        OpenLobby lobby(intent, std::nullopt);
        QVERIFY(rig.runUntil([&] { return !lobby->isLoading(); }));
        // The size comes from the poll, so a party can show more members than its intent allows,
        // as in the row with five.
        rig.status = PartyRig::statusAnswer("lobby", membersOf(members));
        QVERIFY(rig.runUntil([&] { return lobby->members().size() == members; }));
        QTEST(lobby->freeSlots(), "freeSlots");
        QTEST(lobby->canInvite(), "canInvite");
    }

    void titles_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("title");
        QTest::newRow("bible study") << "bible_study"
                                     << "📖 Group Bible Study";
        QTest::newRow("prayer") << "emotional_support"
                                << "🙏 Emotional Support & Prayer";
        QTest::newRow("fellowship") << "make_friends"
                                    << "🤝 Fellowship";
        // Titles go by the exact intent. One that merely begins with emotional_support gets the
        // general title, as does an empty one.
        QTest::newRow("the preview's prayer intent") << "emotional_support_prayer"
                                                     << "🤝 Fellowship";
        QTest::newRow("anything else") << ""
                                       << "🤝 Fellowship";
    }
    void titles()
    {
        QFETCH(QString, intent);
        // The title needs no start(): it follows from the intent alone, without a rig or a server.
        QTEST(Lobby(intent, std::nullopt).title(), "title");
    }

    // The leader flag is kept as JSON text, so that a row can send the string "true" in place of
    // the boolean. Only the real boolean makes the user a leader.
    void joinAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("isLeader");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("leads");
        QTest::newRow("a member") << 200 << "false" << false << false;
        QTest::newRow("the leader") << 200 << "true" << false << true;
        QTest::newRow("not exactly true") << 200 << "\"true\"" << false << false;
        QTest::newRow("refused") << 409 << "false" << true << false;
    }
    // A joined lobby keeps the given party id, knows no share code until the first poll, and puts
    // the star on the first member unless the user leads.
    void joinAnswers()
    {
        QFETCH(int, code);
        QFETCH(QString, isLeader);
        QFETCH(bool, closes);
        PartyRig rig;
        // The answer leaves out the party id on purpose of the check below: the lobby has to keep
        // the one it was opened with.
        Json answer { { "lobby_room_id", PartyRig::kLobbyRoom },
            { "members",
                Json::array({ PartyRig::member("user-host", "Host"), PartyRig::member(PartyRig::kMe, "Me") }) } };
        answer["is_leader"] = WireJson::parse(isLeader);
        if (code != 200)
            answer = { { "error", "This party is full" } };
        rig.answerJoin(answer, code);
        OpenLobby lobby(QStringLiteral("make_friends"), QString::fromLatin1(PartyRig::kParty));
        // A refused join ends in a close request, so the wait accepts either outcome and cannot
        // hang on the loading state.
        QVERIFY(rig.runUntil([&] { return !lobby->isLoading() || lobby.closes > 0; }));
        QCOMPARE(lobby.closes == 1, closes);
        if (closes)
            return;
        QTEST(lobby->isLeader(), "leads");
        QCOMPARE(lobby->partyId(), QString::fromLatin1(PartyRig::kParty));
        QVERIFY(!lobby->shareCode());
        // The user stands second in the answer, after the host. Leading therefore puts the star at
        // index 1, and otherwise it falls to the first member at 0.
        QCOMPARE(lobby->leaderIndex(), lobby->isLeader() ? 1 : 0);
        QVERIFY(rig.runUntil([&] { return lobby->shareCode().has_value(); }));
        QCOMPARE(*lobby->shareCode(), QStringLiteral("SHARE7"));
    }

    void withoutASessionTheLobbyCloses()
    {
        PartyRig rig;
        PartyRig::signIn(QString(), QString());
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        QVERIFY(rig.runUntil([&] { return lobby.closes == 1; }));
        // The lobby closes before it talks to the server at all, so not even a creation is tried
        // without a token.
        QCOMPARE(rig.f.server.requestCount(), 0);
    }

    // The lobby going away stops its poll and its audio but never leaves the party.
    void removalStopsPollAndAudio()
    {
        PartyRig rig;
        OpenLobby lobby(QStringLiteral("make_friends"), std::nullopt);
        // Waits for the audio, so that the destruction has a running meeting to end.
        QVERIFY(rig.runUntil([&] { return lobby->hasMicrophone(); }));
        lobby.lobby.reset();
        QVERIFY(rig.runUntil([&] { return !rig.meeting->isActive(); }));
        rig.f.server.clearRequests();
        // With the controller gone, any request counted after this stretch of time would come from
        // a poll that outlived it.
        rig.run(7000);
        QCOMPARE(rig.f.server.requestCount(), 0);
    }
};

TALVIO_TEST_MAIN(TestPartyLobby)
#include "tst_party_lobby.moc"

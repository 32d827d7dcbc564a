#include "app/config/env_config.h"
#include "app/services/api/call_api_service.h"
#include "app/services/api/matching_api.h"
#include "app/services/api/party_service.h"
#include "app/services/api/public_party_service.h"
#include "app/services/api/safety_api.h"
#include "app/services/api/video_chat_api.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/call_area.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/matchmaking_area.h"
#include "tools/fake-backend/party_area.h"
#include "tools/fake-backend/safety_area.h"

#include <QTest>

namespace {

template <class T> T wait(QCoro::Task<T> task)
{
    return TaskTest::waitForTask(std::move(task));
}

QString text(const std::optional<Json>& object, const char* key)
{
    if (!object || !object->contains(key) || !(*object)[key].is_string())
        return QStringLiteral("<none>");
    return (*object)[key].get<QString>();
}

// The JSON text of one value of an answer.
QString valueOf(const std::optional<Json>& object, const char* key)
{
    return object && object->contains(key) ? WireJson::dump((*object)[key]) : QStringLiteral("<none>");
}

// The backend with two signed-in users, the app pointed at it.
class Backend {
public:
    Backend()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        CognitoArea& pool = backend.area<CognitoArea>();
        pool.addAccount(QStringLiteral("friend@talvio.app"), QStringLiteral("Password1!"));
        me = pool.signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        friendToken = pool.signInIdToken(QStringLiteral("friend@talvio.app"));
        myId = pool.validateIdToken(me)->userId;
        friendId = pool.validateIdToken(friendToken)->userId;
    }

    ApiTestFixture f;
    FakeBackend backend;
    QString me;
    QString friendToken;
    QString myId;
    QString friendId;
};

} // namespace

class TestVideoAreas : public QObject {
    Q_OBJECT

private slots:
    void matchmakingQueueProducesAScriptedPartner()
    {
        Backend b;
        const auto joined = wait(VideoChatApi::joinMatchmaking(b.me, { "faith" }));
        QCOMPARE(joined->status, QString("WAITING"));
        QVERIFY(joined->queueSessionId && joined->waitEstimate);
        QCOMPARE(wait(VideoChatApi::joinMatchmaking(b.me, { "faith" }))->status, QString("ALREADY_IN_QUEUE"));

        std::optional<MatchmakingStatus> status;
        for (int poll = 1; poll < MatchmakingArea::kPollsBeforeMatch; ++poll) {
            status = wait(VideoChatApi::getMatchmakingStatus(b.me));
            QCOMPARE(status->status, QString("WAITING"));
        }
        status = wait(VideoChatApi::getMatchmakingStatus(b.me));
        QVERIFY(status->isMatched());
        QCOMPARE(status->partnerName, std::optional<QString>("Maya"));
        QCOMPARE(status->partnerUserId, std::optional<QString>("partner-maya"));
        QCOMPARE(status->confirmationStatus, std::optional<QString>("pending"));
        const QString roomId = *status->roomId;

        // The partner looks, then accepts.
        QCOMPARE(valueOf(wait(VideoChatApi::matchPreviewStatus(roomId, b.me)), "partner_accepted"), QString("false"));
        QCOMPARE(valueOf(wait(VideoChatApi::matchPreviewStatus(roomId, b.me)), "partner_accepted"), QString("true"));
        const auto peek = wait(VideoChatApi::respondToMatch("peep", roomId, b.me, "key-1"));
        QCOMPARE(text(peek, "status"), QString("peep_started"));
        QCOMPARE(ChimeCredentials::fromJson(peek->at("chime_credentials")).meeting.externalMeetingId,
            std::optional<QString>(roomId));
        QCOMPARE(text(wait(VideoChatApi::respondToMatch("peep", roomId, b.me, "key-1")), "status"),
            QString("duplicate_action"));
        QCOMPARE(text(wait(VideoChatApi::respondToMatch("accept", roomId, b.me)), "status"), QString("both_accepted"));
        QCOMPARE(wait(VideoChatApi::getMatchmakingStatus(b.me))->confirmationStatus,
            std::optional<QString>("both_accepted"));

        // Into the room, and out after a successful conversation.
        const auto credentials = wait(VideoChatApi::joinRoom(roomId, b.me));
        QCOMPARE(credentials->attendee.externalUserId, std::optional<QString>(b.myId));
        QCOMPARE(credentials->meeting.meetingId,
            ChimeCredentials::fromJson(peek->at("chime_credentials")).meeting.meetingId);
        QVERIFY(wait(VideoChatApi::endSession(95, roomId, b.me)));
        QCOMPARE(wait(VideoChatApi::getSuccessfulConnectionCount(b.me)), std::optional<qint64>(1));
        QVERIFY(wait(VideoChatApi::leaveMatchmaking(status->queueSessionId, "user_cancelled", b.me)));
        QVERIFY(wait(VideoChatApi::getMatchmakingStatus(b.me))->isNotInQueue());
        // Another user's queue is their own.
        QVERIFY(wait(VideoChatApi::getMatchmakingStatus(b.friendToken))->isNotInQueue());
    }

    void refusalsOfTheQueue()
    {
        Backend b;
        // Three peeks a day.
        wait(VideoChatApi::joinMatchmaking(b.me, {}));
        std::optional<MatchmakingStatus> status;
        for (int poll = 0; poll < MatchmakingArea::kPollsBeforeMatch; ++poll)
            status = wait(VideoChatApi::getMatchmakingStatus(b.me));
        for (int peek = 0; peek < MatchmakingArea::kPeepsPerDay; ++peek)
            QCOMPARE(text(wait(VideoChatApi::respondToMatch("peep", *status->roomId, b.me)), "status"),
                QString("peep_started"));
        const auto refused = wait(VideoChatApi::respondToMatch("peep", *status->roomId, b.me));
        QCOMPARE(text(refused, "status"), QString("daily_peep_limit_reached"));
        QCOMPARE(text(wait(VideoChatApi::respondToMatch("decline", *status->roomId, b.me)), "status"),
            QString("match_failed"));

        // A group search without a party, and a restricted account.
        MatchmakingJoinOptions group;
        group.matchMode = "group";
        QCOMPARE(wait(VideoChatApi::joinMatchmaking(b.friendToken, {}, group))->status, QString("SOLO_UNAVAILABLE"));
        b.backend.area<SafetyArea>().restrict(b.friendId);
        QCOMPARE(wait(VideoChatApi::joinMatchmaking(b.friendToken, {}))->status, QString("RESTRICTED"));
        // Without a valid token nothing is answered.
        QVERIFY(!wait(VideoChatApi::getMatchmakingStatus("not-a-token")));
    }

    void publicRoomsAndExtensions()
    {
        Backend b;
        const QList<VideoRoom> found = wait(VideoChatApi::searchRooms("book", b.me));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().roomName, std::optional<QString>("Sunday Book Club"));
        QCOMPARE(found.first().currentParticipantCount, 1);

        const auto created = wait(VideoChatApi::createRoom("Evening Psalms", b.me));
        QCOMPARE(created->maxParticipants, 50);
        QCOMPARE(created->creatorUserId, std::optional<QString>(b.myId));
        QVERIFY(wait(VideoChatApi::joinRoom(created->roomId, b.me)));
        QVERIFY(wait(VideoChatApi::joinRoom(created->roomId, b.friendToken)));
        QCOMPARE(wait(VideoChatApi::getRoomDetails(created->roomId, b.me))->currentParticipantCount, 2);
        QCOMPARE(wait(VideoChatApi::searchRooms("psalms", b.friendToken)).size(), 1);
        QCOMPARE(wait(VideoChatApi::getVideoHistory(b.friendToken)).first().roomId, created->roomId);

        const auto granted = wait(
            VideoChatApi::requestGroupExtension("group", "thirtyMinutes", "group_cover_all", created->roomId, b.me));
        QCOMPARE(valueOf(granted, "extension_granted"), QString("true"));
        QCOMPARE(
            valueOf(wait(VideoChatApi::getGroupExtensionStatus(created->roomId, b.friendToken)), "extension_active"),
            QString("true"));

        QVERIFY(wait(VideoChatApi::leaveRoom(created->roomId, b.me)));
        QVERIFY(wait(VideoChatApi::leaveRoom(created->roomId, b.friendToken)));
        QCOMPARE(wait(VideoChatApi::getRoomDetails(created->roomId, b.me))->status, QString("ENDED"));
        LogCapture logs;
        QVERIFY(!wait(VideoChatApi::joinRoom(created->roomId, b.me)));
        QVERIFY(!wait(VideoChatApi::getRoomDetails("room-none", b.me)));
        QCOMPARE(logs.toasts(), QStringList { "This room has ended" });
    }

    void partiesWithShareCodes()
    {
        Backend b;
        LogCapture logs;
        const auto party = wait(PartyService::createParty("friends", b.me));
        const QString partyId = text(party, "party_id");
        const QString code = text(party, "share_code");
        QCOMPARE(code.size(), 6);

        // The code is looked up without signing in.
        QCOMPARE(text(wait(PublicPartyService::getPartyByShareCode(code)), "party_id"), partyId);
        QCOMPARE(text(wait(PartyService::joinParty(partyId, b.friendToken)), "status"), QString("lobby"));
        QVERIFY(wait(PartyService::inviteToParty("partner-jonah", partyId, b.me)));
        QVERIFY(wait(PartyService::muteMember(b.friendId, true, partyId, b.me)));
        auto status = wait(PartyService::getPartyStatus(partyId, b.friendToken));
        QCOMPARE(valueOf(status, "muted_members"), QString("[\"%1\"]").arg(b.friendId));
        QCOMPARE(valueOf(status, "total_participants"), QString("2"));

        QVERIFY(!wait(PartyService::startPartyMatchmaking(partyId, b.friendToken)));
        QCOMPARE(text(wait(PartyService::startPartyMatchmaking(partyId, b.me)), "status"), QString("queued"));
        for (int poll = 1; poll < PartyArea::kPollsBeforeMatch; ++poll)
            QCOMPARE(text(wait(PartyService::getPartyStatus(partyId, b.me)), "status"), QString("queued"));
        status = wait(PartyService::getPartyStatus(partyId, b.me));
        QCOMPARE(text(status, "status"), QString("matched"));
        QVERIFY(wait(VideoChatApi::joinRoom(text(status, "room_id"), b.friendToken)));

        QVERIFY(wait(PartyService::leaveParty(partyId, b.me)));
        QVERIFY(!wait(PublicPartyService::getPartyByShareCode(code)));
        QVERIFY(!wait(PartyService::joinParty(partyId, b.friendToken)));
        QCOMPARE(logs.toasts(), QStringList({ "Invite sent!", "Failed to start matchmaking", "This party has ended" }));
    }

    void callsRingAndEnd()
    {
        Backend b;
        // A made-up friend picks up on the second poll.
        const QString scripted = text(wait(CallApiService::initiateCall("video", "partner-maya", b.me)), "call_id");
        QCOMPARE(wait(CallApiService::getCallStatus(scripted, b.me))->status, QString("ringing"));
        const auto picked = wait(CallApiService::getCallStatus(scripted, b.me));
        QVERIFY(picked->isAnswered() && picked->roomId);

        // A real friend answers, or declines.
        const QString call = text(wait(CallApiService::initiateCall("audio", b.friendId, b.me)), "call_id");
        const auto answered = wait(CallApiService::answerCall(call, b.friendToken));
        const auto callerSees = wait(CallApiService::getCallStatus(call, b.me));
        QVERIFY(callerSees->isAnswered());
        QCOMPARE(callerSees->roomId, std::optional<QString>(answered->roomId));
        const QString declined = text(wait(CallApiService::initiateCall("video", b.friendId, b.me)), "call_id");
        QVERIFY(!wait(CallApiService::declineCall(declined, b.me))); // only the callee declines
        QVERIFY(wait(CallApiService::declineCall(declined, b.friendToken)));
        QVERIFY(wait(CallApiService::getCallStatus(declined, b.me))->isDeclined());
        const QString cancelled = text(wait(CallApiService::initiateCall("video", b.friendId, b.me)), "call_id");
        QVERIFY(wait(CallApiService::cancelCall(cancelled, b.me)));
        QVERIFY(!wait(CallApiService::answerCall(cancelled, b.friendToken)));

        // Nobody answers for 45 s.
        const QString unanswered = text(wait(CallApiService::initiateCall("video", b.friendId, b.me)), "call_id");
        b.f.clock.advance(CallArea::kRingTimeoutMs);
        const auto timedOut = wait(CallApiService::getCallStatus(unanswered, b.me));
        QVERIFY(timedOut->isTimedOut() && timedOut->isTerminal());
    }

    void safetyReportsFramesAndFeedback()
    {
        Backend b;
        const SafetyApi api(EnvConfig::apiBaseUrl());
        QVERIFY(wait(api.reportUser(std::nullopt, ReportType::spam, b.friendId, b.me, "room-1")).success());
        QCOMPARE(*wait(api.reportUser("again", ReportType::spam, b.friendId, b.me, "room-1")).error(),
            QString("You have already reported this user"));
        QCOMPARE(WireJson::dump(b.backend.area<SafetyArea>().reports().first()["description"]),
            QString("\"User reported for Spam\""));
        QCOMPARE(*wait(api.reportUser(std::nullopt, ReportType::spam, b.myId, b.me)).error(),
            QString("You cannot report yourself"));

        const auto safe = wait(api.analyzeFrame("aGVsbG8=", "room-1", 4.5, b.me, b.myId));
        QCOMPARE(*safe.data(), FrameAnalysisResult::safeDefault());
        QCOMPARE(*wait(api.analyzeFrame("", "room-1", 4.5, b.me, b.myId)).error(), QString("Frame analysis failed"));
        b.backend.area<SafetyArea>().restrict(b.myId);
        const auto removed = wait(api.analyzeFrame("aGVsbG8=", "room-1", 9.0, b.me, b.myId));
        QVERIFY(removed.data()->banApplied);
        QCOMPARE(removed.data()->cadenceSeconds, 0);

        QVERIFY(wait(api.submitFeedbackV2(
                         "room-1", b.friendId, "loved_it", { "kind" }, {}, std::nullopt, "primary", false, b.me))
                    .success());
        QVERIFY(wait(api.submitFeedbackV2("room-1", b.friendId, "loved_it", {}, {}, "Lovely", "final", true, b.me))
                    .success());
        QCOMPARE(
            *wait(api.submitFeedbackV2("room-1", b.friendId, "meh", {}, {}, std::nullopt, "final", true, b.me)).error(),
            QString("Feedback already submitted for this session"));
    }

    void matchingSignalsAndHeart()
    {
        Backend b;
        OnboardingSignals signalValues;
        signalValues.lifeStage = "student";
        signalValues.denomination = "Baptist";
        QVERIFY(wait(MatchingApi::updateOnboardingSignals(signalValues, b.me)));
        const QMap<QString, QString> stored = wait(MatchingApi::getOnboardingSignals(b.me));
        QCOMPARE(stored.value("life_stage"), QString("student"));
        QCOMPARE(stored.value("denomination"), QString("Baptist"));
        QCOMPARE(stored.value("city", "<absent>"), QString(""));
        QVERIFY(wait(MatchingApi::getOnboardingSignals(b.friendToken)).value("life_stage").isEmpty());
        QVERIFY(!wait(MatchingApi::getHeartText(b.me)).value_or(QString()).isEmpty());
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestVideoAreas)
#include "tst_video_areas.moc"

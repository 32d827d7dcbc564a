#include "app/config/env_config.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/party_service.h"
#include "app/services/api/video_chat_api.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/friend_area.h"

#include <QTest>

class TestPartyArea : public QObject {
    Q_OBJECT

private slots:
    // What a lobby reads: a room for its voices, members with their names and join times, who
    // leads; a made-up friend who was invited comes in at the next poll; a matched party's group
    // accepts one by one at the respond route until it is ready to join.
    void aPartyFromLobbyToMatch()
    {
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString me = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        backend.area<CognitoArea>().addAccount(QStringLiteral("sam@talvio.app"), QStringLiteral("Password1!"));
        const QString sam = backend.area<CognitoArea>().signInIdToken(QStringLiteral("sam@talvio.app"));

        const Json created = *TaskTest::waitForTask(PartyService::createParty("make_friends", me));
        const QString partyId = created.at("party_id").get<QString>();
        const QString lobbyRoom = created.at("lobby_room_id").get<QString>();
        QVERIFY(!lobbyRoom.isEmpty());
        const Json host = created.at("members").at(0);
        QVERIFY(!host.at("display_name").get<QString>().isEmpty());
        QVERIFY(host.at("joined_at").is_string());
        QVERIFY(host.at("is_guest") == Json(false));
        QVERIFY(host.contains("avatar_url"));
        QVERIFY(TaskTest::waitForTask(VideoChatApi::joinRoom(lobbyRoom, me)).has_value());

        QVERIFY(TaskTest::waitForTask(PartyService::joinParty(partyId, me))->at("is_leader") == Json(true));
        const Json joined = *TaskTest::waitForTask(PartyService::joinParty(partyId, sam));
        QVERIFY(joined.at("is_leader") == Json(false));
        QCOMPARE(joined.at("lobby_room_id").get<QString>(), lobbyRoom);

        // The invite sheet lists the friends first: Maya is everyone's friend from then on.
        QVERIFY(TaskTest::waitForTask(FriendRequestService::instance().getFriends(me)).success());
        const QString maya = QString::fromLatin1(FriendArea::kSeedFriend);
        QVERIFY(TaskTest::waitForTask(PartyService::inviteToParty(maya, partyId, me)));
        const Json lobby = *TaskTest::waitForTask(PartyService::getPartyStatus(partyId, me));
        QCOMPARE(lobby.at("members").size(), 3u);
        QCOMPARE(lobby.at("members").at(2).at("user_id").get<QString>(), maya);

        QVERIFY(TaskTest::waitForTask(PartyService::startPartyMatchmaking(partyId, me)));
        Json status = Json::object();
        for (int poll = 0; poll < 5 && status.value("status", "") != "matched"; ++poll)
            status = *TaskTest::waitForTask(PartyService::getPartyStatus(partyId, me));
        QVERIFY(status.at("status") == Json("matched"));
        const QString room = status.at("room_id").get<QString>();
        // The lobby's count of the match and the answers' agree: the party and as many others.
        QVERIFY(status.at("total_participants") == Json(6));
        // Each signed-in member's acceptance counts once; a repeated answer adds nothing.
        QList<qint64> accepted;
        for (const QString& who : { me, sam, me }) {
            const Json reply = *TaskTest::waitForTask(VideoChatApi::respondToMatch("accept", room, who));
            accepted << reply.at("accepted_count").get<qint64>();
            QVERIFY(reply.at("total_participants") == Json(6));
            QVERIFY(reply.at("status") == Json("pending"));
        }
        QCOMPARE(accepted, (QList<qint64> { 1, 2, 2 }));
        // Everyone else (Maya and the other group) accepts in turn, one at each question.
        QString last;
        accepted.clear();
        for (int poll = 0; poll < 10 && last != QLatin1String("ready_to_join"); ++poll) {
            const Json reply = *TaskTest::waitForTask(VideoChatApi::matchPreviewStatus(room, me));
            accepted << reply.at("accepted_count").get<qint64>();
            last = reply.at("status").get<QString>();
        }
        QCOMPARE(accepted, (QList<qint64> { 3, 4, 5, 6 }));
        QCOMPARE(last, QStringLiteral("ready_to_join"));
        // A decline ends the match for everyone: the party is back in its lobby.
        const Json declined = *TaskTest::waitForTask(VideoChatApi::respondToMatch("decline", room, sam));
        QVERIFY(declined.at("status") == Json("match_failed"));
        QVERIFY(TaskTest::waitForTask(PartyService::getPartyStatus(partyId, me))->at("status") == Json("lobby"));
        EnvConfig::setApiBaseUrlOverride({});
    }
};

TALVIO_TEST_MAIN(TestPartyArea)
#include "tst_party_area.moc"

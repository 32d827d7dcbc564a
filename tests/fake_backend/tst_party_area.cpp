#include "app/config/env_config.h"
#include "app/features/connect/party_intent.h"
#include "app/models/dm_content.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/party_service.h"
#include "app/services/api/video_chat_api.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/friend_area.h"
#include "tools/fake-backend/party_area.h"

#include <QTest>

class TestPartyArea : public QObject {
    Q_OBJECT

private slots:
    // What a lobby reads: a room for its voices, members with their names and join times, who
    // leads; a made-up friend who was invited comes in at the next poll; a matched party counts its
    // own members and accepts one by one until it is ready to join.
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
        // The lobby's count of the match and the answers' agree: the party's own three members.
        QVERIFY(status.at("total_participants") == Json(3));
        // Each signed-in member's acceptance counts once.
        QList<qint64> accepted;
        for (const QString& who : { me, sam }) {
            const Json reply = *TaskTest::waitForTask(VideoChatApi::respondToMatch("accept", room, who));
            accepted << reply.at("accepted_count").get<qint64>();
            QVERIFY(reply.at("total_participants") == Json(3));
            QVERIFY(reply.at("status") == Json("pending"));
        }
        QCOMPARE(accepted, (QList<qint64> { 1, 2 }));
        // An acceptance given again asks how far the party has come: Maya, made up, accepts then.
        const Json again = *TaskTest::waitForTask(VideoChatApi::respondToMatch("accept", room, me));
        QVERIFY(again.at("accepted_count") == Json(3));
        QVERIFY(again.at("status") == Json("ready_to_join"));
        const Json asked = *TaskTest::waitForTask(VideoChatApi::matchPreviewStatus(room, sam));
        QVERIFY(asked.at("accepted_count") == Json(3) && asked.at("status") == Json("ready_to_join"));
        // A decline ends the match for everyone: the party is back in its lobby.
        const Json declined = *TaskTest::waitForTask(VideoChatApi::respondToMatch("decline", room, sam));
        QVERIFY(declined.at("status") == Json("match_failed"));
        QVERIFY(TaskTest::waitForTask(PartyService::getPartyStatus(partyId, me))->at("status") == Json("lobby"));
        EnvConfig::setApiBaseUrlOverride({});
    }

    // A party holds as many members as its intent allows, and its invitation says so: a study
    // group 12, any other party 4, as its lobby counts them.
    void sizeByIntent_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<int>("maxSize");
        QTest::newRow("make friends") << "make_friends" << 4;
        QTest::newRow("emotional support") << "emotional_support" << 4;
        QTest::newRow("bible study") << "bible_study" << 12;
    }
    void sizeByIntent()
    {
        QFETCH(QString, intent);
        QFETCH(int, maxSize);
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString me = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        const Json created = *TaskTest::waitForTask(PartyService::createParty(intent, me));
        const QString partyId = created.at("party_id").get<QString>();
        const QString invite = backend.area<PartyArea>().inviteContent(partyId, QStringLiteral("Demo"));
        const std::optional<DMPartyInvite> read = DMPartyInvite::read(invite);
        QVERIFY(read);
        QCOMPARE(read->maxSize, qint64(maxSize));
        QCOMPARE(read->memberCount, qint64(1));
        QCOMPARE(PartyIntent::maxPartySize(intent), maxSize);
        // Members beyond the limit are turned away.
        for (int member = 1; member < maxSize; ++member) {
            const QString email = QStringLiteral("member%1@talvio.app").arg(member);
            backend.area<CognitoArea>().addAccount(email, QStringLiteral("Password1!"));
            QVERIFY(TaskTest::waitForTask(
                PartyService::joinParty(partyId, backend.area<CognitoArea>().signInIdToken(email))));
        }
        backend.area<CognitoArea>().addAccount(QStringLiteral("late@talvio.app"), QStringLiteral("Password1!"));
        QVERIFY(!TaskTest::waitForTask(PartyService::joinParty(
            partyId, backend.area<CognitoArea>().signInIdToken(QStringLiteral("late@talvio.app")))));
        EnvConfig::setApiBaseUrlOverride({});
    }
};

TALVIO_TEST_MAIN(TestPartyArea)
#include "tst_party_area.moc"

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/connect/match_preview_views.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/party_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/fake_short_sound_player.h"
#include "tests/support/root_navigator.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/friend_area.h"

#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The demo user leads a party with Maya, a made-up friend, against the fake backend: the lobby
// starts the party's matchmaking and hands over to the waiting screen once the party is matched.
struct GroupMatchRig {
    ApiTestFixture f;
    FakeBackend backend;
    QString token;
    RootNavigator root;
    QPointer<PartyLobbyScreen> lobby;
    QPointer<MatchmakingWaitingScreen> waiting;
    QString partyId;
    QStringList toasts;

    GroupMatchRig()
    {
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeMeetingClient>());
        FakeShortSoundPlayer::install();
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString email = QString::fromLatin1(CognitoArea::kDemoEmail);
        token = backend.area<CognitoArea>().signInIdToken(email);
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(backend.area<CognitoArea>().accountState(email)->userId);
        root.navigator.show();
    }
    ~GroupMatchRig() { EnvConfig::setApiBaseUrlOverride({}); }

    bool until(const std::function<bool()>& done, qint64 maxMs = 30'000)
    {
        return ServerTime::runUntil(f.clock, done, maxMs);
    }
    QList<RecordedRequest> requests(const QString& path) { return backend.server().requestsTo(path); }
    QString partyPath(const char* tail) const
    {
        return QStringLiteral("/party/%1/%2").arg(partyId, QLatin1String(tail));
    }
    // The answers sent to the group's match, in order.
    QStringList responses()
    {
        QStringList sent;
        for (const RecordedRequest& request : requests(QStringLiteral("/video/matchmaking/respond")))
            sent << QString::fromStdString(request.json().value("response", ""));
        return sent;
    }

    // From a new lobby with Maya in it to the group preview on the waiting screen.
    bool matchAParty()
    {
        lobby = new PartyLobbyScreen(QStringLiteral("make_friends"));
        root.navigator.push(lobby);
        if (!until([this] { return lobby->controller()->partyId().has_value(); }))
            return false;
        partyId = *lobby->controller()->partyId();
        // Maya is everyone's friend once the friends are listed; invited, she comes in by herself.
        TaskTest::waitForTask(FriendRequestService::instance().getFriends(token));
        TaskTest::waitForTask(
            PartyService::inviteToParty(QString::fromLatin1(FriendArea::kSeedFriend), partyId, token));
        if (!until([this] { return lobby->controller()->members().size() == 2; }))
            return false;
        lobby->controller()->startMatchmaking();
        if (!until([this] {
                waiting = qobject_cast<MatchmakingWaitingScreen*>(root.navigator.currentScreen());
                return waiting && waiting->contentKey() == QLatin1String("party_match_preview");
            }))
            return false;
        QObject::connect(&waiting->controller(), &MatchmakingWaitingController::toastRequested, &root.navigator,
            [this](const QString& text) { toasts << text; });
        return true;
    }
};

} // namespace

// A party's group match, from the lobby and back: the preview counts the party as it is, and a
// match that does not go ahead returns the party to its lobby, never past it.
class TestPartyGroupMatch : public QObject {
    Q_OBJECT

private slots:
    void backToTheLobby_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("responses");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("the countdown runs out")
            << "time-out" << QStringList { "decline" } << QStringList { "Time expired. Returning to party..." };
        QTest::newRow("the decline button") << "decline" << QStringList { "decline" } << QStringList();
    }
    void backToTheLobby()
    {
        QFETCH(QString, way);
        GroupMatchRig rig;
        QVERIFY(rig.matchAParty());
        const QString partyId = rig.partyId;
        QVERIFY(!rig.lobby);
        auto* preview = qobject_cast<GroupPreviewView*>(rig.waiting->currentView());
        QVERIFY(preview);
        // The party of two is two people.
        QCOMPARE(preview->sizeLabel()->text(), QStringLiteral("2 people"));
        QCOMPARE(rig.root.navigator.depth(), 2);

        if (way == QLatin1String("time-out"))
            QVERIFY(ServerTime::run(rig.f.clock, MatchmakingWaitingController::kPreviewSeconds * 1000 + 500));
        else
            preview->declineButton()->click();
        QVERIFY(rig.until([&] { return !rig.waiting; }, 5000));

        // The lobby of the same party stands where the waiting screen stood, over the same screen.
        auto* again = qobject_cast<PartyLobbyScreen*>(rig.root.navigator.currentScreen());
        QVERIFY(again);
        QCOMPARE(again->intent, QStringLiteral("make_friends"));
        QCOMPARE(again->partyId, std::optional<QString>(partyId));
        QCOMPARE(rig.root.navigator.depth(), 2);
        rig.lobby = again;
        QVERIFY(rig.until([&] { return !again->controller()->isLoading(); }, 5000));
        QCOMPARE(again->controller()->members().size(), 2);
        QVERIFY(again->controller()->isLeader());
        QVERIFY(!again->controller()->isSearching());

        // Nothing is left running: no more answers, no leave, no second party, and the lobby
        // polls its party, which is in its lobby again.
        const int polls = int(rig.requests(rig.partyPath("status")).size());
        QVERIFY(ServerTime::run(rig.f.clock, 1000));
        QVERIFY(rig.until([&] { return rig.requests(rig.partyPath("status")).size() > polls + 2; }, 15'000));
        QCOMPARE(rig.root.navigator.currentScreen(), again);
        QTEST(rig.responses(), "responses");
        QTEST(rig.toasts, "toasts");
        QCOMPARE(rig.requests(rig.partyPath("join")).size(), 1);
        QCOMPARE(rig.requests(rig.partyPath("leave")).size(), 0);
        QCOMPARE(rig.requests(QStringLiteral("/party/create")).size(), 1);
        QVERIFY(rig.requests(QStringLiteral("/video/room/matchPreviewStatus")).isEmpty());
        const Json status = *TaskTest::waitForTask(PartyService::getPartyStatus(partyId, rig.token));
        QVERIFY(status.at("status") == Json("lobby"));
    }

    // After the accept the party's wait gives its acceptance again every 2 s and reads from that
    // answer how many have accepted, until everyone has.
    void theWaitAcceptsAgain()
    {
        GroupMatchRig rig;
        QVERIFY(rig.matchAParty());
        auto* preview = qobject_cast<GroupPreviewView*>(rig.waiting->currentView());
        QVERIFY(preview);
        preview->acceptButton()->click();
        QVERIFY(rig.until([&] { return rig.waiting->contentKey() == QLatin1String("party_waiting"); }, 5000));
        QCOMPARE(rig.waiting->controller().acceptedCount(), 1);
        QCOMPARE(rig.waiting->controller().totalParticipants(), 2);
        QVERIFY(rig.until([&] { return rig.waiting->contentKey() == QLatin1String("matchFound"); }, 5000));
        QCOMPARE(rig.waiting->controller().acceptedCount(), 2);
        QCOMPARE(rig.responses(), (QStringList { "accept", "accept" }));
        QVERIFY(rig.requests(QStringLiteral("/video/room/matchPreviewStatus")).isEmpty());
    }
};

TALVIO_TEST_MAIN(TestPartyGroupMatch)
#include "tst_party_group_match.moc"

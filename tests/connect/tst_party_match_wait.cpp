#include "app/features/connect/matchmaking_waiting_controller.h"
#include "tests/connect/waiting_search.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QTest>

// A group's match after the lobby: its accept, and the wait for the others with its limits.
class TestPartyMatchWait : public QObject {
    Q_OBJECT

private slots:
    void partyAccept_data()
    {
        QTest::addColumn<QString>("intent");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<MatchmakingState>("state");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("closes");
        QTest::newRow("ready") << "bible_study"
                               << "ready_to_join" << MatchmakingState::matchFound
                               << "Group video is not yet available on this platform" << 0;
        QTest::newRow("failed") << "bible_study"
                                << "match_failed" << MatchmakingState::matchPreview
                                << "Someone declined. Returning to party..." << 1;
        QTest::newRow("waiting without limit") << "bible_study"
                                               << "pending" << MatchmakingState::waitingForPartner << QString() << 0;
        QTest::newRow("friends: 25 s limit")
            << "make_friends"
            << "pending" << MatchmakingState::waitingForPartner << "Not everyone accepted. Returning to party..." << 1;
    }

    void partyAccept()
    {
        QFETCH(QString, intent);
        QFETCH(QString, answer);
        QFETCH(MatchmakingState, state);
        QFETCH(QString, toast);
        QFETCH(int, closes);
        MatchmakingWaitingOptions party;
        party.partyId = "party-1";
        party.partyIntent = intent;
        party.groupSize = 4;
        party.roomId = "room-p";
        Search s(party, false);
        QCOMPARE(s.controller->currentState(), MatchmakingState::matchPreview);
        QCOMPARE(s.controller->countdownRemaining(), intent == "make_friends" ? 20 : 0);
        s.f.server.on("POST", kRespond, FakeResponse::json({ { "status", answer.toStdString() } }));
        TaskTest::waitForTask(s.controller->acceptMatch());
        if (state == MatchmakingState::waitingForPartner) {
            QCOMPARE(s.controller->acceptedCount(), 1);
            QCOMPARE(s.controller->totalParticipants(), 4);
        }
        s.run(30'000);
        QCOMPARE(s.controller->currentState(), state);
        QCOMPARE(s.toasts, toast.isEmpty() ? QStringList() : QStringList { toast });
        QCOMPARE(s.closes, closes);
        QCOMPARE(s.count(kQueueStatus), 0);
        // One tap, one answer: the wait asks the group's status, it does not answer again.
        QCOMPARE(s.count(kRespond), 1);
        if (answer == "pending" && intent == "bible_study")
            QVERIFY(s.count(kPreview) >= 10);
    }

    // The wait after a group's accept reads the preview status: its counts, its status, and
    // failing a status, its flags.
    void partyWaitReadsTheGroupStatus_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<MatchmakingState>("state");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("closes");
        QTest::newRow("counts") << QByteArray(R"({"status":"pending","accepted_count":3,"total_participants":5})")
                                << MatchmakingState::waitingForPartner << 3 << 0;
        QTest::newRow("all accepted") << QByteArray(R"({"status":"all_accepted","accepted_count":5})")
                                      << MatchmakingState::matchFound << 5 << 0;
        QTest::newRow("only the flag: accepted")
            << QByteArray(R"({"partner_accepted":true})") << MatchmakingState::matchFound << 1 << 0;
        QTest::newRow("only the flag: declined")
            << QByteArray(R"({"partner_declined":true})") << MatchmakingState::waitingForPartner << 1 << 1;
        QTest::newRow("a status outweighs the flag") << QByteArray(R"({"status":"pending","partner_accepted":true})")
                                                     << MatchmakingState::waitingForPartner << 1 << 0;
    }
    void partyWaitReadsTheGroupStatus()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, closes);
        MatchmakingWaitingOptions party;
        party.partyId = "party-1";
        party.partyIntent = "bible_study";
        party.groupSize = 4;
        party.roomId = "room-p";
        Search s(party, false);
        TaskTest::waitForTask(s.controller->acceptMatch());
        QCOMPARE(s.controller->currentState(), MatchmakingState::waitingForPartner);
        s.f.server.on("GET", kPreview, FakeResponse::json(Json::parse(answer.constData())));
        s.run(2500);
        QTEST(s.controller->currentState(), "state");
        QTEST(s.controller->acceptedCount(), "accepted");
        QCOMPARE(s.controller->totalParticipants(), answer.contains("total_participants") ? 5 : 4);
        QCOMPARE(s.closes, closes);
        QCOMPARE(s.toasts,
            closes ? QStringList { QStringLiteral("Match didn't go through. Returning to party...") } : QStringList());
        QCOMPARE(s.count(kRespond), 1);
    }
};

TALVIO_TEST_MAIN(TestPartyMatchWait)
#include "tst_party_match_wait.moc"

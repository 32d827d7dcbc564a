/*
 * Takes a party of four through the matchmaking controller against a fake server and checks what
 * the accept leads to. Both tests build a Search from party options, accept the match, let time
 * pass and then read the controller's state, the toasts, the closes and the requests sent. The
 * first test varies the intent and the answer given to the accepts. The second changes the answer
 * after the first accept, so that it reaches the controller during the wait.
 */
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
        // Readiness moves the state on and brings a toast, but does not close the screen.
        QTest::newRow("ready") << "bible_study"
                               << "ready_to_join" << MatchmakingState::matchFound
                               << "Group video is not yet available on this platform" << 0;
        // A failure in answer to the first accept leaves the state at the preview and asks once to
        // close.
        QTest::newRow("failed") << "bible_study"
                                << "match_failed" << MatchmakingState::matchPreview
                                << "Someone declined. Returning to party..." << 1;
        QTest::newRow("waiting without limit") << "bible_study"
                                               << "pending" << MatchmakingState::waitingForPartner << QString() << 0;
        // The limit closes the screen without changing the state, so waitingForPartner is expected
        // here as well.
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
        // The preview counts down from 20 for friends; with the other intent there is no
        // countdown.
        QCOMPARE(s.controller->countdownRemaining(), intent == "make_friends" ? 20 : 0);
        // This answer stays in place for the repeats too, so a "pending" row remains pending
        // throughout the run.
        s.f.server.on("POST", kRespond, FakeResponse::json({ { "status", answer.toStdString() } }));
        TaskTest::waitForTask(s.controller->acceptMatch());
        // The answer carries no counts: the 1 is the user's own acceptance, the 4 comes from
        // groupSize.
        if (state == MatchmakingState::waitingForPartner) {
            QCOMPARE(s.controller->acceptedCount(), 1);
            QCOMPARE(s.controller->totalParticipants(), 4);
        }
        // 30 s goes past the 25 s limit of the friends row and gives the unlimited row time for
        // about 15 repeats.
        s.run(30'000);
        QCOMPARE(s.controller->currentState(), state);
        QCOMPARE(s.toasts, toast.isEmpty() ? QStringList() : QStringList { toast });
        QCOMPARE(s.closes, closes);
        // The party starts at its preview with a room already given, so the queue is not polled.
        QCOMPARE(s.count(kQueueStatus), 0);
        // The wait gives its acceptance again every 2 s; it never asks the preview status.
        QCOMPARE(s.count(kPreview), 0);
        // A settled match is accepted once. Over 30 s the wait gives the first accept and up to 30
        // / 2 = 15 repeats; over 25 s it gives the first and 12. The bounds leave room for one
        // call fewer.
        if (state != MatchmakingState::waitingForPartner)
            QCOMPARE(s.count(kRespond), 1);
        else if (intent == "bible_study")
            QVERIFY(s.count(kRespond) >= 15);
        else
            QVERIFY(s.count(kRespond) >= 12);
        for (const QString& line : s.sent().filter(kRespond))
            QCOMPARE(line, "POST " + kRespond + " accept");
    }

    // The wait after a group's accept sends "accept" again every 2 s and reads the counts and the
    // status of that answer; the preview status, whatever it says, is not asked.
    void partyWaitReadsTheAnswerToTheAccept_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<MatchmakingState>("state");
        QTest::addColumn<int>("accepted");
        QTest::addColumn<int>("closes");
        QTest::newRow("counts") << QByteArray(R"({"status":"pending","accepted_count":3,"total_participants":5})")
                                << MatchmakingState::waitingForPartner << 3 << 0;
        // Without a total in the answer the group size stays, so this row ends with 5 accepted and
        // a total of 4.
        QTest::newRow("all accepted") << QByteArray(R"({"status":"all_accepted","accepted_count":5})")
                                      << MatchmakingState::matchFound << 5 << 0;
        QTest::newRow("ready to join") << QByteArray(R"({"status":"ready_to_join"})") << MatchmakingState::matchFound
                                       << 1 << 0;
        // Unlike a failure in answer to the first accept, one found during the wait keeps the
        // state and just closes.
        QTest::newRow("match failed") << QByteArray(R"({"status":"match_failed"})")
                                      << MatchmakingState::waitingForPartner << 1 << 1;
        QTest::newRow("flags are not a status") << QByteArray(R"({"partner_accepted":true,"partner_declined":true})")
                                                << MatchmakingState::waitingForPartner << 1 << 0;
    }
    void partyWaitReadsTheAnswerToTheAccept()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, closes);
        MatchmakingWaitingOptions party;
        party.partyId = "party-1";
        party.partyIntent = "bible_study";
        party.groupSize = 4;
        party.roomId = "room-p";
        Search s(party, false);
        // What the preview status would say, were it asked.
        s.f.server.on("GET", kPreview,
            FakeResponse::json(
                { { "status", "match_failed" }, { "partner_declined", true }, { "accepted_count", 9 } }));
        TaskTest::waitForTask(s.controller->acceptMatch());
        QCOMPARE(s.controller->currentState(), MatchmakingState::waitingForPartner);
        QCOMPARE(s.count(kRespond), 1);
        // Set after the first accept, so that the repeat is the first call to get the row's
        // answer.
        s.f.server.on("POST", kRespond, FakeResponse::json(Json::parse(answer.constData())));
        // 2.5 s takes in the repeat at 2 s but not the one at 4 s, hence exactly two accepts
        // below.
        s.run(2500);
        QCOMPARE(s.count(kRespond), 2);
        // QTEST compares with the row's column by name, which is why "state" and "accepted" are
        // not fetched above.
        QTEST(s.controller->currentState(), "state");
        QTEST(s.controller->acceptedCount(), "accepted");
        QCOMPARE(s.controller->totalParticipants(), answer.contains("total_participants") ? 5 : 4);
        QCOMPARE(s.closes, closes);
        QCOMPARE(s.toasts,
            closes ? QStringList { QStringLiteral("Match didn't go through. Returning to party...") } : QStringList());
        QCOMPARE(s.count(kPreview), 0);
        QCOMPARE(s.sent().filter(kRespond), QStringList(2, "POST " + kRespond + " accept"));
    }
};

// The .moc include that follows holds the meta-object code which Q_OBJECT needs for a class
// declared in a .cpp file.
TALVIO_TEST_MAIN(TestPartyMatchWait)
#include "tst_party_match_wait.moc"

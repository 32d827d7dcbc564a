/*
 * Drives the join screen inside a navigator against canned server answers, from the lookup of a
 * code to the lobby that follows. One table fixes the session, the lookup answer and the join
 * answer, and names either the text the user reads or the intent of the lobby. A visible join
 * button marks a lookup that found a party, and only a click on it may send the join. A second
 * test goes back from that same point and checks that the party was never joined.
 */
#include "app/core/navigation/navigator.h"
#include "app/features/connect/party_join_by_code_controller.h"
#include "app/features/connect/party_join_by_code_screen.h"
#include "app/features/connect/party_lobby_screen.h"
#include "tests/connect/party_rig.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"

#include <QAbstractButton>
#include <QTest>

class TestPartyJoinByCode : public QObject {
    Q_OBJECT

private slots:
    // The column joins counts what the screen itself sends: 0 where the lookup already ends the
    // matter, 1 once the button was pressed, even if the join is then refused. In the rows with 0
    // the join status has no effect. Exactly one of text and lobbyIntent is filled per row, and
    // the test branches on that.
    void joinByCode_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("lookupStatus");
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<int>("joinStatus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lobbyIntent");
        QTest::addColumn<int>("joins");
        const QString found = R"({"party_id":"party-1","intent":"bible_study"})";
        const QString notFound = QStringLiteral("Party not found or has expired.");
        QTest::newRow("no session") << false << 200 << found << 200 << "Please log in first to join a party."
                                    << QString() << 0;
        QTest::newRow("unknown code") << true << 404 << R"({"error":"Party not found"})" << 200 << notFound << QString()
                                      << 0;
        // A successful answer without a party id reads to the user like an unknown code, since
        // there is nothing to join.
        QTest::newRow("no party id") << true << 200 << R"({"intent":"bible_study"})" << 200 << notFound << QString()
                                     << 0;
        QTest::newRow("join refused") << true << 200 << found << 409
                                      << "Failed to join party. It may be full or already started." << QString() << 1;
        // Without an intent in the lookup answer the lobby falls back to make_friends.
        QTest::newRow("no intent") << true << 200 << R"({"party_id":"party-1"})" << 200 << QString() << "make_friends"
                                   << 1;
        QTest::newRow("joined") << true << 200 << found << 200 << QString() << "bible_study" << 1;
    }
    // The code is looked up as it came and without the session; the user sees the party's kind
    // and decides; a joined party's lobby takes the join screen's place.
    void joinByCode()
    {
        QFETCH(bool, signedIn);
        QFETCH(int, lookupStatus);
        QFETCH(QString, lookup);
        QFETCH(int, joinStatus);
        QFETCH(QString, lobbyIntent);
        PartyRig rig;
        // The session is emptied before the screen exists, so its first lookup already finds
        // nobody signed in and no request goes out.
        if (!signedIn)
            PartyRig::signIn(QString(), QString());
        rig.f.server.on("GET", "/party/info/ab C7", FakeResponse::json(WireJson::parse(lookup), lookupStatus));
        rig.answerJoin({ { "party_id", "party-1" }, { "members", Json::array() } }, joinStatus);
        RootNavigator root;
        root.navigator.show();
        auto* screen = new PartyJoinByCodeScreen(QStringLiteral("ab C7"));
        root.navigator.push(screen);
        // The lobby takes this screen's place and the screen may be deleted with that, so later
        // waits must ask the guard before they touch the raw pointer.
        QPointer<PartyJoinByCodeScreen> guard(screen);
        QVERIFY(rig.runUntil([&] { return !screen->controller()->isLoading(); }));
        const QList<RecordedRequest> lookups = rig.f.server.requestsTo(QStringLiteral("/party/info/ab C7"), "GET");
        QCOMPARE(lookups.size(), signedIn ? 1 : 0);
        if (signedIn)
            QVERIFY(lookups.constFirst().header("Authorization").isEmpty());

        // Rows whose lookup failed skip this block. For the others the join count must still be 0
        // here, which shows that finding a party does not enter it.
        if (screen->joinButton()->isVisible()) {
            QCOMPARE(rig.requests(QStringLiteral("/party/party-1/join")), 0);
            QCOMPARE(screen->shownText(), QStringLiteral("You have been invited to join this party."));
            QTest::mouseClick(screen->joinButton(), Qt::LeftButton);
            QVERIFY(rig.runUntil([&] { return !guard || !screen->controller()->isLoading(); }));
        }
        QFETCH(int, joins);
        const int sent = rig.requests(QStringLiteral("/party/party-1/join"));
        // A lobby that opened joins once more itself, sooner or later.
        if (lobbyIntent.isEmpty())
            QCOMPARE(sent, joins);
        else
            QVERIFY2(sent == joins || sent == joins + 1, qPrintable(QString::number(sent)));
        if (lobbyIntent.isEmpty()) {
            QVERIFY(guard);
            QCOMPARE(root.navigator.currentScreen(), screen);
            QTEST(screen->shownText(), "text");
            QVERIFY(screen->backButton()->isVisible());
            QTest::mouseClick(screen->backButton(), Qt::LeftButton);
            QCOMPARE(root.top(), QStringLiteral("home"));
            return;
        }
        auto* lobby = qobject_cast<PartyLobbyScreen*>(root.navigator.currentScreen());
        QVERIFY(lobby);
        QCOMPARE(lobby->intent, lobbyIntent);
        QCOMPARE(lobby->partyId, QStringLiteral("party-1"));
        // Home and lobby make two. A depth of 3 would mean the join screen still lies under the
        // lobby.
        QCOMPARE(root.navigator.depth(), 2);
        // The lobby joins once more for its own details.
        QVERIFY(rig.runUntil([&] { return rig.requests(QStringLiteral("/party/party-1/join")) == 2; }));
    }

    void goBackLeavesBeforeJoining()
    {
        PartyRig rig;
        rig.f.server.on("GET", "/party/info/CODE42", FakeResponse::json({ { "party_id", "party-1" } }));
        RootNavigator root;
        root.navigator.show();
        auto* screen = new PartyJoinByCodeScreen(QStringLiteral("CODE42"));
        root.navigator.push(screen);
        QVERIFY(rig.runUntil([&] { return screen->joinButton()->isVisible(); }));
        QVERIFY(screen->backButton()->isVisible());
        QTest::mouseClick(screen->backButton(), Qt::LeftButton);
        QCOMPARE(root.top(), QStringLiteral("home"));
        // Time passes before the count, so that a join sent late by the abandoned screen would
        // still be seen.
        rig.run(500);
        QCOMPARE(rig.requests(QStringLiteral("/party/party-1/join")), 0);
    }
};

TALVIO_TEST_MAIN(TestPartyJoinByCode)
#include "tst_party_join_by_code.moc"

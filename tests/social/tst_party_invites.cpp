/*
 * Follows a party invitation from the last message of a direct-message channel to a card on the
 * invites screen and on into a lobby. The early cases build channels in memory, parse them with
 * PartyInviteItem::read and check the item's wording and the PartyInviteCard made from it. Two
 * cases run PartyInvitesController against a scripted local server, and the last drives the whole
 * screen against FakeBackend. The networked cases set up ApiTestFixture first and store a token in
 * the shared UserSession before they load any invites.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/connect/party_lobby_screen.h"
#include "app/features/social/inbox/party_invite_card.h"
#include "app/features/social/inbox/party_invites_controller.h"
#include "app/features/social/inbox/party_invites_screen.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/party_service.h"
#include "packages/design_system/foundation/filled_button.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/root_navigator.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QPointer>
#include <QTest>

namespace {

using Json = nlohmann::ordered_json;

// Ids derive from the one given: "c" yields the ARN "arn:channel/c" and the participant "u-c". The
// sender is separate from that participant, because it alone decides whether an invitation counts
// as the user's own. Content goes in untouched, so ordinary messages can be built as well.
DMChannel inviteChannel(const QString& id, const QString& content, std::optional<qint64> minutesAgo = 1,
    const QString& sender = QStringLiteral("host"))
{
    DMChannel c;
    c.channelId = id;
    c.channelArn = QStringLiteral("arn:channel/") + id;
    c.participants = { DMParticipant { QStringLiteral("u-") + id, QStringLiteral("Maya"), std::nullopt, false } };
    c.lastMessage = DMMessagePreview { content, sender };
    // With nullopt the channel keeps no time at all, which the sorting check in loading() needs.
    // Otherwise minutes become microseconds: 60 minutes are 60 * 60'000'000 = 3'600'000'000, too
    // large for 32 bits, so the count is a qint64.
    if (minutesAgo)
        c.lastMessageAt = IsoDateTime::fromMicrosecondsSinceEpoch(
            IsoDateTime::now().microsecondsSinceEpoch() - *minutesAgo * 60'000'000);
    return c;
}

// The JSON is not checked here, so broken payloads can be wrapped in the marker too.
QString invite(const QString& json)
{
    return QStringLiteral("__PARTY_INVITE__") + json;
}

// Builds an item by way of the real parser, then overwrites its status, so a test can pair a
// payload with a status of its choice. The optional is dereferenced unchecked: pass only JSON that
// read accepts, and leave rejected payloads to strictPayloads.
PartyInviteItem item(const QString& json, const QString& status, bool mine = false)
{
    PartyInviteItem i = *PartyInviteItem::read(
        inviteChannel(QStringLiteral("c"), invite(json), 1, mine ? QStringLiteral("me") : QStringLiteral("host")),
        QStringLiteral("me"));
    i.status = status;
    return i;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first, to fill the rows
// for its namesake. The class has no fields; each networked case builds its own fixture.
class TestPartyInvites : public QObject {
    Q_OBJECT
private slots:
    // The rows draw the line between a field that is missing or null, which is accepted, and one
    // of the wrong type, which rejects the whole invitation instead of falling back to a default.
    void strictPayloads_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("read");
        QTest::newRow("full") << invite(QStringLiteral(
            R"({"party_id":"p1","intent":"bible_study","inviter_name":"Maya","member_count":2,"max_size":6})"))
                              << true;
        QTest::newRow("empty object") << invite(QStringLiteral("{}")) << true;
        QTest::newRow("nulls") << invite(QStringLiteral(R"({"party_id":null,"member_count":null})")) << true;
        QTest::newRow("party id a number") << invite(QStringLiteral(R"({"party_id":12})")) << false;
        // A fraction must not be cut down to 2; it makes the payload unreadable.
        QTest::newRow("member count a fraction") << invite(QStringLiteral(R"({"member_count":2.5})")) << false;
        QTest::newRow("max size a text") << invite(QStringLiteral(R"({"max_size":"4"})")) << false;
        QTest::newRow("inviter an object") << invite(QStringLiteral(R"({"inviter_name":{}})")) << false;
        // Valid JSON, but the top level has to be an object.
        QTest::newRow("an array") << invite(QStringLiteral("[]")) << false;
        QTest::newRow("not JSON") << invite(QStringLiteral("p1")) << false;
        // Only the last message is looked at, so any later message without the marker hides the
        // invitation.
        QTest::newRow("a reply after the invite") << QStringLiteral("See you there!") << false;
        QTest::newRow("a disband notice after it") << QStringLiteral("__PARTY_DISBANDED__p1") << false;
    }
    void strictPayloads()
    {
        QFETCH(QString, content);
        QFETCH(bool, read);
        QCOMPARE(
            PartyInviteItem::read(inviteChannel(QStringLiteral("c"), content), QStringLiteral("me")).has_value(), read);
    }

    // An empty payload leaves each field to its default. The chip shows members over maximum, so
    // "1/4" means one member and room for four when neither number was sent.
    void defaultsAndLabels()
    {
        const PartyInviteItem bare = item(QStringLiteral("{}"), QStringLiteral("unknown"));
        QCOMPARE(bare.inviterName, QStringLiteral("Someone"));
        QCOMPARE(bare.emoji(), QStringLiteral("🤝"));
        QCOMPARE(bare.intentLabel(), QStringLiteral("Fellowship"));
        PartyInviteCard card(bare, false, {});
        QCOMPARE(card.chipText(), QStringLiteral("1/4"));
        QCOMPARE(card.fromLine(), QStringLiteral("From Someone"));
    }

    // The screen's own names of the intents.
    void intentLabels_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("emoji");
        QTest::addColumn<QString>("label");
        // Qt Test turns the plain literals into QString as UTF-8, which matches the column type
        // and keeps the emoji intact.
        QTest::newRow("bible study") << R"({"intent":"bible_study"})"
                                     << "📖"
                                     << "Bible Study";
        QTest::newRow("emotional support") << R"({"intent":"emotional_support"})"
                                           << "🙏"
                                           << "Prayer & Support";
        QTest::newRow("make friends") << R"({"intent":"make_friends"})"
                                      << "🤝"
                                      << "Fellowship";
        // Intents are matched whole: this one begins with "emotional_support" and still gets the
        // fallback.
        QTest::newRow("another intent") << R"({"intent":"emotional_support_prayer"})"
                                        << "🤝"
                                        << "Fellowship";
        QTest::newRow("no intent") << "{}"
                                   << "🤝"
                                   << "Fellowship";
    }
    void intentLabels()
    {
        QFETCH(QString, payload);
        // The status is left empty because the wording depends on the intent alone. From here on
        // the local name hides the invite() helper.
        const PartyInviteItem invite = item(payload, {});
        QTEST(invite.emoji(), "emoji");
        QTEST(invite.intentLabel(), "label");
    }

    // A join button needs a received invitation whose status is "lobby". The user's own shows
    // "Sent" instead, and an ended one "Expired".
    void cardEnds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("mine");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("join");
        QTest::addColumn<QString>("note");
        const QString withId = QStringLiteral(R"({"party_id":"p1"})");
        QTest::newRow("received, lobby") << withId << QStringLiteral("lobby") << false << QStringLiteral("Active")
                                         << true << QString();
        QTest::newRow("own, lobby") << withId << QStringLiteral("lobby") << true << QStringLiteral("Active") << false
                                    << QStringLiteral("Sent");
        QTest::newRow("received, disbanded") << withId << QStringLiteral("disbanded") << false
                                             << QStringLiteral("Ended") << false << QStringLiteral("Expired");
        QTest::newRow("received, expired") << withId << QStringLiteral("expired") << false << QStringLiteral("Ended")
                                           << false << QStringLiteral("Expired");
        // A status that is neither open nor ended reads as "Checking..." and offers neither button
        // nor note.
        QTest::newRow("received, queued")
            << withId << QStringLiteral("queued") << false << QStringLiteral("Checking...") << false << QString();
        QTest::newRow("no party id") << QStringLiteral("{}") << QStringLiteral("unknown") << false
                                     << QStringLiteral("Checking...") << false << QString();
    }
    void cardEnds()
    {
        QFETCH(QString, json);
        QFETCH(QString, status);
        QFETCH(bool, mine);
        QFETCH(QString, badge);
        QFETCH(bool, join);
        QFETCH(QString, note);
        const PartyInviteItem i = item(json, status, mine);
        QCOMPARE(i.statusBadge(), badge);
        PartyInviteCard card(i, false, {});
        // The button is not built at all when joining is impossible, so the accessor gives null
        // rather than a disabled button.
        QCOMPARE(card.joinButton() != nullptr, join);
        QCOMPARE(card.endNote(), note);
        // The two lines take their names from different places: an own invitation names the
        // channel's participant, Maya, while a received one names the payload's inviter, which
        // these rows omit, hence "Someone".
        QCOMPARE(card.fromLine(), mine ? QStringLiteral("You invited Maya") : QStringLiteral("From Someone"));
    }

    // Invites only, newest first (no time last), each status asked for at once, and a failed or
    // empty status answer left as unknown.
    void loading()
    {
        ApiTestFixture f;
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
        // This id matches the sender of the "new" channel below, which makes that invitation the
        // user's own.
        UserSession::instance().saveUserId(QStringLiteral("me"));
        // Six channels in scrambled order: "text" and "bad" must drop out, leaving four to be
        // sorted.
        const Json channels = Json::array(
            { inviteChannel(QStringLiteral("untimed"), invite(QStringLiteral(R"({"party_id":"p0"})")), std::nullopt)
                    .toJson(),
                inviteChannel(QStringLiteral("old"), invite(QStringLiteral(R"({"party_id":"p1"})")), 60).toJson(),
                inviteChannel(QStringLiteral("text"), QStringLiteral("hello"), 1).toJson(),
                inviteChannel(QStringLiteral("bad"), invite(QStringLiteral(R"({"party_id":7})")), 1).toJson(),
                inviteChannel(
                    QStringLiteral("new"), invite(QStringLiteral(R"({"party_id":"p2"})")), 2, QStringLiteral("me"))
                    .toJson(),
                inviteChannel(QStringLiteral("noid"), invite(QStringLiteral("{}")), 3).toJson() });
        f.server.on("GET", QStringLiteral("/dm/channels"), FakeResponse::json({ { "channels", channels } }));
        // p2's answer waits until the test has seen the other asks go out.
        QPointer<ResponseWriter> slow;
        // The manual response stays open until the test finishes it through the writer. The
        // QPointer turns null if the writer is destroyed.
        f.server.on("GET", QStringLiteral("/party/p2/status"),
            FakeResponse::manual([&slow](ResponseWriter* writer) { slow = writer; }, 200, "application/json"));
        f.server.on("GET", QStringLiteral("/party/p1/status"), FakeResponse::json({ { "status", "disbanded" } }));
        f.server.on("GET", QStringLiteral("/party/p0/status"), FakeResponse::json({ { "error", "gone" } }, 404));
        PartyInvitesController c;
        // Not waited for: the load cannot end before p2 is answered, and the test does that itself
        // further down.
        c.loadInvites();
        // Four requests are the channel list plus the statuses of p0, p1 and p2. The invitation
        // without a party id adds none.
        QVERIFY(f.server.waitForRequests(4));
        // The three asks are out together, before the slow one answers.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/party/p2/status")).size(), 1);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/party/p0/status")).size(), 1);
        QVERIFY(c.isLoading());
        QVERIFY(WidgetTest::waitFor([&] { return !slow.isNull(); }));
        slow->write(R"({"status":"lobby"})");
        slow->finish();
        QVERIFY(WidgetTest::waitFor([&] { return !c.isLoading(); }));
        QStringList order;
        QStringList statuses;
        // Both lists are filled in one pass, so the same index means the same card in each.
        for (const PartyInviteItem& i : c.items()) {
            order << i.channel.channelId;
            statuses << i.status;
        }
        // By age that is 2, 3 and 60 minutes, then the one without a time.
        QCOMPARE(order,
            QStringList(
                { QStringLiteral("new"), QStringLiteral("noid"), QStringLiteral("old"), QStringLiteral("untimed") }));
        // The two unknowns differ in cause: "noid" was never asked about, and p0 was answered with
        // a 404.
        QCOMPARE(statuses,
            QStringList({ QStringLiteral("lobby"), QStringLiteral("unknown"), QStringLiteral("disbanded"),
                QStringLiteral("unknown") }));
        QVERIFY(c.items().first().isMine);
        // An empty party id put into the path would show up as this double slash.
        QVERIFY(f.server.requestsTo(QStringLiteral("/party//status")).isEmpty());
    }

    // A refresh that fails keeps the cards.
    void aFailedRefreshKeepsTheCards()
    {
        ApiTestFixture f;
        TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(600)));
        // The payload has no party id, so no status request follows and the server needs no route
        // for one.
        const Json ok = { { "channels",
            Json::array({ inviteChannel(QStringLiteral("a"), invite(QStringLiteral("{}"))).toJson() }) } };
        f.server.onSequence("GET", QStringLiteral("/dm/channels"),
            { FakeResponse::json(ok), FakeResponse::json({ { "error", "down" } }, 400) });
        PartyInvitesController c;
        // Each load is awaited, so the first surely takes the good answer and the second the
        // error.
        TaskTest::waitForTask(c.loadInvites());
        TaskTest::waitForTask(c.loadInvites());
        QCOMPARE(c.items().size(), 1);
    }

    // Against the fake backend: Maya's invitation joins her party (the lobby joining again is
    // fine) and opens its lobby; the button is busy meanwhile.
    void joiningMayasParty()
    {
        ApiTestFixture f;
        FakeBackend backend;
        backend.listen();
        // From here the app talks to the fake backend instead of the fixture's own server.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        // The token has to come from this backend, which later maps it back to a user id.
        const QString token = backend.area<CognitoArea>().signInIdToken(QString::fromLatin1(CognitoArea::kDemoEmail));
        TaskTest::waitForTask(UserSession::instance().saveToken(token));
        UserSession::instance().saveUserId(backend.area<CognitoArea>().validateIdToken(token)->userId);
        RootNavigator root;
        // Her invitation, made the last message again.
        TaskTest::waitForTask(DMService::instance().getChannels(token));
        backend.area<DmArea>().inviteFromMaya(backend.area<CognitoArea>().validateIdToken(token)->userId);
        // The pointer is used again after the lobby has been pushed on top, so the screen must
        // stay alive beneath it.
        auto* screen = new PartyInvitesScreen;
        root.navigator.push(screen);
        QVERIFY(WidgetTest::waitFor([&] { return !screen->controller()->isLoading(); }));
        QCOMPARE(screen->page(), 1);
        auto* card = qobject_cast<PartyInviteCard*>(screen->cards().first());
        QVERIFY(card);
        QCOMPARE(card->item().status, QStringLiteral("lobby"));
        // Copied, so the later checks need not reach through the card.
        const QString partyId = card->item().partyId;
        QVERIFY(card->joinButton());
        QTest::mouseClick(card->joinButton(), Qt::LeftButton);
        // Checked straight after the click, with no event loop in between: the busy mark has to be
        // set before the join request is answered.
        QVERIFY(screen->controller()->isJoining(partyId));
        QVERIFY(WidgetTest::waitFor([&] { return qobject_cast<PartyLobbyScreen*>(root.navigator.currentScreen()); }));
        // Waited for separately, since the lobby may be showing before the busy mark is cleared.
        QVERIFY(WidgetTest::waitFor([&] { return !screen->controller()->isJoining(partyId); }));
        QCOMPARE(qobject_cast<PartyLobbyScreen*>(root.navigator.currentScreen())->partyId, partyId);
        // Joining again, as the lobby does, is a success.
        QVERIFY(TaskTest::waitForTask(PartyService::joinParty(partyId, token)).has_value());
        // The override is static state that outlives this test, so it is cleared for whatever runs
        // next.
        EnvConfig::setApiBaseUrlOverride({});
    }
};

// Q_OBJECT is used in a .cpp file, so the moc code is included below, after the full class
// definition.
TALVIO_TEST_MAIN(TestPartyInvites)
#include "tst_party_invites.moc"

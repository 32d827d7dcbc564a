/*
 * Runs the app's own services against the fake backend to check what two users see of each other:
 * conversations, parties, friend requests, uploads, and the transcript and clips of a call. Each
 * test builds a Backend, which signs in two accounts and points the app at the server, then acts
 * as one user or the other by passing that user's token. HTTP and socket traffic is real and is
 * waited for, while replies, pings, expiry and polling run on the fixture's clock and happen when
 * a test advances it.
 */
#include "app/api/http_client.h"
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/models/dm_content.h"
#include "app/services/api/clip_service.h"
#include "app/services/api/dm_service.h"
#include "app/services/api/friend_request_service.h"
#include "app/services/api/party_service.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/api/video_session_service.h"
#include "app/utils/preferences.h"
#include "app/utils/sigv4_signer.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/dm_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/friend_area.h"
#include "tools/fake-backend/messaging_socket_area.h"
#include "tools/fake-backend/video_room_area.h"
#include "tools/fake-backend/video_session_area.h"
#include "tools/fake-backend/wallet_area.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QWebSocket>

#include <memory>
#include <stdexcept>

namespace {

// Takes the task by value and moves it on, so a service call can be written straight into the
// argument and its answer used as a plain value.
template <class T> T wait(QCoro::Task<T> task)
{
    return TaskTest::waitForTask(std::move(task));
}

// The data of a successful answer; fails the test's expectations with the error otherwise.
DMChannel channelIn(const QList<DMChannel>& channels, const QString& id)
{
    // The ids are compared one by one because a user can have other conversations too, and their
    // place in the list is not something to rely on.
    for (const DMChannel& channel : channels) {
        if (channel.channelId == id)
            return channel;
    }
    // A missing conversation gives a default DMChannel instead of an error, so callers compare its
    // channelId before they use the rest.
    return {};
}

// Unwraps an answer whose data the test needs. It throws because QVERIFY and QCOMPARE leave a
// function with a plain return, which a function that returns T can't do. Calls that are meant to
// fail skip this helper and compare error() instead.
template <class T> T dataOf(const ApiResponse<T>& answer)
{
    if (!answer.success() || !answer.data())
        throw std::runtime_error(("call failed: " + answer.error().value_or("no data")).toStdString());
    // Returns a copy, so the result outlives the temporary answer it was read from.
    return *answer.data();
}

// Every clip of the feed, page after page.
QList<ClipItem> wholeFeed(const QString& token)
{
    // Starts without a token, which asks for the first page, then hands each page's nextToken to
    // the next request. A missing or an empty token ends the walk. The body runs before the check,
    // so a feed of one page takes a single request.
    QList<ClipItem> clips;
    std::optional<QString> next;
    do {
        const ClipFeedResponse page = dataOf(wait(ClipService::instance().getFeed(next, token)));
        clips += page.clips;
        next = page.nextToken;
    } while (next && !next->isEmpty());
    return clips;
}

// The fake backend with the demo user and a second account signed in, the app pointed at it.
class Backend {
public:
    // The order matters: the server must listen before its baseUrl can be used, and the app must
    // be pointed at it before the first service call. The ids are read back from the tokens, so
    // tests can name a user by id and act as that user by token.
    Backend()
    {
        backend.listen();
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        me = signIn(QString::fromLatin1(CognitoArea::kDemoEmail));
        other = signIn(QStringLiteral("sam@talvio.app"), true);
        myId = backend.area<CognitoArea>().validateIdToken(me)->userId;
        otherId = backend.area<CognitoArea>().validateIdToken(other)->userId;
        // Both have come by once, so each is someone the other can reach.
        dataOf(wait(FriendRequestService::instance().getFriends(me)));
        dataOf(wait(FriendRequestService::instance().getFriends(other)));
    }

    // With create the account is added first; without it the account must exist already, as the
    // demo user's does. Signing in again later gives a fresh token for the same account.
    QString signIn(const QString& email, bool create = false)
    {
        if (create)
            backend.area<CognitoArea>().addAccount(email, QStringLiteral("Password1!"));
        return backend.area<CognitoArea>().signInIdToken(email);
    }

    // A new account that has come by once; its token.
    QString newcomer(int n)
    {
        // The number becomes part of the email address, so each n within one Backend stands for a
        // different person. The friends call is the visit that lets others find the new user by
        // id.
        const QString token = signIn(QStringLiteral("user%1@talvio.app").arg(n), true);
        dataOf(wait(FriendRequestService::instance().getFriends(token)));
        return token;
    }
    // The token must still be valid, since the validation result is dereferenced without a check.
    QString idOf(const QString& token) { return backend.area<CognitoArea>().validateIdToken(token)->userId; }

    // A messaging socket of the user of token, signed as the app signs it; frames land in frames.
    std::unique_ptr<QWebSocket> socketOf(const QString& token, QStringList& frames)
    {
        // Fetches the user's temporary credentials, signs the socket address with them and returns
        // once the first frame has arrived, so a test can act right away without missing an event.
        // frames must be empty on entry, or the wait would end at once. The socket keeps a
        // reference to the list, so the list has to outlive it; the tests declare it first for
        // that reason.
        const DMWebSocketCredentials credentials = dataOf(wait(DMService::instance().getWebSocketCredentials(token)));
        const SigV4Signer signer(*credentials.accessKeyId, *credentials.secretAccessKey, *credentials.sessionToken,
            QStringLiteral("us-east-1"), QStringLiteral("chime"));
        auto socket = std::make_unique<QWebSocket>();
        // Connected before open, so the first frame can't slip by. That frame stays in the list,
        // and tests that count frames start from one.
        QObject::connect(socket.get(), &QWebSocket::textMessageReceived, socket.get(),
            [&frames](const QString& frame) { frames << frame; });
        socket->open(signer.signWebSocketUrl(credentials.endpoint, credentials.userArn));
        if (!QTest::qWaitFor([&] { return !frames.isEmpty(); }))
            throw std::runtime_error("the messaging socket was not opened");
        return socket;
    }

    // Members are built in this order and destroyed in reverse, so the fixture with its clock is
    // there before the backend starts and until after it is gone.
    ApiTestFixture f;
    FakeBackend backend;
    QString me;
    QString other;
    QString myId;
    QString otherId;
};

// Whether frames hold an event of eventType whose message has content.
bool hasEvent(const QStringList& frames, const char* eventType, const QString& content)
{
    // A frame is JSON whose Payload is a string holding JSON of its own, so it is parsed twice.
    // The event type is checked first, and frames of another type, such as the one sent on
    // opening, are passed over before their payload is touched.
    for (const QString& text : frames) {
        const Json frame = WireJson::parse(text);
        if (frame.at("Headers").at("x-amz-chime-event-type") != eventType)
            continue;
        const Json payload = WireJson::parse(frame.at("Payload").get<QString>());
        if (payload.at("Content").get<QString>() == content)
            return true;
    }
    return false;
}

// The status and content type of a plain GET, and that the body is not empty.
QPair<int, QByteArray> socialAreasGet(const QString& address)
{
    // The transfer timeout of 5000 ms is shorter than the 6000 ms wait, so a stalled request
    // normally ends by itself first and gives status 0, as there is no HTTP status to read. A
    // status of -1 means that the reply did not finish at all.
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(address) };
    request.setTransferTimeout(5000);
    QNetworkReply* reply = network.get(request);
    if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 6000))
        return { -1, QByteArray() };
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The type is filled in just for a 200 with a body, so comparing the pair with 200 and
    // video/webm checks the status, the type and that there is content, all at once.
    const QByteArray type
        = status == 200 && !reply->readAll().isEmpty() ? reply->rawHeader("Content-Type") : QByteArray();
    reply->deleteLater();
    return { status, type };
}

// Runs a transcript poll to its end, moving the clock past each of its waits.
std::optional<VideoTranscriptData> finishPoll(Backend& b, QCoro::Task<std::optional<VideoTranscriptData>> task)
{
    // The poll is started without being waited for, because it sleeps on the fixture's clock and
    // would not end until someone moves that clock.
    const auto poll = TaskTest::start(std::move(task));
    while (!poll.done()) {
        // Lets real network traffic run until the poll has ended or sleeps again. A timer counts
        // as the poll's sleep when it is due sooner than HttpClient::kDefaultTimeoutMs; one that
        // is a full request timeout away is left alone, or advancing to it would time out a
        // request whose answer is still on its way.
        const bool waiting = QTest::qWaitFor([&] {
            return poll.done()
                || (b.f.clock.pendingCount() > 0 && b.f.clock.nextDueInMs() < HttpClient::kDefaultTimeoutMs);
        });
        if (!waiting)
            throw std::runtime_error("the poll neither ended nor waited");
        // The poll may have ended during the wait, and then there is no sleep left to skip.
        // Otherwise the clock moves exactly to the next timer, and the loop goes round for the
        // next request.
        if (!poll.done())
            b.f.clock.advance(b.f.clock.nextDueInMs());
    }
    return poll.result();
}

} // namespace

// Tests share no accounts or messages, since each makes its own Backend. The services are single
// instances for the whole process, though, so what they reach depends on the base address that the
// newest Backend has set.
class TestSocialAreas : public QObject {
    Q_OBJECT

private slots:
    void conversationsBetweenTwoUsers()
    {
        Backend b;
        DMService& dm = DMService::instance();
        const DMUserInfo registered = dataOf(wait(dm.registerDMUser(QStringLiteral("Demo"), b.me)));
        // The first registration reports a new user, and the second, made without a name, finds
        // the same user again.
        QVERIFY(registered.isNewUser);
        QVERIFY(registered.appInstanceUserArn.endsWith("/user/" + b.myId));
        QVERIFY(!dataOf(wait(dm.registerDMUser(std::nullopt, b.me))).isNewUser);

        // Everyone starts with a conversation with Maya: her greeting, her party's invitation and
        // her clip request.
        const QList<DMChannel> start = dataOf(wait(dm.getChannels(b.me))).channels;
        QCOMPARE(start.size(), 1);
        QCOMPARE(start.first().displayName(), QStringLiteral("Maya"));
        QCOMPARE(start.first().unreadCount, 3);

        const DMChannel direct = dataOf(wait(dm.getOrCreateDirectChannel(b.otherId, b.me)));
        // Asked for from either side, the direct conversation is one and the same. Its
        // participants leave out the caller, which is why a conversation of two lists one person.
        QCOMPARE(dataOf(wait(dm.getOrCreateDirectChannel(b.myId, b.other))).channelId, direct.channelId);
        QCOMPARE(direct.participants.size(), 1);
        QCOMPARE(direct.participants.first().userId, b.otherId);

        QStringList frames;
        const auto socket = b.socketOf(b.other, frames);
        const DMMessage sent = dataOf(wait(dm.sendMessage(direct.channelId, QStringLiteral("Hi Sam ✨"), b.me)));
        QCOMPARE(sent.senderId, b.myId);
        QVERIFY(
            QTest::qWaitFor([&] { return hasEvent(frames, "CREATE_CHANNEL_MESSAGE", QStringLiteral("Hi Sam ✨")); }));

        // Sam also has the made-up people's conversations; find this one.
        const DMChannel seenBySam = channelIn(dataOf(wait(dm.getChannels(b.other))).channels, direct.channelId);
        // This check comes before lastMessage is dereferenced: a conversation that was not found
        // would have an empty id and end the test here.
        QCOMPARE(seenBySam.channelId, direct.channelId);
        QCOMPARE(seenBySam.unreadCount, 1);
        QCOMPARE(seenBySam.lastMessage->content, QStringLiteral("Hi Sam ✨"));
        // The name shown is that of the account, Demo User, and not the Demo given when
        // registering for messages.
        QCOMPARE(seenBySam.displayName(), QStringLiteral("Demo User"));
        // Reading the messages also marks them as read: the unread count was 1 just before this
        // call and is 0 just after it. Swapping the steps would lose the first of those counts.
        QCOMPARE(dataOf(wait(dm.getMessages(direct.channelId, b.other))).messages.first(), sent);
        QCOMPARE(channelIn(dataOf(wait(dm.getChannels(b.other))).channels, direct.channelId).unreadCount, 0);

        // Edits are made over the version the editor saw.
        const DMMessage edited
            = dataOf(wait(dm.editMessage(direct.channelId, "Hi Sam!", std::nullopt, sent.messageId, b.me)));
        QVERIFY(edited.editedAt);
        QVERIFY(QTest::qWaitFor([&] { return hasEvent(frames, "UPDATE_CHANNEL_MESSAGE", QStringLiteral("Hi Sam!")); }));
        // The third argument is the edit time that the editor last saw. None was right for the
        // first edit, but the message has one now, so the same call is refused as stale; with
        // edited.editedAt the next call goes through.
        QCOMPARE(wait(dm.editMessage(direct.channelId, "Again", std::nullopt, sent.messageId, b.me)).error(),
            QStringLiteral("This message was edited elsewhere"));
        QVERIFY(wait(dm.editMessage(direct.channelId, "Again", edited.editedAt->toString(), sent.messageId, b.me))
                    .success());
        // This call carries a stale version as well, yet the answer is about ownership, so the
        // author is checked before the version.
        QCOMPARE(wait(dm.editMessage(direct.channelId, "Mine now", std::nullopt, sent.messageId, b.other)).error(),
            QStringLiteral("You can only edit your own messages"));

        // Reactions are answered without a body.
        QVERIFY(wait(dm.addReaction(direct.channelId, "❤️", sent.messageId, b.other)).success());
        QVERIFY(wait(dm.addReaction(direct.channelId, "❤️", sent.messageId, b.me)).success());
        QVERIFY(wait(dm.removeReaction(direct.channelId, "❤️", sent.messageId, b.other)).success());
        // Both users reacted with the same emoji and Sam took his back, so one entry is left and
        // it names the demo user alone.
        const DMMessage reacted = dataOf(wait(dm.getMessages(direct.channelId, b.me))).messages.first();
        QCOMPARE(reacted.getReaction("❤️")->userIds, QStringList { b.myId });

        // Nobody else reads or writes in it.
        const QString stranger = b.newcomer(1);
        // The stranger has a valid account and token, so what is refused here is the missing
        // membership and not the sign-in.
        QCOMPARE(
            wait(dm.getMessages(direct.channelId, stranger)).error(), QStringLiteral("You are not in this channel"));
        QCOMPARE(wait(dm.sendMessage(direct.channelId, "Hello?", stranger)).error(),
            QStringLiteral("You are not in this channel"));
        QCOMPARE(wait(dm.getOrCreateDirectChannel("nobody", b.me)).error(), QStringLiteral("User not found"));
    }

    void olderMessagesComeInPages()
    {
        Backend b;
        DMService& dm = DMService::instance();
        const QString channel = dataOf(wait(dm.getOrCreateDirectChannel(b.otherId, b.me))).channelId;
        // Sends five messages more than a page holds, the odd ones from the demo user and the even
        // ones from Sam. With a page of 50 that makes 55: the newest page runs from 55 down to 6
        // and the next from 5 down to 1. The texts checked below are written for that size and
        // must change with it.
        for (int i = 1; i <= DmArea::kPageSize + 5; ++i)
            dataOf(wait(dm.sendMessage(channel, QStringLiteral("message %1").arg(i), i % 2 ? b.me : b.other)));
        const GetMessagesResponse newest = dataOf(wait(dm.getMessages(channel, b.me)));
        QCOMPARE(newest.messages.size(), DmArea::kPageSize);
        QCOMPARE(newest.messages.first().content, QStringLiteral("message 55"));
        QCOMPARE(newest.messages.last().content, QStringLiteral("message 6"));
        QVERIFY(newest.nextToken);
        const GetMessagesResponse older = dataOf(wait(dm.getMessages(channel, b.me, newest.nextToken)));
        QCOMPARE(older.messages.size(), 5);
        QCOMPARE(older.messages.first().content, QStringLiteral("message 5"));
        QCOMPARE(older.messages.last().content, QStringLiteral("message 1"));
        // A token comes with a page just while older messages remain, so its absence is how the
        // app knows it has reached the start.
        QVERIFY(!older.nextToken);
    }

    // The messaging socket gets a legacy PING every 30 s and keeps what the client sends; the
    // development route drops a user's sockets as a lost network would, or everyone's.
    void messagingSocketsArePingedAndCanBeCut()
    {
        Backend b;
        MessagingSocketArea& area = b.backend.area<MessagingSocketArea>();
        QStringList frames;
        const auto socket = b.socketOf(b.me, frames);
        // One millisecond short of the interval there must be no ping. The short real wait gives a
        // wrongly sent frame time to cross the socket, and the count stays at the single opening
        // frame. One more millisecond then brings the second.
        b.f.clock.advance(MessagingSocketArea::kPingIntervalMs - 1);
        QTest::qWait(50);
        QCOMPARE(frames.size(), 1);
        b.f.clock.advance(1);
        QVERIFY(QTest::qWaitFor([&] { return frames.size() == 2; }));
        QCOMPARE(frames.constLast(), QStringLiteral(R"({"type":"PING"})"));
        socket->sendTextMessage(QStringLiteral(R"({"type":"PONG"})"));
        // Comparing the whole list also shows that the client has sent nothing else on this
        // socket.
        QVERIFY(QTest::qWaitFor([&] { return area.framesFrom(b.myId) == QStringList { R"({"type":"PONG"})" }; }));

        QStringList othersFrames;
        const auto others = b.socketOf(b.other, othersFrames);
        const QUrl cut(b.backend.baseUrl().toString() + QStringLiteral("/dev/messaging/cut?user_id=") + b.myId);
        const HttpResponse answer = wait(HttpClient::send(HttpRequest { "POST", cut, {}, std::nullopt, 5000 }));
        QCOMPARE(answer.statusCode, 200);
        // The number is how many sockets were closed. Parsing and dumping the answer again evens
        // out its spacing before the comparison.
        QCOMPARE(WireJson::dump(WireJson::parse(answer.body)), QStringLiteral(R"({"cut":1})"));
        QVERIFY(QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }));
        QCOMPARE(socket->closeCode(), QWebSocketProtocol::CloseCodeGoingAway);
        // Sam's socket outlives the cut aimed at the other user. It is then the last one open, so
        // cut() without a user reports one as well.
        QCOMPARE(area.openSocketCount(b.otherId), 1);
        QCOMPARE(area.cut(), 1);
        QVERIFY(QTest::qWaitFor([&] { return others->state() == QAbstractSocket::UnconnectedState; }));
    }

    // Made-up people answer a text a few seconds later; typed messages get no answer.
    void madeUpPeopleAnswer()
    {
        Backend b;
        DMService& dm = DMService::instance();
        const QString maya
            = dataOf(wait(dm.getOrCreateDirectChannel(QString::fromLatin1(DmArea::kSeedPartner), b.me))).channelId;
        // Asking for the conversation with Maya found the one that was there from the start, so
        // the list still holds a single entry.
        QCOMPARE(dataOf(wait(dm.getChannels(b.me))).channels.size(), 1);
        dataOf(wait(dm.sendMessage(maya, QStringLiteral("__IMAGE__{}"), b.me)));
        dataOf(wait(dm.sendMessage(maya, QStringLiteral("How was your weekend?"), b.me)));
        // Maya's three opening messages and the two just sent make five. After the delay there are
        // six and not seven: the question got an answer, the image message none.
        QCOMPARE(dataOf(wait(dm.getMessages(maya, b.me))).messages.size(), 5);
        b.f.clock.advance(DmArea::kPartnerReplyMs);
        const QList<DMMessage> messages = dataOf(wait(dm.getMessages(maya, b.me))).messages;
        QCOMPARE(messages.size(), 6);
        QCOMPARE(messages.first().senderId, QString::fromLatin1(DmArea::kSeedPartner));
    }

    // A party invitation reaches the friend's direct conversation and the friend may look at the
    // party before joining; those left when the host leaves hear that it ended. Maya's
    // conversation starts with her party's invitation and a clip request, and made-up people
    // approve a clip request a few seconds later.
    void partiesAndClipsInConversations()
    {
        Backend b;
        DMService& dm = DMService::instance();
        const QString partyId = wait(PartyService::createParty("bible_study", b.me))->at("party_id").get<QString>();
        // The invitation is itself what writes to the direct conversation, so Sam finds it there
        // without having been sent a text.
        QVERIFY(wait(PartyService::inviteToParty(b.otherId, partyId, b.me)));
        const QString direct = dataOf(wait(dm.getOrCreateDirectChannel(b.myId, b.other))).channelId;
        const DMMessage invite = dataOf(wait(dm.getMessages(direct, b.other))).messages.first();
        QCOMPARE(invite.senderId, b.myId);
        const DMPartyInvite read = *DMPartyInvite::read(invite.content);
        QCOMPARE(read.partyId, partyId);
        QCOMPARE(read.intent, QStringLiteral("bible_study"));
        QCOMPARE(read.inviterName, QStringLiteral("Demo User"));
        // The count is the one at the time of inviting, when the host was still alone in the
        // party.
        QCOMPARE(read.memberCount, 1);
        QCOMPARE(wait(PartyService::getPartyStatus(partyId, b.other))->at("status").get<QString>(), "lobby");
        // Sam has to join before the host leaves, since the notice goes to those who stay behind.
        // It arrives in the same direct conversation as the invitation.
        QVERIFY(wait(PartyService::joinParty(partyId, b.other)));
        QVERIFY(wait(PartyService::leaveParty(partyId, b.me)));
        QCOMPARE(dataOf(wait(dm.getMessages(direct, b.other))).messages.first().content,
            QStringLiteral("__PARTY_DISBANDED__"));

        const QString mayaId = QString::fromLatin1(DmArea::kSeedPartner);
        const QString maya = dataOf(wait(dm.getOrCreateDirectChannel(mayaId, b.me))).channelId;
        const QList<DMMessage> seeded = dataOf(wait(dm.getMessages(maya, b.me))).messages;
        // Newest first, the opening messages are the clip request at 0, the party invitation at 1
        // and the greeting at 2.
        QCOMPARE(seeded.size(), 3);
        QCOMPARE(seeded[2].content, QStringLiteral("Hey! It was really nice talking with you earlier 😊"));
        const DMPartyInvite mayasParty = *DMPartyInvite::read(seeded[1].content);
        QCOMPARE(mayasParty.inviterName, QStringLiteral("Maya"));
        QCOMPARE(wait(PartyService::getPartyStatus(mayasParty.partyId, b.me))->at("status").get<QString>(), "lobby");
        const DMClipRequest request = *DMClipRequest::read(seeded[0].content);
        QCOMPARE(request.requesterName, QStringLiteral("Maya"));
        // Giving consent through the clip service adds nothing to the conversation, as the count
        // of four further down shows.
        QVERIFY(dataOf(wait(ClipService::instance().updateConsent(true, request.clipId, b.me))).is_object());

        // Sends Maya's own request back to her, so now she is the one asked. The conversation
        // holds her three messages and this one until the approval time has fully passed; the last
        // millisecond brings her answer about the same clip.
        dataOf(wait(dm.sendMessage(maya, request.content(), b.me)));
        b.f.clock.advance(DmArea::kClipApprovalMs - 1);
        QCOMPARE(dataOf(wait(dm.getMessages(maya, b.me))).messages.size(), 4);
        b.f.clock.advance(1);
        const DMMessage answer = dataOf(wait(dm.getMessages(maya, b.me))).messages.first();
        QCOMPARE(answer.senderId, mayaId);
        QCOMPARE(answer.content, DMContent::clipAnswer(request.clipId, true));
    }

    // On request Maya invites the user again, so her invitation is the conversation's last
    // message; joining her party a second time (the card, then the lobby) is a success too.
    void mayaInvitesAgainOnRequest()
    {
        Backend b;
        DMService& dm = DMService::instance();
        const QString maya
            = dataOf(wait(dm.getOrCreateDirectChannel(QString::fromLatin1(DmArea::kSeedPartner), b.me))).channelId;
        const QUrl invite(b.backend.baseUrl().toString() + QStringLiteral("/dev/party/invite?user_id=") + b.myId);
        const HttpResponse answer = wait(HttpClient::send(HttpRequest { "POST", invite, {}, std::nullopt, 5000 }));
        // Checking the count first shows that the route found the user and did its work before the
        // conversation is read.
        QCOMPARE(WireJson::dump(WireJson::parse(answer.body)), QStringLiteral(R"({"invited":1})"));
        const QList<DMMessage> messages = dataOf(wait(dm.getMessages(maya, b.me))).messages;
        // The three opening messages and the new invitation make four, with the invitation first
        // because it is the newest.
        QCOMPARE(messages.size(), 4);
        const DMPartyInvite party = *DMPartyInvite::read(messages.first().content);
        QVERIFY(wait(PartyService::joinParty(party.partyId, b.me)));
        QVERIFY(wait(PartyService::joinParty(party.partyId, b.me)));
        // Joining twice leaves two members, Maya and the user, so the second join did not add the
        // user again.
        QCOMPARE(wait(PartyService::getPartyStatus(party.partyId, b.me))->at("members").size(), 2u);
    }

    void uploadsAndVoiceNotes()
    {
        Backend b;
        DMService& dm = DMService::instance();
        const QString channel = dataOf(wait(dm.getOrCreateDirectChannel(b.otherId, b.me))).channelId;
        // The answer holds two addresses: upload_url takes the file with a PUT, and public_url
        // serves it afterwards. Neither request carries the user's token.
        const Json image = dataOf(wait(dm.getImageUploadUrl(channel, "image/png", b.me)));
        HttpRequest put { "PUT", QUrl(image.at("upload_url").get<QString>()), { { "Content-Type", "image/png" } },
            QByteArray("\x89PNG fake"), 5000 };
        QCOMPARE(wait(HttpClient::send(put)).statusCode, 200);
        const HttpResponse got = wait(HttpClient::send(
            HttpRequest { "GET", QUrl(image.at("public_url").get<QString>()), {}, std::nullopt, 5000 }));
        // The bytes come back just as they were sent. They are no real picture, so the upload goes
        // by the content type and does not look inside.
        QCOMPARE(got.body, QByteArray("\x89PNG fake"));
        // Both refusals come when the address is asked for, so an unsuitable type or a person
        // outside the conversation does not get as far as uploading.
        QCOMPARE(wait(dm.getImageUploadUrl(channel, "text/html", b.me)).error(),
            QStringLiteral("content_type must be image/*"));
        QCOMPARE(wait(dm.getImageUploadUrl(channel, "image/png", b.newcomer(2))).error(),
            QStringLiteral("You are not in this channel"));

        const Json audio = dataOf(wait(dm.getAudioUploadUrl(channel, b.me, 7)));
        const QString audioUrl = audio.at("public_url").get<QString>();
        // The public address is handed out before there is a file behind it, so transcribing has
        // to wait for the upload.
        QCOMPARE(
            wait(dm.transcribeAudio(audioUrl, b.me)).error(), QStringLiteral("Audio not found")); // not uploaded yet
        put = HttpRequest { "PUT", QUrl(audio.at("upload_url").get<QString>()), { { "Content-Type", "audio/mp4" } },
            QByteArray("m4a"), 5000 };
        QCOMPARE(wait(HttpClient::send(put)).statusCode, 200);
        // Three bytes that hold no speech are enough to get this sentence: the transcript does not
        // depend on the sound, just on the file being there.
        QCOMPARE(dataOf(wait(dm.transcribeAudio(audioUrl, b.me))).at("transcript").get<QString>(),
            QStringLiteral("Hey, just leaving you a quick voice note."));
    }

    void friendRequestsBetweenUsers()
    {
        Backend b;
        FriendRequestService& friends = FriendRequestService::instance();
        // Everyone starts as Maya's friend, with Jonah's request waiting.
        const FriendsListResponse start = dataOf(wait(friends.getFriends(b.me)));
        QCOMPARE(start.count, 1);
        QCOMPARE(start.friends.first().displayName(), QStringLiteral("Maya"));
        const FriendRequestsResponse waiting = dataOf(wait(friends.getPendingRequests(b.me)));
        QCOMPARE(waiting.received.size(), 1);
        QCOMPARE(waiting.received.first().fromUserName, QStringLiteral("Jonah"));
        // The text can be exact because the fixture's clock stands still until a test advances it,
        // so no time has passed since the request was made.
        QCOMPARE(waiting.received.first().timeRemainingFormatted(), QStringLiteral("72h 0m left"));
        const FriendRequest accepted = dataOf(wait(friends.acceptRequest(waiting.received.first().requestId, b.me)));
        QCOMPARE(accepted.status, FriendRequestStatus::accepted);
        // Maya was there from the start and Jonah has joined her. Accepting the same request again
        // is refused, as it has left the pending state.
        QCOMPARE(dataOf(wait(friends.getFriends(b.me))).count, 2);
        QCOMPARE(wait(friends.acceptRequest(accepted.requestId, b.me)).error(),
            QStringLiteral("This friend request is no longer pending"));

        // A real person answers with their own requests.
        const FriendRequest sent = dataOf(wait(friends.sendRequest(b.otherId, b.me, QStringLiteral("handle_search"))));
        // The account was added without a name, and the one shown matches the part of the email
        // address before the @.
        QCOMPARE(sent.toUserName, QStringLiteral("sam"));
        QCOMPARE(sent.amountCents, 500);
        QCOMPARE(
            wait(friends.sendRequest(b.otherId, b.me)).error(), QStringLiteral("A friend request is already pending"));
        // The status can be asked from the receiver's side too, with the sender's id. Declining is
        // one-sided: the sender is refused, and the request stays open until Sam declines it
        // himself.
        QCOMPARE(wait(friends.getRequestStatus(b.myId, b.other)).data(), FriendRequestStatus::pending);
        QCOMPARE(wait(friends.declineRequest(sent.requestId, b.me)).error(),
            QStringLiteral("This friend request is not yours to decline"));
        // Sam also holds a made-up person's request.
        const QList<FriendRequest> received = dataOf(wait(friends.getPendingRequests(b.other))).received;
        QVERIFY(std::any_of(received.begin(), received.end(),
            [&](const FriendRequest& request) { return request.requestId == sent.requestId; }));
        QCOMPARE(dataOf(wait(friends.declineRequest(sent.requestId, b.other))).status, FriendRequestStatus::declined);
        QCOMPARE(wait(friends.getRequestStatus(b.otherId, b.me)).data(), FriendRequestStatus::declined);

        // A made-up person accepts the next time the sender looks.
        dataOf(wait(friends.sendRequest(QStringLiteral("partner-priya"), b.me)));
        // Looking at the status is itself what makes Priya accept, so no clock has to be advanced
        // here. The friendship is then real enough to be removed, once and not twice.
        QCOMPARE(wait(friends.getRequestStatus(QStringLiteral("partner-priya"), b.me)).data(),
            FriendRequestStatus::accepted);
        QVERIFY(dataOf(wait(friends.removeFriend(QStringLiteral("partner-priya"), b.me))));
        QCOMPARE(wait(friends.removeFriend(QStringLiteral("partner-priya"), b.me)).error(),
            QStringLiteral("You are not friends"));
        QCOMPARE(wait(friends.sendRequest(b.myId, b.me)).error(),
            QStringLiteral("You can't send a friend request to yourself"));
        QCOMPARE(wait(friends.sendRequest(QStringLiteral("nobody"), b.me)).error(), QStringLiteral("User not found"));
    }

    void requestsExpireAndTheWeekHasALimit()
    {
        Backend b;
        FriendRequestService& friends = FriendRequestService::instance();
        // This request does double duty: it is the one that expires, and it is the first of the
        // five that count towards the week.
        const FriendRequest toSam = dataOf(wait(friends.sendRequest(b.otherId, b.me)));
        // One second past the expiry time, in milliseconds. At 72 hours that is 259,201 seconds,
        // or 259,201,000 ms.
        b.f.clock.advance((FriendArea::kExpiryHours * 3600 + 1) * 1000);
        // Days have passed, so the tokens from the constructor are replaced with fresh ones. The
        // accounts exist already and keep their ids, so myId and otherId still hold.
        b.me = b.signIn(QString::fromLatin1(CognitoArea::kDemoEmail));
        b.other = b.signIn(QStringLiteral("sam@talvio.app"));
        QCOMPARE(wait(friends.getRequestStatus(b.otherId, b.me)).data(), FriendRequestStatus::expired);
        QCOMPARE(wait(friends.acceptRequest(toSam.requestId, b.other)).error(),
            QStringLiteral("This friend request has expired"));

        // Five a week without a subscription; the expired one still counts.
        for (int n = 1; n <= 4; ++n)
            dataOf(wait(friends.sendRequest(b.idOf(b.newcomer(n)), b.me)));
        // With the request to Sam, the four newcomers make five, so this person would receive the
        // sixth.
        const QString sixth = b.idOf(b.newcomer(5));
        QCOMPARE(wait(friends.sendRequest(sixth, b.me)).error(),
            QStringLiteral("You've used all 5 friend requests this week. Resets Monday!"));
        b.backend.area<WalletArea>().setSubscription(b.myId, QStringLiteral("talvio_basic_monthly"));
        // The same request that was just refused now succeeds, so the limit is worked out anew for
        // each request and the refusal left no pending request behind.
        QVERIFY(wait(friends.sendRequest(sixth, b.me)).success());
    }

    void transcriptsAndClipsOfAFinishedCall()
    {
        Backend b;
        VideoRoomArea& rooms = b.backend.area<VideoRoomArea>();
        // The room is opened directly in the area, without matchmaking. Both people are then given
        // credentials for it, and the insights checked below begin with the name of the second,
        // Maya.
        const QString room = rooms.openRoom("ONE_ON_ONE", QString(), b.myId, false, 2);
        rooms.credentialsFor(room, b.myId, QStringLiteral("demo"));
        rooms.credentialsFor(room, QStringLiteral("partner-maya"), QStringLiteral("Maya"));
        // getTranscript takes no token; it acts for whoever is saved in the UserSession. Changing
        // the reader therefore means saving another token, and the demo user's has to be put back
        // before the poll.
        TaskTest::waitForTask(UserSession::instance().saveToken(b.me));

        // While the call runs the transcript waits; others may not read it.
        QCOMPARE(wait(VideoSessionService::getTranscript(room))->status, QStringLiteral("pending"));
        TaskTest::waitForTask(UserSession::instance().saveToken(b.other));
        QVERIFY(!wait(VideoSessionService::getTranscript(room)));
        TaskTest::waitForTask(UserSession::instance().saveToken(b.me));
        // Ending the session is what lets the transcript move on from pending, so it must come
        // before the poll, which would otherwise have nothing to finish on.
        QVERIFY(wait(VideoChatApi::endSession(300, room, b.me)));

        QList<qint64> progress;
        // The callback is written inside the call, so it lives until finishPoll has returned and
        // is there for each update. An update without progress is noted as -1, which can't be
        // mistaken for the final 100.
        const std::optional<VideoTranscriptData> done = finishPoll(b,
            VideoSessionService::pollForTranscript(
                room, [&](const VideoTranscriptData& update) { progress << update.progress.value_or(-1); }));
        // done is tested first, since the insights below are read through it.
        QVERIFY(done && done->isCompleted());
        QVERIFY(done->insights->whoYouMet.description.startsWith("Maya"));
        QCOMPARE(progress.last(), 100);

        ClipService& clips = ClipService::instance();
        const QList<ClipItem> mine = dataOf(wait(clips.getClipsForRoom(room, b.me)));
        QCOMPARE(mine.size(), 1);
        QCOMPARE(mine.first().consentStatus, QStringLiteral("consent_pending"));
        // Every clip plays the stored test pattern; its files need no sign-in, unknown clips none.
        const QString media = b.backend.baseUrl().toString(QUrl::StripTrailingSlash) + "/media/clips/";
        QCOMPARE(mine.first().videoUrl, media + mine.first().clipId + "/video.webm");
        QCOMPARE(mine.first().thumbnailUrl, media + mine.first().clipId + "/thumbnail.jpg");
        // These requests go out without a token, unlike the service calls around them, so a 200
        // shows that the files are open to a plain player.
        QCOMPARE(socialAreasGet(*mine.first().videoUrl), qMakePair(200, QByteArray("video/webm")));
        QCOMPARE(socialAreasGet(*mine.first().thumbnailUrl), qMakePair(200, QByteArray("image/jpeg")));
        QCOMPARE(socialAreasGet(media + "clip-unknown/video.webm").first, 404);
        QCOMPARE(dataOf(wait(clips.getExportUrl(mine.first().clipId, b.me))).at("export_url").get<QString>(),
            *mine.first().videoUrl);
        // The feed holds more than a page of made-up people's clips.
        const qsizetype feedBefore = wholeFeed(b.other).size();
        QVERIFY(feedBefore > VideoSessionArea::kFeedPageSize);
        // The demo user's consent is enough to bring the clip into the feed, as Maya is made up.
        // Sam was not in the call, so his is refused even though the clip can now be seen.
        QVERIFY(wait(clips.updateConsent(true, mine.first().clipId, b.me)).success());
        QCOMPARE(wait(clips.updateConsent(true, mine.first().clipId, b.other)).error(),
            QStringLiteral("Only the people in the clip can decide"));

        const ClipFeedResponse feed = dataOf(wait(clips.getFeed(std::nullopt, b.other)));
        QCOMPARE(wholeFeed(b.other).size(), feedBefore + 1);
        // The newly approved clip leads the first page. Its impressionId comes from this answer
        // and is handed back with the impression, the like and the view, so they refer to this
        // showing of the clip.
        const ClipItem top = feed.clips.first();
        QCOMPARE(top.clipId, mine.first().clipId);
        QVERIFY(top.impressionId);
        QVERIFY(wait(clips.trackImpression(top.clipId, top.creatorUserId, top.impressionId, b.other)).success());
        QCOMPARE(dataOf(wait(clips.likeClip(top.clipId, top.impressionId, b.other))).at("like_count").get<int>(), 1);
        QCOMPARE(dataOf(wait(clips.trackView(top.clipId, top.impressionId, b.other, 9000, 0.62)))
                     .at("view_count")
                     .get<int>(),
            1);
        // Taking the like back returns the count to 0, where it stood before the like.
        QCOMPARE(dataOf(wait(clips.unlikeClip(top.clipId, b.other))).at("like_count").get<int>(), 0);
        // The call names a clip but hides its creator. The demo user has just this one clip in the
        // feed, so Sam's count falls back to feedBefore.
        QVERIFY(wait(clips.hideCreator(top.clipId, b.other)).success());
        QCOMPARE(wholeFeed(b.other).size(), feedBefore);
        // The last clip of that first page is a made-up person's, so it goes in addition to the
        // hidden creator's. That leaves one fewer than at the start.
        QVERIFY(wait(clips.markNotInterested(feed.clips.last().clipId, b.other)).success());
        QCOMPARE(wholeFeed(b.other).size(), feedBefore - 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestSocialAreas)
#include "tst_social_areas.moc"

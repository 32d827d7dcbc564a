/*
 * Drives the app's clients for matchmaking, video rooms, parties, calls, safety and matching
 * signals against a fake backend in the same process. Each test builds its own VideoAreasBackend
 * with two signed-in users and finishes one request before it sends the next. The scripted
 * partners move on as the app polls, while timeouts and call lengths follow the fixture's virtual
 * clock, so an extra status request or a moved clock step can change what later lines see. Loops
 * therefore use the backend's own constants, and some tests reach into a backend area to force a
 * state or read what it recorded.
 */
#include "app/api/http_client.h"
#include "app/config/env_config.h"
#include "app/features/call/desktop_room/desktop_video_room_controller.h"
#include "app/features/results/video_session_result.h"
#include "app/models/match_history_item.h"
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
#include "tools/fake-backend/video_room_area.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

namespace {

// Runs a task to its end and returns its result, so a test reads as a plain sequence of requests.
// The task is moved on because a QCoro task cannot be copied.
template <class T> T videoAreasWait(QCoro::Task<T> task)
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
class VideoAreasBackend {
public:
    // The order matters: the backend listens before its address is handed to the app, the friend's
    // account is added before it signs in, and the ids are read out of the tokens that the
    // sign-ins returned. The demo account needs no adding here.
    VideoAreasBackend()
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

    // Declared before backend, so it is built first and destroyed last.
    ApiTestFixture f;
    FakeBackend backend;
    // Requests take a token to say who is asking and an id to say who is meant, so both are kept
    // for each user.
    QString me;
    QString friendToken;
    QString myId;
    QString friendId;
};

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without that ending.
class TestVideoAreas : public QObject {
    Q_OBJECT

private slots:
    void matchmakingQueueProducesAScriptedPartner()
    {
        VideoAreasBackend b;
        const auto joined = videoAreasWait(VideoChatApi::joinMatchmaking(b.me, { "faith" }));
        QCOMPARE(joined->status, QString("WAITING"));
        QVERIFY(joined->queueSessionId && joined->waitEstimate);
        // A second join while waiting is answered with its own status.
        QCOMPARE(videoAreasWait(VideoChatApi::joinMatchmaking(b.me, { "faith" }))->status, QString("ALREADY_IN_QUEUE"));

        std::optional<MatchmakingStatus> status;
        // Starts at 1, so it makes one poll fewer than the constant, and each of these must still
        // be waiting. If the constant were 3, polls one and two would run here and the third,
        // after the loop, would bring the match.
        for (int poll = 1; poll < MatchmakingArea::kPollsBeforeMatch; ++poll) {
            status = videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me));
            QCOMPARE(status->status, QString("WAITING"));
        }
        status = videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me));
        QVERIFY(status->isMatched());
        QCOMPARE(status->partnerName, std::optional<QString>("Maya"));
        QCOMPARE(status->partnerUserId, std::optional<QString>("partner-maya"));
        QCOMPARE(status->confirmationStatus, std::optional<QString>("pending"));
        // Her photo is served from the backend's own address.
        QVERIFY(status->partnerImageUrl && status->partnerImageUrl->endsWith("/media/partners/partner-maya.png"));
        QNetworkAccessManager network;
        // Declared after network and so destroyed before it. The manager is the reply's parent and
        // would delete it too if it went first.
        std::unique_ptr<QNetworkReply> photo(network.get(QNetworkRequest(QUrl(*status->partnerImageUrl))));
        // Spins the event loop so that the download can proceed. This limit is real time, not the
        // virtual clock.
        QVERIFY(QTest::qWaitFor([&] { return photo->isFinished(); }, 5000));
        QCOMPARE(QImage::fromData(photo->readAll()).size(), QSize(480, 640));
        const QString roomId = *status->roomId;

        // The partner peeps at once; the user's peep keeps the partner watching a few polls more
        // before accepting.
        const auto look = videoAreasWait(VideoChatApi::matchPreviewStatus(roomId, b.me));
        QCOMPARE(valueOf(look, "partner_peeped"), QString("true"));
        QCOMPARE(valueOf(look, "partner_accepted"), QString("false"));
        // The key marks this one action. The same request with the same key further down is
        // answered as a duplicate instead of counting as a second peep.
        const auto peek = videoAreasWait(VideoChatApi::respondToMatch("peep", roomId, b.me, "key-1"));
        QCOMPARE(text(peek, "status"), QString("peep_started"));
        // With three peeps a day, the first leaves 2.
        QCOMPARE(valueOf(peek, "peeps_remaining_today"), QString::number(MatchmakingArea::kPeepsPerDay - 1));
        // The meeting carries the room id as its external id, which ties the credentials to this
        // match.
        QCOMPARE(ChimeCredentials::fromJson(peek->at("chime_credentials")).meeting.externalMeetingId,
            std::optional<QString>(roomId));
        QCOMPARE(text(videoAreasWait(VideoChatApi::respondToMatch("peep", roomId, b.me, "key-1")), "status"),
            QString("duplicate_action"));
        QStringList answers;
        // The count of polls starts at the peep; the look taken before it does not shorten the
        // wait. The first two answers are false and the third is true, and comparing them as one
        // list shows the whole sequence when it fails.
        for (int poll = 0; poll < MatchmakingArea::kPollsWatchingPeep; ++poll)
            answers << valueOf(videoAreasWait(VideoChatApi::matchPreviewStatus(roomId, b.me)), "partner_accepted");
        QCOMPARE(answers, (QStringList { "false", "false", "true" }));
        // The partner has accepted by now, so the user's accept settles the match at once.
        QCOMPARE(text(videoAreasWait(VideoChatApi::respondToMatch("accept", roomId, b.me)), "status"),
            QString("both_accepted"));
        QCOMPARE(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me))->confirmationStatus,
            std::optional<QString>("both_accepted"));

        // Into the room, and out after a successful conversation.
        const auto credentials = videoAreasWait(VideoChatApi::joinRoom(roomId, b.me));
        QCOMPARE(credentials->attendee.externalUserId, std::optional<QString>(b.myId));
        // Joining leads into the same meeting that the peep already showed, not into a new one.
        QCOMPARE(credentials->meeting.meetingId,
            ChimeCredentials::fromJson(peek->at("chime_credentials")).meeting.meetingId);
        // Has to come before the count below: one past call plus this one makes 2.
        QVERIFY(videoAreasWait(VideoChatApi::endSession(95, roomId, b.me)));
        // After the past call with Maya that every account starts with.
        QCOMPARE(videoAreasWait(VideoChatApi::getSuccessfulConnectionCount(b.me)), std::optional<qint64>(2));
        QVERIFY(videoAreasWait(VideoChatApi::leaveMatchmaking(status->queueSessionId, "user_cancelled", b.me)));
        QVERIFY(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me))->isNotInQueue());
        // Another user's queue is their own.
        QVERIFY(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.friendToken))->isNotInQueue());
    }

    // One call, as its results page and the history read it: the room counts the call from the
    // join, as the app does, not from a peep into the meeting before the accept.
    void aCallReadsTheSameOnItsResultsAndInHistory_data()
    {
        QTest::addColumn<bool>("peeped");
        QTest::addColumn<qint64>("seconds");
        // The LL suffix is needed because QtTest checks the type of each value against its column,
        // and a plain int does not match qint64.
        QTest::newRow("accepted at once") << false << 84LL;
        QTest::newRow("peeped first") << true << 84LL;
        // The other rows run past a full minute and this one stays below it, so the formatted
        // lengths are compared on both sides of that limit.
        QTest::newRow("peeped, under a minute") << true << 45LL;
    }
    void aCallReadsTheSameOnItsResultsAndInHistory()
    {
        QFETCH(bool, peeped);
        QFETCH(qint64, seconds);
        VideoAreasBackend b;
        QVERIFY(videoAreasWait(VideoChatApi::joinMatchmaking(b.me, { "faith" })));
        std::optional<MatchmakingStatus> status;
        // Starts at 0, unlike the loop that checks each waiting poll, so the last pass is the one
        // that brings the match and status keeps its answer.
        for (int poll = 0; poll < MatchmakingArea::kPollsBeforeMatch; ++poll)
            status = videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me));
        QVERIFY(status && status->isMatched());
        const QString roomId = *status->roomId;
        if (peeped) {
            QCOMPARE(text(videoAreasWait(VideoChatApi::respondToMatch("peep", roomId, b.me, "key-1")), "status"),
                QString("peep_started"));
            // Watching the partner for a while before saying yes.
            for (int poll = 0; poll < MatchmakingArea::kPollsWatchingPeep; ++poll) {
                // Puts time between the peep and the accept. Three polls of 2500 ms make 7.5 s, so
                // a room that counted from the peep would show 91.5 s for a call of 84 s.
                b.f.clock.advance(2500);
                videoAreasWait(VideoChatApi::matchPreviewStatus(roomId, b.me));
            }
        }
        videoAreasWait(VideoChatApi::respondToMatch("accept", roomId, b.me));
        QVERIFY(videoAreasWait(VideoChatApi::joinRoom(roomId, b.me)));
        // The only step of the clock between joining and leaving, so it alone is the length of the
        // call.
        b.f.clock.advance(seconds * 1000);
        QVERIFY(videoAreasWait(VideoChatApi::leaveRoom(roomId, b.me)));

        VideoSessionResult result;
        // The results page gets its length by hand, while the history below works it out from what
        // the backend stored. The two texts must agree.
        result.durationMs = seconds * 1000;
        QList<VideoRoom> call;
        // The history can hold other calls as well, so only the entries of this room are passed
        // on.
        for (const VideoRoom& room : videoAreasWait(VideoChatApi::getVideoHistory(b.me))) {
            if (room.roomId == roomId)
                call << room;
        }
        // Turns the room entries into history items as seen by this user; one call must end up as
        // one item.
        const QList<MatchHistoryItem> history = MatchHistoryItem::collapse(call, b.myId);
        QCOMPARE(history.size(), 1);
        QCOMPARE(history.first().durationString(), result.durationFormatted());
    }

    // A peep after the partner has accepted shows nothing: it is an accept, and no peep is used.
    void aPeepAfterTheAcceptIsAnAccept()
    {
        VideoAreasBackend b;
        videoAreasWait(VideoChatApi::joinMatchmaking(b.me, {}));
        std::optional<MatchmakingStatus> status;
        for (int poll = 0; poll < MatchmakingArea::kPollsBeforeMatch; ++poll)
            status = videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me));
        // Without a peep the partner accepts after this many previews, so the peep below comes too
        // late to be one.
        for (int poll = 0; poll < MatchmakingArea::kPreviewsBeforeAccept; ++poll)
            videoAreasWait(VideoChatApi::matchPreviewStatus(*status->roomId, b.me));
        const auto peep = videoAreasWait(VideoChatApi::respondToMatch("peep", *status->roomId, b.me, "key-2"));
        QCOMPARE(text(peep, "status"), QString("both_accepted"));
        QVERIFY(!peep->contains("chime_credentials"));
        // The full allowance is still there, which shows that the late peep was not charged.
        QCOMPARE(valueOf(peep, "peeps_remaining_today"), QString::number(MatchmakingArea::kPeepsPerDay));
        QCOMPARE(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me))->confirmationStatus,
            std::optional<QString>("both_accepted"));
        // Every join and answer was recorded; the leave too.
        QVERIFY(videoAreasWait(VideoChatApi::leaveMatchmaking(status->queueSessionId, "user_cancelled", b.me)));
        MatchmakingArea& queue = b.backend.area<MatchmakingArea>();
        QCOMPARE(queue.count("join", b.myId), 1);
        // The backend records the action as it was sent, so the list says "peep" although the
        // outcome was an accept.
        QCOMPARE(queue.responses(b.myId), QStringList { "peep" });
        QCOMPARE(queue.count("leave", b.myId), 1);
        // After the leave the queue no longer keeps an entry for this user.
        QVERIFY(!queue.holds(b.myId));
    }

    // The queue gives up on a waiting user until they join again.
    void theQueueTimesOut()
    {
        VideoAreasBackend b;
        videoAreasWait(VideoChatApi::joinMatchmaking(b.me, {}));
        // Forces the timeout in the backend directly, so the test needs neither polls nor a clock
        // step to reach it.
        b.backend.area<MatchmakingArea>().timeOut(b.myId);
        QVERIFY(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me))->isTimeout());
        // Asked twice on purpose: the timeout is a lasting state, not an answer given once and
        // then cleared.
        QVERIFY(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me))->isTimeout());
        // A timed-out user counts as out of the queue, so the join gives WAITING and not
        // ALREADY_IN_QUEUE.
        QCOMPARE(videoAreasWait(VideoChatApi::joinMatchmaking(b.me, {}))->status, QString("WAITING"));
        QCOMPARE(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me))->status, QString("WAITING"));
    }

    // Uses both users. The first one spends the day's peeps and declines, and the friend goes
    // through the refused and accepted joins. The restriction comes last because the friend's
    // group join has to succeed before it.
    void refusalsOfTheQueue()
    {
        VideoAreasBackend b;
        // Three peeks a day.
        videoAreasWait(VideoChatApi::joinMatchmaking(b.me, {}));
        std::optional<MatchmakingStatus> status;
        for (int poll = 0; poll < MatchmakingArea::kPollsBeforeMatch; ++poll)
            status = videoAreasWait(VideoChatApi::getMatchmakingStatus(b.me));
        // No key is sent here, so each repeat counts as a new peep and not as a duplicate. With
        // three a day the loop uses them up and the fourth, below, is refused.
        for (int peek = 0; peek < MatchmakingArea::kPeepsPerDay; ++peek)
            QCOMPARE(text(videoAreasWait(VideoChatApi::respondToMatch("peep", *status->roomId, b.me)), "status"),
                QString("peep_started"));
        const auto refused = videoAreasWait(VideoChatApi::respondToMatch("peep", *status->roomId, b.me));
        QCOMPARE(text(refused, "status"), QString("daily_peep_limit_reached"));
        // A decline still goes through when no peeps are left.
        QCOMPARE(text(videoAreasWait(VideoChatApi::respondToMatch("decline", *status->roomId, b.me)), "status"),
            QString("match_failed"));

        // Friends and support are not matched one to one; a group search is queued in group mode.
        MatchmakingJoinOptions solo;
        solo.matchMode = "1on1";
        // A refused solo join leaves the friend out of the queue; otherwise the group join below
        // would not be answered with WAITING.
        for (const char* intent : { "make_friends", "emotional_support" }) {
            QCOMPARE(videoAreasWait(VideoChatApi::joinMatchmaking(b.friendToken, { intent }, solo))->status,
                QString("SOLO_UNAVAILABLE"));
        }
        MatchmakingJoinOptions group;
        group.matchMode = "group";
        const auto grouped = videoAreasWait(VideoChatApi::joinMatchmaking(b.friendToken, { "make_friends" }, group));
        QCOMPARE(grouped->status, QString("WAITING"));
        QVERIFY(grouped->groupMode);
        // The mode is kept with the queue entry, so a later poll, which does not send it, still
        // reports it.
        QVERIFY(videoAreasWait(VideoChatApi::getMatchmakingStatus(b.friendToken))->groupMode);
        b.backend.area<SafetyArea>().restrict(b.friendId);
        // The friend is still queued from the group join, yet the answer is RESTRICTED and not
        // ALREADY_IN_QUEUE: the restriction takes precedence.
        QCOMPARE(videoAreasWait(VideoChatApi::joinMatchmaking(b.friendToken, {}))->status, QString("RESTRICTED"));
        // Without a valid token nothing is answered.
        QVERIFY(!videoAreasWait(VideoChatApi::getMatchmakingStatus("not-a-token")));
    }

    void publicRoomsAndExtensions()
    {
        VideoAreasBackend b;
        // The search ignores case and matches part of a name: "book" finds "Sunday Book Club", and
        // "psalms" later finds "Evening Psalms".
        const QList<VideoRoom> found = videoAreasWait(VideoChatApi::searchRooms("book", b.me));
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().roomName, std::optional<QString>("Sunday Book Club"));
        QCOMPARE(found.first().currentParticipantCount, 1);

        const auto created = videoAreasWait(VideoChatApi::createRoom("Evening Psalms", b.me));
        QCOMPARE(created->maxParticipants, 50);
        QCOMPARE(created->creatorUserId, std::optional<QString>(b.myId));
        // The creator joins like anyone else. The count of 2 after both joins shows that creating
        // and then joining does not count the creator twice.
        QVERIFY(videoAreasWait(VideoChatApi::joinRoom(created->roomId, b.me)));
        QVERIFY(videoAreasWait(VideoChatApi::joinRoom(created->roomId, b.friendToken)));
        QCOMPARE(videoAreasWait(VideoChatApi::getRoomDetails(created->roomId, b.me))->currentParticipantCount, 2);
        QCOMPARE(videoAreasWait(VideoChatApi::searchRooms("psalms", b.friendToken)).size(), 1);
        QCOMPARE(videoAreasWait(VideoChatApi::getVideoHistory(b.friendToken)).first().roomId, created->roomId);

        // Covering the whole group needs nobody else's payment, so it is granted in the same
        // answer, and the other member sees it as active.
        const auto granted = videoAreasWait(
            VideoChatApi::requestGroupExtension("group", "thirtyMinutes", "group_cover_all", created->roomId, b.me));
        QCOMPARE(valueOf(granted, "extension_granted"), QString("true"));
        QCOMPARE(valueOf(videoAreasWait(VideoChatApi::getGroupExtensionStatus(created->roomId, b.friendToken)),
                     "extension_active"),
            QString("true"));

        QVERIFY(videoAreasWait(VideoChatApi::leaveRoom(created->roomId, b.me)));
        QVERIFY(videoAreasWait(VideoChatApi::leaveRoom(created->roomId, b.friendToken)));
        // When both have left, the room is ENDED, but its details can still be read.
        QCOMPARE(videoAreasWait(VideoChatApi::getRoomDetails(created->roomId, b.me))->status, QString("ENDED"));
        // Set up just before the refusals, so it collects the toasts of these requests alone. Two
        // requests fail but only one toast is expected: the unknown room shows none.
        LogCapture logs;
        QVERIFY(!videoAreasWait(VideoChatApi::joinRoom(created->roomId, b.me)));
        QVERIFY(!videoAreasWait(VideoChatApi::getRoomDetails("room-none", b.me)));
        QCOMPARE(logs.toasts(), QStringList { "This room has ended" });
    }

    // The web app's room that the desktop room falls back to: the address the room opens, with an
    // open room and a token, names the room; anything else is not open.
    void webRoomAnswersTheFallbackAddress_data()
    {
        QTest::addColumn<QString>("room");
        QTest::addColumn<bool>("withToken");
        QTest::addColumn<int>("status");
        // "created" is a marker, not a room id. The rows are filled in before a test has its
        // backend, so the test swaps the marker for the id of a room it has just opened.
        QTest::newRow("open room") << "created" << true << 200;
        QTest::newRow("no token") << "created" << false << 404;
        QTest::newRow("unknown room") << "room-none" << true << 404;
        // Checks that a page about an unknown room does not repeat the given name as live markup;
        // the last line of the test looks for the tag.
        QTest::newRow("markup as room") << "<b>room</b>" << true << 404;
    }

    void webRoomAnswersTheFallbackAddress()
    {
        QFETCH(QString, room);
        QFETCH(bool, withToken);
        QFETCH(int, status);
        VideoAreasBackend b;
        if (room == QLatin1String("created"))
            room = videoAreasWait(VideoChatApi::createRoom("Evening Psalms", b.me))->roomId;
        // The address comes from the app's own builder, so the test fails if the app and the
        // backend disagree about its form.
        const QUrl address = DesktopVideoRoomController::browserFallbackUrl(
            b.backend.baseUrl().toString(), room, withToken ? b.me : QString());
        // A 404 comes back as an ordinary response, so the status, the headers and the body can be
        // checked in the same way for each row.
        const HttpResponse page
            = videoAreasWait(HttpClient::send(HttpRequest { "GET", address, {}, std::nullopt, 5000 }));
        QCOMPARE(page.statusCode, status);
        // HTTP header names ignore case, so the search does too. The check below must come before
        // type is read, because a search without a match returns the end iterator.
        const auto type = std::find_if(page.headers.cbegin(), page.headers.cend(),
            [](const auto& header) { return header.first.compare("content-type", Qt::CaseInsensitive) == 0; });
        QVERIFY(type != page.headers.cend());
        QCOMPARE(type->second, QByteArray("text/html; charset=utf-8"));
        // Compares two truth values: the page must name the room when the status is 200 and must
        // not when it is 404.
        QCOMPARE(page.bodyText().contains(QStringLiteral("Room %1 goes on").arg(room)), status == 200);
        QVERIFY(!page.bodyText().contains(QStringLiteral("<b>")));
    }

    // A share for oneself waits for the others, who pay a few polls later; a pool whose member
    // left answers timed_out after 90 s.
    void groupSharesWaitForTheOthers()
    {
        VideoAreasBackend b;
        // Opens a new room with both users in it, so that a share paid by one of them leaves
        // exactly one missing.
        const auto openRoom = [&] {
            const auto room = videoAreasWait(VideoChatApi::createRoom("Study", b.me));
            videoAreasWait(VideoChatApi::joinRoom(room->roomId, b.me));
            videoAreasWait(VideoChatApi::joinRoom(room->roomId, b.friendToken));
            return room->roomId;
        };
        const QString roomId = openRoom();
        const auto waiting = videoAreasWait(
            VideoChatApi::requestGroupExtension("self", "thirtyMinutes", "bible_extend_30min", roomId, b.me));
        QCOMPARE(valueOf(waiting, "extension_granted"), QString("false"));
        // One share of two is covered. The values are JSON numbers, so valueOf adds no quotes and
        // the joined text is 1/2.
        QCOMPARE(valueOf(waiting, "total_covered") + "/" + valueOf(waiting, "total_required"), QString("1/2"));
        QStringList granted;
        // Each poll brings the other member's share closer: the first two answers are false and
        // the third grants the extension.
        for (int poll = 0; poll < VideoRoomArea::kPollsPerShare; ++poll)
            granted << valueOf(
                videoAreasWait(VideoChatApi::getGroupExtensionStatus(roomId, b.me)), "extension_granted");
        QCOMPARE(granted, (QStringList { "false", "false", "true" }));

        // A second room keeps this pool apart from the one that has just been granted.
        const QString lonely = openRoom();
        videoAreasWait(
            VideoChatApi::requestGroupExtension("self", "fifteenMinutes", "party_extend_15min", lonely, b.me));
        // Once the friend has left, nobody remains to pay the missing share, so polling can no
        // longer lead to a grant.
        QVERIFY(videoAreasWait(VideoChatApi::leaveRoom(lonely, b.friendToken)));
        QCOMPARE(valueOf(videoAreasWait(VideoChatApi::getGroupExtensionStatus(lonely, b.me)), "timed_out"),
            QString("<none>"));
        // Moves on by exactly the limit, 90 s or 90000 ms, so reaching it is enough to time out.
        b.f.clock.advance(VideoRoomArea::kPoolTimeoutSeconds * 1000);
        const auto late = videoAreasWait(VideoChatApi::getGroupExtensionStatus(lonely, b.me));
        QCOMPARE(valueOf(late, "timed_out"), QString("true"));
        QCOMPARE(valueOf(late, "extension_granted"), QString("false"));
    }

    void partiesWithShareCodes()
    {
        VideoAreasBackend b;
        // Set up before the first party request, so the list compared at the end holds the toasts
        // of the whole test in order. The failed lookup of the share code is not among them.
        LogCapture logs;
        const auto party = videoAreasWait(PartyService::createParty("friends", b.me));
        const QString partyId = text(party, "party_id");
        const QString code = text(party, "share_code");
        QCOMPARE(code.size(), 6);

        // The code is looked up without signing in.
        QCOMPARE(text(videoAreasWait(PublicPartyService::getPartyByShareCode(code)), "party_id"), partyId);
        QCOMPARE(text(videoAreasWait(PartyService::joinParty(partyId, b.friendToken)), "status"), QString("lobby"));
        QVERIFY(videoAreasWait(PartyService::inviteToParty("partner-jonah", partyId, b.me)));
        QVERIFY(videoAreasWait(PartyService::muteMember(b.friendId, true, partyId, b.me)));
        // The friend has to be in the party before the mute. The invited partner has not joined,
        // so the total stays at 2.
        auto status = videoAreasWait(PartyService::getPartyStatus(partyId, b.friendToken));
        // The value is a JSON array, so the expected text carries the brackets and the quotes
        // around the id.
        QCOMPARE(valueOf(status, "muted_members"), QString("[\"%1\"]").arg(b.friendId));
        QCOMPARE(valueOf(status, "total_participants"), QString("2"));

        // Only the party's creator may start the search. The friend's refused attempt changes
        // nothing, as the creator's own start is still answered with queued.
        QVERIFY(!videoAreasWait(PartyService::startPartyMatchmaking(partyId, b.friendToken)));
        QCOMPARE(text(videoAreasWait(PartyService::startPartyMatchmaking(partyId, b.me)), "status"), QString("queued"));
        // Starts at 1 and so stops one poll short of the match; the request after the loop brings
        // it.
        for (int poll = 1; poll < PartyArea::kPollsBeforeMatch; ++poll)
            QCOMPARE(text(videoAreasWait(PartyService::getPartyStatus(partyId, b.me)), "status"), QString("queued"));
        status = videoAreasWait(PartyService::getPartyStatus(partyId, b.me));
        QCOMPARE(text(status, "status"), QString("matched"));
        // Joins with the friend's token, so the matched room is open to the other member and not
        // just to the one who started the search.
        QVERIFY(videoAreasWait(VideoChatApi::joinRoom(text(status, "room_id"), b.friendToken)));

        // The creator leaving ends the party for all: the code stops working and the friend cannot
        // join again.
        QVERIFY(videoAreasWait(PartyService::leaveParty(partyId, b.me)));
        QVERIFY(!videoAreasWait(PublicPartyService::getPartyByShareCode(code)));
        QVERIFY(!videoAreasWait(PartyService::joinParty(partyId, b.friendToken)));
        QCOMPARE(logs.toasts(), QStringList({ "Invite sent!", "Failed to start matchmaking", "This party has ended" }));
    }

    void callsRingAndEnd()
    {
        VideoAreasBackend b;
        // A made-up friend picks up on the second poll.
        const QString scripted
            = text(videoAreasWait(CallApiService::initiateCall("video", "partner-maya", b.me)), "call_id");
        // The script counts polls, so the first must be ringing and the next one brings the
        // answer.
        QCOMPARE(videoAreasWait(CallApiService::getCallStatus(scripted, b.me))->status, QString("ringing"));
        const auto picked = videoAreasWait(CallApiService::getCallStatus(scripted, b.me));
        QVERIFY(picked->isAnswered() && picked->roomId);
        // Jonah declines on the second poll instead.
        const QString refused
            = text(videoAreasWait(CallApiService::initiateCall("video", "partner-jonah", b.me)), "call_id");
        QCOMPARE(videoAreasWait(CallApiService::getCallStatus(refused, b.me))->status, QString("ringing"));
        const auto refusedStatus = videoAreasWait(CallApiService::getCallStatus(refused, b.me));
        // A declined call must not carry a room, whereas an answered one has to.
        QVERIFY(refusedStatus->isDeclined() && !refusedStatus->roomId);

        // A real friend answers, or declines.
        const QString call = text(videoAreasWait(CallApiService::initiateCall("audio", b.friendId, b.me)), "call_id");
        // The callee gets the room from the answer and the caller finds it by polling. The ids
        // must be equal, or the two would end up in different rooms.
        const auto answered = videoAreasWait(CallApiService::answerCall(call, b.friendToken));
        const auto callerSees = videoAreasWait(CallApiService::getCallStatus(call, b.me));
        QVERIFY(callerSees->isAnswered());
        QCOMPARE(callerSees->roomId, std::optional<QString>(answered->roomId));
        const QString declined
            = text(videoAreasWait(CallApiService::initiateCall("video", b.friendId, b.me)), "call_id");
        QVERIFY(!videoAreasWait(CallApiService::declineCall(declined, b.me))); // only the callee declines
        QVERIFY(videoAreasWait(CallApiService::declineCall(declined, b.friendToken)));
        QVERIFY(videoAreasWait(CallApiService::getCallStatus(declined, b.me))->isDeclined());
        const QString cancelled
            = text(videoAreasWait(CallApiService::initiateCall("video", b.friendId, b.me)), "call_id");
        QVERIFY(videoAreasWait(CallApiService::cancelCall(cancelled, b.me)));
        // Once the caller has cancelled, a late answer is refused.
        QVERIFY(!videoAreasWait(CallApiService::answerCall(cancelled, b.friendToken)));

        // Nobody answers for 45 s.
        const QString unanswered
            = text(videoAreasWait(CallApiService::initiateCall("video", b.friendId, b.me)), "call_id");
        // The friend is a real account without a script, so time alone ends this call. Moving on
        // by exactly the limit is enough for the first poll to see it.
        b.f.clock.advance(CallArea::kRingTimeoutMs);
        const auto timedOut = videoAreasWait(CallApiService::getCallStatus(unanswered, b.me));
        QVERIFY(timedOut->isTimedOut() && timedOut->isTerminal());
    }

    void safetyReportsFramesAndFeedback()
    {
        VideoAreasBackend b;
        // Takes the address when it is built, so it has to come after the backend, whose
        // constructor sets the override.
        const SafetyApi api(EnvConfig::apiBaseUrl());
        QVERIFY(videoAreasWait(api.reportUser(std::nullopt, ReportType::spam, b.friendId, b.me, "room-1")).success());
        // Another description does not make it a new report: the same user reported again in the
        // same room is refused.
        QCOMPARE(*videoAreasWait(api.reportUser("again", ReportType::spam, b.friendId, b.me, "room-1")).error(),
            QString("You have already reported this user"));
        // The first report gave no description, so the stored one is made from the reason. The
        // dump keeps its JSON quotes.
        QCOMPARE(WireJson::dump(b.backend.area<SafetyArea>().reports().first()["description"]),
            QString("\"User reported for Spam\""));
        QCOMPARE(*videoAreasWait(api.reportUser(std::nullopt, ReportType::spam, b.myId, b.me)).error(),
            QString("You cannot report yourself"));

        const auto safe = videoAreasWait(api.analyzeFrame("aGVsbG8=", "room-1", 4.5, b.me, b.myId));
        QCOMPARE(*safe.data(), FrameAnalysisResult::safeDefault());
        QCOMPARE(*videoAreasWait(api.analyzeFrame("", "room-1", 4.5, b.me, b.myId)).error(),
            QString("Frame analysis failed"));
        // Sets the restriction in the backend directly. The frame data stays the same as above,
        // but the answer now says that a ban applies and gives a cadence of 0.
        b.backend.area<SafetyArea>().restrict(b.myId);
        const auto removed = videoAreasWait(api.analyzeFrame("aGVsbG8=", "room-1", 9.0, b.me, b.myId));
        QVERIFY(removed.data()->banApplied);
        QCOMPARE(removed.data()->cadenceSeconds, 0);

        // Feedback comes in two stages. A primary and then a final one are both accepted for the
        // same session, and only the second final one below is refused, even with a different
        // rating.
        QVERIFY(videoAreasWait(api.submitFeedbackV2("room-1", b.friendId, "loved_it", { "kind" }, {}, std::nullopt,
                                   "primary", false, b.me))
                    .success());
        QVERIFY(videoAreasWait(
            api.submitFeedbackV2("room-1", b.friendId, "loved_it", {}, {}, "Lovely", "final", true, b.me))
                    .success());
        QCOMPARE(*videoAreasWait(
                     api.submitFeedbackV2("room-1", b.friendId, "meh", {}, {}, std::nullopt, "final", true, b.me))
                      .error(),
            QString("Feedback already submitted for this session"));
    }

    void matchingSignalsAndHeart()
    {
        VideoAreasBackend b;
        OnboardingSignals signalValues;
        signalValues.lifeStage = "student";
        signalValues.denomination = "Baptist";
        QVERIFY(videoAreasWait(MatchingApi::updateOnboardingSignals(signalValues, b.me)));
        const QMap<QString, QString> stored = videoAreasWait(MatchingApi::getOnboardingSignals(b.me));
        QCOMPARE(stored.value("life_stage"), QString("student"));
        QCOMPARE(stored.value("denomination"), QString("Baptist"));
        // The default tells the two cases apart: a signal that was not set must come back as an
        // empty string, not as a missing key.
        QCOMPARE(stored.value("city", "<absent>"), QString(""));
        // Signals belong to one user, so the friend's stay empty after the update.
        QVERIFY(videoAreasWait(MatchingApi::getOnboardingSignals(b.friendToken)).value("life_stage").isEmpty());
        // A missing text becomes an empty one, so both fail the same check.
        QVERIFY(!videoAreasWait(MatchingApi::getHeartText(b.me)).value_or(QString()).isEmpty());
    }
};

#include "tests/support/test_registration.h"
// The tests above use sockets, JSON and QImage, none of which needs a GUI application. The moc
// output is included below because the class is declared in this .cpp file.
TALVIO_TEST_GUILESS_MAIN(TestVideoAreas)
#include "tst_video_areas.moc"

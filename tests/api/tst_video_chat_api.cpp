/*
 * Drives the video chat and matching calls against a scripted fake server and checks both ends:
 * the body, query and headers that go out, and the value, toasts and log lines the caller is left
 * with. Slots ending in _data fill a table, and Qt Test runs the slot of the same base name once
 * per row, which fetches the columns by name. A test builds its own ApiTestFixture, registers the
 * answers, waits for the call to finish and then reads the recorded requests. Where answers are
 * registered as a sequence, the order of the calls decides which answer each one gets.
 */
#include "app/services/api/matching_api.h"
#include "app/services/api/video_chat_api.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/task_helpers.h"

#include <QTest>

// QTest columns travel through QVariant, so the options type has to be known to the meta-type
// system. The macro must stand outside any namespace and before the first addColumn or QFETCH that
// names the type.
Q_DECLARE_METATYPE(MatchmakingJoinOptions)

namespace {

// Shared by the calls here, so the header checks can expect exactly "Bearer " followed by this
// text.
const QString kToken = QStringLiteral("id-token-1");

// Turns an optional answer into text that QCOMPARE can show. No JSON text starts with "<", so a
// missing answer cannot be mistaken for an empty object, which dumps as {}.
QString videoChatApiDump(const std::optional<Json>& json)
{
    return json ? WireJson::dump(*json) : QStringLiteral("<none>");
}

// A room as the backend lists it.
Json room(const char* id)
{
    // Has to stay readable as a VideoRoom, because several tests expect it back. created_at is
    // among the required keys: roomLists_data erases it to get a room that cannot be read.
    return Json { { "room_id", id }, { "room_type", "GROUP" }, { "status", "ACTIVE" },
        { "created_at", "2026-01-15T10:00:00Z" }, { "room_name", "Book club" } };
}

} // namespace

// Keeps no fields. What a test needs lives in its locals, so a slot can run alone or in another
// order without seeing what a previous one left behind.
class TestVideoChatApi : public QObject {
    Q_OBJECT

private slots:
    // ---- joining the queue ----

    void joinBodyComposition_data()
    {
        // The body column holds the exact text expected on the wire. An unset group size is still
        // sent, as null, while the other unset options leave their key out.
        QTest::addColumn<QStringList>("interests");
        QTest::addColumn<MatchmakingJoinOptions>("options");
        QTest::addColumn<QString>("body");

        // The intent is taken from the first interest: "faith" and "music" give "intent":"faith".
        QTest::newRow("interests only") << QStringList { "faith", "music" } << MatchmakingJoinOptions {}
                                        << R"({"interests":["faith","music"],"max_group_size_preference":null,)"
                                           R"("intent":"faith","platform":"macos"})";
        // Without a first interest there is nothing to derive the intent from, so that key
        // disappears, yet the interests list is still sent as [].
        QTest::newRow("no interests") << QStringList {} << MatchmakingJoinOptions {}
                                      << R"({"interests":[],"max_group_size_preference":null,"platform":"macos"})";

        // Sets the options together to pin the key and the position of each one. Some keys differ
        // from the field names: radiusMiles becomes local_radius_miles and intentionText becomes
        // intent_detail. The radius keeps its decimal, 25.0, and match_mode comes after platform.
        MatchmakingJoinOptions all;
        all.maxGroupSizePreference = 2;
        all.latitude = 30.25;
        all.longitude = -97.75;
        all.radiusMiles = 25.0;
        all.genderPreference = "female";
        all.userGender = "male";
        all.intentionText = "Someone to pray with";
        all.preferredAgeMin = 21;
        all.preferredAgeMax = 35;
        all.preferredLanguage = "es";
        all.vibePreference = "calm";
        all.lifeStage = "student";
        all.faithJourney = "exploring";
        all.churchPlaceId = "place-9";
        all.denomination = "Baptist";
        all.city = "Austin";
        all.force = true;
        all.matchMode = "1on1";
        QTest::newRow("everything") << QStringList { "prayer" } << all
                                    << R"({"interests":["prayer"],"max_group_size_preference":2,"intent":"prayer",)"
                                       R"("latitude":30.25,"longitude":-97.75,"local_radius_miles":25.0,)"
                                       R"("gender_preference":"female","user_gender":"male",)"
                                       R"("intent_detail":"Someone to pray with","preferred_age_min":21,)"
                                       R"("preferred_age_max":35,"preferred_language":"es","vibe_preference":"calm",)"
                                       R"("life_stage":"student","faith_journey":"exploring",)"
                                       R"("church_place_id":"place-9","denomination":"Baptist","city":"Austin",)"
                                       R"("force":true,"platform":"macos","match_mode":"1on1"})";

        // "everyone" and "any" stand for having no preference, so both keys are left out, unlike
        // "female" and "es" in the row above.
        MatchmakingJoinOptions anyone;
        anyone.genderPreference = "everyone";
        anyone.preferredLanguage = "any";
        QTest::newRow("everyone and any") << QStringList { "a" } << anyone
                                          << R"({"interests":["a"],"max_group_size_preference":null,"intent":"a",)"
                                             R"("platform":"macos"})";

        // Halves of a pair are dropped. Latitude without longitude sends no location at all, and
        // the radius goes with it; a lower age bound without an upper one is not sent either.
        MatchmakingJoinOptions halfLocation;
        halfLocation.latitude = 30.25;
        halfLocation.radiusMiles = 10.0;
        halfLocation.preferredAgeMin = 18;
        QTest::newRow("latitude and one age bound")
            << QStringList { "a" } << halfLocation
            << R"({"interests":["a"],"max_group_size_preference":null,"intent":"a","platform":"macos"})";

        // The radius is optional in the other direction: a complete latitude and longitude go out
        // without it, and no default radius is filled in.
        MatchmakingJoinOptions noRadius;
        noRadius.latitude = 1.5;
        noRadius.longitude = 2.0;
        QTest::newRow("location without radius")
            << QStringList { "a" } << noRadius
            << R"({"interests":["a"],"max_group_size_preference":null,"intent":"a","latitude":1.5,"longitude":2.0,)"
               R"("platform":"macos"})";

        // A text that is set but empty is treated like one that was not set, so none of these keys
        // appear. The group size of 4 shows that a set value takes the place of the null.
        MatchmakingJoinOptions empty;
        empty.userGender = "";
        empty.intentionText = "";
        empty.vibePreference = "";
        empty.city = "";
        empty.matchMode = "";
        empty.maxGroupSizePreference = 4;
        QTest::newRow("empty texts") << QStringList { "a" } << empty
                                     << R"({"interests":["a"],"max_group_size_preference":4,"intent":"a",)"
                                        R"("platform":"macos"})";
    }
    void joinBodyComposition()
    {
        QFETCH(QStringList, interests);
        QFETCH(MatchmakingJoinOptions, options);
        QFETCH(QString, body);
        ApiTestFixture f;
        // The answer is the same for all rows, since this test is about the request; joinAnswers
        // covers how answers are read.
        f.server.on("POST", "/video/matchmaking/join", FakeResponse::json({ { "status", "WAITING" } }));
        const auto status = TaskTest::waitForTask(VideoChatApi::joinMatchmaking(kToken, interests, options));
        QCOMPARE(status->status, QString("WAITING"));
        const RecordedRequest sent = f.server.requests().last();
        // Compared as bytes rather than as parsed JSON, so a change in key order or number format
        // fails the row as well.
        QCOMPARE(sent.body, body.toUtf8());
        QCOMPARE(sent.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + kToken.toUtf8());
        // Only the headers this service names: none of the request core's.
        QVERIFY(!sent.hasHeader("X-User-Timezone") && !sent.hasHeader("X-Device-ID"));
    }

    // 200/201 read the status; the refusals the caller handles, a restricted account among them,
    // become client-made statuses; anything else is a failure.
    void joinAnswers_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status"); // "<none>": no status
        QTest::newRow("200") << 200 << QByteArray(R"({"status":"WAITING","queue_position":3})") << "WAITING";
        QTest::newRow("201") << 201 << QByteArray(R"({"status":"MATCHED","room_id":"r"})") << "MATCHED";
        // A good code is not enough: an answer that lacks the status key gives no status, even
        // though the rest of it is valid.
        QTest::newRow("200 without status") << 200 << QByteArray(R"({"queue_position":3})") << "<none>";
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html/>") << "<none>";
        // A 403 is told apart by its error text. This one value has a status of its own; the next
        // rows show that another text, a missing error or a number all end as RESTRICTED.
        QTest::newRow("403 solo") << 403 << QByteArray(R"({"error":"solo_matching_unavailable"})")
                                  << "SOLO_UNAVAILABLE";
        QTest::newRow("403 restricted") << 403 << QByteArray(R"({"error":"account_restricted"})") << "RESTRICTED";
        QTest::newRow("403 no error") << 403 << QByteArray("{}") << "RESTRICTED";
        QTest::newRow("403 error not text") << 403 << QByteArray(R"({"error":7})") << "RESTRICTED";
        // The fallback to RESTRICTED needs a JSON object. A 403 carrying a list gives no status at
        // all.
        QTest::newRow("403 not an object") << 403 << QByteArray("[]") << "<none>";
        QTest::newRow("409") << 409 << QByteArray(R"({"error":"already_in_queue"})") << "ALREADY_IN_QUEUE";
        // For 409 the code alone decides, so an empty body gives the same status as one that names
        // the error.
        QTest::newRow("409 empty") << 409 << QByteArray() << "ALREADY_IN_QUEUE";
        // The body would read as a valid WAITING answer, which shows that it is not consulted when
        // the code is 500.
        QTest::newRow("500") << 500 << QByteArray(R"({"status":"WAITING"})") << "<none>";
    }
    void joinAnswers()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        ApiTestFixture f;
        f.server.on("POST", "/video/matchmaking/join", FakeResponse::reply(code, body));
        const auto result = TaskTest::waitForTask(VideoChatApi::joinMatchmaking(kToken, { "a" }));
        QCOMPARE(result ? result->status : QStringLiteral("<none>"), status);
        // Limited to the refusals that became a status: on a 200 or 201 the fields come from the
        // server, for example queue_position 3 in the first row.
        if (result && code >= 400) {
            // Made by the client: the text alone, joined now.
            QCOMPARE(result->queuePosition, 0);
            // Both sides read the fixture's clock and not the system's, which is what allows a
            // comparison to the exact millisecond.
            QCOMPARE(result->joinedAt.millisecondsSinceEpoch(), f.clock.nowMs());
            QCOMPARE(*result, MatchmakingStatus::fromStatus(status));
        }
    }

    void joinChecksTheConnectionTwice()
    {
        ApiTestFixture f;
        f.server.on("POST", "/video/matchmaking/join", FakeResponse::json({ { "status", "WAITING" } }));
        // Must come before the call is made, because the first connection check happens as soon as
        // the task starts.
        f.connectivity->setOnline(false);
        LogCapture logs;

        // Back within 500 ms: the join goes out, nothing is shown.
        TaskTest::Running<std::optional<MatchmakingStatus>> back(VideoChatApi::joinMatchmaking(kToken, {}));
        // No time has passed yet and one check is already counted, so the task has run up to its
        // wait. That makes it possible to change the connection before the second check.
        QCOMPARE(f.connectivity->checkCount, 1);
        f.connectivity->setOnline(true);
        // Stops one millisecond short to pin the length of the wait: at 499 the task is still
        // pending, and the single step to 500 releases it.
        f.clock.advance(499);
        QVERIFY(!back.done());
        f.clock.advance(1);
        QVERIFY(back.finish().has_value());
        QCOMPARE(f.connectivity->checkCount, 2);
        // The join is sent after the second check and just once; the failed first check does not
        // lead to a second request.
        QCOMPARE(f.server.requestCount(), 1);
        QVERIFY(logs.toasts().isEmpty());

        // Still offline: the toast and nothing sent.
        f.connectivity->setOnline(false);
        TaskTest::Running<std::optional<MatchmakingStatus>> gone(VideoChatApi::joinMatchmaking(kToken, {}));
        // The connection stays off through the full wait, so this time the second check fails as
        // well. The request count of 1 that follows is the one left from the first join.
        f.clock.advance(500);
        QVERIFY(!gone.finish().has_value());
        QCOMPARE(f.server.requestCount(), 1);
        QCOMPARE(logs.toasts(), QStringList { "No Internet Connection" });
    }

    void statusPoll_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("status");
        QTest::newRow("waiting") << 200 << QByteArray(R"({"status":"WAITING","queue_position":2})") << "WAITING";
        QTest::newRow("no status") << 200 << QByteArray(R"({"queue_position":2})") << "<none>";
        // One field of the wrong type spoils the whole answer: queue_size as text gives no status
        // although "WAITING" itself could be read.
        QTest::newRow("wrong kind") << 200 << QByteArray(R"({"status":"WAITING","queue_size":"9"})") << "<none>";
        // The body carries a status, yet the result is none, so a 404 is not read as an answer.
        QTest::newRow("404") << 404 << QByteArray(R"({"status":"NOT_IN_QUEUE"})") << "<none>";
    }
    void statusPoll()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, status);
        ApiTestFixture f;
        f.server.on("GET", "/video/matchmaking/status", FakeResponse::reply(code, body));
        const auto result = TaskTest::waitForTask(VideoChatApi::getMatchmakingStatus(kToken));
        QCOMPARE(result ? result->status : QStringLiteral("<none>"), status);
        // The poll is a GET and must not carry a body.
        QCOMPARE(f.server.requests().last().body, QByteArray());
    }

    // Calls that fail silently when offline send nothing and show nothing.
    void silentCallsOffline()
    {
        // No answers are registered, since none of these calls may reach the server.
        ApiTestFixture f;
        f.connectivity->setOnline(false);
        LogCapture logs;
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::getMatchmakingStatus(kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::leaveMatchmaking("q", "user_cancelled", kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::respondToMatch("accept", "r", kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::matchPreviewStatus("r", kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::peepSubscribe("r", kToken)));
        // The two list calls report failure as an empty list, so a caller cannot tell it from a
        // search that found nothing; the others return an empty optional or false.
        QVERIFY(TaskTest::waitForTask(VideoChatApi::searchRooms("a", kToken)).isEmpty());
        QVERIFY(TaskTest::waitForTask(VideoChatApi::getVideoHistory(kToken)).isEmpty());
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::getRoomDetails("r", kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::leaveRoom("r", kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::endSession(60, "r", kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::getGroupExtensionStatus("r", kToken)));
        // Checked once after all the calls, so one request from any of them is enough to fail the
        // test.
        QCOMPARE(f.server.requestCount(), 0);
        QVERIFY(logs.toasts().isEmpty());
    }

    void leaveSendsTheQueueSession()
    {
        ApiTestFixture f;
        // The first call gets a success and the second a 404, which is how one test covers both
        // the true and the false result.
        f.server.onSequence("DELETE", "/video/matchmaking/leave",
            { FakeResponse::json({ { "success", true } }), FakeResponse::json({}, 404) });
        QVERIFY(TaskTest::waitForTask(VideoChatApi::leaveMatchmaking("q-1", "screen_disposed", kToken)));
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::leaveMatchmaking(std::nullopt, "idle_kicked", kToken)));
        const QList<RecordedRequest> sent = f.server.requests();
        QCOMPARE(sent[0].method, QByteArray("DELETE"));
        // The session travels in the body of the DELETE. Without a session the key is left out
        // rather than sent as null, as the next check shows.
        QCOMPARE(sent[0].body, QByteArray(R"({"reason":"screen_disposed","queue_session_id":"q-1"})"));
        QCOMPARE(sent[1].body, QByteArray(R"({"reason":"idle_kicked"})"));
    }

    // ---- answering a proposed match ----

    void respondMapsRefusals_data()
    {
        // The result column is the dumped answer, so it also pins the order of keys. For a 429 or
        // 409 the fields the client adds come first, followed by those from the body.
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("200") << 200 << QByteArray(R"({"status":"both_accepted","accepted_count":2})")
                             << R"({"status":"both_accepted","accepted_count":2})";
        // The daily limit is recognised by its code, in reason_code here and in error in the next
        // row. It becomes the status, and no retryable field is added, unlike for other 429
        // answers.
        QTest::newRow("429 peek limit") << 429
                                        << QByteArray(R"({"reason_code":"daily_peep_limit_reached","reset_at":"x"})")
                                        << R"({"status":"daily_peep_limit_reached","reason_code":)"
                                           R"("daily_peep_limit_reached","reset_at":"x"})";
        QTest::newRow("429 peek limit as error")
            << 429 << QByteArray(R"({"error":"daily_peep_limit_reached"})")
            << R"({"status":"daily_peep_limit_reached","error":"daily_peep_limit_reached"})";
        // The body lists reason_code before retryable, but the result has them the other way
        // round: status and retryable are put down first and the body's fields are laid over them.
        QTest::newRow("429 retryable") << 429 << QByteArray(R"({"reason_code":"too_fast","retryable":true})")
                                       << R"({"status":"rate_limited","retryable":true,"reason_code":"too_fast"})";
        QTest::newRow("429 retryable absent")
            << 429 << QByteArray(R"({"reason_code":"too_fast"})")
            << R"({"status":"rate_limited","retryable":false,"reason_code":"too_fast"})";
        // A field from the body replaces the default unchanged, even when it is not a boolean:
        // "yes" stays "yes" and does not turn into false.
        QTest::newRow("429 retryable not true")
            << 429 << QByteArray(R"({"retryable":"yes"})") << R"({"status":"rate_limited","retryable":"yes"})";
        // The same rule applies to the status: "slow_down" from the body replaces rate_limited,
        // while the missing retryable is still filled in with false.
        QTest::newRow("429 own status wins")
            << 429 << QByteArray(R"({"status":"slow_down"})") << R"({"status":"slow_down","retryable":false})";
        QTest::newRow("429 not an object") << 429 << QByteArray("[1]") << "<none>";
        QTest::newRow("409") << 409 << QByteArray(R"({"reason_code":"duplicate_action"})")
                             << R"({"status":"duplicate_action","reason_code":"duplicate_action"})";
        // A 409 takes its status from reason_code and falls back to "conflict" when there is none.
        QTest::newRow("409 without reason")
            << 409 << QByteArray(R"({"detail":"x"})") << R"({"status":"conflict","detail":"x"})";
        // Here the code alone is not enough: with no object to add a status to, the result is
        // none, unlike a 409 when joining the queue.
        QTest::newRow("409 empty") << 409 << QByteArray() << "<none>";
        QTest::newRow("404") << 404 << QByteArray(R"({"status":"match_expired"})") << "<none>";
    }
    void respondMapsRefusals()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        ApiTestFixture f;
        f.server.on("POST", "/video/matchmaking/respond", FakeResponse::reply(code, body));
        // The last argument is the idempotency key, which the body must repeat unchanged. The
        // arguments start with the response, but the body starts with the room.
        QCOMPARE(
            videoChatApiDump(TaskTest::waitForTask(VideoChatApi::respondToMatch("peep", "r-1", kToken, "r-1_u_abc"))),
            result);
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"room_id":"r-1","response":"peep","idempotency_key":"r-1_u_abc"})"));
    }

    void previewAndPeekAndCount()
    {
        ApiTestFixture f;
        f.server.on("GET", "/video/room/matchPreviewStatus", FakeResponse::json({ { "partner_accepted", true } }));
        f.server.on("POST", "/video/room/peepSubscribe",
            FakeResponse::json({ { "chime_credentials", meetingCredentialsSample() } }));
        // Three answers for three calls: a number, an object without the count, and the count as
        // text. Just the first gives a value.
        f.server.onSequence("GET", "/video/successful-connection-count",
            { FakeResponse::json({ { "successful_connections", 4 } }), FakeResponse::json({}),
                FakeResponse::json({ { "successful_connections", "4" } }) });

        // The id holds a space, a slash and an ampersand on purpose. Left unencoded, the ampersand
        // would end room_id and start a second query parameter.
        QCOMPARE(videoChatApiDump(TaskTest::waitForTask(VideoChatApi::matchPreviewStatus("r 1/2&x", kToken))),
            QString(R"({"partner_accepted":true})"));
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("room_id=r%201%2F2%26x"));
        const auto peek = TaskTest::waitForTask(VideoChatApi::peepSubscribe("r-1", kToken));
        // Reads the credentials through the same parser type a caller can use, which shows that
        // the nested object came through the call intact.
        QCOMPARE(ChimeCredentials::fromJson(peek->at("chime_credentials")).attendee.attendeeId,
            QString("0bd6a3c4-9e21-4b5c-8f11-6a2d9e7c3b40"));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"room_id":"r-1"})"));

        QCOMPARE(TaskTest::waitForTask(VideoChatApi::getSuccessfulConnectionCount(kToken)), std::optional<qint64>(4));
        // The count is asked for even offline, and an absent or wrong count is none.
        f.connectivity->setOnline(false);
        QCOMPARE(TaskTest::waitForTask(VideoChatApi::getSuccessfulConnectionCount(kToken)), std::nullopt);
        QCOMPARE(TaskTest::waitForTask(VideoChatApi::getSuccessfulConnectionCount(kToken)), std::nullopt);
        // One call online and two offline make 3. Without this count, the two empty results could
        // just as well come from calls that were not sent.
        QCOMPARE(f.server.requestsTo("/video/successful-connection-count").size(), 3);
    }

    // ---- rooms ----

    void roomLists_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        // A search or history whose answer cannot be read logs "Search rooms error: " or "Get video
        // history error: " and the error.
        QTest::addColumn<bool>("searchError");
        const Json two = { { "rooms", Json::array({ room("r-1"), room("r-2") }) } };
        // A copy, so that erasing a key leaves the two good rooms usable for the first and the
        // last row.
        Json oneBad = two;
        oneBad["rooms"][1].erase("created_at");
        QTest::newRow("two rooms") << 200 << WireJson::dumpUtf8(two) << QStringList { "r-1", "r-2" } << false;
        QTest::newRow("no rooms key") << 200 << QByteArray(R"({"total":0})") << QStringList {} << false;
        // A single unreadable room discards the whole list: r-1 is intact but is not returned.
        QTest::newRow("one bad room") << 200 << WireJson::dumpUtf8(oneBad) << QStringList {} << true;
        // A missing rooms key counts as an empty list, but a rooms value of the wrong type is an
        // error and is logged.
        QTest::newRow("rooms not a list") << 200 << QByteArray(R"({"rooms":{}})") << QStringList {} << true;
        // The body holds two good rooms, yet the list is empty and no read error is logged: a
        // refusal by code is kept apart from an answer that cannot be read.
        QTest::newRow("500") << 500 << WireJson::dumpUtf8(two) << QStringList {} << false;
    }
    void roomLists()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(bool, searchError);
        LogCapture logs;
        ApiTestFixture f;
        f.server.on("GET", "/video/rooms/search", FakeResponse::reply(code, body));
        f.server.on("GET", "/video/history", FakeResponse::reply(code, body));
        // The two calls run one after the other in the order written, so the search is request 0
        // and the history is request 1 in the checks below.
        for (const QList<VideoRoom>& rooms : { TaskTest::waitForTask(VideoChatApi::searchRooms("book club", kToken)),
                 TaskTest::waitForTask(VideoChatApi::getVideoHistory(kToken)) }) {
            QStringList got;
            for (const VideoRoom& r : rooms)
                got << r.roomId;
            QCOMPARE(got, ids);
        }
        // The space must be sent as %20 and not as a plus sign. The limits are fixed by the calls:
        // 30 for a search and 20 for the history.
        QCOMPARE(f.server.requests()[0].rawQuery, QByteArray("q=book%20club&limit=30"));
        QCOMPARE(f.server.requests()[1].rawQuery, QByteArray("limit=20"));
        // Both calls got the same body, so a bad one must leave exactly one line under each
        // prefix.
        QCOMPARE(logs.linesStartingWith(QStringLiteral("Search rooms error: ")).size(), searchError ? 1 : 0);
        QCOMPARE(logs.linesStartingWith(QStringLiteral("Get video history error: ")).size(), searchError ? 1 : 0);
    }

    // A room call that fails on the way logs why: "Leave room error: " and "Get room details
    // error: " with the error; an answer whose room cannot be read is such a failure too.
    void roomCallErrorsAreLogged()
    {
        ApiTestFixture f;
        // A good code with text where the room object should be, so the failure comes from reading
        // the answer and not from the connection.
        f.server.on("GET", "/video/room/r-1", FakeResponse::json({ { "room", "not a room" } }));
        LogCapture logs;
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::getRoomDetails("r-1", kToken)));
        // The .+ requires some text after the prefix, so a line that names no cause does not
        // count.
        QCOMPARE(logs.lines().filter(QRegularExpression(QStringLiteral("^Get room details error: .+"))).size(), 1);
        // From here on requests cannot connect, so this has to come after the check that needs the
        // server's answer.
        f.pointAtClosedPort();
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::leaveRoom("r-1", kToken)));
        QCOMPARE(logs.lines().filter(QRegularExpression(QStringLiteral("^Leave room error: .+"))).size(), 1);
        QVERIFY(!TaskTest::waitForTask(VideoChatApi::getRoomDetails("r-1", kToken)));
        // The captured lines add up over the test: one from the unreadable room above and one from
        // the failed connection.
        QCOMPARE(logs.lines().filter(QRegularExpression(QStringLiteral("^Get room details error: .+"))).size(), 2);
        QVERIFY(logs.toasts().isEmpty());
    }

    void roomDetailsEncodeTheId()
    {
        ApiTestFixture f;
        // The wildcard is there because the id becomes part of the path; the check on rawPath
        // below settles how it was encoded.
        f.server.on("GET", "/video/room/*", FakeResponse::json({ { "room", room("a/b?c") } }));
        const auto details = TaskTest::waitForTask(VideoChatApi::getRoomDetails("a/b?c", kToken));
        QCOMPARE(details->roomId, QString("a/b?c"));
        // The slash and question mark must stay inside one path segment. Unencoded, a/b?c would
        // name a different path and turn "c" into a query, which is why the query is checked to be
        // empty.
        QCOMPARE(f.server.requests().last().rawPath, QByteArray("/video/room/a%2Fb%3Fc"));
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray());
    }

    void createRoom_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast"); // empty: the room came back
        const QByteArray created = WireJson::dumpUtf8(Json { { "room", room("r-5") } });
        // Both 200 and 201 count as created.
        QTest::newRow("201") << true << 201 << created << "";
        QTest::newRow("200") << true << 200 << created << "";
        QTest::newRow("offline") << false << 201 << created << "No Internet Connection";
        // The server's own text, "Name taken", is not shown; creating a room uses a fixed message,
        // whereas joining one passes the server's text on.
        QTest::newRow("400") << true << 400 << QByteArray(R"({"error":"Name taken"})") << "Failed to create room";
        // A good code without a room is reported with different wording than a refusal, so the two
        // causes can be told apart.
        QTest::newRow("no room") << true << 201 << QByteArray(R"({"ok":true})") << "Error creating room";
    }
    void createRoom()
    {
        QFETCH(bool, online);
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        ApiTestFixture f;
        f.connectivity->setOnline(online);
        f.server.on("POST", "/video/room/create", FakeResponse::reply(code, body));
        LogCapture logs;
        const auto created = TaskTest::waitForTask(VideoChatApi::createRoom("Book club", kToken));
        // The toast column serves as the expected outcome too: a room comes back exactly when no
        // toast is expected.
        QCOMPARE(created.has_value(), toast.isEmpty());
        QCOMPARE(logs.toasts(), toast.isEmpty() ? QStringList() : QStringList { toast });
        // Offline nothing is recorded, and last() on an empty list is not allowed.
        if (online) {
            QCOMPARE(f.server.requests().last().body,
                QByteArray(R"({"room_type":"GROUP","interest_tags":null,"is_public":true,"recording_enabled":false,)"
                           R"("max_participants":50,"room_name":"Book club"})"));
        }
    }

    void joinRoom_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("toast");
        QTest::newRow("200") << 200 << WireJson::dumpUtf8(meetingCredentialsSample()) << "";
        // An error text from the server is shown as it stands. The next two rows fall back to a
        // fixed message because the body is not JSON or its error is not text.
        QTest::newRow("403 error text") << 403 << QByteArray(R"({"error":"Room is full"})") << "Room is full";
        QTest::newRow("500 HTML") << 500 << QByteArray("<html>oops</html>") << "Failed to join room";
        QTest::newRow("404 error not text") << 404 << QByteArray(R"({"error":{"code":4}})") << "Failed to join room";
        // The code is good but the meeting is missing, so the join fails while reading the answer
        // and gets the "Error" wording.
        QTest::newRow("200 without meeting") << 200 << QByteArray(R"({"attendee":{}})") << "Error joining room";
    }
    void joinRoom()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, body);
        QFETCH(QString, toast);
        ApiTestFixture f;
        f.server.on("POST", "/video/room/join", FakeResponse::reply(code, body));
        LogCapture logs;
        const auto joined = TaskTest::waitForTask(VideoChatApi::joinRoom("r-1", kToken));
        QCOMPARE(joined.has_value(), toast.isEmpty());
        QCOMPARE(logs.toasts(), toast.isEmpty() ? QStringList() : QStringList { toast });
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"room_id":"r-1"})"));
        // The attendee's join token never reaches the log.
        QVERIFY(!logs.lines().join('\n').contains(kSampleJoinToken));
    }

    void sessionsAndExtensions()
    {
        ApiTestFixture f;
        // An empty body is enough for leaving a room to succeed; the code decides.
        f.server.on("POST", "/video/room/leave", FakeResponse::empty(200));
        f.server.on("POST", "/video/session/end", FakeResponse::json({ { "session_id", "s-1" } }));
        f.server.on("GET", "/video/extension/group-status", FakeResponse::json({ { "extension_active", false } }));
        // The three answers are used up in order by the first three extension requests below. The
        // fourth request goes out after the switch to the closed port and needs none.
        f.server.onSequence("POST", "/video/extension/group-request",
            { FakeResponse::json({ { "extension_granted", true } }),
                FakeResponse::json({ { "error", "Not enough coins" } }, 402), FakeResponse::json({}, 500) });
        LogCapture logs;

        QVERIFY(TaskTest::waitForTask(VideoChatApi::leaveRoom("r-1", kToken)));
        QCOMPARE(videoChatApiDump(TaskTest::waitForTask(VideoChatApi::endSession(95, "r-1", kToken))),
            QString(R"({"session_id":"s-1"})"));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"room_id":"r-1","duration_seconds":95})"));
        QCOMPARE(videoChatApiDump(TaskTest::waitForTask(VideoChatApi::getGroupExtensionStatus("r-1", kToken))),
            QString(R"({"extension_active":false})"));
        QCOMPARE(f.server.requests().last().rawQuery, QByteArray("room_id=r-1"));

        // The scope comes first and the type second, while the body lists them the other way
        // round: "party" must land in cover_scope and "unlimited" in extension_type. Both are
        // plain text, so a swap would still compile.
        const auto granted = TaskTest::waitForTask(
            VideoChatApi::requestGroupExtension("party", "unlimited", "group_cover_party", "r-1", kToken));
        QCOMPARE(videoChatApiDump(granted), QString(R"({"extension_granted":true})"));
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"room_id":"r-1","extension_type":"unlimited","cover_scope":"party",)"
                       R"("product_code":"group_cover_party"})"));
        QVERIFY(!TaskTest::waitForTask(
            VideoChatApi::requestGroupExtension("self", "fifteenMinutes", "video_extend_15min", "r-1", kToken)));
        // The same request as before on purpose: what differs is the next answer in the sequence,
        // a 500 without an error text.
        QVERIFY(!TaskTest::waitForTask(
            VideoChatApi::requestGroupExtension("self", "fifteenMinutes", "video_extend_15min", "r-1", kToken)));
        f.pointAtClosedPort();
        QVERIFY(!TaskTest::waitForTask(
            VideoChatApi::requestGroupExtension("self", "fifteenMinutes", "video_extend_15min", "r-1", kToken)));
        // One toast per failed request, in order: the server's text for the 402, the fixed message
        // for the 500, and another for the failed connection. An exact list also proves that the
        // successful calls before them showed nothing.
        QCOMPARE(logs.toasts(),
            QStringList({ "Not enough coins", "Extension request failed", "Error requesting extension" }));
    }

    // ---- MatchingApi ----

    void onboardingSignalsUpdate()
    {
        ApiTestFixture f;
        // The second answer is a 201, which this update does not accept as success; the last call
        // below expects false because of it.
        f.server.onSequence("POST", "/profile/onboarding-signals",
            { FakeResponse::json({ { "success", true } }), FakeResponse::json({}, 201) });
        // Nothing to send: true without a request.
        const OnboardingSignals none { QString(), QString(), std::nullopt, QString() };
        // Empty texts and an absent value both count as nothing to send.
        QVERIFY(TaskTest::waitForTask(MatchingApi::updateOnboardingSignals(none, kToken)));
        QCOMPARE(f.server.requestCount(), 0);

        OnboardingSignals one;
        // One field set: the body must hold that key alone, with no nulls for the others.
        one.denomination = "Baptist";
        QVERIFY(TaskTest::waitForTask(MatchingApi::updateOnboardingSignals(one, kToken)));
        QCOMPARE(f.server.requests().last().body, QByteArray(R"({"denomination":"Baptist"})"));
        QCOMPARE(f.server.requests().last().header("Authorization"), "Bearer " + kToken.toUtf8());

        const OnboardingSignals all { "calm", "student", "exploring", "Catholic" };
        // The request goes out complete and in field order, as the next check shows; the false
        // result comes from the 201 alone.
        QVERIFY(!TaskTest::waitForTask(MatchingApi::updateOnboardingSignals(all, kToken)));
        QCOMPARE(f.server.requests().last().body,
            QByteArray(R"({"vibe_preference":"calm","life_stage":"student","faith_journey":"exploring",)"
                       R"("denomination":"Catholic"})"));
    }

    void onboardingSignalsAndHeartText()
    {
        ApiTestFixture f;
        f.connectivity->setOnline(false); // not checked
        // The first answer mixes value types to test the conversion to text, and the second has a
        // readable body under a 500.
        f.server.onSequence("GET", "/profile/onboarding-signals",
            { FakeResponse::rawJson(R"({"vibe_preference":"calm","city":null,"radius":25,"ratio":2.5,"ok":true})"),
                FakeResponse::json({ { "city", "x" } }, 500) });
        f.server.onSequence("GET", "/heart",
            { FakeResponse::json({ { "text", "You are loved" } }), FakeResponse::json({ { "text", "" } }),
                FakeResponse::json({ { "text", 5 } }) });

        const QMap<QString, QString> values = TaskTest::waitForTask(MatchingApi::getOnboardingSignals(kToken));
        // Values become text whatever their JSON type: null turns into an empty text, 25 into
        // "25", 2.5 into "2.5" and true into "true". The keys are kept, including the one with
        // null.
        QCOMPARE(values,
            (QMap<QString, QString> { { "vibe_preference", "calm" }, { "city", "" }, { "radius", "25" },
                { "ratio", "2.5" }, { "ok", "true" } }));
        const RecordedRequest sent = f.server.requests().last();
        QCOMPARE(sent.header("Authorization"), "Bearer " + kToken.toUtf8());
        QVERIFY(!sent.hasHeader("Content-Type"));
        // Takes the second answer: the 500 gives an empty map even though its body holds a city.
        QVERIFY(TaskTest::waitForTask(MatchingApi::getOnboardingSignals(kToken)).isEmpty());

        QCOMPARE(TaskTest::waitForTask(MatchingApi::getHeartText(kToken)), std::optional<QString>("You are loved"));
        // An empty text counts as having none, and so does the number 5 in the call after it.
        QCOMPARE(TaskTest::waitForTask(MatchingApi::getHeartText(kToken)), std::nullopt);
        QCOMPARE(TaskTest::waitForTask(MatchingApi::getHeartText(kToken)), std::nullopt);

        // Capture starts after the earlier calls, so the one line expected below can come from the
        // failed connection alone.
        LogCapture logs;
        f.pointAtClosedPort();
        QCOMPARE(TaskTest::waitForTask(MatchingApi::getHeartText(kToken)), std::nullopt);
        QCOMPARE(logs.linesStartingWith("MatchingApi.getHeartText error: ").size(), 1);
    }
};

#include "tests/support/test_registration.h"
// The test class is declared in a .cpp file, so the generated moc code has to be included at the
// end, where the class is already complete.
TALVIO_TEST_GUILESS_MAIN(TestVideoChatApi)
#include "tst_video_chat_api.moc"

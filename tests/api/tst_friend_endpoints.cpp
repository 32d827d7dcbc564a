/*
 * Checks how friend records are read from JSON and how FriendRequestService talks to its server.
 * The record tests pass JSON text straight to fromJson, mostly as variations of kRequest, and need
 * no server. The service tests each create an ApiTestFixture first, script the replies, run tasks
 * of the shared FriendRequestService instance to their end, and compare both the request the
 * server recorded and the answer the caller gets. Failures of the service arrive as error texts in
 * ApiResponse, while malformed records throw JsonFormatError.
 */
#include "app/models/friend_info.h"
#include "app/models/friend_request.h"
#include "app/models/friend_requests_response.h"
#include "app/models/friends_list_response.h"
#include "app/services/api/friend_request_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/task_helpers.h"

#include <QTest>
#include <QTimeZone>

#include <functional>
#include <map>

namespace {

Json friendEndpointsParse(const QByteArray& text)
{
    return WireJson::parse(text);
}

// The token has to be unexpired: with an expired one sendRequest answers "Token expired" and sends
// nothing, as sendThatLosesItsAnswer shows.
QString friendEndpointsValidToken()
{
    return FakeAuthClient::idTokenExpiringIn(600);
}

// Written exactly as toJson() is dumped: same key order, no spaces, times with milliseconds and Z,
// absent values as null. requestReadsAndWrites compares the two texts in full, so a change of
// layout here breaks it. The amount is 700 because a missing amount reads as 500, and the test
// must tell the two apart.
const QByteArray kRequest
    = R"({"request_id":"fr-1","from_user_id":"u-1","from_user_name":"Ann","from_user_avatar":null,)"
      R"("to_user_id":"u-2","to_user_name":"Ben","to_user_avatar":"https://img.example/b.png",)"
      R"("status":"pending","message":null,"amount_cents":700,)"
      R"("created_at":"2026-01-15T10:00:00.000Z","expires_at":"2026-01-18T10:00:00.000Z",)"
      R"("responded_at":null})";

// kRequest with key set to value (JSON text), or without key when value is empty.
Json requestWith(const char* key, const QByteArray& value)
{
    Json json = friendEndpointsParse(kRequest);
    if (value.isEmpty())
        json.erase(key);
    else
        json[key] = friendEndpointsParse(value);
    return json;
}

} // namespace

Q_DECLARE_METATYPE(FriendRequestStatus)

class TestFriendEndpoints : public QObject {
    Q_OBJECT

private slots:
    // ---- records ----

    void statusFromItsExactText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<FriendRequestStatus>("status");
        QTest::newRow("pending") << "pending" << FriendRequestStatus::pending;
        QTest::newRow("accepted") << "accepted" << FriendRequestStatus::accepted;
        QTest::newRow("declined") << "declined" << FriendRequestStatus::declined;
        QTest::newRow("expired") << "expired" << FriendRequestStatus::expired;
        // Matching is case-sensitive, and a text that is not known reads as pending instead of
        // failing. A missing status does fail, see malformedRequestsFail_data.
        QTest::newRow("capitals") << "ACCEPTED" << FriendRequestStatus::pending;
        QTest::newRow("unknown") << "cancelled" << FriendRequestStatus::pending;
        QTest::newRow("empty") << "" << FriendRequestStatus::pending;
    }
    void statusFromItsExactText()
    {
        QFETCH(QString, text);
        QFETCH(FriendRequestStatus, status);
        QCOMPARE(FriendRequestStatusText::fromString(text), status);
        // The text is quoted by hand, which works as long as no row contains a quote or a
        // backslash.
        const FriendRequest request = FriendRequest::fromJson(requestWith("status", '"' + text.toUtf8() + '"'));
        QCOMPARE(request.status, status);
    }

    void requestReadsAndWrites()
    {
        const FriendRequest request = FriendRequest::fromJson(friendEndpointsParse(kRequest));
        QCOMPARE(request.amountCents, 700);
        QCOMPARE(request.toUserAvatar.value_or("<none>"), QStringLiteral("https://img.example/b.png"));
        // Compares the whole text, so key order, nulls and the milliseconds in the times have to
        // survive reading and writing.
        QCOMPARE(WireJson::dump(request.toJson()), QString::fromUtf8(kRequest));
        QCOMPARE(FriendRequest::fromJson(request.toJson()), request);

        // Leaves out the keys a request can do without: both avatars, the receiver's name, the
        // message and the amount. Each must fall back to a default instead of throwing.
        const FriendRequest bare = FriendRequest::fromJson(friendEndpointsParse(R"({"request_id":"r","from_user_id":"a",
            "from_user_name":"A","to_user_id":"b","status":"accepted","created_at":"2026-01-15T10:00:00Z",
            "expires_at":"2026-01-18T10:00:00Z","responded_at":"2026-01-16T10:00:00Z"})"));
        QCOMPARE(bare.amountCents, 500);
        QCOMPARE(bare.toUserName, QString());
        QVERIFY(!bare.fromUserAvatar && !bare.message);
        // The input has whole seconds, yet the output always carries three decimals.
        QCOMPARE(bare.respondedAt->toString(), QStringLiteral("2026-01-16T10:00:00.000Z"));
    }

    void malformedRequestsFail_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value"); // empty: the key is left out
        QTest::newRow("no id") << QByteArray("request_id") << QByteArray();
        QTest::newRow("no sender name") << QByteArray("from_user_name") << QByteArray();
        QTest::newRow("no receiver") << QByteArray("to_user_id") << QByteArray();
        QTest::newRow("no status") << QByteArray("status") << QByteArray();
        QTest::newRow("no creation time") << QByteArray("created_at") << QByteArray();
        // The inner quotes make this a well-formed JSON string, so the failure comes from reading
        // it as a date and not from the JSON parser.
        QTest::newRow("expiry not a date") << QByteArray("expires_at") << QByteArray(R"("soon")");
        QTest::newRow("expiry a number") << QByteArray("expires_at") << QByteArray("1768471200");
        QTest::newRow("response not a date") << QByteArray("responded_at") << QByteArray(R"("never")");
        // 500.0 is a whole number in value but a floating-point number in JSON, and the amount
        // accepts integers only.
        QTest::newRow("amount with a point") << QByteArray("amount_cents") << QByteArray("500.0");
        QTest::newRow("sender id a number") << QByteArray("from_user_id") << QByteArray("7");
        // The receiver's name may be missing, as the bare request above shows, but when present it
        // must be a string.
        QTest::newRow("receiver name a number") << QByteArray("to_user_name") << QByteArray("7");
    }
    void malformedRequestsFail()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, FriendRequest::fromJson(requestWith(key.constData(), value)));
    }

    void timeRemainingFormatted_data()
    {
        QTest::addColumn<qint64>("secondsLeft");
        QTest::addColumn<QString>("text");
        QTest::newRow("90 minutes") << qint64(90 * 60) << "1h 30m left";
        // Hours are not carried over into days: 72 * 3600 s gives 72h, and the zero minutes are
        // still printed.
        QTest::newRow("three days") << qint64(72 * 3600) << "72h 0m left";
        // Minutes are cut off, not rounded: 3599 s is 59 min 59 s and shows as 59m. Below an hour
        // the hour part is dropped.
        QTest::newRow("59 minutes 59 s") << qint64(3599) << "59m left";
        // With 59 s left the request still counts as open and shows 0m; "Expired" starts at
        // exactly zero.
        QTest::newRow("59 seconds") << qint64(59) << "0m left";
        QTest::newRow("this instant") << qint64(0) << "Expired";
        QTest::newRow("past") << qint64(-600) << "Expired";
    }
    void timeRemainingFormatted()
    {
        QFETCH(qint64, secondsLeft);
        QFETCH(QString, text);
        // Time is fixed for the life of this object, since timeRemaining() takes no time argument
        // and must see the same now as the expiry computed below.
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), QTime(12, 0), QTimeZone::utc()));
        FriendRequest request = FriendRequest::fromJson(friendEndpointsParse(kRequest));
        // Milliseconds plus seconds * 1000, then * 1000 for microseconds. For the 90 minute row,
        // 5400 s adds 5,400,000 ms to now, which is 5,400,000,000 µs.
        request.expiresAt = IsoDateTime::fromMicrosecondsSinceEpoch((clock.nowMs() + secondsLeft * 1000) * 1000);
        QCOMPARE(request.timeRemainingFormatted(), text);
        // The remaining time never goes below zero: the row with -600 s expects 0 µs.
        QCOMPARE(request.timeRemaining(), std::chrono::microseconds(std::max<qint64>(secondsLeft, 0) * 1'000'000));
    }

    void friendDisplayName_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::newRow("both") << QByteArray(R"({"user_id":"u","first_name":"Ann","last_name":"Lee"})") << "Ann Lee";
        QTest::newRow("first only") << QByteArray(R"({"user_id":"u","first_name":"Ann","last_name":null})") << "Ann";
        // The leading space is expected: a missing first name leaves the separator in place, and
        // the result is not trimmed.
        QTest::newRow("last only") << QByteArray(R"({"user_id":"u","last_name":"Lee"})") << " Lee";
        // An empty first name counts like a missing one. The created_at value has no time of day,
        // which must not make the record fail.
        QTest::newRow("neither") << QByteArray(R"({"user_id":"u","first_name":"","created_at":"2026-01-01"})")
                                 << "Unknown";
    }
    void friendDisplayName()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, name);
        QCOMPARE(FriendInfo::fromJson(friendEndpointsParse(json)).displayName(), name);
    }

    void listRecords()
    {
        const FriendsListResponse counted = FriendsListResponse::fromJson(
            friendEndpointsParse(R"({"friends":[{"user_id":"a","avatar_url":"https:\/\/x"},{"user_id":"b"}]})"));
        // Without a count in the JSON, the number of friends read is used, here 2.
        QCOMPARE(counted.count, 2);
        QCOMPARE(counted.friends.first().avatarUrl.value_or("<none>"), QStringLiteral("https://x"));
        // A count that is given wins over the length of the list, even when they disagree: 9 with
        // no friends.
        QCOMPARE(FriendsListResponse::fromJson(friendEndpointsParse(R"({"friends":[],"count":9})")).count, 9);
        QCOMPARE(FriendsListResponse::fromJson(friendEndpointsParse("{}")).friends.size(), 0);

        const FriendRequestsResponse lists
            = FriendRequestsResponse::fromJson(friendEndpointsParse("{\"received\":[" + kRequest + "],\"sent\":null}"));
        QCOMPARE(lists.received.size(), 1);
        // A null list reads as an empty one, while an object in its place throws, as the last loop
        // checks.
        QVERIFY(lists.sent.isEmpty());

        // In turn: a friend without an id, a creation time that is a number, a count given as
        // text, and an object where the list belongs. One bad friend fails the whole list.
        for (const QByteArray& bad : { QByteArray(R"({"friends":[{"first_name":"A"}]})"),
                 QByteArray(R"({"friends":[{"user_id":"a","created_at":5}]})"), QByteArray(R"({"count":"2"})"),
                 QByteArray(R"({"friends":{}})") })
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, FriendsListResponse::fromJson(friendEndpointsParse(bad)));
        for (const QByteArray& bad : { QByteArray(R"({"received":[1]})"), QByteArray(R"({"sent":{}})") })
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, FriendRequestsResponse::fromJson(friendEndpointsParse(bad)));
    }

    // ---- FriendRequestService ----

    void requests_data()
    {
        // The operation is the key into the calls map in requests(), so a new row needs an entry
        // there too.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("friends") << "friends" << QByteArray("GET") << QByteArray("/friends") << QByteArray();
        QTest::newRow("pending") << "pending" << QByteArray("GET") << QByteArray("/friend-requests") << QByteArray();
        // Ids are percent-encoded as one path segment: u/2 becomes u%2F2 and fr#1 becomes fr%231.
        // Unencoded, the slash would add a segment and the # would cut off the rest as a fragment.
        QTest::newRow("status") << "status" << QByteArray("GET") << QByteArray("/friend-request/status/u%2F2")
                                << QByteArray();
        // A POST without parameters still carries an empty JSON object, whereas GET and DELETE
        // have no body at all.
        QTest::newRow("accept") << "accept" << QByteArray("POST") << QByteArray("/friend-request/accept/fr%231")
                                << QByteArray("{}");
        QTest::newRow("decline") << "decline" << QByteArray("POST") << QByteArray("/friend-request/decline/fr%231")
                                 << QByteArray("{}");
        QTest::newRow("cancel") << "cancel" << QByteArray("POST") << QByteArray("/friend-request/cancel/fr%231")
                                << QByteArray("{}");
        QTest::newRow("remove") << "remove" << QByteArray("DELETE") << QByteArray("/friends/u%2F2") << QByteArray();
        QTest::newRow("send") << "send" << QByteArray("POST") << QByteArray("/friend-request/send")
                              << QByteArray(R"({"to_user_id":"u/2","source":"results_screen"})");
        // Without a source the key is left out of the body, not sent as null.
        QTest::newRow("send without source") << "send bare" << QByteArray("POST") << QByteArray("/friend-request/send")
                                             << QByteArray(R"({"to_user_id":"u/2"})");
    }
    void requests()
    {
        QFETCH(QString, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        ApiTestFixture f;
        // One route answers everything, so a wrong method or path still gets a reply and shows up
        // in the comparisons below.
        f.server.on("*", "/*", [](const RecordedRequest& r) {
            if (r.path == "/friends")
                return FakeResponse::rawJson(R"({"friends":[]})");
            if (r.path == "/friend-requests")
                return FakeResponse::rawJson("{}");
            // One body serves both: the status call reads "status" and the removal reads
            // "success".
            if (r.path.startsWith("/friend-request/status") || r.method == "DELETE")
                return FakeResponse::rawJson(R"({"status":"accepted","success":true})");
            // Sending is answered with 201 and the other actions with 200; both must count as
            // success.
            return FakeResponse::rawJson(kRequest, r.path.endsWith("/send") ? 201 : 200);
        });
        FriendRequestService& friends = FriendRequestService::instance();
        const QString token = friendEndpointsValidToken();
        const auto ok = [](auto task) { return TaskTest::waitForTask(std::move(task)).success(); };
        // Each call is wrapped in a lambda, so building the map sends nothing and only the row's
        // own operation runs.
        const std::map<QString, std::function<bool()>> calls {
            { "friends", [&] { return ok(friends.getFriends(token)); } },
            { "pending", [&] { return ok(friends.getPendingRequests(token)); } },
            { "status", [&] { return ok(friends.getRequestStatus("u/2", token)); } },
            { "accept", [&] { return ok(friends.acceptRequest("fr#1", token)); } },
            { "decline", [&] { return ok(friends.declineRequest("fr#1", token)); } },
            { "cancel", [&] { return ok(friends.cancelRequest("fr#1", token)); } },
            { "remove", [&] { return ok(friends.removeFriend("u/2", token)); } },
            { "send", [&] { return ok(friends.sendRequest("u/2", token, QStringLiteral("results_screen"))); } },
            { "send bare", [&] { return ok(friends.sendRequest("u/2", token)); } },
        };
        QVERIFY(calls.at(operation)());
        QCOMPARE(f.server.requestCount(), 1);
        const RecordedRequest sent = f.server.requests().constLast();
        QCOMPARE(sent.method, method);
        // Compares the path as it was sent, still encoded, because decoding would hide whether the
        // id had been escaped.
        QCOMPARE(sent.rawPath, path);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Authorization"), "Bearer " + token.toUtf8());
        // "application/json" is 16 characters long, so a charset after it does not matter. The
        // header is expected on requests without a body as well.
        QCOMPARE(sent.header("Content-Type").left(16), QByteArray("application/json"));
    }

    void statusAndRemovalAnswers()
    {
        ApiTestFixture f;
        FriendRequestService& friends = FriendRequestService::instance();
        const QString token = friendEndpointsValidToken();
        // Replies are handed out one per request in this order, so the status() calls below must
        // keep the same number and order.
        f.server.onSequence("GET", "/friend-request/status/{id}",
            { FakeResponse::rawJson(R"({"status":"declined"})"), FakeResponse::rawJson(R"({"status":"Cancelled"})"),
                FakeResponse::rawJson("{}"), FakeResponse::rawJson(R"({"status":null})"),
                FakeResponse::rawJson(R"({"status":3})"), FakeResponse::rawJson(R"({"error":"No such user"})", 404) });
        const auto status = [&] { return TaskTest::waitForTask(friends.getRequestStatus("u-2", token)); };
        QCOMPARE(status().data(), FriendRequestStatus::declined);
        QCOMPARE(status().data(), FriendRequestStatus::pending);
        // A missing status and a null one are both a success without data, unlike an unknown text,
        // which gives pending.
        for (int i = 0; i < 2; ++i) {
            const ApiResponse<FriendRequestStatus> none = status();
            QVERIFY(none.success() && !none.data());
        }
        // A status that is a number fails to parse. The 404 after it passes on the server's own
        // error text.
        QCOMPARE(status().error(), QStringLiteral("Failed to parse response"));
        QCOMPARE(status().error(), QStringLiteral("No such user"));

        f.server.onSequence("DELETE", "/friends/{id}",
            { FakeResponse::rawJson(R"({"success":true})"), FakeResponse::rawJson("{}"),
                FakeResponse::rawJson(R"({"success":"true"})"),
                FakeResponse::rawJson(R"({"message":"Not friends"})", 404) });
        const auto remove = [&] { return TaskTest::waitForTask(friends.removeFriend("u-2", token)); };
        // Only a JSON true counts as removed. A missing flag and the text "true" both give false
        // as data, not an error.
        QCOMPARE(remove().data(), true);
        QCOMPARE(remove().data(), false);
        QCOMPARE(remove().data(), false);
        // Here the "message" of the body is used as the error, while sendRequest ignores it and
        // gives "Error 400", see sendAnswers_data.
        QCOMPARE(remove().error(), QStringLiteral("Not friends"));

        f.server.on("POST", "/friend-request/accept/{id}", FakeResponse::rawJson(kRequest));
        const ApiResponse<FriendRequest> accepted = TaskTest::waitForTask(friends.acceptRequest("fr-1", token));
        QCOMPARE(accepted.data()->requestId, QStringLiteral("fr-1"));
    }

    // A send is tried once; refusals say why, and an answer that was lost or unreadable gives
    // "An error occurred. Please try again.".
    void sendAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error"); // empty: success
        const QString failed = QStringLiteral("An error occurred. Please try again.");
        QTest::newRow("created") << 201 << kRequest << "";
        // The number in the text comes from weekly_requests_limit; the next row leaves it out and
        // falls back to 5.
        QTest::newRow("weekly limit of 10")
            << 429 << QByteArray(R"({"weekly_limit_exceeded":true,"weekly_requests_limit":10})")
            << "You've used all 10 friend requests this week. Resets Monday!";
        QTest::newRow("weekly limit, no number") << 429 << QByteArray(R"({"weekly_limit_exceeded":true})")
                                                 << "You've used all 5 friend requests this week. Resets Monday!";
        // The weekly text needs the flag to be a JSON true. False, the text "true" and a body that
        // is not JSON all end in the general 429 text.
        QTest::newRow("limit not reached")
            << 429 << QByteArray(R"({"weekly_limit_exceeded":false})") << "Too many requests. Please try again later.";
        QTest::newRow("limit as text") << 429 << QByteArray(R"({"weekly_limit_exceeded":"true"})")
                                       << "Too many requests. Please try again later.";
        QTest::newRow("429 page") << 429 << QByteArray("<html>slow down</html>")
                                  << "Too many requests. Please try again later.";
        QTest::newRow("refused") << 409 << QByteArray(R"({"error":"Already friends","message":"m"})")
                                 << "Already friends";
        QTest::newRow("refused, message only") << 400 << QByteArray(R"({"message":"m"})") << "Error 400";
        QTest::newRow("server page") << 502 << QByteArray("<html>bad gateway</html>") << "Error 502";
        // A success status is not enough: a body that can't be read as a friend request turns the
        // send into a failure.
        QTest::newRow("created, not a request") << 201 << QByteArray(R"({"ok":true})") << failed;
        QTest::newRow("created, not JSON") << 200 << QByteArray("<html>ok</html>") << failed;
    }
    void sendAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        ApiTestFixture f;
        f.server.on("POST", "/friend-request/send", FakeResponse::reply(status, body));
        const ApiResponse<FriendRequest> answer
            = TaskTest::waitForTask(FriendRequestService::instance().sendRequest("u-2", friendEndpointsValidToken()));
        QCOMPARE(answer.success(), error.isEmpty());
        QCOMPARE(answer.error().value_or(QString()), error);
        // Holds for the 429 and 502 rows too: a refused send is not repeated, since a second one
        // could count as another request.
        QCOMPARE(f.server.requestCount(), 1);
    }

    void sendThatLosesItsAnswer()
    {
        ApiTestFixture f;
        FriendRequestService& friends = FriendRequestService::instance();
        const QString failed = QStringLiteral("An error occurred. Please try again.");
        // No answer within 30 s on the clock.
        f.server.on("POST", "/friend-request/send", FakeResponse::manual([](ResponseWriter*) {}));
        // Started without waiting for the end, because the test itself has to move the clock while
        // the send is pending.
        const auto send
            = TaskTest::start(friends.sendRequest("u-2", friendEndpointsValidToken(), QStringLiteral("handle_search")));
        // The request must have reached the server before the clock moves, so that the timeout
        // covers the wait for the answer.
        QVERIFY(f.server.waitForRequests(1));
        // Stops 1 ms short of the timeout, where the send must still be running; the next
        // millisecond ends it.
        f.clock.advance(FriendRequestService::kSendTimeoutMs - 1);
        QVERIFY(!send.done());
        f.clock.advance(1);
        QCOMPARE(send.finish().error(), failed);
        QCOMPARE(f.server.requestCount(), 1); // never retried
        // The connection dropped on the way back.
        f.server.on("POST", "/friend-request/send", FakeResponse::drop());
        QCOMPARE(TaskTest::waitForTask(friends.sendRequest("u-2", friendEndpointsValidToken())).error(), failed);
        // Earlier sends are already counted, so the total is kept here and compared after two
        // sends that must fail before reaching the server.
        const int sent = f.server.requestCount();

        // This token ran out one second ago, and the send is refused while the device is still
        // online.
        QCOMPARE(TaskTest::waitForTask(friends.sendRequest("u-2", FakeAuthClient::idTokenExpiringIn(-1))).error(),
            QStringLiteral("Token expired"));
        // The token is valid again here, so the missing connection is the only reason left for the
        // failure.
        f.connectivity->setOnline(false);
        QCOMPARE(TaskTest::waitForTask(friends.sendRequest("u-2", friendEndpointsValidToken())).error(),
            QStringLiteral("No Internet Connection"));
        QCOMPARE(f.server.requestCount(), sent);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestFriendEndpoints)
#include "tst_friend_endpoints.moc"

/*
 * Drives MatchmakingService against a fake server and a virtual clock, from joining the queue
 * through polling to pausing and leaving it. Each test first sets the server's answers, then
 * starts a search and moves the clock by whole poll intervals. The number of requests to the
 * status path tells whether polling is still going on, while Notifications records what watchers
 * were told and in which order. The last test lets answers arrive out of order.
 */
#include "app/services/connect/matchmaking_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QTest>

// Needed for using these types as columns of test data, where values travel in a QVariant.
Q_DECLARE_METATYPE(MatchmakingJoinResult)
Q_DECLARE_METATYPE(FakeResponse)

namespace {

const QString kMatchmakingToken = QStringLiteral("id-token-1");
const QString kStatusPath = QStringLiteral("/video/matchmaking/status");
const QString kJoinPath = QStringLiteral("/video/matchmaking/join");
const QString kLeavePath = QStringLiteral("/video/matchmaking/leave");

// Builds the answer that both the join and the status path give. The position can be chosen so
// that two answers with the same status can be told apart, and queue-1 is the id that a later
// leave request must send back.
Json queueStatus(const char* status, int position = 3)
{
    return Json { { "status", status }, { "queue_position", position }, { "estimated_wait_seconds", 20 },
        { "queue_session_id", "queue-1" } };
}

Json matchedStatus(bool withRoom)
{
    Json status = queueStatus("MATCHED", 0);
    // Without a room the key is still present but null. Whether it holds a value decides if
    // MATCHED ends the search, as the rows of pollAnswer_data() show.
    status["room_id"] = withRoom ? Json("room-7") : Json(nullptr);
    status["partner_name"] = "Maya Lee";
    return status;
}

using SeenList = QList<QPair<QString, bool>>;

// What the service told its watchers, as (status text, searching) per notification.
struct Notifications {
    // Records only from its creation on, so tests that create it after join() do not see the
    // notification for joining. The connected lambda holds this, so the object must stay where it
    // was created.
    explicit Notifications(MatchmakingService& service)
    {
        QObject::connect(&service, &MatchmakingService::changed, &service, [this, &service] {
            // Reads the service at the moment of the signal, which captures states in between that
            // are gone once the call has finished. No current status is recorded as an empty text.
            seen << qMakePair(
                service.currentStatus() ? service.currentStatus()->status : QString(), service.isSearching());
        });
    }
    SeenList seen;
};

} // namespace

class TestMatchmakingService : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiTestFixture> m_api;

    // Joins with the queue answering "WAITING".
    void join(MatchmakingService& service, MatchmakingJoinOptions options = {})
    {
        // The answer has to be in place before the service sends its request. A failing check in
        // this helper only leaves the helper; the calling test goes on, although it is marked as
        // failed.
        m_api->server.on("POST", kJoinPath, FakeResponse::json(queueStatus("WAITING")));
        QCOMPARE(TaskTest::waitForTask(service.startMatchmaking({ "faith" }, kMatchmakingToken, std::move(options))),
            MatchmakingJoinResult::success);
    }

    // Moves the poll on by one tick and waits for its answer.
    void tick(int expectedStatusRequests)
    {
        // Virtual time makes the poll due, but the request itself needs real time to arrive, hence
        // the wait of up to 5000 ms. The expected number counts all status requests since the test
        // began, not just those of this tick.
        m_api->clock.advance(MatchmakingService::kPollIntervalMs);
        QVERIFY(QTest::qWaitFor(
            [&] { return m_api->server.requestsTo(kStatusPath).size() >= expectedStatusRequests; }, 5000));
        // The count above only shows that the server was asked; the service still has to receive
        // and handle the answer.
        QVERIFY(ServerTime::settle());
    }

private slots:
    // Runs before each row as well as each test, so every case starts with a new server whose
    // request counts are zero.
    void init() { m_api = std::make_unique<ApiTestFixture>(); }
    void cleanup() { m_api.reset(); }

    // ---- joining ----

    void joinResult_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<MatchmakingJoinResult>("result");

        QTest::newRow("queued") << FakeResponse::json(queueStatus("WAITING")) << MatchmakingJoinResult::success;
        QTest::newRow("already queued elsewhere")
            << FakeResponse::json({ { "error", "already_in_queue" } }, 409) << MatchmakingJoinResult::alreadyInQueue;
        // This row and the next share status 403 but expect different results, so the error text
        // in the body has to decide, not the HTTP status alone.
        QTest::newRow("solo unavailable") << FakeResponse::json({ { "error", "solo_matching_unavailable" } }, 403)
                                          << MatchmakingJoinResult::soloUnavailable;
        // A restricted account is never matched: it must not wait in a polling search.
        QTest::newRow("restricted") << FakeResponse::json({ { "error", "account_restricted" } }, 403)
                                    << MatchmakingJoinResult::failed;
        QTest::newRow("server error") << FakeResponse::json({ { "error", "boom" } }, 500)
                                      << MatchmakingJoinResult::failed;
    }

    void joinResult()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(MatchmakingJoinResult, result);
        m_api->server.on("POST", kJoinPath, answer);
        // Set for failed joins too. A search that wrongly kept polling would get a normal answer
        // and be caught by the request count at the end.
        m_api->server.on("GET", kStatusPath, FakeResponse::json(queueStatus("WAITING")));
        MatchmakingService service;
        Notifications notifications(service);

        QCOMPARE(TaskTest::waitForTask(service.startMatchmaking({ "faith" }, kMatchmakingToken)), result);

        const bool joined = result == MatchmakingJoinResult::success;
        QCOMPARE(service.isSearching(), joined);
        QCOMPARE(service.currentStatus().has_value(), joined);
        // A successful join is announced once; a failed one is not announced at all.
        QCOMPARE(notifications.seen.size(), joined ? 1 : 0);
        QVERIFY(ServerTime::run(m_api->clock, MatchmakingService::kPollIntervalMs));
        // After one interval a joined search has asked exactly once: the first poll comes an
        // interval after the join and not together with it.
        QCOMPARE(m_api->server.requestsTo(kStatusPath).size(), joined ? 1 : 0);
    }

    void joinBodyCarriesOnlyGivenPreferences_data()
    {
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("genderPreference");
        QTest::addColumn<QString>("body");

        // The options differ in how they are left out: an unset group size is sent as null, while
        // force does not appear unless it is true.
        QTest::newRow("defaults") << false << QString()
                                  << R"({"interests":["faith"],"max_group_size_preference":null,"intent":"faith",)"
                                     R"("platform":"macos"})";
        // The preference "everyone" adds no key to the body, whereas the group size of 2 and force
        // do appear.
        QTest::newRow("forced, everyone")
            << true << "everyone"
            << R"({"interests":["faith"],"max_group_size_preference":2,"intent":"faith","force":true,)"
               R"("platform":"macos"})";
    }

    void joinBodyCarriesOnlyGivenPreferences()
    {
        QFETCH(bool, force);
        QFETCH(QString, genderPreference);
        QFETCH(QString, body);
        MatchmakingService service;
        MatchmakingJoinOptions options;
        options.force = force;
        // An empty text in the row means that neither preference is set. The group size has no
        // column of its own and goes along with the gender preference.
        if (!genderPreference.isEmpty()) {
            options.genderPreference = genderPreference;
            options.maxGroupSizePreference = 2;
        }
        join(service, options);
        // Compares the text that was sent rather than parsed JSON, so the order of the keys and an
        // explicit null count as well.
        QCOMPARE(QString::fromUtf8(m_api->server.requestsTo(kJoinPath).constLast().body), body);
    }

    // ---- polling ----

    void pollAnswer_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<SeenList>("notifications");
        QTest::addColumn<bool>("keepsPolling");

        using Seen = SeenList;
        // A final status is announced twice: first with the new status while the search still
        // counts as running, then again once it has ended.
        QTest::newRow("matched") << FakeResponse::json(matchedStatus(true))
                                 << Seen { { "MATCHED", true }, { "MATCHED", false } } << false;
        QTest::newRow("timed out") << FakeResponse::json(queueStatus("TIMEOUT"))
                                   << Seen { { "TIMEOUT", true }, { "TIMEOUT", false } } << false;
        QTest::newRow("removed") << FakeResponse::json(queueStatus("NOT_IN_QUEUE"))
                                 << Seen { { "NOT_IN_QUEUE", true }, { "NOT_IN_QUEUE", false } } << false;
        // MATCHED with a null room is not final. It is announced once and polling goes on until a
        // room arrives.
        QTest::newRow("matched without a room")
            << FakeResponse::json(matchedStatus(false)) << Seen { { "MATCHED", true } } << true;
        QTest::newRow("still waiting") << FakeResponse::json(queueStatus("WAITING", 1)) << Seen { { "WAITING", true } }
                                       << true;
        // A failed request changes nothing that watchers can see, and the next interval asks
        // again.
        QTest::newRow("failed request") << FakeResponse::json({ { "error", "boom" } }, 500) << Seen {} << true;
    }

    void pollAnswer()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(SeenList, notifications);
        QFETCH(bool, keepsPolling);
        MatchmakingService service;
        join(service);
        // Setting this after the join is early enough, since the first poll is only due one
        // interval later.
        m_api->server.on("GET", kStatusPath, answer);
        Notifications seen(service);

        tick(1);
        QCOMPARE(seen.seen, notifications);
        QCOMPARE(service.isSearching(), keepsPolling);
        QVERIFY(ServerTime::run(m_api->clock, 3 * MatchmakingService::kPollIntervalMs));
        // One request came from tick(1). Three more intervals bring it to 1 + 3 = 4 if the search
        // goes on, and leave it at 1 if it has ended.
        QCOMPARE(m_api->server.requestsTo(kStatusPath).size(), keepsPolling ? 4 : 1);
    }

    void pauseAndResume_data()
    {
        QTest::addColumn<bool>("finalBeforePause");
        QTest::newRow("still searching") << false;
        QTest::newRow("after a final status") << true;
    }

    void pauseAndResume()
    {
        QFETCH(bool, finalBeforePause);
        MatchmakingService service;
        join(service);
        m_api->server.on(
            "GET", kStatusPath, FakeResponse::json(finalBeforePause ? matchedStatus(true) : queueStatus("WAITING")));
        // Handles one poll before the pause. In the final row this answer ends the search, so the
        // later resume has nothing to take up again.
        tick(1);
        service.pausePolling();
        QVERIFY(ServerTime::run(m_api->clock, 10 * MatchmakingService::kPollIntervalMs));
        // Ten intervals pass while paused, and the count stays at the one request made before.
        QCOMPARE(m_api->server.requestsTo(kStatusPath).size(), 1);

        TaskTest::waitForTask(service.resumePolling(kMatchmakingToken));
        // Resuming asks at once, then polls again; a search that ended stays ended.
        QCOMPARE(m_api->server.requestsTo(kStatusPath).size(), finalBeforePause ? 1 : 2);
        QVERIFY(ServerTime::run(m_api->clock, MatchmakingService::kPollIntervalMs));
        // For a running search the count goes from 1 before the pause to 2 on resuming and 3 after
        // one more interval. For an ended one it stays at 1 throughout.
        QCOMPARE(m_api->server.requestsTo(kStatusPath).size(), finalBeforePause ? 1 : 3);
        QCOMPARE(service.isSearching(), !finalBeforePause);
    }

    // ---- leaving ----

    void leave_data()
    {
        QTest::addColumn<bool>("joinedFirst");
        QTest::addColumn<QString>("body");
        // The session id comes from the answer to the join. Without a join there is none, and the
        // key is left out rather than sent empty.
        QTest::newRow("after a join") << true << R"({"reason":"user_cancelled","queue_session_id":"queue-1"})";
        QTest::newRow("without a join") << false << R"({"reason":"user_cancelled"})";
    }

    void leave()
    {
        QFETCH(bool, joinedFirst);
        QFETCH(QString, body);
        m_api->server.on("DELETE", kLeavePath, FakeResponse::json({ { "success", true } }));
        m_api->server.on("GET", kStatusPath, FakeResponse::json(queueStatus("WAITING")));
        MatchmakingService service;
        if (joinedFirst)
            join(service);
        // Created after the join, so the list holds only what leaving causes.
        Notifications seen(service);

        TaskTest::waitForTask(service.stopMatchmaking("user_cancelled", kMatchmakingToken));

        QCOMPARE(QString::fromUtf8(m_api->server.requestsTo(kLeavePath).constLast().body), body);
        // Leaving is announced once, with no status and no search, even when there was no join
        // before it.
        QCOMPARE(seen.seen, (SeenList { { QString(), false } }));
        QVERIFY(ServerTime::run(m_api->clock, 3 * MatchmakingService::kPollIntervalMs));
        // No interval had passed before the leave, so a single status request would mean that
        // polling outlived it.
        QCOMPARE(m_api->server.requestsTo(kStatusPath).size(), 0);
    }

    // ---- answers out of order ----

    void lateAnswerIsDropped_data()
    {
        QTest::addColumn<QString>("overtakenBy");
        QTest::addColumn<QString>("status");
        QTest::newRow("a newer answer") << "newer"
                                        << "WAITING";
        QTest::newRow("a final status") << "final"
                                        << "MATCHED";
        // After leaving, the service has no current status, which the test reads as an empty text.
        QTest::newRow("the leave") << "leave" << QString();
    }

    void lateAnswerIsDropped()
    {
        QFETCH(QString, overtakenBy);
        QFETCH(QString, status);
        MatchmakingService service;
        join(service);
        m_api->server.on("DELETE", kLeavePath, FakeResponse::json({ { "success", true } }));
        // The answer that overtakes the slow one. In the leave row it is prepared but not asked
        // for, as polling stops before the second interval.
        const Json second = overtakenBy == "final" ? matchedStatus(true) : queueStatus("WAITING", 1);
        // The first answer is slow and still says "waiting, third in line".
        m_api->server.onSequence("GET", kStatusPath,
            { FakeResponse::json(queueStatus("WAITING", 3)).after(400), FakeResponse::json(second) });

        m_api->clock.advance(MatchmakingService::kPollIntervalMs);
        // The two requests are the join and the first poll. From here on the slow answer is under
        // way, and whatever happens next overtakes it.
        QVERIFY(m_api->server.waitForRequests(2));
        if (overtakenBy == "leave")
            TaskTest::waitForTask(service.stopMatchmaking("user_cancelled", kMatchmakingToken));
        else
            tick(2);
        // The slow first answer arrives too.
        QVERIFY(ServerTime::settle());

        QCOMPARE(service.currentStatus() ? service.currentStatus()->status : QString(), status);
        // In the newer row both answers say WAITING, so the status proves nothing there. The
        // position does: 1 comes from the second answer, while 3 would mean that the late one had
        // overwritten it. For a match the position is 0.
        if (overtakenBy != "leave")
            QCOMPARE(service.currentStatus()->queuePosition, overtakenBy == "final" ? 0 : 1);
        // The late answer must not revive a search that a match or a leave has ended; only the
        // newer row is still searching.
        QCOMPARE(service.isSearching(), overtakenBy == "newer");
    }
};

// As the test class with Q_OBJECT is declared in this .cpp file, its generated .moc code has to be
// included after it.
TALVIO_TEST_GUILESS_MAIN(TestMatchmakingService)
#include "tst_matchmaking_service.moc"

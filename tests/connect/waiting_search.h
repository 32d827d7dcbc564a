/*
 * Building a Search scripts the five endpoints, joins the queue through the service, starts the
 * controller and gathers its signals in plain fields. A test then replaces a reply, moves time
 * with run() or runUntil(), and compares the controller's state, those fields or the requests
 * listed by sent(). The JSON builders give the replies their usual values, so a test states only
 * what differs. The helpers sit in an unnamed namespace, so each source file that includes them
 * gets its own copy.
 */
#pragma once

// The waiting screen's logic over the fake backend's scripted queue, shared by its tests.
#include "app/features/connect/matchmaking_waiting_controller.h"
#include "app/services/connect/matchmaking_service.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QTest>

#include <functional>

// Lets both types travel in a QVariant, as test data columns and signal spies need. The macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(MatchedRoom)
Q_DECLARE_METATYPE(MatchmakingState)

namespace {

const QString kWaitingToken = QStringLiteral("id-token-1");
const QString kQueueStatus = QStringLiteral("/video/matchmaking/status");
const QString kQueueJoin = QStringLiteral("/video/matchmaking/join");
const QString kQueueLeave = QStringLiteral("/video/matchmaking/leave");
const QString kRespond = QStringLiteral("/video/matchmaking/respond");
const QString kPreview = QStringLiteral("/video/room/matchPreviewStatus");

// Without a reason the reason_code key is left out altogether, not sent as null.
Json waitingStatus(const char* status, std::optional<QString> reason = std::nullopt)
{
    Json json { { "status", status }, { "queue_position", 2 }, { "estimated_wait_seconds", 20 },
        { "queue_session_id", "queue-1" } };
    if (reason)
        json["reason_code"] = reason->toStdString();
    return json;
}

// Builds on the waiting reply, so a match carries the same queue_session_id as the search that led
// to it.
Json matched(const char* room = "room-1", const char* confirmation = "pending")
{
    Json json = waitingStatus("MATCHED");
    json["room_id"] = room;
    json["partner_name"] = "Maya Lee";
    json["partner_user_id"] = "partner-maya";
    json["partner_is_verified"] = true;
    json["confirmation_status"] = confirmation;
    json["peeps_remaining_today"] = 0;
    return json;
}

Json preview(bool peeped = false, bool accepted = false, bool declined = false)
{
    return Json { { "partner_peeped", peeped }, { "partner_accepted", accepted }, { "partner_declined", declined } };
}

// A waiting screen's logic over a service that joined the scripted queue.
struct Search {
    // Declared first and so destroyed last among the members.
    ApiTestFixture f;
    MatchmakingWaitingController* controller = nullptr;
    QStringList toasts;
    int closes = 0;
    QList<MatchedRoom> rooms;
    int mockRooms = 0;

    explicit Search(MatchmakingWaitingOptions options = {}, bool withService = true)
    {
        f.server.on("POST", kQueueJoin, FakeResponse::json(waitingStatus("WAITING")));
        f.server.on("GET", kQueueStatus, FakeResponse::json(waitingStatus("WAITING")));
        f.server.on("DELETE", kQueueLeave, FakeResponse::json({ { "success", true } }));
        f.server.on("POST", kRespond, FakeResponse::json({ { "status", "pending" } }));
        f.server.on("GET", kPreview, FakeResponse::json(preview()));
        if (options.token.isEmpty())
            options.token = kWaitingToken;
        // A party search is left without interests; the default is filled in only when the options
        // name neither.
        if (!options.interests && !options.partyIntent)
            options.interests = QStringList { "faith" };
        MatchmakingService* service = nullptr;
        if (withService) {
            service = new MatchmakingService;
            TaskTest::waitForTask(service->startMatchmaking({ "faith" }, kWaitingToken));
        }
        // Stays null when withService is false, and the controller then starts with no joined
        // queue. The signals are connected before start(), so anything emitted during it is caught
        // too.
        controller = new MatchmakingWaitingController(options, service);
        QObject::connect(controller, &MatchmakingWaitingController::toastRequested, controller,
            [this](const QString& text) { toasts << text; });
        QObject::connect(controller, &MatchmakingWaitingController::closeRequested, controller, [this] { ++closes; });
        QObject::connect(controller, &MatchmakingWaitingController::desktopRoomRequested, controller,
            [this](const MatchedRoom& room) { rooms << room; });
        QObject::connect(
            controller, &MatchmakingWaitingController::mockRoomRequested, controller, [this] { ++mockRooms; });
        controller->start();
        // Drops the join and whatever start() sent, so sent() and count() show only what the test
        // itself causes.
        f.server.clearRequests();
    }
    // Runs before the members are destroyed, so the server and clock are still there while the
    // controller goes. It also ends the connections that write to the fields.
    ~Search() { delete controller; }

    // Moves the clock on by ms, standing still while an answer of the local server is on its way.
    void run(qint64 ms) { QVERIFY2(ServerTime::run(f.clock, ms), "the local server did not answer in time"); }
    // Moves the clock the same way until predicate holds; false when it did not within maxMs.
    bool runUntil(const std::function<bool()>& predicate, qint64 maxMs = 20'000)
    {
        return ServerTime::runUntil(f.clock, predicate, maxMs);
    }
    void matchNow(const char* room = "room-1")
    {
        f.server.on("GET", kQueueStatus, FakeResponse::json(matched(room)));
        // The controller finds the match on its next poll. If it does not, QVERIFY records the
        // failure but returns only from this helper, and the calling test goes on.
        QVERIFY(runUntil([this] { return controller->currentState() == MatchmakingState::matchPreview; }));
    }
    QStringList sent() const
    {
        QStringList out;
        for (const RecordedRequest& request : f.server.requests()) {
            QString line = QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
            const Json body = request.json();
            // The answer or the reason is added to the line, so an acceptance with response
            // "accept" reads "POST /video/matchmaking/respond accept". Both values must be
            // strings, and bodies that are not objects add nothing.
            if (body.is_object() && body.contains("response"))
                line += QLatin1Char(' ') + QString::fromStdString(body["response"].get<std::string>());
            if (body.is_object() && body.contains("reason"))
                line += QLatin1Char(' ') + QString::fromStdString(body["reason"].get<std::string>());
            out << line;
        }
        return out;
    }
    int count(const QString& path) const { return int(f.server.requestsTo(path).size()); }
};

} // namespace

#pragma once

#include "app/features/call/video_room_controller.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"

#include <QObject>

#include <memory>
#include <optional>
#include <stdexcept>

// How the room of a CallRoomRig is opened.
struct CallRoomOptions {
    bool real = true;
    bool isDMCall = false;
    bool isAudioOnly = false;
    bool isGroupRoom = false;
    // Whether the room stops the countdown when reconnecting begins, as the native room does.
    bool stopsCountdownWhenReconnecting = true;
};

// A native call room as the controller sees it: the fake backend answers the room join, the fake
// meeting client and connectivity stand in for the machine, all on the virtual clock. The room's
// callbacks are counted and answered as the room answers them: the call's start and a restored
// connection start the countdown, a reconnecting state stops it.
struct CallRoomRig {
    using Options = CallRoomOptions;

    ApiTestFixture api;
    LogCapture log;
    FakeMeetingClient* meeting = nullptr;
    std::unique_ptr<VideoRoomController> controller;
    std::optional<TaskTest::Running<void>> joining;
    bool mounted = true;

    int notifications = 0;
    int timerStarts = 0;
    int partnerLeftCalls = 0;
    int joinTimeouts = 0;
    int restored = 0;
    int reconnectingCalls = 0;
    int timesUp = 0;
    QStringList dataMessages;
    // Raised by the room's answer to the call's start, when set.
    std::optional<QString> callStartFailure;

    explicit CallRoomRig(Options options = {})
    {
        auto meetingPlugin = std::make_unique<FakeMeetingClient>();
        meeting = meetingPlugin.get();
        PluginRegistry::instance().registerPlugin(std::move(meetingPlugin));
        api.server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));

        VideoRoomController::Inputs inputs {
            .roomId = options.real ? std::optional<QString>(QStringLiteral("room-42")) : std::nullopt,
            .token = options.real ? std::optional<QString>(QStringLiteral("id-token-1")) : std::nullopt,
            .isGroupRoom = options.isGroupRoom,
            .isDMCall = options.isDMCall,
            .isAudioOnly = options.isAudioOnly,
            .participantCount = 2,
            .onDataMessage = [this](const QString& type, const Json&, const QString&) { dataMessages << type; },
            .onCallTimerStart =
                [this] {
                    ++timerStarts;
                    if (callStartFailure)
                        throw std::runtime_error(callStartFailure->toStdString());
                    controller->startCallTimer();
                },
            .onPartnerLeft = [this] { ++partnerLeftCalls; },
            .onPartnerJoinTimeout = [this] { ++joinTimeouts; },
            .onConnectionRestored =
                [this] {
                    ++restored;
                    if (!controller->isUnlimited)
                        controller->startCallTimer();
                },
            .isMounted = [this] { return mounted; },
        };
        controller = std::make_unique<VideoRoomController>(std::move(inputs));
        controller->onTimesUp = [this] { ++timesUp; };
        controller->onReconnecting = [this, stops = options.stopsCountdownWhenReconnecting] {
            ++reconnectingCalls;
            if (stops)
                controller->cancelCallTimer();
        };
        QObject::connect(controller.get(), &VideoRoomController::changed, [this] { ++notifications; });
    }

    ~CallRoomRig()
    {
        controller.reset();
        // Whatever still waits on the clock finds the controller gone; the last requests are
        // answered before their waits run out.
        if (!ServerTime::run(api.clock, 60'000))
            qWarning("CallRoomRig: the local server did not answer in time");
    }

    CallRoomRig(const CallRoomRig&) = delete;
    CallRoomRig& operator=(const CallRoomRig&) = delete;

    FakeConnectivity& connectivity() { return *api.connectivity; }
    VirtualClock& clock() { return api.clock; }

    // Starts the join; it runs while the clock is advanced.
    void startJoin() { joining.emplace(TaskTest::start(controller->initializeChime())); }

    // Advances the clock until predicate holds, standing still while an answer of the local server
    // is on its way; false when it did not hold within maxMs.
    bool runUntil(const std::function<bool()>& predicate, qint64 maxMs = 20'000)
    {
        return ServerTime::runUntil(api.clock, predicate, maxMs);
    }

    // Joins and runs until the join has ended; true when the call is up.
    bool join()
    {
        startJoin();
        return finishJoin();
    }

    // Runs a started join until it has ended; true when the call is up.
    bool finishJoin()
    {
        if (!runUntil([this] { return joining->done(); }))
            throw std::runtime_error("the join did not end");
        joining->result();
        return !controller->chimeError() && !controller->isJoiningChime();
    }

    static MeetingAttendee partner(
        const QString& attendeeId = QStringLiteral("partner-1"), bool videoOn = true, std::optional<int> tile = 41)
    {
        return MeetingAttendee {
            .attendeeId = attendeeId,
            .externalUserId = QStringLiteral("user-") + attendeeId,
            .isMuted = false,
            .isVideoOn = videoOn,
            .videoTileId = tile,
            .joinedAt = Clock::instance().now(),
        };
    }

    int countLines(const QString& prefix) const { return int(log.linesStartingWith(prefix).size()); }
};

#pragma once

#include "app/models/chime_credentials.h"
#include "app/platform/plugin_registry.h"
#include "app/services/call/chime_service.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

#include <memory>

// A call engine over the fake meeting client and the fake connectivity, on a virtual clock, with
// the log captured and its notifications counted.
struct ChimeTestRig {
    TestEnvironment environment;
    VirtualClock clock;
    LogCapture log;
    FakeMeetingClient* meeting = nullptr;
    FakeConnectivity* connectivity = nullptr;
    std::unique_ptr<ChimeService> engine;
    int notifications = 0;

    ChimeTestRig()
    {
        auto meetingPlugin = std::make_unique<FakeMeetingClient>();
        auto connectivityPlugin = std::make_unique<FakeConnectivity>();
        meeting = meetingPlugin.get();
        connectivity = connectivityPlugin.get();
        PluginRegistry::instance().registerPlugin(std::move(meetingPlugin));
        PluginRegistry::instance().registerPlugin(std::move(connectivityPlugin));
        engine = std::make_unique<ChimeService>();
        QObject::connect(engine.get(), &ChimeService::changed, [this] { ++notifications; });
    }

    ~ChimeTestRig()
    {
        engine.reset();
        // Lets whatever still waits on the clock (a lock wait, a delay) find the engine gone.
        clock.advance(60'000);
    }

    ChimeTestRig(const ChimeTestRig&) = delete;
    ChimeTestRig& operator=(const ChimeTestRig&) = delete;

    static ChimeCredentials credentials() { return ChimeCredentials::fromJson(meetingCredentialsSample()); }
    static QString localAttendeeId() { return credentials().attendee.attendeeId; }

    // Joins the sample meeting and runs the clock until the join has ended; its answer.
    bool join(const QString& roomId = QStringLiteral("room-42"))
    {
        auto running = TaskTest::start(engine->joinRoom(credentials(), roomId));
        clock.advanceUntil([&] { return running.done(); }, 30'000, 50);
        if (!running.done())
            throw std::runtime_error("the join did not end");
        return running.result();
    }

    // Runs an operation of the engine to its end on the clock.
    template <class T> T run(QCoro::Task<T> task, qint64 maxMs = 30'000)
    {
        auto running = TaskTest::start(std::move(task));
        clock.advanceUntil([&] { return running.done(); }, maxMs, 50);
        if (!running.done())
            throw std::runtime_error("the operation did not end");
        return running.result();
    }

    static MeetingAttendee remote(const QString& attendeeId, bool muted = false, std::optional<int> tile = std::nullopt)
    {
        return MeetingAttendee {
            .attendeeId = attendeeId,
            .externalUserId = QStringLiteral("user-") + attendeeId,
            .isMuted = muted,
            .isVideoOn = tile.has_value(),
            .videoTileId = tile,
            .joinedAt = Clock::instance().now(),
        };
    }
};

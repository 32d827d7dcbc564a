#pragma once

#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/fake_short_sound_player.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/server_time.h"
#include "tests/support/task_helpers.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fake_jwt.h"

#include <QTest>

#include <functional>
#include <memory>

// A signed-in user, a scripted local server (the party's answers are the test's), the meeting
// client's fake and the short-sound player's fake, on the virtual clock.
struct PartyRig {
    static constexpr auto kToken = "id-token-1";
    static constexpr auto kMe = "user-me";
    static constexpr auto kParty = "party-1";
    static constexpr auto kLobbyRoom = "lobby-room-1";

    ApiTestFixture f;
    FakeMeetingClient* meeting = nullptr;
    FakeShortSoundPlayer* sounds = nullptr;
    // What the status route answers now.
    Json status;

    PartyRig()
    {
        auto meetingPlugin = std::make_unique<FakeMeetingClient>();
        meeting = meetingPlugin.get();
        PluginRegistry::instance().registerPlugin(std::move(meetingPlugin));
        sounds = FakeShortSoundPlayer::install();
        signIn(QString::fromLatin1(kToken), QString::fromLatin1(kMe));
        status = statusAnswer("lobby", { member(kMe, "Me") });
        f.server.on("POST", "/party/create",
            FakeResponse::json({ { "party_id", kParty }, { "share_code", "SHARE7" }, { "lobby_room_id", kLobbyRoom },
                                   { "members", Json::array({ member(kMe, "Me") }) } },
                201));
        f.server.on("GET", QStringLiteral("/party/%1/status").arg(kParty),
            [this](const RecordedRequest&) { return FakeResponse::json(status); });
        f.server.on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        f.server.on("POST", QStringLiteral("/party/%1/matchmaking").arg(kParty),
            FakeResponse::json({ { "status", "queued" } }));
        f.server.on("POST", QStringLiteral("/party/%1/leave").arg(kParty), FakeResponse::json({ { "success", true } }));
        f.server.on(
            "POST", QStringLiteral("/party/%1/mute-member").arg(kParty), FakeResponse::json({ { "success", true } }));
    }

    // A session token that the app's request core takes as current (an hour of the clock left).
    static QString jwt()
    {
        return FakeJwt().sign({ { "sub", kMe }, { "exp", Clock::instance().nowMs() / 1000 + 3600 } });
    }

    static void signIn(const QString& token, const QString& userId)
    {
        TaskTest::waitForTask(UserSession::instance().saveToken(token.isEmpty() ? std::nullopt : std::optional(token)));
        UserSession::instance().saveUserId(userId);
    }

    static Json member(const char* id, const char* name)
    {
        return Json { { "user_id", id }, { "display_name", name }, { "avatar_url", nullptr },
            { "joined_at", "2026-12-15T12:00:00.123456+00:00" }, { "is_guest", false } };
    }
    static Json statusAnswer(const char* state, Json members, Json muted = Json::array())
    {
        return Json { { "status", state }, { "room_id", nullptr }, { "members", std::move(members) },
            { "muted_members", std::move(muted) }, { "share_code", "SHARE7" } };
    }
    void answerJoin(Json answer, int code = 200)
    {
        f.server.on("POST", QStringLiteral("/party/%1/join").arg(kParty), FakeResponse::json(std::move(answer), code));
    }

    int requests(const QString& path, const QByteArray& method = "POST") const
    {
        return int(f.server.requestsTo(path, method).size());
    }

    // Moves the clock on by ms, standing still while an answer of the local server is on its way.
    void run(qint64 ms) { QVERIFY2(ServerTime::run(f.clock, ms), "the local server did not answer in time"); }
    // Moves the clock the same way until settled holds; false when it did not within maxMs.
    bool runUntil(const std::function<bool()>& settled, qint64 maxMs = 20'000)
    {
        return ServerTime::runUntil(f.clock, settled, maxMs);
    }
};

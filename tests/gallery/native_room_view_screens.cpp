/*
 * Brings the two call rooms into chosen states by running their real screens against a local HTTP
 * server and a fake meeting client. nativeRoomBackend prepares these shared fakes and the session,
 * and must run before a room is created. nativeRoomAt and olderRoomAt then push the room, pump
 * events until it reaches the wanted state, add a partner where one is needed and return the
 * Navigator. Join outcomes are queued on the shared client, so each build starts by clearing them.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/config/env_config.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/call/debug/debug_menu.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/call/older_room/video_room_screen.h"
#include "app/features/call/video_room_controller.h"
#include "app/platform/plugin_registry.h"
#include "app/services/call/chime_service.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_meeting_client.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/task_helpers.h"

namespace {

// The local backend of the rooms' joins and the meeting client beside it, once for the gallery.
FakeMeetingClient& nativeRoomBackend()
{
    // The static initialiser runs on the first call only, so later screens reuse one listening
    // server and its routes. It is held by a pointer that is not deleted, which keeps it alive
    // until the process ends.
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        s->on("POST", "/video/room/join", FakeResponse::json(meetingCredentialsSample()));
        s->on("POST", "/video/room/leave", FakeResponse::json({ { "success", true } }));
        s->on("GET", "/video/room/room-7",
            FakeResponse::json({ { "room",
                { { "room_id", "room-7" }, { "room_type", "GROUP" }, { "created_at", "2026-01-15T11:50:00.000000Z" },
                    { "participants",
                        Json::array({ { { "user_id", "user-ann" }, { "username", "Ann" },
                            { "joined_at", "2026-01-15T11:50:00.000000Z" } } }) } } } }));
        return s;
    }();
    EnvConfig::setApiBaseUrlOverride(server->baseUrl().toString());
    auto* meeting = PluginRegistry::instance().find<FakeMeetingClient>();
    // The registry takes ownership on registration, so the raw pointer is taken before the move.
    // Looking the plugin up first means later calls get the same client instead of registering a
    // second one.
    if (!meeting) {
        auto plugin = std::make_unique<FakeMeetingClient>();
        meeting = plugin.get();
        PluginRegistry::instance().registerPlugin(std::move(plugin));
    }
    // Drops outcomes an earlier screen left queued; otherwise its refusal or hour-long delay could
    // reach the next room's join.
    meeting->joinOutcomes.clear();
    if (!PluginRegistry::instance().find<ConnectivityPlugin>())
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
    UserSession::instance().saveUserId(QStringLiteral("gallery-user"));
    // Saving the token is asynchronous, so it is waited for here: the session is complete before
    // any room is built. The token lasts 24 * 3600 = 86,400 seconds.
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(24 * 3600)));
    DebugMenu::setAvailableForTesting(true);
    return *meeting;
}

enum class NativePhase { mock, grid, dmVideo, dmAudio, connecting, error, debugMenu };

QWidget* nativeRoomAt(NativePhase phase)
{
    FakeMeetingClient& meeting = nativeRoomBackend();
    auto* navigator = new Navigator;
    VideoRoomScreenV2::Args args;
    // These four phases get room arguments and go through a join. The mock, grid and debugMenu
    // phases keep the default Args and skip the waiting below.
    const bool real = phase == NativePhase::dmVideo || phase == NativePhase::dmAudio || phase == NativePhase::connecting
        || phase == NativePhase::error;
    if (real) {
        args = { .roomId = QStringLiteral("room-42"),
            .token = QStringLiteral("gallery-token"),
            .partnerName = QStringLiteral("Maya"),
            .partnerAvatar = std::nullopt,
            .isAudioOnly = phase == NativePhase::dmAudio,
            .isDMCall = phase != NativePhase::error };
    }
    // Outcomes are queued before the room is pushed, so they are in place when it joins. A delay
    // of 3,600,000 ms is one hour, which holds the room in its connecting view while it is drawn.
    if (phase == NativePhase::connecting)
        meeting.joinOutcomes.push_back({ .delayMs = 3'600'000 });
    if (phase == NativePhase::error)
        meeting.joinOutcomes.push_back({ .kind = FakeMeetingClient::JoinOutcome::refused });
    auto* room = new VideoRoomScreenV2(args);
    navigator->push(room);
    // The connecting phase is left out because its view would not change within the wait. The
    // others wait for the join to settle, and the partner is added only after that and only when
    // the join was not refused.
    if (real && phase != NativePhase::connecting) {
        galleryPumpUntil([room] { return room->currentView() != VideoRoomScreenV2::View::connecting; });
        if (phase != NativePhase::error) {
            meeting.putAttendee({ .attendeeId = QStringLiteral("partner-1"),
                .externalUserId = QStringLiteral("user-maya"),
                .isMuted = false,
                .isVideoOn = true,
                .videoTileId = 41,
                .joinedAt = Clock::instance().now() });
            // Putting the attendee does not by itself mean the controller has handled it, so
            // events are pumped until it reports the partner.
            galleryPumpUntil([room] { return room->controller()->partnerJoined(); });
        }
    }
    if (phase == NativePhase::grid) {
        room->debugAddParticipant();
        room->debugAddParticipant();
    }
    if (phase == NativePhase::mock)
        room->setControlsShown(true);
    if (phase == NativePhase::debugMenu)
        room->showDebugMenu();
    return navigator;
}

QWidget* olderRoomAt(bool withSheet)
{
    FakeMeetingClient& meeting = nativeRoomBackend();
    auto* navigator = new Navigator;
    auto* room = new VideoRoomScreen(QStringLiteral("room-7"), QStringLiteral("gallery-token"));
    navigator->push(room);
    // The id room-7 matches the route the local server answers. Loading has to finish before the
    // attendee is added, so that the partner arrives in a room already set up.
    galleryPumpUntil([room] { return !room->isLoading(); });
    meeting.putAttendee({ .attendeeId = QStringLiteral("partner-ann"),
        .externalUserId = QStringLiteral("Ann"),
        .isMuted = false,
        .isVideoOn = true,
        .videoTileId = 42,
        .joinedAt = Clock::instance().now() });
    if (withSheet)
        room->showDebugMenu();
    return navigator;
}

} // namespace

// The native room (dark at any hour): a mock match with its controls open, four people in the
// grid, a call between friends with video and with audio only, joining, a failed join, and the
// developer menu; the older room and its numbered sheet.
GALLERY_SCREEN("native-room-mock", QSize(420, 820), [] { return nativeRoomAt(NativePhase::mock); });
GALLERY_SCREEN("native-room-grid", QSize(420, 820), [] { return nativeRoomAt(NativePhase::grid); });
GALLERY_SCREEN("native-room-dm-video", QSize(420, 820), [] { return nativeRoomAt(NativePhase::dmVideo); });
GALLERY_SCREEN("native-room-dm-audio", QSize(420, 820), [] { return nativeRoomAt(NativePhase::dmAudio); });
GALLERY_SCREEN("native-room-connecting", QSize(420, 820), [] { return nativeRoomAt(NativePhase::connecting); });
GALLERY_SCREEN("native-room-error", QSize(420, 820), [] { return nativeRoomAt(NativePhase::error); });
GALLERY_SCREEN("native-room-debug-menu", QSize(420, 820), [] { return nativeRoomAt(NativePhase::debugMenu); });
GALLERY_SCREEN("older-room", QSize(420, 820), [] { return olderRoomAt(false); });
GALLERY_SCREEN("older-room-debug-menu", QSize(420, 820), [] { return olderRoomAt(true); });

/*
 * Shows the matchmaking waiting screen in its states, mostly by running a real search or party
 * against a local HTTP server with canned answers. matchBackend sets the routes, the service joins
 * the queue, and the virtual clock is moved on until the controller or the screen reports the
 * wanted state. The mock-mode entries need no server. Server and clock are shared between the
 * screens, so a builder must set its routes again before it starts a search.
 */
#include "tests/gallery/gallery_registry.h"

#include "app/config/env_config.h"
#include "app/core/design/talvio_theme.h"
#include "app/features/connect/match_preview_views.h"
#include "app/features/connect/matchmaking_waiting_screen.h"
#include "app/features/connect/requeue_notice.h"
#include "app/platform/plugin_registry.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/utils/wire_json.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/gallery/gallery_helpers.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/fake_meeting_page.h"
#include "tests/support/meeting_samples.h"
#include "tests/support/task_helpers.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/matchmaking_area.h"

#include <QPainter>

namespace {

// Runs without a service or server: mock mode supplies a canned partner. The error and the idle
// check start from here.
MatchmakingWaitingScreen* mockSearch()
{
    return new MatchmakingWaitingScreen({ .token = QStringLiteral("gallery"),
        .interests = QStringList { QStringLiteral("faith") },
        .isMockMode = true });
}

// The requeue notice over its barrier, on the theme's page.
class RequeueNoticeBackdrop : public QWidget {
public:
    RequeueNoticeBackdrop()
        : m_notice(new RequeueNotice(this))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The page colour goes down first and the barrier over it, so the barrier dims the page as
        // it would in the app.
        painter.fillRect(rect(), TalvioTheme::scaffoldBg());
        painter.fillRect(rect(), argb(AppColors::barrier));
    }
    // The notice is in no layout, so it is given its preferred size and centred again at each
    // resize. On a 420 by 860 page a notice of 300 by 200 lands at 60, 330.
    void resizeEvent(QResizeEvent*) override
    {
        QRect area(QPoint(0, 0), m_notice->sizeHint());
        area.moveCenter(rect().center());
        m_notice->setGeometry(area);
    }

private:
    RequeueNotice* m_notice;
};

// A queue that matches at once with Maya, 27, and her photo; respond answers with respond.
FakeHttpServer& matchBackend(const Json& respond = Json { { "status", "pending" } })
{
    // Built once and kept for the rest of the run, along with the connectivity plugin and the
    // portrait, which are the same for all searches. The server has to listen before its base URL
    // is read below.
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
        s->on("GET", "/gallery/maya.png", MatchmakingArea::partnerPortrait(0));
        return s;
    }();
    EnvConfig::setApiBaseUrlOverride(server->baseUrl().toString());
    // The photo's address is built from the server's own base URL, so loading it stays on this
    // machine.
    Json matched { { "status", "MATCHED" }, { "room_id", "room-g" }, { "partner_name", "Maya Lee" },
        { "partner_age", 27 }, { "partner_user_id", "maya" }, { "confirmation_status", "pending" },
        { "partner_image_url", server->baseUrl().toString().toStdString() + "/gallery/maya.png" },
        { "peeps_remaining_today", 3 }, { "queue_session_id", "queue-g" } };
    // Joining only answers WAITING; the match arrives with the status request. The screen thus
    // goes through its search before the preview.
    server->on("POST", "/video/matchmaking/join", FakeResponse::json({ { "status", "WAITING" } }));
    server->on("GET", "/video/matchmaking/status", FakeResponse::json(matched));
    server->on("DELETE", "/video/matchmaking/leave", FakeResponse::json({ { "success", true } }));
    // The one answer a caller can vary: it decides what acceptMatch() leads to.
    server->on("POST", "/video/matchmaking/respond", FakeResponse::json(respond));
    server->on("GET", "/video/room/matchPreviewStatus", FakeResponse::json({ { "partner_accepted", false } }));
    return *server;
}

// The cast is unchecked, so these screens need a VirtualClock to be installed as the clock
// instance before they are built.
VirtualClock& galleryClock()
{
    return static_cast<VirtualClock&>(Clock::instance());
}

// A live search against matchBackend, left on the preview of Maya with her photo loaded.
MatchmakingWaitingScreen* mayaPreview(const Json& respond = Json { { "status", "pending" } })
{
    // Routes come first, then the service joins the queue and is waited for, and only then is the
    // screen created around it and started.
    matchBackend(respond);
    auto* service = new MatchmakingService;
    TaskTest::waitForTask(service->startMatchmaking({ "make_friends" }, "gallery"));
    auto* screen = new MatchmakingWaitingScreen(
        { .token = QStringLiteral("gallery"), .interests = QStringList { QStringLiteral("make_friends") } }, service);
    screen->resize(420, 860);
    screen->controller().start();
    // Stops as soon as the preview is up, or after 5 seconds of virtual time, so the countdown has
    // hardly begun in the picture.
    galleryClock().advanceUntil([screen] { return screen->contentKey() == QLatin1String("matchPreview"); }, 5000);
    // The photo comes over HTTP and not from a timer, so it is waited for separately. If the
    // preview did not appear in time the cast gives null and the screen is returned as it stands.
    if (auto* preview = qobject_cast<SoloPreviewView*>(screen->currentView()))
        WidgetTest::waitFor([preview] { return preview->hasPhoto(); }, 3000);
    return screen;
}

// Gets its room and party as arguments and no service, so there is no queue to join. The answer in
// respond matters only to the entries that go on to accept.
MatchmakingWaitingScreen* partyScreen(const QString& intent, const Json& respond)
{
    matchBackend(respond);
    auto* screen = new MatchmakingWaitingScreen({ .token = QStringLiteral("gallery"),
        .partyId = QStringLiteral("party-g"),
        .partyIntent = intent,
        .groupSize = 4,
        .roomId = QStringLiteral("room-p") });
    screen->controller().start();
    return screen;
}

} // namespace

// The waiting screen: searching (the first tip; no service, so it stays there, a second and a
// half into its animations), the plain view of a canned partner's preview, the error and the idle
// check, and the requeue notice.
GALLERY_SCREEN("matchmaking-searching", QSize(420, 860), [] {
    auto* screen = new MatchmakingWaitingScreen(
        { .token = QStringLiteral("gallery"), .interests = QStringList { QStringLiteral("faith") } });
    static_cast<VirtualClock&>(Clock::instance()).advance(1500);
    return screen;
});
// The match views: Maya's preview (later in its countdown, then with her acceptance), the wait for
// her answer, the match found as its photo clears, a party's preview, its wait at 2 of 4, and its
// match that this desktop cannot open; the time-out.
GALLERY_SCREEN("matchmaking-preview", QSize(420, 860), [] { return mayaPreview(); });
GALLERY_SCREEN("matchmaking-preview-accepted", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen = mayaPreview();
    // Calling matchBackend() to get the server also puts all its routes back to their defaults, so
    // the changed answer has to be set after it. The clock then runs until the controller has seen
    // it, for at most 12 seconds.
    matchBackend().on("GET", "/video/room/matchPreviewStatus", FakeResponse::json({ { "partner_accepted", true } }));
    galleryClock().advanceUntil([screen] { return screen->controller().partnerAccepted(); }, 12'000);
    return screen;
});
// Maya peeps: her video lies over her photo, under the countdown, the name and the cards.
GALLERY_SCREEN("matchmaking-preview-partner-peeping", QSize(420, 860), [] {
    // Installed before the screen exists, so the meeting page opened for the peep is this one and
    // its host can be reached below.
    FakeMeetingPagePlugin* pages = FakeMeetingPagePlugin::install();
    MatchmakingWaitingScreen* screen = mayaPreview();
    FakeHttpServer& server = matchBackend();
    // The first answer tells the screen that Maya is peeping, and the second gives it the
    // credentials to subscribe to her video.
    server.on("GET", "/video/room/matchPreviewStatus", FakeResponse::json({ { "partner_peeped", true } }));
    server.on("POST", "/video/room/peepSubscribe",
        FakeResponse::json({ { "chime_credentials", meetingCredentialsSample() } }));
    galleryClock().advanceUntil([pages] { return pages->host != nullptr; }, 5000);
    // No meeting page was opened in time, so there is nothing to post to, and the plain preview is
    // returned.
    if (!pages->host)
        return screen;
    // The picture takes the place of the video in the page. The host's view becomes its parent and
    // owner, and show() is needed because a child added to a visible widget stays hidden.
    auto* video = new GalleryCameraPicture;
    video->setParent(pages->host->view());
    video->resize(420, 860);
    video->show();
    // Plays the page's side of the start-up in order: it is ready, then its initialisation
    // succeeded. Only after that is the clock moved until the controller reports the video as
    // shown.
    pages->host->post(QStringLiteral(R"({"event":"ready"})"));
    pages->host->post(QStringLiteral(R"({"event":"initResult","success":true})"));
    galleryClock().advanceUntil([screen] { return screen->controller().partnerPeepVideoShown(); }, 3000);
    return screen;
});
GALLERY_SCREEN("matchmaking-waiting-partner", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen = mayaPreview();
    TaskTest::waitForTask(screen->controller().acceptMatch());
    return screen;
});
GALLERY_SCREEN("matchmaking-match-found", QSize(420, 860), [] {
    // With both_accepted as the answer, accepting goes straight to the match; the default pending
    // leaves the screen waiting for her.
    MatchmakingWaitingScreen* screen = mayaPreview(Json { { "status", "both_accepted" } });
    TaskTest::waitForTask(screen->controller().acceptMatch());
    return screen;
});
GALLERY_SCREEN("matchmaking-group-preview", QSize(420, 860), [] {
    return partyScreen(QStringLiteral("make_friends"), Json { { "status", "pending" } });
});
// The window's smallest and a large one: the column shrinks to fit, or keeps its size.
GALLERY_SCREEN("matchmaking-group-preview-small-window", QSize(400, 400), [] {
    return partyScreen(QStringLiteral("make_friends"), Json { { "status", "pending" } });
});
GALLERY_SCREEN("matchmaking-group-preview-large-window", QSize(1280, 1000), [] {
    return partyScreen(QStringLiteral("bible_study"), Json { { "status", "pending" } });
});
GALLERY_SCREEN("matchmaking-party-waiting", QSize(420, 860), [] {
    // The counts come back in the answer to accepting, which is how the wait gets its 2 of 4.
    MatchmakingWaitingScreen* screen = partyScreen(QStringLiteral("bible_study"),
        Json { { "status", "pending" }, { "accepted_count", 2 }, { "total_participants", 4 } });
    TaskTest::waitForTask(screen->controller().acceptMatch());
    return screen;
});
GALLERY_SCREEN("matchmaking-party-match-found", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen
        = partyScreen(QStringLiteral("make_friends"), Json { { "status", "all_accepted" } });
    TaskTest::waitForTask(screen->controller().acceptMatch());
    return screen;
});
GALLERY_SCREEN("matchmaking-timeout", QSize(420, 860), [] {
    // The first call sets the normal routes and the second changes the status answer. Joining
    // still succeeds, so the time-out arrives through the status request, as it would in a real
    // search.
    matchBackend();
    matchBackend().on("GET", "/video/matchmaking/status", FakeResponse::json({ { "status", "TIMEOUT" } }));
    auto* service = new MatchmakingService;
    TaskTest::waitForTask(service->startMatchmaking({ "faith" }, "gallery"));
    auto* screen = new MatchmakingWaitingScreen(
        { .token = QStringLiteral("gallery"), .interests = QStringList { QStringLiteral("faith") } }, service);
    screen->controller().start();
    galleryClock().advanceUntil([screen] { return screen->contentKey() == QLatin1String("timeout"); }, 8000);
    return screen;
});
GALLERY_SCREEN("matchmaking-error", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen = mockSearch();
    // The search is not started here; retry(false) alone brings up the error.
    screen->controller().retry(false);
    return screen;
});
GALLERY_SCREEN("matchmaking-idle-check", QSize(420, 860), [] {
    MatchmakingWaitingScreen* screen = mockSearch();
    screen->controller().start();
    auto& clock = static_cast<VirtualClock&>(Clock::instance());
    // A canned partner, then the preview's countdown runs out three times: the idle check.
    clock.advanceUntil([screen] { return screen->controller().showIdlePrompt(); }, 120'000);
    return screen;
});
GALLERY_SCREEN("matchmaking-requeue-notice", QSize(420, 860), [] { return new RequeueNoticeBackdrop; });

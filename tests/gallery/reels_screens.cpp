/*
 * Builds the reels page for the gallery from made-up clips, with no real network or video behind
 * it. A fake server answers the feed request, a fake plugin hands out players that show a still
 * picture, and one flag makes those players fail instead. The helper that makes the page sets all
 * of this up first, because the page starts loading while it is constructed, then runs events
 * until the feed has settled. Only after that does it undo the process-wide changes to the address
 * and the plugin, so a screen built later does not inherit them.
 */
#include "tests/gallery/gallery_registry.h"

#include "tests/gallery/gallery_helpers.h"

#include "app/config/env_config.h"
#include "app/core/navigation/navigator.h"
#include "app/core/session/user_session.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/fake_connectivity.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/task_helpers.h"

#include <QPointer>

namespace {

using Json = nlohmann::ordered_json;

// A player ready at once whose picture stands in for a clip of a call: no video is decoded here.
class GalleryReelsPlayer final : public NetworkVideoPlayer {
public:
    explicit GalleryReelsPlayer(bool fails)
        : m_fails(fails)
        , m_view(new GalleryCameraPicture)
    {
    }
    // The picture starts without a parent, so it is the player's to delete until a widget tree
    // adopts it; from then on its parent deletes it. The QPointer turns null if that has already
    // happened, which prevents a second delete.
    ~GalleryReelsPlayer() override
    {
        if (m_view && !m_view->parent())
            delete m_view.data();
    }

    QCoro::Task<> initialize() override
    {
        // As this is a coroutine, the exception is stored in the task and comes out where the task
        // is awaited; m_initialized then stays false.
        if (m_fails)
            throw PlatformException(QStringLiteral("video_error"), QStringLiteral("not a video"));
        m_initialized = true;
        co_return;
    }
    void play() override
    {
        // The flag changes before the signal goes out, so a slot that asks isPlaying() gets the
        // new state.
        m_playing = true;
        emit changed();
    }
    void pause() override
    {
        m_playing = false;
        emit changed();
    }
    void setLooping(bool) override { }
    void seekToStart() override { }
    // A still picture: always at its start.
    void seekTo(qint64) override { }
    qint64 position() const override { return 0; }
    bool isInitialized() const override { return m_initialized; }
    bool isPlaying() const override { return m_playing; }
    // Upright, as a phone films.
    double aspectRatio() const override { return 9.0 / 16.0; }
    QWidget* view() override { return m_view.data(); }

private:
    bool m_fails;
    QPointer<QWidget> m_view;
    bool m_initialized = false;
    bool m_playing = false;
};

class GalleryReelsPlayerPlugin final : public NetworkVideoPlayerPlugin {
public:
    explicit GalleryReelsPlayerPlugin(bool fails)
        : NetworkVideoPlayerPlugin(QString::fromLatin1(kChannel))
        , m_fails(fails)
    {
    }
    std::unique_ptr<NetworkVideoPlayer> create(const QUrl&) override
    {
        return std::make_unique<GalleryReelsPlayer>(m_fails);
    }

private:
    bool m_fails;
};

FakeHttpServer& reelsGalleryServer()
{
    // The static initialiser runs once, so all reels screens share one listening server and the
    // connectivity fake is registered a single time, before the first page is built.
    static FakeHttpServer* server = [] {
        auto* s = new FakeHttpServer;
        s->listen();
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeConnectivity>());
        return s;
    }();
    return *server;
}

// One id feeds several fields: "reel-1" gives the file name reel-1.mp4 and the impression
// "imp-reel-1". The liked flag sets both the heart and the count, 1260 when true and 87 when
// false. The outer braces become a JSON object because each inner pair starts with a string.
Json galleryReel(const char* id, const char* creator, const char* partner, const char* caption, bool liked)
{
    return { { "clip_id", id }, { "creator_user_id", std::string("u-") + creator }, { "creator_name", creator },
        { "partner_name", partner }, { "video_url", std::string("https://cdn.talvio.app/clips/") + id + ".mp4" },
        { "caption_text", caption }, { "category", "funny" }, { "duration_s", 14.2 },
        { "like_count", liked ? 1260 : 87 }, { "view_count", 12'400 }, { "user_liked", liked },
        { "impression_id", std::string("imp-") + id } };
}

// The reels page over a feed of clips (none: the empty feed); the players fail when failing.
// The page loads from a local server while it is built; the app's address goes back afterwards.
ReelsFeedScreen* reels(const Json& clips, bool failing)
{
    FakeHttpServer& server = reelsGalleryServer();
    server.on("GET", QStringLiteral("/video/clips/feed/v2"),
        FakeResponse::json({ { "clips", clips }, { "next_token", nullptr } }));
    // Read before the override below, or there would be nothing to put back at the end.
    const QString previous = EnvConfig::apiBaseUrl();
    EnvConfig::setApiBaseUrlOverride(server.baseUrl().toString());
    PluginRegistry::instance().registerPlugin(std::make_unique<GalleryReelsPlayerPlugin>(failing));
    UserSession::instance().saveUserId(QStringLiteral("gallery-user"));
    TaskTest::waitForTask(UserSession::instance().saveToken(FakeAuthClient::idTokenExpiringIn(365 * 24 * 3600)));
    auto* screen = new ReelsFeedScreen(true);
    galleryPumpUntil([screen, &clips] {
        const ReelsFeedController* feed = screen->controller();
        // An empty feed has zero clips before and after loading, so there isLoading() is what
        // tells the two apart. With two clips the size check also holds the wait until both have
        // arrived.
        if (feed->isLoading() || feed->clips().size() != qsizetype(clips.size()))
            return false;
        // Three ways to be settled: no clips at all, a first clip that failed, or a first clip
        // that plays. The player is tested for null because the clip can be listed before it has
        // one.
        return feed->clips().isEmpty() || feed->isFailed(0) || (feed->player(0) && feed->player(0)->isPlaying());
    });
    EnvConfig::setApiBaseUrlOverride(previous);
    PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(NetworkVideoPlayerPlugin::kChannel));
    return screen;
}

Json galleryFeed()
{
    return Json::array({ galleryReel("reel-1", "maya", "jonah",
                             "When we both realised we had hiked the same trail, on the same weekend, years apart",
                             true),
        galleryReel("reel-2", "priya", "elias", "Trying to say the tongue twister three times fast", false) });
}

} // namespace

// The reels page: a clip playing (liked, with its caption and category), its menu over it, the
// empty feed and a clip whose video cannot play.
GALLERY_SCREEN("reels-clip", QSize(420, 860), [] { return reels(galleryFeed(), false); });
GALLERY_SCREEN("reels-menu", QSize(420, 860), [] {
    auto* navigator = new Navigator;
    navigator->resize(420, 860);
    ReelsFeedScreen* screen = reels(galleryFeed(), false);
    navigator->push(screen);
    // Index 0 is the clip whose playback reels() has waited for, so the menu opens over a settled
    // page.
    screen->showClipMenu(0);
    return navigator;
});
// Json::array() sends an empty list; a default Json value would send null instead.
GALLERY_SCREEN("reels-empty", QSize(420, 860), [] { return reels(Json::array(), false); });
GALLERY_SCREEN("reels-unavailable", QSize(420, 860), [] { return reels(galleryFeed(), true); });

/*
 * Plays one clip in a loop and reports its start and end to analytics. start allows landscape and
 * hands the address to initVideo, which creates the player, waits for it and records the start
 * time. That time ties the two events together: the destructor reports an end only if it was set.
 * Failures set m_hasError and are announced through changed, the signal that also passes on the
 * player's own changes.
 */
#include "app/features/results/clip_player_controller.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/platform/network_video_player_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/system_chrome.h"
#include "app/utils/media_url.h"
#include "packages/core/clock/clock.h"

#include <QPointer>

#include <algorithm>

ClipPlayerController::ClipPlayerController(ClipItem clip, QObject* parent)
    : QObject(parent)
    , m_clip(std::move(clip))
{
}

ClipPlayerController::~ClipPlayerController()
{
    if (m_playStartMs) {
        // Time on the clock since playback began, so pauses and repeated loops count too.
        const qint64 watchMs = Clock::instance().nowMs() - *m_playStartMs;
        MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_clip_play_end"),
            QVariantMap { { "clip_id", m_clip.clipId }, { "watch_ms", watchMs },
                { "completion_rate", completionRate(watchMs, m_clip.durationS) } });
    }
    m_player.reset();
    // Undoes the landscape permission given by start, whether or not playback ever began.
    SystemChrome::setPreferredOrientations({ SystemChrome::DeviceOrientation::portraitUp });
}

double ClipPlayerController::completionRate(qint64 watchMs, double durationS)
{
    // Through a whole-number check: a hostile length would make the cast undefined.
    const qint64 clipMs = WireJson::wholeNumber(Json(durationS * 1000)).value_or(0);
    // Keeps the division away from zero. A 10 s clip watched for 25 s gives 25000 / 10000 = 2.5,
    // then limited to kMaxCompletionRate, as looping can take the rate past 1.
    if (clipMs < 1)
        return 0.0;
    return std::clamp(double(watchMs) / double(clipMs), 0.0, kMaxCompletionRate);
}

bool ClipPlayerController::isPlaying() const
{
    return m_player && m_player->isPlaying();
}

void ClipPlayerController::start()
{
    using O = SystemChrome::DeviceOrientation;
    SystemChrome::setPreferredOrientations({ O::portraitUp, O::landscapeLeft, O::landscapeRight });
    const QString address = m_clip.videoUrl.value_or(QString());
    if (address.isEmpty()) {
        m_hasError = true;
        emit changed();
        return;
    }
    // Not awaited: the outcome arrives through the changed signal.
    initVideo(address);
}

// The address is taken by value because the coroutine runs on after start and its local string are
// gone.
QCoro::Task<> ClipPlayerController::initVideo(QString address)
{
    QPointer<ClipPlayerController> self(this);
    try {
        // Clip addresses come from the backend: only https (or the local fake backend in a
        // development build) is ever loaded.
        const auto url = MediaUrl::usable(address);
        if (!url)
            throw std::runtime_error("The clip's address is not one the app loads video from");
        m_player = PluginRegistry::instance().require<NetworkVideoPlayerPlugin>(QStringLiteral("create")).create(*url);
        connect(m_player.get(), &NetworkVideoPlayer::changed, this, &ClipPlayerController::changed);
        co_await m_player->initialize();
        // The controller may be destroyed during the wait, and m_player with it, so no member is
        // touched before this test.
        if (!self)
            co_return;
        m_player->setLooping(true);
        m_player->play();
        // Set only once playback was started, so a clip that fails to load sends no end event.
        m_playStartMs = Clock::instance().nowMs();
        m_isInitialized = true;
        emit changed();
        MixpanelAnalyticsService::instance().track(QStringLiteral("session_detail_clip_play_start"),
            QVariantMap {
                { "clip_id", m_clip.clipId }, { "category", m_clip.category }, { "duration_s", m_clip.durationS } });
    } catch (const std::exception& error) {
        // The wait can also end in an exception after the controller is gone.
        if (!self)
            co_return;
        m_hasError = true;
        emit changed();
        MixpanelAnalyticsService::instance().trackError(
            error, QVariantMap { { "context", "clip_player_init" }, { "clip_id", m_clip.clipId } });
    }
}

void ClipPlayerController::toggleControls()
{
    m_showControls = !m_showControls;
    emit changed();
}

void ClipPlayerController::togglePlayPause()
{
    // The player exists from its creation, before initialize has finished, so both conditions are
    // needed.
    if (!m_player || !m_player->isInitialized())
        return;
    if (m_player->isPlaying())
        m_player->pause();
    else
        m_player->play();
    emit changed();
}

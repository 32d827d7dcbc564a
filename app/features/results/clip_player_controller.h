#pragma once

#include "app/models/clip_item.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class NetworkVideoPlayer;

// Plays one clip of a past call in a loop and reports how long it was watched. The page renders
// its state; the player comes from the platform's network video player.
class ClipPlayerController : public QObject {
    Q_OBJECT
public:
    static constexpr double kMaxCompletionRate = 10.0;

    explicit ClipPlayerController(ClipItem clip, QObject* parent = nullptr);
    // Reports the watching (when playing had started) and lets the player go.
    ~ClipPlayerController() override;

    // Loads the clip's video and starts playing it. A clip without a loadable address, or one
    // the player cannot load, shows the error.
    void start();

    const ClipItem& clip() const { return m_clip; }
    NetworkVideoPlayer* player() const { return m_player.get(); }
    bool isInitialized() const { return m_isInitialized; }
    bool hasError() const { return m_hasError; }
    bool showControls() const { return m_showControls; }
    bool isPlaying() const;

    void toggleControls();
    void togglePlayPause();

    // The share of the clip watched: 0 for a clip under 1 ms, else watched / length, 0 to 10.
    static double completionRate(qint64 watchMs, double durationS);

signals:
    void changed();

private:
    QCoro::Task<> initVideo(QString address);

    ClipItem m_clip;
    std::unique_ptr<NetworkVideoPlayer> m_player;
    bool m_isInitialized = false;
    bool m_hasError = false;
    bool m_showControls = true;
    std::optional<qint64> m_playStartMs; // wall clock
};

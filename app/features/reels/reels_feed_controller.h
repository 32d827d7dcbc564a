#pragma once

#include "app/models/clip_item.h"

#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>

class NetworkVideoPlayer;

// "999", "1.0K", "1.3M".
QString formatCount(qint64 count);

// The feed of shared clips: pages of 20 by continuation token, a few players around the clip on
// screen, and what the user does with a clip (impressions, views, likes, hiding). The reels page
// renders its state and hands in page changes and visibility.
class ReelsFeedController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    // A view shorter than this is not one.
    static constexpr qint64 kMinViewMs = 500;
    // Players further than this from the current clip are let go.
    static constexpr int kPlayerWindow = 2;
    // A page hidden this long lets its players go (their media pipelines hold tens of
    // megabytes); shown again, it prepares the clips around the current one anew and resumes the
    // current clip where it was.
    static constexpr qint64 kReleaseHiddenMs = 20'000;
    // The next page is asked for once the current clip is among the last this many.
    static constexpr int kPrefetchFromEnd = 3;
    // The export download: its time-out and the largest file taken.
    static constexpr qint64 kExportTimeoutMs = 60'000;
    static constexpr qint64 kExportMaxBytes = 100LL * 1024 * 1024;

    explicit ReelsFeedController(bool isActive, QObject* parent = nullptr);
    ~ReelsFeedController() override;

    QCoro::Task<> loadFeed(bool refresh = false);
    void onPageChanged(int index);
    // The shell's page change: showing resumes the current clip, hiding records the view and
    // pauses everything (and lets the players go kReleaseHiddenMs later).
    void setActive(bool active);
    void togglePlayPause();
    QCoro::Task<> toggleLike(int index);
    // The double tap: a like only.
    void likeIfNotLiked(int index);
    QCoro::Task<> markNotInterested(int index);
    QCoro::Task<> hideCreator(int index);
    void removeClipsAndFixState(QList<int> positions);
    // The clip's video file from its export address; none (and a log line) on any failure.
    QCoro::Task<std::optional<QByteArray>> downloadClip(int index);
    // Records the view of the clip on screen and lets every player go (the page closes).
    void dispose();

    bool isActive() const { return m_isActive; }
    const QList<ClipItem>& clips() const { return m_clips; }
    int currentIndex() const { return m_currentIndex; }
    bool isLoading() const { return m_isLoading; }
    bool hasMore() const { return m_hasMore; }
    const std::optional<QString>& nextToken() const { return m_nextToken; }
    bool isFailed(int index) const { return m_failedIndices.contains(index); }
    NetworkVideoPlayer* player(int index) const;
    QList<int> playerPositions() const;
    const QSet<QString>& impressedClipIds() const { return m_impressedClipIds; }
    std::optional<qint64> viewStartMs() const { return m_viewStartMs; }

signals:
    void changed();
    // The page view should show index (after a refresh or a removal).
    void jumpTo(int index);

private:
    QCoro::Task<> initializeVideo(int index);
    QCoro::Task<> trackImpression(int index);
    void trackViewWithDuration(int index);
    void playCurrentVideo();
    void cancelHiddenRelease();
    void pauseAllVideos();
    void disposePlayer(int index);
    void disposeAllPlayers();
    void letGo(std::unique_ptr<NetworkVideoPlayer> player);

    bool m_isActive;
    QList<ClipItem> m_clips;
    std::optional<QString> m_nextToken;
    bool m_isLoading = false;
    bool m_hasMore = true;
    int m_currentIndex = 0;
    std::map<int, std::unique_ptr<NetworkVideoPlayer>> m_controllers;
    QSet<int> m_failedIndices;
    QSet<QString> m_impressedClipIds;
    std::optional<qint64> m_viewStartMs;
    quint64 m_hiddenRelease = 0;
    bool m_releasedWhileHidden = false;
    // Where the clip on screen was when its player was let go while hidden: its new player
    // starts there.
    struct ResumePoint {
        QString clipId;
        qint64 positionMs = 0;
    };
    std::optional<ResumePoint> m_resumeAt;
    // Bumped on every refresh and removal: a player that finishes initialising for an older
    // arrangement of the feed is not the one held for its position any more.
    quint64 m_generation = 0;
};

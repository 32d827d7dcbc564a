#pragma once

#include "app/features/results/video_session_result.h"
#include "app/models/arcade_extension.h"
#include "app/models/video_participant.h"
#include "app/models/video_room.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class ChimeService;
class ClockTimer;
class OlderRoomControls;
class OlderRoomTopBar;
class QLabel;
class VideoLayoutManager;

// The older video room, opened from the room browser with a room and the session token: it joins
// the backend room and the meeting through its own engine, shows the meeting's video in the
// layout manager under a top bar and a row of controls, counts five minutes down whatever the
// connection, offers more time when they are up, and hands over to the results.
class VideoRoomScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCallSeconds = 300;
    static constexpr int kExtendedSeconds = 900;
    static constexpr qint64 kHeartHighlightMs = 500;

    VideoRoomScreen(const QString& roomId, const QString& token, QWidget* parent = nullptr);
    ~VideoRoomScreen() override;

    const QString roomId;
    const QString token;

    ChimeService* chimeService() const { return m_chimeService; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<VideoRoom>& room() const { return m_room; }
    int remainingSeconds() const { return m_remainingSeconds; }
    bool isCounting() const;
    bool isUnlimited() const { return m_isUnlimited; }
    bool wasExtended() const { return m_wasExtended; }
    int extensionCount() const { return m_extensionCount; }
    bool isExtensionModalOpen() const { return m_isExtensionModalOpen; }
    bool videoPausedForTimesUp() const { return m_videoPausedForTimesUp; }
    bool audioMutedForTimesUp() const { return m_audioMutedForTimesUp; }
    bool heartHighlighted() const { return m_heartHighlighted; }
    // The first other person of the call's name; without one, the room's first other member's,
    // else "Video Chat".
    QString title() const;
    // The first other person of the call's name when there are any (even none), else the room's
    // first other member's.
    std::optional<QString> partnerName() const;
    // The people in the call other than the user, in the meeting's order.
    QList<VideoParticipant> remoteParticipants() const;
    // The room's members other than the user.
    QList<VideoParticipant> otherMembers() const;
    // "4:59".
    static QString formatRemaining(int seconds);
    OlderRoomTopBar* topBar() const { return m_topBar; }
    OlderRoomControls* controls() const { return m_controls; }
    VideoLayoutManager* layoutManager() const { return m_layout; }

    void startCallTimer();
    void showTimesUpModal();
    void handleTimesUpTimeout();
    void showExtensionModal();
    void handleArcadeExtension(ArcadeExtension choice, bool coverBoth);
    void sendHeart();
    void endCall();
    void navigateToResults(SessionEndReason reason);
    void toggleAudio();
    void toggleVideo();
    void showPaywall();
    // Debug gestures of the timer pill (development builds only).
    void onTimerTap();
    void showDebugMenu();
    void debugTogglePermanentConnection();

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> joinRoom();
    QCoro::Task<> pauseVideoForTimesUp();
    QCoro::Task<> resumeVideoAfterTimesUp();
    void testExtensionModal();
    void render();
    void place();
    void tick();
    std::optional<QString> ownUserId() const;

    ChimeService* m_chimeService;
    bool m_disposed = false;
    bool m_isLoading = true;
    std::optional<QString> m_error;
    std::optional<VideoRoom> m_room;
    std::optional<QDateTime> m_callStartTime;
    int m_remainingSeconds = kCallSeconds;
    ClockTimer* m_callTimer = nullptr;
    bool m_isUnlimited = false;
    bool m_wasExtended = false;
    int m_extensionCount = 0;
    bool m_isExtensionModalOpen = false;
    bool m_videoPausedForTimesUp = false;
    bool m_audioMutedForTimesUp = false;
    bool m_heartHighlighted = false;
    quint64 m_heartSerial = 0;
    bool m_resultsShown = false;

    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_notConnected = nullptr;
    VideoLayoutManager* m_layout = nullptr;
    int m_layoutCount = 0;
    QWidget* m_countPill = nullptr;
    OlderRoomTopBar* m_topBar = nullptr;
    OlderRoomControls* m_controls = nullptr;
};

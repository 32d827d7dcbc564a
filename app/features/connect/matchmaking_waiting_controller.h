#pragma once

#include "app/core/async/completion.h"
#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/features/connect/matchmaking_state.h"
#include "app/features/connect/peep/peep_view_state.h"
#include "app/models/matchmaking_search.h"
#include "app/models/matchmaking_status.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;
class MatchmakingService;
class PeepWebView;
enum class ConnectivityResult;

// What the opener of the waiting screen sets.
struct MatchmakingWaitingOptions {
    QString token {};
    std::optional<QStringList> interests {};
    bool isMockMode = false;
    bool isLocalMode = false;
    bool showRequeueMessage = false;
    std::optional<QString> partyId {};
    // Set only on a party screen.
    std::optional<QString> partyIntent {};
    // The participants of a party's match, as the lobby knew them.
    std::optional<int> groupSize {};
    std::optional<QString> roomId {};
};

// What a confirmed one-to-one match opens.
struct MatchedRoom {
    QString roomId;
    QString token;
    std::optional<QString> matchedUserId;
    std::optional<QString> firstName;
    bool isVerified = false;
    bool isPrivateRoom = false;
    // The search that found the match: a room that searches again asks for the same.
    std::optional<MatchmakingSearch> search {};
};

// The logic of the matchmaking waiting screen: the search, the preview of a match, acceptance and
// confirmation, and every timer of them, on the clock seam. It holds no widget: the screen renders
// its state on changed() and carries out what its signals ask (toasts, closing, opening a room).
class MatchmakingWaitingController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPreviewSeconds = 20;
    static constexpr int kPeepBonusSeconds = 5;
    static constexpr qint64 kPartnerResponseMs = 25'000;
    static constexpr qint64 kPreviewPollMs = 1500;
    static constexpr qint64 kConfirmationPollMs = 2000;
    static constexpr qint64 kIdleKickMs = 10'000;
    static constexpr qint64 kRemovalCloseMs = 2000;
    static constexpr qint64 kRingtoneMs = 800;
    static constexpr qint64 kTipRotationMs = 4000;
    static constexpr int kIdleSkipThreshold = 3;
    // The photo reveal's animation, then a short pause before the room opens.
    static constexpr qint64 kPhotoRevealMs = 1500;
    static constexpr qint64 kRevealPauseMs = 400;

    // Takes ownership of service (may be null: mock and party screens have none).
    MatchmakingWaitingController(
        MatchmakingWaitingOptions options, MatchmakingService* service, QObject* parent = nullptr);
    // The screen's removal: timers stop, the push slot is cleared, the queue is left unless the
    // screen closed by its own decision.
    ~MatchmakingWaitingController() override;

    // Creation steps after the screen is built, after its first frame; later calls do nothing.
    void start();

    static constexpr qint64 kConnectivityWatchDelayMs = 3000;

    // ---- state read by the views ----
    const MatchmakingWaitingOptions& options() const { return m_options; }
    MatchmakingState currentState() const { return m_currentState; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QVariantMap& matchData() const { return m_matchData; }
    int countdownRemaining() const { return m_countdownRemaining; }
    int waitTimeSeconds() const { return m_waitTimeSeconds; }
    qint64 estimatedWaitSeconds() const { return m_estimatedWaitSeconds; }
    bool hasWaitData() const { return m_hasWaitData; }
    const std::optional<WaitEstimateInfo>& waitEstimate() const { return m_waitEstimate; }
    std::optional<qint64> totalChatting() const { return m_totalChatting; }
    std::optional<qint64> totalSearching() const { return m_totalSearching; }
    std::optional<qint64> queueSearching() const { return m_queueSearching; }
    bool showIdlePrompt() const { return m_showIdlePrompt; }
    int consecutiveSkips() const { return m_consecutiveSkips; }
    bool partnerAccepted() const { return m_partnerAccepted; }
    int peepsRemaining() const { return m_peepsRemaining; }
    int acceptedCount() const { return m_acceptedCount; }
    int totalParticipants() const { return m_totalParticipants; }
    int currentTipIndex() const { return m_currentTipIndex; }
    const QStringList& searchingTips() const { return m_searchingTips; }
    QString currentTip() const { return m_searchingTips.value(m_currentTipIndex); }
    bool isExiting() const { return m_isExiting; }
    bool isOnline() const { return m_isOnline; }
    bool isPartyMatch() const { return m_options.partyIntent.has_value(); }
    // A party screen that closes goes back to its party's lobby, unless the party was left.
    bool returnsToLobby() const { return isPartyMatch() && m_options.partyId && !m_leftParty; }
    bool ringtoneRunning() const;

    // ---- actions ----
    QCoro::Task<> cancelMatchmaking();
    // "Cancel" while waiting for the partner: the match is declined and the search goes on at once.
    QCoro::Task<> cancelWaitForPartner();
    void kickToHome();
    QCoro::Task<> skipAndContinueSearching();
    QCoro::Task<> acceptMatch();
    // "I'm here!": hides the idle prompt and searches again.
    void confirmStillHere();
    void retry(bool online);
    // "Try Again" and "Retry": online when some connection kind the plugin reports now is not
    // "none" (an empty list, or no plugin, is offline).
    void retryNow();
    void didChangeAppLifecycleState(AppLifecycleState state);
    void setOnline(bool online);
    // A change of the network, as the connectivity plugin reports it; a repeat of the last one is
    // dropped.
    void onConnectivityChanged(const QList<ConnectivityResult>& results);
    // The match-found push: only a searching screen asks for the status at once.
    void onMatchFoundPush();
    // Closes a party screen left on matchFound (group video is not available here); the user
    // leaves the party, whose match can lead nowhere on this desktop.
    void leaveFinishedParty();
    // Passes on the match shown: declines it and searches again (a party screen closes).
    QCoro::Task<> skipMatch();
    // The system back (Escape, the mouse's back button): the screen goes only once it is exiting;
    // otherwise a search, a wait for the partner or a party's preview is cancelled, a party left
    // on matchFound is closed, and any other state keeps the screen.
    enum class BackAction { pop, cancel, leaveParty, ignore };
    BackAction systemBackAction() const;
    void onSystemBack();
    // "Go Back" of the time-out and error views: the screen closes, and its removal leaves the
    // queue.
    void goBack() { emit closeRequested(); }
    // "Peep": asks the backend to peep, shows the user's camera to the partner and waits for the
    // partner; a peep the backend refuses becomes an accept.
    QCoro::Task<> peepMatch();
    // The partner peeps: their camera, watched in the peep page.
    QCoro::Task<> subscribeToPeepVideo(QString roomId);
    // Ends a peep; the page and its server go once a running meeting is left.
    QCoro::Task<> disconnectPeep();
    bool hasPeeped() const { return m_hasPeeped; }
    bool peepInFlight() const { return m_peepInFlight; }
    bool partnerPeepVideoShown() const { return m_partnerPeepVideoShown; }
    // The peep's page: its view is shown while its meeting runs.
    PeepWebView* peepVideo() const { return m_peep; }
    // What the screen shows of the peep page.
    PeepViewState peepViewState() const;
    // The peep request's idempotency key: room, "_", user, "_", the time in microseconds in base 36.
    static QString peepIdempotencyKey(const QString& roomId, const QString& userId, qint64 microseconds);

signals:
    void changed();
    void toastRequested(const QString& message);
    void closeRequested();
    void requeueNoticeRequested();
    void desktopRoomRequested(const MatchedRoom& room);
    void mockRoomRequested();

private:
    // Who started the 25 s wait for the partner.
    enum class PartnerWait { accept, peep, party };

    // The program is ending.
    void onQuitting();
    void listenForMatch();
    void onServiceChanged();
    void copyQueueFigures(const MatchmakingStatus& status);
    void stopPollingAndShowKickedMessage(const std::optional<QString>& reasonCode);
    void onTimeout();
    void startElapsedTimer();
    void initConnectivityMonitoring();
    QStringList buildSearchingTips() const;
    QCoro::Task<> loadSubscriptionTier();
    QCoro::Task<> resumeAndGuard();
    void showIdleCheckPrompt();
    void simulateMockMatchmaking();
    QCoro::Task<> searchAgain();
    void onMatchFound(const QVariantMap& match);
    void startMatchRingtone();
    void stopMatchRingtone();
    void startMatchPreviewCountdown();
    void startMatchPreviewPolling(const QString& roomId);
    QCoro::Task<> previewPollTick(QString roomId);
    void handleAutoSkip();
    void startConfirmationPolling(const QString& roomId);
    QCoro::Task<> confirmationPollTick(QString roomId);
    void startPartyConfirmationPolling(const QString& roomId);
    QCoro::Task<> partyConfirmationPollTick(QString roomId);
    void startPartnerResponseTimer(PartnerWait wait);
    void startPhotoRevealAndNavigate();
    void navigateAfter(qint64 ms);
    QCoro::Task<> navigateToVideoRoom();
    void declineRoom(const std::optional<QString>& roomId);
    std::optional<QString> matchRoom() const;
    void exitScreen();
    void resetPreviewFlags();
    void track(const QString& event, const QVariantMap& properties);
    // Leaves the queue once for the screen's whole life; later calls do nothing.
    QCoro::Task<> leaveQueue(QString reason);
    // What the screen asks for when it joins again: its interests and a group size of 2.
    MatchmakingSearch searchAgainRequest() const;

    ClockTimer* periodic(qint64 ms, std::function<void()> tick);
    QCoro::Task<> initPeepChime(Json credentials);
    QCoro::Task<bool> initPeepWebView(Json credentials, bool publishVideo);
    // A refused peep: the reason tracked, the confirmation poll stopped, then the accept.
    QCoro::Task<> acceptInsteadOfPeep(const QString& reason, QVariantMap properties, std::optional<QString> toast);
    // Stops timer and starts it again with tick as its only action.
    void restart(ClockTimer* timer, std::function<void()> tick);

    MatchmakingWaitingOptions m_options;
    QPointer<MatchmakingService> m_matchmakingService;
    MatchmakingState m_currentState = MatchmakingState::searching;
    std::optional<QString> m_errorMessage;
    qint64 m_estimatedWaitSeconds = 30;
    bool m_hasWaitData = false;
    std::optional<WaitEstimateInfo> m_waitEstimate;
    std::optional<qint64> m_totalChatting;
    std::optional<qint64> m_totalSearching;
    std::optional<qint64> m_queueSearching;
    int m_waitTimeSeconds = 0;
    QDateTime m_searchStartTime;
    bool m_isOnline = true;
    QVariantMap m_matchData;
    int m_countdownRemaining = kPreviewSeconds;
    int m_consecutiveSkips = 0;
    bool m_showIdlePrompt = false;
    bool m_hasPeeped = false;
    bool m_partnerPeepHandled = false;
    bool m_peepInFlight = false;
    int m_peepsRemaining = -1;
    bool m_partnerAccepted = false;
    bool m_partnerPeepVideoShown = false;
    bool m_peepBonusGiven = false;
    bool m_isExiting = false;
    bool m_navigatedToRoom = false;
    int m_acceptedCount = 0;
    int m_totalParticipants = 0;
    QStringList m_searchingTips;
    int m_currentTipIndex = 0;
    std::optional<QList<ConnectivityResult>> m_lastConnectivity;
    bool m_isNavigating = false;
    bool m_started = false;
    // One answer per tap: an accept or a cancel under way takes no second one.
    bool m_acceptInFlight = false;
    bool m_cancelling = false;
    // Between leaving a match and searching again (the peep is still being left).
    bool m_returningToSearch = false;
    bool m_leftParty = false;
    // A status check of the return to searching: its "NOT_IN_QUEUE" is no removal.
    bool m_searchingAgain = false;
    std::optional<QString> m_leftRoomId;
    // Declines still under way: the next search waits for them, so the queue no longer holds the
    // declined match when it is asked.
    QList<Completion> m_declines;
    std::optional<MatchmakingStatus> m_lastReacted;

    ClockTimer* m_elapsedTimer = nullptr;
    ClockTimer* m_tipRotationTimer = nullptr;
    ClockTimer* m_countdownTimer = nullptr;
    ClockTimer* m_partnerResponseTimer = nullptr;
    ClockTimer* m_confirmationPollTimer = nullptr;
    ClockTimer* m_ringtoneTimer = nullptr;
    ClockTimer* m_previewPollTimer = nullptr;
    PeepWebView* m_peep;
};

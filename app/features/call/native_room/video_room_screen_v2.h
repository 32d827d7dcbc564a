#pragma once

#include "app/features/call/coach/coach_tip.h"
#include "app/features/call/views/draggable_pip_controller.h"
#include "app/features/call/views/pip_corner.h"
#include "app/features/call/views/video_layout_mode.h"
#include "app/features/call/views/video_tile_config.h"
#include "app/features/results/video_session_result.h"
#include "app/models/arcade_extension.h"
#include "app/models/subscription_tier.h"
#include "app/services/coins/coins_service.h"
#include "app/utils/wire_json.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class CallReactionList;
class ChatFeature;
class ClockTimer;
class IcebreakerFeature;
class InCallMessenger;
class MatchmakingService;
class NativeRoomLayers;
class NoticePill;
struct ExtensionSheetRoom;
class PhotoFeature;
class QKeyEvent;
class QLabel;
class ReportBlockFeature;
class VideoRoomController;

// The room that runs a call through the machine's meeting client: a call between friends (a room,
// the session token, no time limit, no results) or a mock match (opened without a room or a
// token: no engine, no backend, the eight mock participants, the round timer at once). It owns
// the call's controller, its in-call features and timers; it ends the call at most once, sends
// the user on to the results, back into matchmaking or home, refunds a paid extension whose
// partner left early, and runs the round's time limit and extensions.
class VideoRoomScreenV2 : public QWidget {
    Q_OBJECT
public:
    // A call between friends passes its room, the session token and the partner; isDMCall: no
    // time limit.
    struct Args {
        std::optional<QString> roomId;
        std::optional<QString> token;
        std::optional<QString> partnerName;
        std::optional<QString> partnerAvatar;
        bool isAudioOnly = false;
        bool isDMCall = false;
        // A study room or a party-against-party call: the times-up sheet pools the group's shares.
        bool isBibleStudy = false;
        bool isTeamMode = false;
    };

    // What the room shows over the call for a moment.
    struct Notice {
        enum class Tone { plain, success, failure, pink };
        // Drawn beside the text, never inside it.
        enum class Icon { none, check, heart };
        QString text;
        Tone tone = Tone::plain;
        qint64 durationMs = 2000;
        Icon icon = Icon::none;
    };

    // Where the user goes to search again: the matchmaking screens sit above the room, so the
    // app's routes hand the room the screen to open (token, whether to say the partner never
    // came, the search already started, which the screen takes over).
    using WaitingScreenFactory
        = std::function<QWidget*(QString token, bool showPartnerNoShowMessage, MatchmakingService* service)>;
    static void setWaitingScreenFactory(WaitingScreenFactory factory);

    static constexpr int kMinCountedSeconds = 120;
    static constexpr int kGracePeriodSeconds = 120;
    static constexpr qint64 kEndCallPauseMs = 300;
    static constexpr qint64 kSessionEndLimitMs = 15'000;
    static constexpr qint64 kExtensionSuccessMs = 2500;
    // A choice of 999 minutes or more is the unlimited extension.
    static constexpr int kUnlimitedMinutes = 999;
    // The one sample first name of the debug dialogs.
    static constexpr auto kSampleFirstName = "Sarah";

    explicit VideoRoomScreenV2(QWidget* parent = nullptr);
    explicit VideoRoomScreenV2(Args args, QWidget* parent = nullptr);
    ~VideoRoomScreenV2() override;

    const Args& args() const { return m_args; }
    // Both a room id and a token.
    bool isRealMode() const { return m_isRealMode; }

    // ---- state ----

    VideoRoomController* controller() const { return m_controller; }
    ChatFeature* chatFeature() const { return m_chatFeature; }
    IcebreakerFeature* icebreakerFeature() const { return m_icebreakerFeature; }
    PhotoFeature* photoFeature() const { return m_photoFeature; }
    ReportBlockFeature* reportBlockFeature() const { return m_reportBlockFeature; }
    const QList<QVariantMap>& participants() const { return m_participants; }
    bool isEndingCall() const { return m_isEndingCall; }
    bool isShowingEndCallModal() const { return m_isShowingEndCallModal; }
    double heartsBalance() const { return m_heartsBalance; }
    void setHeartsBalance(double balance);
    SubscriptionTier userTier() const { return m_userTier; }
    int tipsRemaining() const { return m_tipsRemaining; }
    const QString& localUserName() const { return m_localUserName; }
    const std::optional<QString>& activeSpeakerId() const { return m_activeSpeakerId; }
    int focusedParticipantIndex() const { return m_focusedParticipantIndex; }
    bool isManuallyPinned() const { return m_isManuallyPinned; }
    void setManuallyPinned(bool pinned) { m_isManuallyPinned = pinned; }
    // The elapsed time of an audio-only friend call.
    std::chrono::seconds audioCallElapsed() const { return m_audioCallElapsed; }
    bool hasAudioCallTimer() const { return m_audioCallTimer != nullptr; }
    // The notices shown so far, oldest first.
    const QList<Notice>& notices() const { return m_notices; }
    // The partner's user id: the engine's first participant who is not the local attendee.
    std::optional<QString> partnerUserId() const;
    // None in mock mode and without an engine; else a messenger over the engine.
    std::shared_ptr<InCallMessenger> messenger() const;

    // ---- controller callbacks and received messages ----

    void handleDataMessage(const QString& type, const Json& data, const QString& senderId);
    void handleEndCallMessage(const QString& senderId);
    void handleIcebreakerMessage(const Json& data);
    void onControllerPartnerLeft();
    void onControllerConnectionRestored();
    void onControllerActiveSpeakerChanged(const QString& attendeeId);

    // ---- ending ----

    QCoro::Task<> endCall(SessionEndReason reason = SessionEndReason::completed);
    QCoro::Task<> exitToHome();
    QCoro::Task<> handleEndCall(bool skipConfirmation = false);
    QCoro::Task<> requeueForMatchmaking(bool showPartnerNoShowMessage = false);
    QCoro::Task<> processGracePeriodRefund(std::chrono::milliseconds elapsed);
    void showGracePeriodRefundModal(std::chrono::milliseconds elapsed, bool accepted, double amount);
    void showPartnerLeftModal();
    void showPartnerDisconnectedModal();
    void showConnectionSuccessModal();
    void showGetHeartsScreen();
    // "02:05": zero-padded whole minutes (not capped) and seconds.
    static QString formatDuration(std::chrono::milliseconds duration);
    // 5 for 5.0, 2.5 for 2.50, 0.25 stays.
    static QString formatCoinAmount(double amount);

    // ---- time limit and extensions ----

    void startCallTimer();
    void showTimesUpModal();
    QCoro::Task<> pauseVideoForTimesUp();
    QCoro::Task<> resumeVideoAfterTimesUp();
    void handleCoinExtension(ArcadeExtension choice, bool coverBoth);
    void handleArcadeExtension(ArcadeExtension choice, bool coverBoth);
    void onExtensionPurchaseComplete(ArcadeExtension choice, bool coverBoth);
    void handlePartnerExtended();
    void handleTimesUpTimeout();
    void handleExplicitEndCall();
    void showPaywall();
    void handleExtensionMessage(const Json& data);
    void applyExtension(int minutes);
    void showExtensionModal();
    void handleUserExtendChoice(CoinsAction action);
    // The group's extension is granted: 30 minutes in a study room, 15 otherwise.
    void handleGroupExtensionGranted();
    // What the times-up sheet is given for this room's kind and people.
    ExtensionSheetRoom extensionSheetRoom() const;

    // ---- the screen: views, layers, layouts, keyboard and toggles ----

    enum class View { connecting, error, call };
    View currentView() const;
    NativeRoomLayers* layers() const { return m_layers; }
    QWidget* captureBoundary() const;
    // More than two people: the group controls.
    bool isGroupLayout() const { return m_participants.size() > 2; }
    VideoLayoutMode layoutMode() const { return m_layoutMode; }
    bool showControls() const { return m_showControls; }
    bool isViewSwapped() const { return m_isViewSwapped; }
    bool isPiPMinimized() const { return m_isPiPMinimized; }
    PiPCorner pipCorner() const { return m_pipCorner; }
    std::optional<PiPCorner> highlightedCorner() const { return m_highlightedCorner; }
    bool showCaptions() const { return m_showCaptions; }
    bool showAIAssistant() const { return m_showAIAssistant; }
    bool isSpeakerOn() const { return m_isSpeakerOn; }
    bool isCoachListening() const { return m_isCoachListening; }
    bool showCoachUpgradePrompt() const { return m_showCoachUpgradePrompt; }
    const std::optional<CoachTip>& currentCoachTip() const { return m_currentCoachTip; }
    DraggablePiPController* pipController() { return &m_pipController; }
    CallReactionList* reactions() const { return m_reactions; }
    QString displayPartnerName() const;
    VideoTileConfig videoTileConfig() const;
    std::optional<QString> getAttendeeIdForParticipantIndex(int index) const;
    // Where an arrow key sends the floating video from each corner that has moves.
    static const QHash<PiPCorner, QHash<int, PiPCorner>>& arrowTransitions();

    // Called for every key event while the room exists; true when it took the key.
    bool handleHardwareKeyboardEvent(QKeyEvent* event);
    bool handleKeyEvent(QKeyEvent* event);
    void handleDirectionalArrow(int key);
    void movePiPToCorner(PiPCorner corner);
    void handleCornerTap(PiPCorner corner);
    void handleSplitViewLongPress(int index);
    void pinParticipant(int index);
    void setLayoutMode(VideoLayoutMode mode);
    void swapViews();
    void setPiPMinimized(bool minimized);
    void onPiPCornerChanged(PiPCorner corner);
    void toggleControlsVisibility();
    void setControlsShown(bool shown);
    QCoro::Task<> toggleAudio();
    QCoro::Task<> toggleVideo();
    QCoro::Task<> switchCamera();
    QCoro::Task<> toggleSpeaker();
    QCoro::Task<> toggleAudioOnlyMute();
    void toggleCaptions();
    void toggleAIAssistant();
    void startAITipRotation();
    void stopAITipRotation();
    void toggleMessages();
    void onChatTap();
    void onChatLongPress();
    void onIcebreakerTap();
    void onUtilityTap();
    void onTimerTap();
    void showChatHistory();
    void showReactionsPicker();
    void showConversationHistory();

    // ---- the debug menu ----

    void showDebugMenu();
    // "Current: 2 participants, pip layout".
    QString debugStatusText() const;
    void debugSetLayout(VideoLayoutMode mode);
    void debugAddParticipant();
    void debugRemoveParticipant();
    void debugTogglePartnerFlag(const QString& key);
    void debugTogglePermanentConnection();

signals:
    // Any state the screen shows changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildView();
    void installKeyHandler();
    void removeKeyHandler();
    bool mounted() const { return !m_disposed; }
    static bool stillShown(const QPointer<VideoRoomScreenV2>& self) { return self && self->mounted(); }
    void rebuild();
    void showNotice(Notice notice);
    void showMicrophoneMissing();
    void createFeatures();
    QCoro::Task<> enableScreenshotPrevention();
    QCoro::Task<> loadSubscriptionTier();
    void loadLocalUserName();
    QCoro::Task<> initializeCoach();
    void setWakeLock(bool on);
    void teardown();
    // The partner's name for the dialogs: partnerName in real mode, else mock entry 0.
    std::optional<QString> dialogPartnerName() const;
    // Leaves the engine's meeting, then tells the backend without waiting; forRequeue: the log
    // lines of a requeue.
    QCoro::Task<> leaveMeeting(bool forRequeue);
    QCoro::Task<> endBackendSession();
    // The ending once the guard is held; a requeue that already left the meeting skips leaving.
    QCoro::Task<> finishEnding(SessionEndReason reason, bool meetingAlreadyLeft);
    QCoro::Task<> openTimesUpSheet();
    // Coins paid open the refund grace period; a choice granted free has none to refund.
    void applyOwnExtension(ArcadeExtension choice, bool coverBoth, bool paidWithCoins);
    VideoSessionResult buildSessionResult(SessionEndReason reason) const;
    void countSuccessfulConnection(const QString& sessionId);
    // Takes every route above the room off, then puts screen in the room's place.
    void replaceRoomWith(QWidget* screen);
    void popToFirstRoute();
    // Shows the success overlay now and clears it after 2.5 s.
    void scheduleExtensionSuccessClear();
    // One more extension of minutes, the countdown restarted from them, with message shown.
    void applyTimedExtension(int minutes, const QString& message);
    void createFriendConnection();

    const Args m_args;
    const bool m_isRealMode;
    VideoRoomController* m_controller = nullptr;
    bool m_disposed = false;
    bool m_isEndingCall = false;
    bool m_isShowingEndCallModal = false;
    int m_focusedParticipantIndex = 0;
    std::optional<QString> m_activeSpeakerId;
    bool m_isManuallyPinned = false;
    double m_heartsBalance = 10;
    SubscriptionTier m_userTier = SubscriptionTier::none;
    QString m_localUserName = QStringLiteral("You");
    int m_tipsRemaining = 4;
    QList<QVariantMap> m_participants;
    ChatFeature* m_chatFeature = nullptr;
    IcebreakerFeature* m_icebreakerFeature = nullptr;
    PhotoFeature* m_photoFeature = nullptr;
    ReportBlockFeature* m_reportBlockFeature = nullptr;
    ClockTimer* m_audioCallTimer = nullptr;
    std::chrono::seconds m_audioCallElapsed { 0 };
    quint64 m_extensionSuccessSerial = 0;
    // Counts the partner's covers applied through the open sheet.
    quint64 m_partnerCoversApplied = 0;
    QList<Notice> m_notices;
    quint64 m_noticeSerial = 0;
    bool m_micNoticeShown = false;

    VideoLayoutMode m_layoutMode = VideoLayoutMode::pip;
    bool m_showControls = false;
    bool m_isViewSwapped = false;
    bool m_isPiPMinimized = false;
    PiPCorner m_pipCorner = PiPCorner::topRight;
    std::optional<PiPCorner> m_highlightedCorner;
    quint64 m_cornerHighlightSerial = 0;
    ClockTimer* m_manualPinTimer = nullptr;
    bool m_showCaptions = false;
    bool m_showAIAssistant = false;
    bool m_isSpeakerOn = false;
    bool m_isCoachListening = false;
    bool m_showCoachUpgradePrompt = false;
    std::optional<CoachTip> m_currentCoachTip;
    DraggablePiPController m_pipController;
    CallReactionList* m_reactions = nullptr;
    QObject* m_keyHandler = nullptr;

    QWidget* m_connectingView = nullptr;
    QWidget* m_errorView = nullptr;
    NativeRoomLayers* m_layers = nullptr;
    QWidget* m_photoOverlay = nullptr;
    NoticePill* m_noticeLabel = nullptr;
};

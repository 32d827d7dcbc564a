#pragma once

#include "app/features/results/video_session_result.h"
#include "app/models/arcade_extension.h"
#include "app/models/matchmaking_search.h"
#include "app/models/subscription_tier.h"
#include "app/utils/wire_json.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ClockTimer;
class FlagNotifier;
class InCallMessenger;
class JsBridgeInCallMessenger;
class MeetingPageHost;
class MeetingPageServer;
class MatchmakingService;
struct ExtensionModalOptions;

// What the waiting screen hands the desktop room of a confirmed one-to-one match.
struct DesktopRoomInputs {
    QString roomId {};
    QString token {};
    std::optional<QString> matchedUserId {};
    std::optional<QString> partnerName {};
    bool isVerified = false;
    bool isPrivateRoom = false;
    // The search that found the match, handed on to the results.
    std::optional<MatchmakingSearch> search {};
};

// The desktop room's meeting: the page served from the loopback address into a web view, the
// bridge both ways, the connection rules with their time limits (3 s without "ready", 15 s per
// join attempt, 10 s without "connected", 30 s without the partner), the browser fallback and the
// partner's presence; and the call around it: the two-minute countdown, the times-up sheet's
// page state, the own and the partner's extensions, the requeue and the one ending. Holds no
// widget of its own: the screen shows page()->view(), renders the state on changed() and carries
// out what the signals ask (the sheets, the results, the waiting screen).
class DesktopVideoRoomController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kJsReadyFallbackMs = 3000;
    static constexpr qint64 kJoinTimeoutMs = 15'000;
    static constexpr qint64 kConnectedFallbackMs = 10'000;
    static constexpr qint64 kPartnerJoinMs = 30'000;
    static constexpr qint64 kCallSeconds = 120;
    static constexpr qint64 kTickMs = 1000;
    static constexpr qint64 kExtensionSeconds = 15 * 60;
    static constexpr qint64 kExtensionSuccessMs = 2500;

    explicit DesktopVideoRoomController(DesktopRoomInputs inputs, QObject* parent = nullptr);
    ~DesktopVideoRoomController() override;

    // Creates the web view and starts serving and loading the page; later calls do nothing.
    void initWebView();

    const DesktopRoomInputs& inputs() const { return m_inputs; }
    // The web view; none before initWebView or when no web view can be made.
    MeetingPageHost* page() const { return m_webViewController.get(); }
    bool isConnecting() const { return m_isConnecting; }
    bool isInCall() const { return m_isInCall; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    bool jsReady() const { return m_jsReady; }
    const std::optional<QString>& localAttendeeId() const { return m_localAttendeeId; }
    const QSet<QString>& remoteAttendeeIds() const { return m_remoteAttendeeIds; }
    bool partnerJoined() const { return m_partnerJoined; }
    // Joined, and the partner has not come yet (the 30 s limit runs).
    bool isWaitingForPartner() const { return m_isInCall && !m_partnerJoined && !m_isLeaving; }
    bool isEnding() const { return m_isEnding; }
    bool isLeaving() const { return m_isLeaving; }
    const std::optional<QDateTime>& callStartTime() const { return m_callStartTime; }
    // Since the successful join; zero before it.
    qint64 callElapsedMs() const;
    // The port the page is served on; 0 while no server runs.
    quint16 serverPort() const;

    // The DartBridge channel's handler: one JSON object per message.
    void onJsMessage(const QString& message);
    // Sends one in-call data message through the page.
    void sendDataMessage(const QString& type, const Json& data);
    // None until the join succeeded; then the room's one messenger.
    std::shared_ptr<InCallMessenger> getMessenger();
    // Evaluates one script in the page without waiting; a failure to start it is only logged.
    void runJs(const QString& script);

    // ---- the user and the call's time
    // The tier from the subscription check and the stored name; both stay as they are on any error.
    QCoro::Task<> loadUserState();
    void loadLocalUserName();
    SubscriptionTier userTier() const { return m_userTier; }
    const QString& localUserName() const { return m_localUserName; }
    // Whole seconds left.
    qint64 remainingSeconds() const { return m_remainingSeconds; }
    bool isUnlimited() const { return m_isUnlimited; }
    bool hasExtended() const { return m_hasExtended; }
    int extensionCount() const { return m_extensionCount; }
    bool isTimesUpModalShowing() const { return m_isTimesUpModalShowing; }
    bool isCountingDown() const;
    bool showExtensionSuccess() const { return m_showExtensionSuccess; }
    const QString& extensionSuccessMessage() const { return m_extensionSuccessMessage; }
    bool extensionSuccessIsUnlimited() const { return m_extensionSuccessIsUnlimited; }
    FlagNotifier* partnerExtendedNotifier() const { return m_partnerExtendedNotifier; }
    FlagNotifier* partnerCommittedNotifier() const { return m_partnerCommittedNotifier; }
    // "mm:ss", minutes with at least two digits.
    static QString formatDuration(qint64 ms);

    // ---- camera, microphone, controls
    bool isMuted() const { return m_isMuted; }
    bool isVideoOff() const { return m_isVideoOff; }
    // Whether the machine has the device: the meeting joins without a missing camera (the camera
    // then shows off) or microphone (the call stays muted and the microphone control is off).
    bool hasCamera() const { return m_hasCamera; }
    bool hasMicrophone() const { return m_hasMicrophone; }
    bool controlsExpanded() const { return m_controlsExpanded; }
    // Each tap flips the control and tells the page, with or without the device: turning it on
    // looks for one again, and a page that finds none answers with its devices, which turn the
    // control off again.
    void toggleCamera();
    void toggleMute();
    void toggleControlsExpanded();

    // ---- the time limit and extensions
    // Restarts the 1 s countdown unless the call is unlimited.
    void startCallTimer();
    // The countdown at zero: the page's times-up state, the camera paused, then the sheet.
    void showTimesUpModal();
    // The times-up sheet has closed, however it closed.
    void timesUpModalClosed();
    // The heart: the sheet without a time-out, unless the times-up sheet is open.
    void showExtensionModal();
    // What the sheet is given: with the 70 s time-out for times up, without it for the heart.
    ExtensionModalOptions extensionModalOptions(bool timesUp);
    // An extension the sheet has granted, paid or free.
    void handleCoinExtension(ArcadeExtension choice, bool coverBoth);
    void handleTimesUpTimeout();
    void handleExplicitEndCall();
    void showPaywall();
    // A partner's "extension" / "endCall" message's data. The extension raises JsonFormatError on
    // a value of the wrong kind, changing nothing.
    void handleExtensionMessage(const Json& data);
    void handleEndCallMessage();
    void applyPartnerExtension(const QString& extensionType);

    // ---- leaving
    // Ends the call once: the partner is told, the page and the backend room are left and the
    // results follow (ended()).
    void endCall(SessionEndReason reason);
    // The program is ending: the call is left as the end button leaves it, without the results.
    void leaveForQuit();
    // Leaves the call to search again: the waiting screen (requeued()) or, when the queue cannot
    // be joined, the results.
    QCoro::Task<> requeueForMatchmaking(bool showPartnerNoShowMessage = false);
    // The moderation service removed the user: the call is over for good and the error view
    // stays with message.
    void removeForViolations(const QString& message);
    // The screen goes: timers, notifiers, then releaseFeatures, then the page leaves and the
    // server closes.
    void dispose(const std::function<void()>& releaseFeatures);

    // The address of the browser fallback: the backend's base address, "/web/room", "room_id" and
    // "token" percent-encoded.
    static QUrl browserFallbackUrl(const QString& baseUrl, const QString& roomId, const QString& token);

signals:
    void changed();
    void closeRequested();
    // The call is over: the results screen takes the room's place.
    void ended(const VideoSessionResult& result);
    // The queue took the user again: the waiting screen takes over service.
    void requeued(MatchmakingService* service, bool showPartnerNoShowMessage);
    // The extension sheet is to open (timesUp: the countdown ran out).
    void extensionModalRequested(bool timesUp);
    void paywallRequested();
    // A data message of the partner: its raw envelope text and sender id.
    void dataMessageReceived(const QString& data, const QString& senderId);
    // A still picture of the local camera, base64.
    void frameCaptured(const QString& frame);
    // The call has no microphone: the user is muted and should be told.
    void microphoneMissing();

private:
    void loadHtmlContent();
    QCoro::Task<> connectToMeeting();
    void onPageLoaded();
    void onInitResult(bool success, const std::optional<QString>& error);
    void onConnectionChange(bool connected);
    void onAttendeePresence(const QString& attendeeId, bool joined);
    void onMediaDevices(bool camera, bool microphone);
    // The page's renderer is gone, and the meeting with it: a lost connection.
    void onPageLost(const QString& reason);
    QCoro::Task<> openInBrowser();
    void leavePage();
    // The partner told, the page and the backend room left; nothing may start again.
    void leaveCall();
    void cancelCallTimers();
    void tick();
    void setCameraOff(bool off);
    void showExtensionSuccessFor(const QString& message, bool unlimited);
    VideoSessionResult sessionResult(SessionEndReason reason) const;
    void showError(const QString& message);
    ClockTimer* oneShot(qint64 ms, std::function<void()> action);

    const DesktopRoomInputs m_inputs;
    std::unique_ptr<MeetingPageHost> m_webViewController;
    std::unique_ptr<MeetingPageServer> m_localServer;
    bool m_isConnecting = true;
    bool m_isInCall = false;
    std::optional<QString> m_errorMessage;
    bool m_jsReady = false;
    std::optional<QString> m_localAttendeeId;
    // Cut out of the page's console lines.
    QString m_joinToken;
    QSet<QString> m_remoteAttendeeIds;
    bool m_partnerJoined = false;
    bool m_isEnding = false;
    bool m_isLeaving = false;
    std::optional<QDateTime> m_callStartTime;
    ClockTimer* m_joinTimeoutTimer = nullptr;
    ClockTimer* m_connectedFallbackTimer = nullptr;
    ClockTimer* m_partnerJoinTimer = nullptr;
    std::shared_ptr<JsBridgeInCallMessenger> m_messenger;

    SubscriptionTier m_userTier = SubscriptionTier::none;
    QString m_localUserName = QStringLiteral("You");
    ClockTimer* m_callTimer = nullptr;
    qint64 m_remainingSeconds = kCallSeconds;
    bool m_isTimesUpModalShowing = false;
    bool m_isUnlimited = false;
    bool m_videoOffBeforeTimesUp = false;
    bool m_hasExtended = false;
    int m_extensionCount = 0;
    FlagNotifier* m_partnerExtendedNotifier;
    FlagNotifier* m_partnerCommittedNotifier;
    bool m_showExtensionSuccess = false;
    QString m_extensionSuccessMessage;
    bool m_extensionSuccessIsUnlimited = false;
    bool m_isMuted = false;
    bool m_isVideoOff = false;
    bool m_hasCamera = true;
    bool m_hasMicrophone = true;
    bool m_controlsExpanded = false;
    bool m_disposed = false;
};

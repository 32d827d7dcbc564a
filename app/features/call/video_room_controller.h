#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/platform/connectivity_plugin.h"
#include "app/platform/meeting_client_plugin.h"
#include "app/services/call/chime_service.h"
#include "app/utils/wire_json.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class ClockTimer;
class FlagNotifier;

// The logic behind the native call room, used for calls between friends and for mock matches.
// For one call it fetches the meeting credentials, joins through its own engine, turns camera and
// microphone on, then keeps watch: the call's countdown, the partner arriving, leaving or never
// coming, frozen video, the connection quality and the network, and the reconnecting state. It
// also holds the call's extension and refund state for the room's time-limit steps. It shows
// nothing: the room re-reads it on changed() and is called back through the functions below.
//
// Without a room id or a token it runs in mock mode: no engine, no backend, the toggles only flip
// the shown flags and the countdown always counts.
class VideoRoomController : public QObject {
    Q_OBJECT
public:
    // Five levels, best first; the call's top bar colours its dot by this order. The engine's
    // levels map onto these by name.
    enum class ConnectionQuality { excellent, good, fair, poor, disconnected };
    Q_ENUM(ConnectionQuality)

    struct Inputs {
        std::optional<QString> roomId;
        std::optional<QString> token;
        bool isGroupRoom = false;
        // A call between friends: no time limit.
        bool isDMCall = false;
        bool isAudioOnly = false;
        int participantCount = 2;
        // Registered on the engine for every in-call data message.
        ChimeService::MessageListener onDataMessage;
        // The call is up; the room answers by starting the countdown.
        std::function<void()> onCallTimerStart;
        std::function<void()> onPartnerLeft;
        // Nobody joined within 30 s.
        std::function<void()> onPartnerJoinTimeout;
        // The reconnecting state ended.
        std::function<void()> onConnectionRestored;
        // Whether the room is still on screen; every continuation asks it first.
        std::function<bool()> isMounted;
    };

    static constexpr std::chrono::seconds kRoundLength { 120 };

    explicit VideoRoomController(Inputs inputs, QObject* parent = nullptr);
    ~VideoRoomController() override;

    // ---- set by the room after construction, each optional ----

    std::function<void()> onTimesUp;
    std::function<void(const QString& attendeeId)> onActiveSpeakerChanged;
    // The reconnecting state began; the room stops the countdown.
    std::function<void()> onReconnecting;

    // ---- joining and the call ----

    // Joins the call and starts every monitor; real mode only.
    QCoro::Task<> initializeChime();
    QCoro::Task<> toggleAudio();
    QCoro::Task<> toggleVideo();
    QCoro::Task<> switchCamera();
    void handleAppLifecycleChange(AppLifecycleState state);

    // ---- countdown ----

    void startCallTimer();
    void cancelCallTimer();
    bool isCallHealthyForTimer() const;
    // Whether the time's-up sheet may open now.
    bool canShowExtensionModal() const;
    // The data of a received "extension" message.
    void handleExtensionMessage(const Json& data);
    // What an "extension" message says; absent (or null) reads as no type and not covering both.
    // Raises JsonFormatError for a value of another kind, before anything changes.
    struct ExtensionMessage {
        std::optional<QString> extensionType;
        bool coverBoth = false;
    };
    static ExtensionMessage readExtensionMessage(const Json& data);

    // ---- monitors (started by initializeChime) ----

    void setupAttendeeMonitoring();
    void startConnectionQualityMonitoring();
    void initConnectivityMonitoring();
    void startReconnecting();
    void stopReconnecting();

    // ---- teardown ----

    void disposeChime();
    void disposeTimerAndExtension();
    void dispose();

    // ---- state ----

    const std::optional<QString>& roomId() const { return m_inputs.roomId; }
    bool isRealCall() const { return m_isRealCall; }
    bool isGroupRoom() const { return m_inputs.isGroupRoom; }
    bool isDMCall() const { return m_inputs.isDMCall; }
    bool isAudioOnly() const { return m_inputs.isAudioOnly; }
    int participantCount() const { return m_inputs.participantCount; }

    ChimeService* chimeService() const { return m_chimeService; }
    bool isJoiningChime() const { return m_isJoiningChime; }
    const std::optional<QString>& chimeError() const { return m_chimeError; }
    bool partnerLeft() const { return m_partnerLeft; }
    // The partner's own "endCall" told of the departure: the attendee watch reports it no more.
    void markPartnerLeft() { m_partnerLeft = true; }
    bool partnerJoined() const { return m_partnerJoined; }
    const std::optional<QString>& activeSpeakerId() const { return m_activeSpeakerId; }
    bool isOnline() const { return m_isOnline; }
    bool isReconnecting() const { return m_isReconnecting; }
    int reconnectingSeconds() const { return m_reconnectingSeconds; }
    // Whether the machine has a microphone or a camera for the call; true in mock mode and before
    // the meeting says otherwise. Without a microphone the call stays muted.
    bool isMicAvailable() const { return !m_chimeService || m_chimeService->isMicrophoneAvailable(); }
    bool isCameraAvailable() const { return !m_chimeService || m_chimeService->isCameraAvailable(); }

    // These five notify when set.
    bool isMicEnabled() const { return m_isMicEnabled; }
    void setMicEnabled(bool enabled);
    bool isVideoEnabled() const { return m_isVideoEnabled; }
    void setVideoEnabled(bool enabled);
    ConnectionQuality connectionQuality() const { return m_connectionQuality; }
    void setConnectionQuality(ConnectionQuality quality);
    int partnerVideoRefreshKey() const { return m_partnerVideoRefreshKey; }
    void setPartnerVideoRefreshKey(int key);
    std::chrono::seconds callDuration() const { return m_callDuration; }
    void setCallDuration(std::chrono::seconds duration);

    FlagNotifier& partnerExtendedNotifier() const { return *m_partnerExtendedNotifier; }
    FlagNotifier& partnerCommittedNotifier() const { return *m_partnerCommittedNotifier; }

    // ---- extension and refund state, read and written by the room's time-limit and ending
    // steps; plain fields that notify no one ----

    QDateTime callStartTime;
    // The user chose an extension that is not applied yet.
    bool wasExtended = false;
    bool isUnlimited = false;
    int extensionCount = 0;
    // The time's-up sheet is open.
    bool isExtensionModalOpen = false;
    bool showExtensionSuccess = false;
    QString extensionSuccessMessage;
    bool extensionSuccessIsUnlimited = false;
    // When the last paid extension was confirmed, what it cost, and whether its refund grace
    // period runs.
    std::optional<QDateTime> extensionConfirmedAt;
    double extensionCoinsPaid = 0;
    bool isInGracePeriod = false;
    bool paidForUnlimited = false;
    bool partnerPaidForUnlimited = false;
    bool videoWasEnabledBeforeTimesUp = false;

signals:
    void changed();

private:
    // The controller is still here, not disposed, and its room still shown.
    static bool stillShown(const QPointer<VideoRoomController>& self);
    bool mounted() const;
    void notify();

    QCoro::Task<> joinCall();
    void logAttendees() const;
    void tickCallTimer();
    void handleAttendees(const MeetingAttendeeMap& attendees);
    void startPartnerJoinTimeout();
    void startVideoHealthCheck();
    void checkVideoHealth();
    QCoro::Task<> attemptVideoRecovery(bool ownProblem, bool partnerProblem);
    void onChimeServiceUpdate();
    void onChimeActiveSpeakerChanged();
    void handleConnectivityChange(const QList<ConnectivityResult>& results);
    QCoro::Task<> toggle(bool audio);
    MeetingClientPlugin* meeting() const;

    Inputs m_inputs;
    bool m_isRealCall = false;
    bool m_disposed = false;

    ChimeService* m_chimeService = nullptr;
    ChimeService::ListenerId m_dataListenerId = 0;
    QMetaObject::Connection m_qualityListener;
    QMetaObject::Connection m_activeSpeakerListener;
    bool m_isJoiningChime = false;
    std::optional<QString> m_chimeError;
    bool m_isInitializing = false;
    bool m_isMicEnabled = true;
    bool m_isVideoEnabled = true;
    ConnectionQuality m_connectionQuality = ConnectionQuality::excellent;

    QMetaObject::Connection m_attendeeSubscription;
    int m_lastAttendeeCount = 0;
    // Attendee maps went unread while the engine was not connected; the next one sets the count
    // afresh instead of comparing with the count from before the loss.
    bool m_attendeesPaused = false;
    bool m_partnerLeft = false;
    bool m_partnerJoined = false;
    std::optional<QString> m_activeSpeakerId;

    QMetaObject::Connection m_connectivitySubscription;
    std::optional<QList<ConnectivityResult>> m_lastConnectivity;
    bool m_isOnline = true;
    bool m_isReconnecting = false;
    int m_reconnectingSeconds = 0;

    int m_videoHealthFailures = 0;
    int m_partnerVideoRefreshKey = 0;
    std::chrono::seconds m_callDuration = kRoundLength;

    // The five timers of a call, all children of the controller.
    ClockTimer* m_callTimer;
    ClockTimer* m_partnerJoinTimer;
    ClockTimer* m_videoHealthTimer;
    ClockTimer* m_qualityTimer;
    ClockTimer* m_reconnectTimer;

    FlagNotifier* m_partnerExtendedNotifier;
    FlagNotifier* m_partnerCommittedNotifier;
};

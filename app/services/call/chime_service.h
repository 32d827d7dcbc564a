#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/models/chime_credentials.h"
#include "app/models/video_participant.h"
#include "app/platform/connectivity_plugin.h"
#include "app/platform/meeting_client_plugin.h"
#include "app/utils/wire_json.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ClockTimer;

// One attendee of the call as the engine summarises it.
struct ParticipantInfo {
    QString attendeeId;
    QString externalUserId;
    // The name held before for this attendee, else its external user id.
    QString name;
    bool isMuted = false;
    // None while the attendee shows no video.
    std::optional<int> videoTileId;

    bool operator==(const ParticipantInfo&) const = default;
};

// The engine of one native call: joins a meeting through the machine's meeting client, keeps the
// call's state (connection, own camera and microphone, network, participants, active speaker,
// quality), keeps the connection alive and rejoins after a loss, follows the app to the
// background and back, and carries the in-call data messages. Watchers re-read its state on
// changed(). One engine per call, disposed by its owner; nothing here lets an error escape.
class ChimeService : public QObject {
    Q_OBJECT
public:
    // Best first. The native call controller maps these by name onto its own levels.
    enum class ConnectionQuality { excellent, fair, poor, disconnected };
    Q_ENUM(ConnectionQuality)

    // Receives (type, data, the sender's external user id) for every data message of the call.
    using MessageListener = std::function<void(const QString& type, const Json& data, const QString& senderUserId)>;
    using ListenerId = quint64;

    explicit ChimeService(QObject* parent = nullptr);
    ~ChimeService() override;

    // Joins the call: up to three attempts; true when joined.
    QCoro::Task<bool> joinRoom(ChimeCredentials credentials, QString roomId);
    // Leaves the call and resets its state, listeners included; the engine may join again.
    QCoro::Task<> leaveRoom();
    // Flip the own microphone or camera while connected.
    QCoro::Task<> toggleAudio();
    QCoro::Task<> toggleVideo();
    // Unmutes the own microphone when the meeting reports it muted.
    QCoro::Task<> ensureAudioUnmuted();
    // Only checks and logs: switching cameras is not offered.
    QCoro::Task<> switchCamera();
    void handleAppLifecycleChange(AppLifecycleState state);
    // Releases the engine: no notification follows and no operation may be called afterwards.
    void dispose();

    // ---- data messages ----

    // Sends one envelope on the meeting's topic; false while not connected or when the meeting
    // client did not send it. Nothing is queued.
    QCoro::Task<bool> sendDataMessage(QString type, Json data);
    QCoro::Task<bool> sendChatMessage(QString text);
    QCoro::Task<bool> sendTypingIndicator(bool isTyping);
    QCoro::Task<bool> sendIcebreakerState(bool isVisible, int questionIndex);
    QCoro::Task<bool> sendPhotoRequest();
    QCoro::Task<bool> sendPhotoResponse(bool approved);
    QCoro::Task<bool> sendPhotoCountdown();
    QCoro::Task<bool> sendEndCallNotification();
    QCoro::Task<bool> sendExtensionNotification(bool coverBoth, QString extensionType);
    // Listeners are called in the order they were added.
    ListenerId addMessageListener(MessageListener listener);
    void removeMessageListener(ListenerId id);

    // ---- state ----

    const std::optional<QString>& currentRoomId() const { return m_currentRoomId; }
    bool isConnected() const { return m_isConnected; }
    bool isReconnecting() const { return m_isReconnecting; }
    bool isVideoEnabled() const { return m_isVideoEnabled; }
    bool isAudioEnabled() const { return m_isAudioEnabled; }
    // One per attendee of the meeting, own included, in the meeting's order.
    const QList<VideoParticipant>& participants() const { return m_participants; }
    const QList<ParticipantInfo>& participantInfo() const { return m_participantInfo; }
    const ParticipantInfo* participantInfoFor(const QString& attendeeId) const;
    const std::optional<QString>& activeSpeakerId() const { return m_activeSpeakerId; }
    ConnectionQuality connectionQuality() const { return m_connectionQuality; }
    // Whether the machine has the device: a call joins without a missing camera (its video stays
    // off) or microphone (it stays muted). Both true until the meeting finds otherwise.
    bool isCameraAvailable() const { return m_devices.camera; }
    bool isMicrophoneAvailable() const { return m_devices.microphone; }

signals:
    void changed();

private:
    struct LockSignal;

    // The one-slot operation lock: waits at most 3 s for the operation in flight, then proceeds
    // all the same. Yields the join generation.
    QCoro::Task<quint64> acquireOperationLock(QString label);
    void releaseOperationLock();

    QCoro::Task<bool> join(ChimeCredentials credentials, QString roomId, bool byReconnection);
    QCoro::Task<bool> joinLocked(ChimeCredentials credentials, QString roomId, bool byReconnection, quint64 generation);
    // A step that runs under the lock, given the join generation; yields an error text, empty
    // when none.
    using LockedStep = QCoro::Task<QString> (ChimeService::*)(quint64 generation);
    // Runs step under the lock labelled label and logs its error after errorPrefix.
    QCoro::Task<> underLock(QString label, QString errorPrefix, LockedStep step);
    QCoro::Task<QString> toggleVideoLocked(quint64 generation);
    QCoro::Task<QString> toggleAudioLocked(quint64 generation);
    QCoro::Task<QString> leaveRoomLocked(quint64 generation);

    // Follows the attendee map and the received messages for the join of generation; what
    // arrives for an earlier join is dropped.
    void subscribe(MeetingClientPlugin& meeting, quint64 generation);
    void cancelSubscriptions();
    void receiveAttendees(quint64 generation, const MeetingAttendeeMap& attendees);
    void updateParticipantsFromAttendees(const MeetingAttendeeMap& attendees);
    void handleReceivedMessage(const MeetingDataMessage& message);
    void receiveDevices(quint64 generation, const MeetingDevices& devices);
    // The joined meeting ended without a stop (its page crashed, stopped answering, or its
    // connection ended): the call is no longer connected and the reconnection rules apply.
    void onMeetingLost(quint64 generation, const QString& reason);
    // After a reconnection: the camera and microphone come back as they were before the loss.
    struct OwnMedia {
        bool video = false;
        bool audio = false;
    };
    QCoro::Task<> restoreMediaAfterLoss(OwnMedia before);
    void deliver(const QString& type, const Json& data, const QString& senderUserId);

    void startHeartbeat();
    void checkConnectionHealth();
    void startConnectivityMonitoring();
    void onConnectivityChanged(const QList<ConnectivityResult>& results);
    QCoro::Task<> attemptReconnection();
    QCoro::Task<> restoreVideo();
    void stopMonitoring();

    bool localAttendeeHasVideoTile() const;
    void notify();

    QPointer<MeetingClientPlugin> m_meeting;
    std::vector<QMetaObject::Connection> m_attendeeSubscriptions;
    std::vector<QMetaObject::Connection> m_messageSubscriptions;
    QMetaObject::Connection m_connectivitySubscription;
    std::optional<QList<ConnectivityResult>> m_lastConnectivity;
    ClockTimer* m_reconnectTimer = nullptr;
    ClockTimer* m_heartbeatTimer = nullptr;

    std::optional<QString> m_currentRoomId;
    std::optional<ChimeCredentials> m_credentials;
    bool m_isConnected = false;
    bool m_isReconnecting = false;
    bool m_isVideoEnabled = true;
    bool m_isAudioEnabled = true;
    bool m_hasNetwork = true;
    bool m_wasVideoEnabled = false;
    // The own camera and microphone when the meeting was lost; a reconnection restores them.
    std::optional<OwnMedia> m_mediaBeforeLoss;
    MeetingDevices m_devices;
    bool m_isDisposed = false;
    int m_reconnectAttempts = 0;
    quint64 m_joinGeneration = 0;
    std::shared_ptr<LockSignal> m_operationLock;

    QList<VideoParticipant> m_participants;
    QList<ParticipantInfo> m_participantInfo;
    std::optional<QString> m_activeSpeakerId;
    ConnectionQuality m_connectionQuality = ConnectionQuality::excellent;

    struct Listener {
        ListenerId id;
        MessageListener callback;
    };
    std::vector<Listener> m_messageListeners;
    ListenerId m_nextListenerId = 1;
};

#pragma once

#include "app/platform/incoming_call_plugin.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <optional>

class ClockTimer;
class OutgoingCallScreen;

// Calls between friends, for the whole app. The caller's side: ask the backend to ring the
// callee, show the ringing screen, poll the call every 2 s, give up after 30 s, and post how an
// unanswered call ended into its conversation; an answered call opens the video room. The callee's
// side answers through the platform's incoming-call screen, where the host registers one.
class CallService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kStatusPollMs = 2'000;
    static constexpr qint64 kRingTimeoutMs = 30'000;

    static CallService& instance();

    // Listens to the incoming-call screen's events, once. The desktop start-up does not call it.
    QCoro::Task<> init();
    // callType: "video" or "audio". Without a channel id no call event is posted.
    QCoro::Task<> initiateCall(std::optional<QString> calleeAvatar, QString calleeName, QString calleeUserId,
        std::optional<QString> channelId, QString callType = QStringLiteral("video"));
    // A push of type "incoming_call": remembers the call and asks the platform to ring.
    QCoro::Task<> handleIncomingCallPush(QVariantMap data);

    // The outgoing call that is ringing.
    const std::optional<QString>& currentCallId() const { return m_currentCallId; }

    struct IncomingCall {
        std::optional<QString> type;
        std::optional<QString> callerName;
        std::optional<QString> avatar;
        bool hasAvatar = false;
    };
    // What is remembered about an incoming call, if anything.
    std::optional<IncomingCall> incomingCall(const QString& callId) const;

private:
    CallService();

    void onCallEvent(const IncomingCallPlugin::Event& event);
    QCoro::Task<> handleAcceptCall(QString callId);
    QCoro::Task<> handleDeclineCall(QString callId);
    void navigateToVideoRoom(
        bool audioOnly, std::optional<QString> partnerAvatar, QString partnerName, QString roomId, QString token);
    void startStatusPolling(QString callId, QString token);
    QCoro::Task<> pollStatus(QString callId, QString token);
    void onRingTimeout(QString callId);
    void popOutgoingCallScreen();
    QCoro::Task<> sendCallEventMessage(QString callType, QString channelId, QString status);
    QCoro::Task<> cancelOutgoingCall(QString callId);
    void stopTimers();
    void clearCurrentCall();

    QHash<QString, IncomingCall> m_incoming;
    std::optional<QString> m_currentCallId;
    std::optional<QString> m_currentCallType;
    std::optional<QString> m_currentCalleeName;
    std::optional<QString> m_currentCalleeAvatar;
    std::optional<QString> m_currentChannelId;
    ClockTimer* m_pollTimer = nullptr;
    ClockTimer* m_ringTimer = nullptr;
    QPointer<OutgoingCallScreen> m_outgoingScreen;
    bool m_initialized = false;
};

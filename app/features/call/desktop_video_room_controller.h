#pragma once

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
class InCallMessenger;
class JsBridgeInCallMessenger;
class MeetingPageHost;
class MeetingPageServer;

// What the waiting screen hands the desktop room of a confirmed one-to-one match.
struct DesktopRoomInputs {
    QString roomId {};
    QString token {};
    std::optional<QString> matchedUserId {};
    std::optional<QString> partnerName {};
    bool isVerified = false;
    bool isPrivateRoom = false;
};

// The desktop room's meeting: the page served from the loopback address into a web view, the
// bridge both ways, the connection rules with their time limits (3 s without "ready", 15 s per
// join attempt, 10 s without "connected", 30 s without the partner), the browser fallback and the
// partner's presence. Holds no widget of its own: the screen shows page()->view() and renders the
// state on changed().
class DesktopVideoRoomController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kJsReadyFallbackMs = 3000;
    static constexpr qint64 kJoinTimeoutMs = 15'000;
    static constexpr qint64 kConnectedFallbackMs = 10'000;
    static constexpr qint64 kPartnerJoinMs = 30'000;

    enum class EndReason { completed, disconnected };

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
    bool isEnding() const { return m_isEnding; }
    bool isLeaving() const { return m_isLeaving; }
    const std::optional<QDateTime>& callStartTime() const { return m_callStartTime; }
    // The port the page is served on; 0 while no server runs.
    quint16 serverPort() const;

    // The DartBridge channel's handler: one JSON object per message.
    void onJsMessage(const QString& message);
    // Sends one in-call data message through the page.
    void sendDataMessage(const QString& type, const Json& data);
    // None until the join succeeded; then the room's one messenger.
    InCallMessenger* getMessenger();

    // Ends the call: the page leaves the meeting and the screen closes.
    void endCall(EndReason reason);
    // Leaves the call to search again; the screen closes.
    void requeueForMatchmaking(bool showPartnerNoShowMessage);

    // The address of the browser fallback: the backend's base address, "/web/room", "room_id" and
    // "token" percent-encoded.
    static QUrl browserFallbackUrl(const QString& baseUrl, const QString& roomId, const QString& token);

signals:
    void changed();
    void closeRequested();
    // A data message of the partner: its raw envelope text and sender id.
    void dataMessageReceived(const QString& data, const QString& senderId);
    // A still picture of the local camera, base64.
    void frameCaptured(const QString& frame);

private:
    void loadHtmlContent();
    QCoro::Task<> connectToMeeting();
    void onPageLoaded();
    void onInitResult(bool success, const std::optional<QString>& error);
    void onConnectionChange(bool connected);
    void onAttendeePresence(const QString& attendeeId, bool joined);
    void openInBrowser();
    void runJs(const QString& script);
    void leavePage();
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
    QSet<QString> m_remoteAttendeeIds;
    bool m_partnerJoined = false;
    bool m_isEnding = false;
    bool m_isLeaving = false;
    std::optional<QDateTime> m_callStartTime;
    ClockTimer* m_joinTimeoutTimer = nullptr;
    ClockTimer* m_connectedFallbackTimer = nullptr;
    ClockTimer* m_partnerJoinTimer = nullptr;
    std::unique_ptr<JsBridgeInCallMessenger> m_messenger;
};

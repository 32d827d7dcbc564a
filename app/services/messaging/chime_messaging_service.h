#pragma once

#include "app/core/lifecycle/app_lifecycle_state.h"
#include "app/models/dm_message.h"
#include "app/models/typing_event.h"
#include "app/utils/wire_json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ClockTimer;
class ConnectivityPlugin;
class QUrl;
class QWebSocket;

// The signed-in user's one live connection for direct messages: a WebSocket to the messaging
// service, opened on an address signed with short-lived credentials from the backend. It turns
// the service's channel-message events into messages on its streams, answers the legacy PING and
// sends typing frames. It only receives: sending, editing and reacting go over REST (DMService).
//
// While a user is signed in it never gives up: after a drop, a failed opening or credentials not
// had, it tries again 1, 2, 4, 8 and 16 s later, then every 30 s. A socket that has been
// quiet for a while is asked with a WebSocket ping; one that does not answer it in time is dead
// (a network gone without a word) and counts as dropped. The service's own keep-alive frames are
// answered but not counted on: nothing says how often they come.
//
// It follows the session: signing out, or another user signing in, closes the socket and forgets
// the user. A screen's connect, the network coming back and the app being resumed reconnect at
// once while it is down, and every reconnection after a drop says reconnected(), so listeners can
// fetch what arrived meanwhile. One instance for the app, never freed.
class ChimeMessagingService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kRegion = "us-east-1";
    static constexpr auto kService = "chime";
    static constexpr qint64 kMaxReconnectDelayMs = 30'000;
    // Quiet this long, the socket is asked with a WebSocket ping; with no pong (nor anything
    // else) within kPongTimeoutMs after it, the socket is dead.
    static constexpr qint64 kKeepAliveIntervalMs = 30'000;
    static constexpr qint64 kPongTimeoutMs = 10'000;
    // How long the socket may take to open, as long as one request attempt of the request core.
    static constexpr qint64 kOpenTimeoutMs = 15'000;
    // The largest frame or message taken from the socket; a larger one closes it (a message's
    // content is at most a few kilobytes).
    static constexpr qint64 kMaxIncomingBytes = 1024 * 1024;

    static ChimeMessagingService& instance();

    // True once the socket is open (at once when it already is). The token is kept for later
    // reconnects. Calls that overlap share one attempt, and so one socket. Not connecting is
    // reported on errorStream; nothing is raised.
    QCoro::Task<bool> connect(QString token);
    // Closes the socket with 1000 (no reconnect follows) and forgets the user: ARN, token and
    // attempt count.
    void disconnect();
    // One typing frame for the channel, when connected and the user's ARN is known.
    void sendTypingIndicator(const QString& channelId);

    bool isConnected() const { return m_isConnected; }
    // Resuming while down reconnects at once.
    void didChangeAppLifecycleState(AppLifecycleState state);

    // The part after marker ("channel", "user") in an ARN's "/"-separated parts; without the
    // marker, the last part.
    static QString idFromArn(const QString& arn, const QString& marker);

signals:
    void changed();
    // New messages of other users.
    void messageStream(const DMMessage& message);
    // Edited messages, the user's own included.
    void messageUpdatedStream(const DMMessage& message);
    // Deleted messages, and redacted ones (redacted set).
    void messageDeletedStream(const DMMessage& message, bool redacted);
    // Nothing feeds it yet.
    void typingStream(const TypingEvent& event);
    void errorStream(const QString& error);
    void connectionStream(bool connected);
    // Open again after a drop: what arrived meanwhile came over no socket.
    void reconnected();

private:
    ChimeMessagingService();

    struct Attempt;

    std::shared_ptr<Attempt> startAttempt();
    QCoro::Task<> runAttempt(std::shared_ptr<Attempt> attempt, QString token, quint64 generation);
    void openSocket(const QUrl& url, const std::shared_ptr<Attempt>& attempt, quint64 generation);
    void finishAttempt(const std::shared_ptr<Attempt>& attempt, bool connected);
    void attach(QWebSocket* socket);
    void scheduleReconnect();
    void onReconnectDue();
    // Down with a user to connect: reset the attempts and connect now.
    void reconnectNow(const char* why);
    void onSocketError(QWebSocket* socket);
    void onSocketClosed(QWebSocket* socket);
    // The socket said something: quiet time starts again.
    void heardFromSocket();
    // Quiet for kKeepAliveIntervalMs: a ping; unanswered for kPongTimeoutMs: dropped as lost.
    void onKeepAliveDue();

    void onFrame(QWebSocket* socket, const QString& frame);
    void onEvent(const Json& frame);
    void onLegacyFrame(const QString& type);
    // The message of an event's payload (with its edit time when edited), and its sender's whole
    // ARN; none when the payload is neither JSON text holding an object nor an object.
    std::optional<DMMessage> messageOf(const Json& frame, const Json& headers, bool edited, QString& senderArn) const;
    void send(const Json& frame);
    void emitError(const QString& error);

    void onSessionChanged();
    void watchConnectivity();

    QPointer<QWebSocket> m_socket;
    bool m_isConnected = false;
    std::optional<QString> m_userArn;
    std::optional<QString> m_token;
    // The signed-in user the connection belongs to.
    std::optional<QString> m_userId;
    ClockTimer* m_reconnectTimer = nullptr;
    ClockTimer* m_keepAliveTimer = nullptr;
    bool m_awaitingPong = false;
    int m_reconnectAttempts = 0;
    // Open before, so that the next opening is a reconnection.
    bool m_wasConnected = false;
    // Moves on when the user is forgotten: an attempt of an earlier one ends without effect.
    quint64 m_generation = 0;
    std::shared_ptr<Attempt> m_attempt;
    QPointer<ConnectivityPlugin> m_connectivity;
};

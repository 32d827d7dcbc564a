#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/presigned_url_check.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class QWebSocket;

// The real-time side of direct messages: short-lived credentials for the messaging WebSocket
// (GET /dm/websocket-credentials) and the WebSocket itself at /connect, which takes only an address
// pre-signed with those credentials; any other handshake is refused with 403. Open sockets receive
// the messaging service's channel-message events and, every 30 s, a legacy PING whose PONG is
// logged. While the fake backend runs, `curl -X POST http://127.0.0.1:<port>/dev/messaging/cut`
// drops every socket (`?user_id=` only that user's), as a lost network would.
class MessagingSocketArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    static constexpr auto kRegion = "us-east-1";
    static constexpr auto kService = "chime";
    static constexpr qint64 kCredentialLifetimeSeconds = 15 * 60;
    static constexpr qint64 kPingIntervalMs = 30'000;

    void install(FakeBackend& backend) override;

    static QString userArn(const QString& userId);
    static QString channelArn(const QString& channelId);

    // Sends the event ("CREATE_CHANNEL_MESSAGE", "UPDATE_CHANNEL_MESSAGE") with payload to the open
    // sockets of each of userIds.
    void publish(const QStringList& userIds, const QString& eventType, const QString& channelId, const Json& payload);
    bool isConnected(const QString& userId) const;

    // For tests and by hand: closes the open sockets of userId (of everyone when empty) with
    // "going away"; how many.
    int cut(const QString& userId = {});
    // While set, every handshake is refused with 503, as an unreachable service would be.
    void setOutage(bool outage) { m_outage = outage; }
    int openSocketCount(const QString& userId) const;
    // Sends a frame as it is to userId's open sockets.
    void sendFrame(const QString& userId, const QString& frame);
    void sendBinaryFrame(const QString& userId, const QByteArray& frame);
    // The text frames userId's sockets sent, oldest first, and the close codes of their closed
    // sockets.
    QStringList framesFrom(const QString& userId) const { return m_framesFrom.value(userId); }
    QList<int> closeCodes(const QString& userId) const { return m_closeCodes.value(userId); }

private:
    using Identity = CognitoArea::Identity;
    struct Grant : PresignedUrlCheck::Issued {
        QString userId;
        qint64 expiresMs = 0;
    };

    FakeResponse credentials(const Identity& who);
    // Empty when the handshake is signed right.
    QString refusal(const RecordedRequest& request) const;
    void open(QWebSocket* socket, const RecordedRequest& request);

    FakeBackend* m_backend = nullptr;
    // The context of the sockets' connections: they end with the area.
    QObject m_context;
    std::map<QString, Grant> m_grants; // by access key id
    QHash<QString, QList<QPointer<QWebSocket>>> m_sockets; // by user id
    QHash<QString, QStringList> m_framesFrom; // by user id
    QHash<QString, QList<int>> m_closeCodes; // by user id
    bool m_outage = false;
};

#include "tools/fake-backend/messaging_socket_area.h"

#include "app/utils/iso_date_time.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "tools/fake-backend/fake_routes.h"

#include <QRandomGenerator>
#include <QTimeZone>
#include <QWebSocket>

FAKE_BACKEND_AREA(MessagingSocketArea);

namespace {

using Json = nlohmann::ordered_json;

constexpr auto kArnPrefix = "arn:aws:chime:us-east-1:000000000000:app-instance/talvio-dev/";

QString randomText(const char* alphabet, int length)
{
    const int size = int(qstrlen(alphabet));
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(size)]);
    return text;
}

void log(const QString& line)
{
    qInfo().noquote() << "[messaging] " + line;
}

} // namespace

void MessagingSocketArea::install(FakeBackend& backend)
{
    m_backend = &backend;
    FakeHttpServer& server = backend.server();
    server.on("GET", "/dm/websocket-credentials",
        FakeRoutes::signedIn(
            backend, [this](const RecordedRequest&, const Identity& who) { return credentials(who); }));
    server.onWebSocket(
        "/connect", [this](QWebSocket* socket, const RecordedRequest& r) { open(socket, r); },
        [this](const RecordedRequest& r) { return !m_outage && refusal(r).isEmpty(); });
    // A handshake the socket refused, or a plain request.
    server.on("GET", "/connect", [this](const RecordedRequest& r) {
        if (m_outage)
            return FakeRoutes::error(503, QStringLiteral("Service unavailable"));
        const QString why = refusal(r);
        return why.isEmpty() ? FakeRoutes::error(426, QStringLiteral("Expected a WebSocket upgrade"))
                             : FakeRoutes::error(403, why);
    });
    // The server listens on the loopback address only: this is for the developer's own curl.
    server.on("POST", "/dev/messaging/cut", [this](const RecordedRequest& r) {
        return FakeResponse::json({ { "cut", cut(r.queryValue(QStringLiteral("user_id"))) } });
    });
}

QString MessagingSocketArea::userArn(const QString& userId)
{
    return QLatin1String(kArnPrefix) + QStringLiteral("user/") + userId;
}

QString MessagingSocketArea::channelArn(const QString& channelId)
{
    return QLatin1String(kArnPrefix) + QStringLiteral("channel/") + channelId;
}

FakeResponse MessagingSocketArea::credentials(const Identity& who)
{
    Grant grant;
    grant.userId = who.userId;
    grant.userArn = userArn(who.userId);
    grant.secretAccessKey = randomText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 40);
    // Session tokens are base64 text: "+", "/" and "=" must survive the signed query.
    grant.sessionToken
        = randomText("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", 142) + QStringLiteral("==");
    grant.expiresMs = Clock::instance().nowMs() + kCredentialLifetimeSeconds * 1000;
    const QString keyId = QStringLiteral("ASIA") + randomText("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", 16);
    const Json answer = { { "endpoint", m_backend->baseUrl().toString(QUrl::StripTrailingSlash) },
        { "user_arn", grant.userArn }, { "access_key_id", keyId }, { "secret_access_key", grant.secretAccessKey },
        { "session_token", grant.sessionToken },
        { "expiration", IsoDateTime::fromMicrosecondsSinceEpoch(grant.expiresMs * 1000).toString() } };
    m_grants[keyId] = std::move(grant);
    return FakeResponse::json(answer);
}

QString MessagingSocketArea::refusal(const RecordedRequest& request) const
{
    const PresignedUrlCheck check(QLatin1String(kRegion), QLatin1String(kService), QStringLiteral("/connect"));
    const qint64 nowMs = Clock::instance().nowMs();
    return check.refusal(
        request,
        [&](const QString& keyId) -> const PresignedUrlCheck::Issued* {
            const auto grant = m_grants.find(keyId);
            return grant != m_grants.end() && grant->second.expiresMs >= nowMs ? &grant->second : nullptr;
        },
        QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc()));
}

void MessagingSocketArea::open(QWebSocket* socket, const RecordedRequest& request)
{
    QString userId;
    const QString arn = request.queryValue(QStringLiteral("userArn"));
    for (const auto& [keyId, grant] : m_grants) {
        if (grant.userArn == arn)
            userId = grant.userId;
    }
    m_sockets[userId].append(socket);
    log("socket open for " + userId);
    QObject::connect(socket, &QWebSocket::disconnected, &m_context, [this, socket, userId] {
        m_sockets[userId].removeAll(socket);
        m_closeCodes[userId].append(int(socket->closeCode()));
        log(QStringLiteral("socket closed for %1 (code %2)").arg(userId).arg(int(socket->closeCode())));
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, &m_context, [this, userId](const QString& frame) {
        // Typing frames and pongs need no answer here.
        m_framesFrom[userId].append(frame);
        const std::optional<Json> json = WireJson::tryParse(frame.toUtf8());
        if (json && json->is_object() && json->value("type", "") == "PONG")
            log("PONG from " + userId);
        else
            log("frame from " + userId + ": " + frame.left(100));
    });
    // The legacy keep-alive; it ends with the socket. A hanging backend sends nothing.
    auto* ping = new ClockTimer(socket);
    QObject::connect(ping, &ClockTimer::timeout, socket, [this, socket] {
        if (m_backend->server().isHeld())
            return;
        socket->sendTextMessage(QString::fromStdString(Json { { "type", "PING" } }.dump()));
    });
    ping->start(kPingIntervalMs);
    const Json established
        = { { "Headers",
                { { "x-amz-chime-event-type", "SESSION_ESTABLISHED" }, { "x-amz-chime-message-type", "SYSTEM" } } },
              { "Payload", "" } };
    socket->sendTextMessage(QString::fromStdString(established.dump()));
}

void MessagingSocketArea::publish(
    const QStringList& userIds, const QString& eventType, const QString& channelId, const Json& payload)
{
    const Json frame
        = { { "Headers",
                { { "x-amz-chime-event-type", eventType.toStdString() }, { "x-amz-chime-message-type", "STANDARD" },
                    { "x-amz-chime-channel-arn", channelArn(channelId).toStdString() } } },
              // The service sends the payload as JSON text.
              { "Payload", payload.dump() } };
    const QString text = QString::fromStdString(frame.dump());
    for (const QString& userId : userIds) {
        for (const QPointer<QWebSocket>& socket : m_sockets.value(userId)) {
            if (socket)
                socket->sendTextMessage(text);
        }
    }
}

bool MessagingSocketArea::isConnected(const QString& userId) const
{
    for (const QPointer<QWebSocket>& socket : m_sockets.value(userId)) {
        if (socket)
            return true;
    }
    return false;
}

int MessagingSocketArea::cut(const QString& userId)
{
    int count = 0;
    for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it) {
        if (!userId.isEmpty() && it.key() != userId)
            continue;
        // A copy: closing changes the list.
        const QList<QPointer<QWebSocket>> sockets = it.value();
        for (const QPointer<QWebSocket>& socket : sockets) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("cut"));
                ++count;
            }
        }
    }
    log(QStringLiteral("cut %1 socket(s)").arg(count));
    return count;
}

int MessagingSocketArea::openSocketCount(const QString& userId) const
{
    int count = 0;
    for (const QPointer<QWebSocket>& socket : m_sockets.value(userId)) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState)
            ++count;
    }
    return count;
}

void MessagingSocketArea::sendFrame(const QString& userId, const QString& frame)
{
    for (const QPointer<QWebSocket>& socket : m_sockets.value(userId)) {
        if (socket)
            socket->sendTextMessage(frame);
    }
}

void MessagingSocketArea::sendBinaryFrame(const QString& userId, const QByteArray& frame)
{
    for (const QPointer<QWebSocket>& socket : m_sockets.value(userId)) {
        if (socket)
            socket->sendBinaryMessage(frame);
    }
}

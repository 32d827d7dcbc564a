/*
 * Fetches short-lived credentials, signs a WebSocket address with them, and turns the frames that
 * arrive into Qt signals. connect, the reconnect timer and reconnectNow lead to startAttempt;
 * runAttempt gets the credentials, openSocket waits for the handshake, and attach then wires the
 * open socket to onFrame and the close handlers. A failed opening or a drop goes to
 * scheduleReconnect, which needs m_token to be set. Two guards keep late callbacks from acting on
 * newer state: m_generation, raised by disconnect, for attempts still opening, and a comparison
 * with m_socket for signals of an open socket.
 */
#include "app/services/messaging/chime_messaging_service.h"

#include "app/core/async/completion.h"
#include "app/core/session/user_session.h"
#include "app/platform/connectivity_plugin.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/dm_service.h"
#include "app/utils/exception_text.h"
#include "app/utils/jwt_decoder.h"
#include "app/utils/sigv4_signer.h"
#include "packages/core/clock/clock_timer.h"

#include <QGuiApplication>
#include <QStringList>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

namespace {

// Lines carry event types, ids and lengths, never a message's text, a frame, a token or the
// signed address.
void dmWsLog(const QString& line)
{
    qDebug().noquote() << "DM_WS: " + line;
}

// A frame not taken: what was wrong with it, never its text.
void dmWsParseError(const QString& error)
{
    qDebug().noquote() << QStringLiteral("DM_WS: Error parsing message: ") + error;
}

// A type named by the other side, as a log shows it.
QString dmWsShort(const QString& text)
{
    return text.left(64);
}

// A missing key and a value that is not a string both give an empty string. Checking the type
// first keeps get from throwing on input that the other side controls.
QString dmWsText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<QString>() : QString();
}

// JSON null counts as absent. A number counts as present, although dmWsText returns an empty
// string for it.
bool dmWsHas(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && !found->is_null();
}

bool dmWsIsOneOf(const QString& type, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return type == QLatin1String(name); });
}

} // namespace

// One opening of the socket that overlapping connect calls wait for together.
struct ChimeMessagingService::Attempt {
    // finishAttempt writes connected before it completes done, because the waiting connect calls
    // read the result as soon as they resume.
    Completion done;
    bool connected = false;
};

ChimeMessagingService& ChimeMessagingService::instance()
{
    // Created on first use and not destroyed at exit, so its timers and socket are not torn down
    // after the application object has gone.
    static auto* service = new ChimeMessagingService;
    return *service;
}

ChimeMessagingService::ChimeMessagingService()
    : m_reconnectTimer(new ClockTimer(this))
    , m_keepAliveTimer(new ClockTimer(this))
{
    // Both timers fire once per start. The reconnect delay changes from one try to the next, and
    // the keep-alive timer alternates between a quiet period and a wait for the pong.
    m_reconnectTimer->setSingleShot(true);
    QObject::connect(m_reconnectTimer, &ClockTimer::timeout, this, &ChimeMessagingService::onReconnectDue);
    m_keepAliveTimer->setSingleShot(true);
    QObject::connect(m_keepAliveTimer, &ClockTimer::timeout, this, &ChimeMessagingService::onKeepAliveDue);
    QObject::connect(&UserSession::instance(), &UserSession::changed, this, &ChimeMessagingService::onSessionChanged);
    // A plain core application (a test, a tool) has no application state.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { didChangeAppLifecycleState(appLifecycleStateOf(state)); });
    }
}

QCoro::Task<bool> ChimeMessagingService::connect(QString token)
{
    const std::optional<QString> tokenUser = JwtDecoder::subject(token);
    // The users are compared only when both ids are known; a token without a readable subject is
    // taken as belonging to the current user. disconnect clears the token and user id, so the
    // steps below start afresh for the new user.
    if (m_token && m_userId && tokenUser && *tokenUser != *m_userId) {
        dmWsLog(QStringLiteral("Another user connects: closing"));
        disconnect();
    }
    // Later reconnects use the newest token.
    m_token = token;
    // An open socket stays as it is; the new token is just stored for the next opening.
    if (m_isConnected)
        co_return true;
    // This copy keeps the attempt alive across the co_await, since finishAttempt resets m_attempt
    // before the result is read here.
    std::shared_ptr<Attempt> attempt = m_attempt;
    if (!attempt) {
        // The token's own subject comes first. The session's id is a fallback and may belong to a
        // different token.
        if (!m_userId)
            m_userId = tokenUser;
        if (!m_userId)
            m_userId = UserSession::instance().heldUserId();
        watchConnectivity();
        // A screen asking starts afresh, also after the reconnects gave up.
        m_reconnectAttempts = 0;
        // This attempt replaces the pending retry. If it fails, scheduleReconnect arms the timer
        // again, with the count back at 0 and so a delay of 1 s.
        m_reconnectTimer->stop();
        attempt = startAttempt();
    }
    co_await attempt->done;
    co_return attempt->connected;
}

std::shared_ptr<ChimeMessagingService::Attempt> ChimeMessagingService::startAttempt()
{
    auto attempt = std::make_shared<Attempt>();
    // Stored before runAttempt is called, because the coroutine runs at once up to its first
    // suspension and may finish there. Set afterwards, a finished attempt would stay in m_attempt
    // and block later reconnects.
    m_attempt = attempt;
    // The token and generation are passed by value: the coroutine outlives this call, and the
    // generation has to be the one from the start for a later disconnect to show.
    runAttempt(attempt, m_token.value_or(QString()), m_generation);
    return attempt;
}

QCoro::Task<> ChimeMessagingService::runAttempt(std::shared_ptr<Attempt> attempt, QString token, quint64 generation)
{
    try {
        dmWsLog(QStringLiteral("Fetching credentials"));
        const ApiResponse<DMWebSocketCredentials> response
            = co_await DMService::instance().getWebSocketCredentials(token);
        // disconnect may have run during the wait. The result is then dropped with no error and no
        // retry, since both would concern a user already forgotten.
        if (generation != m_generation) {
            finishAttempt(attempt, false);
            co_return;
        }
        if (!response.success() || !response.data()) {
            emitError(response.error().value_or(QStringLiteral("Failed to get credentials")));
            // The backend may be down or the network gone: tried again while signed in.
            scheduleReconnect();
            // The timer just armed waits at least 1 s, and onReconnectDue does nothing while
            // m_attempt is set, so the attempt has to be cleared for that retry to work.
            finishAttempt(attempt, false);
            co_return;
        }
        const DMWebSocketCredentials& credentials = *response.data();
        // Kept for two uses: onEvent compares it with the sender to skip the user's own messages,
        // and sendTypingIndicator puts it in its frame.
        m_userArn = credentials.userArn;
        const auto missing = [](const std::optional<QString>& value) { return !value || value->isEmpty(); };
        // An empty string counts as missing, and the dereferences below rely on this check. The
        // retry fetches new credentials, so expired ones are not used again.
        if (missing(credentials.accessKeyId) || missing(credentials.secretAccessKey)
            || missing(credentials.sessionToken) || credentials.isExpired()) {
            emitError(QStringLiteral("WebSocket credentials missing or expired"));
            scheduleReconnect();
            finishAttempt(attempt, false);
            co_return;
        }
        const SigV4Signer signer(*credentials.accessKeyId, *credentials.secretAccessKey, *credentials.sessionToken,
            QLatin1String(kRegion), QLatin1String(kService));
        // Returns once the opening has begun. From here the handlers in openSocket finish the
        // attempt, not this coroutine.
        openSocket(signer.signWebSocketUrl(credentials.endpoint, credentials.userArn), attempt, generation);
    } catch (...) {
        // An exception from an outdated attempt is neither reported nor retried, but the attempt
        // is still finished so that nobody keeps waiting on it.
        if (generation == m_generation) {
            emitError(QStringLiteral("Connection error: ") + exceptionText(std::current_exception()));
            scheduleReconnect();
        }
        finishAttempt(attempt, false);
    }
}

void ChimeMessagingService::openSocket(const QUrl& url, const std::shared_ptr<Attempt>& attempt, quint64 generation)
{
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingFrameSize(quint64(kMaxIncomingBytes));
    socket->setMaxAllowedIncomingMessageSize(quint64(kMaxIncomingBytes));
    // The context of the connections that only the opening needs.
    auto* opening = new QObject(socket);
    auto* deadline = new ClockTimer(opening);
    deadline->setSingleShot(true);
    // Ends the opening phase, whether it succeeded or failed. The handlers go at once, but the
    // object goes through deleteLater, because this may be running inside the timeout of deadline,
    // which is its child.
    const auto opened = [socket, opening, deadline] {
        deadline->stop();
        QObject::disconnect(socket, nullptr, opening, nullptr);
        opening->deleteLater();
    };
    const auto fail = [this, socket, opened, attempt, generation](const QString& why) {
        // Has to come before abort, which can emit disconnected and would otherwise enter fail a
        // second time.
        opened();
        socket->abort();
        socket->deleteLater();
        if (generation == m_generation) {
            emitError(QStringLiteral("WebSocket connection failed: ") + why);
            scheduleReconnect();
        }
        finishAttempt(attempt, false);
    };
    QObject::connect(socket, &QWebSocket::connected, opening, [this, socket, opened, fail, attempt, generation] {
        if (generation != m_generation) {
            // As the generation differs, fail stays silent here: it drops the socket and finishes
            // the attempt without an error signal or a retry.
            fail(QStringLiteral("the user changed"));
            return;
        }
        opened();
        attach(socket);
        // The socket becomes current and the state is complete before the signals go out, so a
        // slot that reads isConnected sees true. The handlers from attach ignore a socket that is
        // not m_socket.
        m_socket = socket;
        m_isConnected = true;
        // Starts the first quiet period, without which a socket that stays silent from the
        // beginning would not be pinged.
        heardFromSocket();
        m_reconnectAttempts = 0;
        dmWsLog(QStringLiteral("Connected"));
        emit connectionStream(true);
        emit changed();
        // False on a user's first opening. Open, drop, open again gives connectionStream true,
        // false, true and a single reconnected(), on the second opening.
        if (m_wasConnected)
            emit reconnected();
        m_wasConnected = true;
        finishAttempt(attempt, true);
    });
    // qOverload picks the signal, as QWebSocket::error is also the name of a getter.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), opening,
        [socket, fail] { fail(socket->errorString()); });
    QObject::connect(
        socket, &QWebSocket::disconnected, opening, [fail] { fail(QStringLiteral("closed while opening")); });
    QObject::connect(deadline, &ClockTimer::timeout, opening, [fail] { fail(QStringLiteral("timed out")); });
    // Started before open, so the limit covers the whole way to connected. Reaching it counts as a
    // failed opening and leads to a retry.
    deadline->start(kOpenTimeoutMs);
    dmWsLog(QStringLiteral("Opening the socket"));
    socket->open(url);
}

void ChimeMessagingService::finishAttempt(const std::shared_ptr<Attempt>& attempt, bool connected)
{
    // An outdated attempt can finish late, after a newer one has started. If disconnect ends A and
    // connect starts B, A's late credentials answer comes here again: B stays in m_attempt, and
    // the completed check keeps A's first result.
    if (m_attempt == attempt)
        m_attempt.reset();
    if (attempt->done.isCompleted())
        return;
    attempt->connected = connected;
    attempt->done.complete();
}

void ChimeMessagingService::attach(QWebSocket* socket)
{
    // The lambdas capture the socket so that the handlers can tell the current one from an earlier
    // one that is still closing.
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
        [this, socket](const QString& frame) { onFrame(socket, frame); });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket](const QByteArray& frame) {
        // A binary frame is not read, but it proves that the connection is alive, so it restarts
        // the quiet period as a text frame does.
        if (socket == m_socket)
            heardFromSocket();
        dmWsParseError(QStringLiteral("a binary frame (%1 bytes)").arg(frame.size()));
    });
    QObject::connect(socket, &QWebSocket::pong, this, [this, socket] {
        if (socket != m_socket)
            return;
        dmWsLog(QStringLiteral("Ping answered"));
        heardFromSocket();
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
        [this, socket] { onSocketError(socket); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { onSocketClosed(socket); });
}

// m_socket is left set, so a disconnected signal that follows still counts as the current
// socket's, and onSocketClosed then clears the pointer and frees the socket.
void ChimeMessagingService::onSocketError(QWebSocket* socket)
{
    if (socket != m_socket)
        return;
    emitError(QStringLiteral("WebSocket error: ") + socket->errorString());
    m_keepAliveTimer->stop();
    m_isConnected = false;
    emit connectionStream(false);
    emit changed();
    scheduleReconnect();
}

void ChimeMessagingService::onSocketClosed(QWebSocket* socket)
{
    // This also runs for a socket that is no longer current: it is released, but state and signals
    // stay untouched. deleteLater defers the deletion to the event loop, so closeCode can still be
    // read below.
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->deleteLater();
    if (socket != m_socket)
        return;
    dmWsLog(QStringLiteral("Closed (code %1)").arg(int(socket->closeCode())));
    m_keepAliveTimer->stop();
    m_socket = nullptr;
    m_isConnected = false;
    emit connectionStream(false);
    emit changed();
    scheduleReconnect();
}

void ChimeMessagingService::scheduleReconnect()
{
    // disconnect clears the token, so its absence means that there is nobody to reconnect for.
    if (!m_token) {
        dmWsLog(QStringLiteral("No token to reconnect with"));
        return;
    }
    m_reconnectTimer->stop();
    // The delay doubles from 1 s up to the limit: a count of 0 gives 1000 ms, 3 gives 8000, 4
    // gives 16000, and 5 would give 32000 but is clamped to 30000. Capping the shift at 16 keeps
    // it from overflowing however long the outage lasts.
    const qint64 delayMs
        = std::clamp(qint64(1000) << std::min(m_reconnectAttempts, 16), qint64(1000), kMaxReconnectDelayMs);
    ++m_reconnectAttempts;
    dmWsLog(QStringLiteral("Reconnecting in %1 ms (attempt %2)").arg(delayMs).arg(m_reconnectAttempts));
    m_reconnectTimer->start(delayMs);
}

void ChimeMessagingService::heardFromSocket()
{
    // Whatever arrives settles an outstanding ping, not just its pong, and the timer goes back
    // from the pong wait to the longer quiet period.
    m_awaitingPong = false;
    m_keepAliveTimer->start(kKeepAliveIntervalMs);
}

void ChimeMessagingService::onKeepAliveDue()
{
    // A local copy, because onSocketClosed sets m_socket to null before the abort at the end. The
    // object still exists then, as its deletion is deferred.
    QWebSocket* socket = m_socket;
    if (!socket || !m_isConnected)
        return;
    // One timer serves two phases, told apart by m_awaitingPong. With the last frame at 0 s, the
    // ping goes out at 30 s; if nothing has arrived by 40 s, the second firing drops the socket.
    if (!m_awaitingPong) {
        // The protocol's own ping: every peer answers it, whatever the service sends on its own.
        m_awaitingPong = true;
        socket->ping();
        m_keepAliveTimer->start(kPongTimeoutMs);
        return;
    }
    dmWsLog(
        QStringLiteral("No answer to a ping within %1 s: the socket is counted as lost").arg(kPongTimeoutMs / 1000));
    // As a close: the handlers go first, so only this one reconnect follows.
    onSocketClosed(socket);
    socket->abort();
}

void ChimeMessagingService::onReconnectDue()
{
    // Things may have changed while the timer ran, for instance a connect call may have started an
    // attempt. The count is not reset here, so repeated failures keep lengthening the delay.
    if (m_isConnected || m_attempt || !m_token)
        return;
    startAttempt();
}

void ChimeMessagingService::reconnectNow(const char* why)
{
    // Repeated triggers do no harm: once an attempt is under way or the socket is open, a further
    // call returns here.
    if (!m_token || m_isConnected || m_attempt)
        return;
    dmWsLog(QStringLiteral("Reconnecting now: ") + QLatin1String(why));
    // A sign that conditions have improved drops the accumulated delay; if this try fails, the
    // next follows after 1 s again.
    m_reconnectAttempts = 0;
    m_reconnectTimer->stop();
    startAttempt();
}

void ChimeMessagingService::disconnect()
{
    m_reconnectTimer->stop();
    m_keepAliveTimer->stop();
    // An attempt under way ends without effect.
    ++m_generation;
    // Waiting connect calls get false now instead of after the credentials answer. The local copy
    // matters: finishAttempt takes a reference and resets m_attempt, so passing the member itself
    // would leave it with a null pointer.
    if (const std::shared_ptr<Attempt> attempt = m_attempt)
        finishAttempt(attempt, false);
    if (QWebSocket* socket = m_socket) {
        // Without its listeners no close handling, and so no reconnect, follows.
        QObject::disconnect(socket, nullptr, this, nullptr);
        // The listener that used to free the socket has just been removed, so the socket frees
        // itself once the closing handshake is over.
        QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        socket->close(QWebSocketProtocol::CloseCodeNormal);
    }
    m_socket = nullptr;
    m_isConnected = false;
    m_userArn.reset();
    m_token.reset();
    m_userId.reset();
    m_reconnectAttempts = 0;
    m_wasConnected = false;
    dmWsLog(QStringLiteral("Disconnected"));
    // Emitted after the state is cleared, and also when no socket was open, so a listener can
    // receive false twice in a row.
    emit connectionStream(false);
    emit changed();
}

void ChimeMessagingService::sendTypingIndicator(const QString& channelId)
{
    // The indicator is dropped silently when it cannot be sent; nothing is queued for later.
    if (!m_isConnected || !m_socket || !m_userArn || m_userArn->isEmpty())
        return;
    Json frame = Json::object();
    frame["type"] = "TYPING";
    frame["channel_id"] = channelId;
    frame["user_arn"] = *m_userArn;
    send(frame);
    dmWsLog(QStringLiteral("Typing indicator sent for ") + channelId);
}

void ChimeMessagingService::didChangeAppLifecycleState(AppLifecycleState state)
{
    // Other states leave the socket alone, so going to the background does not close it here.
    if (state == AppLifecycleState::resumed)
        reconnectNow("the app is back");
}

QString ChimeMessagingService::idFromArn(const QString& arn, const QString& marker)
{
    const QStringList parts = arn.split(QLatin1Char('/'));
    // For "x/abc/channel/42" and the marker "channel" the result is "42". The bound i + 1 means
    // that a marker in last place has no value after it, so the last part is returned, here the
    // marker itself. An empty ARN splits into one empty part, so constLast has something to
    // return.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (parts[i] == marker)
            return parts[i + 1];
    }
    return parts.constLast();
}

void ChimeMessagingService::onFrame(QWebSocket* socket, const QString& text)
{
    if (socket != m_socket)
        return;
    // Any frame shows the socket alive.
    heardFromSocket();
    // Text that is not valid JSON gives no value instead of an exception, and the log gets just
    // its length.
    const std::optional<Json> frame = WireJson::tryParse(text.toUtf8());
    if (!frame || !frame->is_object()) {
        dmWsParseError(QStringLiteral("not a JSON object (%1 characters)").arg(text.size()));
        return;
    }
    // Headers is tested first, so a frame that has both keys is handled as an event and its type
    // is not looked at.
    if (frame->contains("Headers")) {
        onEvent(*frame);
    } else if (const auto type = frame->find("type"); type != frame->end() && type->is_string()) {
        onLegacyFrame(type->get<QString>());
    } else {
        QStringList keys;
        // Key names alone are logged, each cut to 64 characters, because the values could hold
        // message text.
        for (const auto& item : frame->items())
            keys << dmWsShort(QString::fromStdString(item.key()));
        dmWsLog(QStringLiteral("Ignoring a frame with the keys ") + keys.join(QStringLiteral(", ")));
    }
}

void ChimeMessagingService::onEvent(const Json& frame)
{
    const Json& headersValue = frame.at("Headers");
    // Headers that are not an object become an empty one. The type is then empty and the event is
    // ignored below.
    const Json headers = headersValue.is_object() ? headersValue : Json::object();
    const QString type = dmWsText(headers, "x-amz-chime-event-type");
    // The service's event names are accepted in two spellings, and the comparison is
    // case-sensitive.
    const bool created = dmWsIsOneOf(type, { "CREATE_CHANNEL_MESSAGE", "CreateChannelMessage" });
    const bool updated = dmWsIsOneOf(type, { "UPDATE_CHANNEL_MESSAGE", "UpdateChannelMessage" });
    const bool deleted = dmWsIsOneOf(type, { "DELETE_CHANNEL_MESSAGE", "DeleteChannelMessage" });
    const bool redacted = dmWsIsOneOf(type, { "REDACT_CHANNEL_MESSAGE", "RedactChannelMessage" });
    if (!created && !updated && !deleted && !redacted) {
        dmWsLog((type == QLatin1String("SESSION_ESTABLISHED") ? QStringLiteral("Event ")
                                                              : QStringLiteral("Ignoring the event "))
            + dmWsShort(type));
        return;
    }
    QString senderArn;
    // senderArn is filled in by the call. The own-message check needs the whole ARN, while the
    // message keeps just the id taken from it.
    std::optional<DMMessage> message = messageOf(frame, headers, updated, senderArn);
    if (!message) {
        dmWsLog(QStringLiteral("Ignoring the event ") + dmWsShort(type) + QStringLiteral(": a payload of no use"));
        return;
    }
    dmWsLog(QStringLiteral("Event %1: message %2 in %3 (%4 characters)")
                .arg(dmWsShort(type), dmWsShort(message->messageId), dmWsShort(message->channelId))
                .arg(message->content.size()));
    // This applies to new messages alone; the user's own edits and deletions go on to the
    // listeners. Without a known ARN nothing is skipped.
    if (created && m_userArn && !m_userArn->isEmpty() && senderArn == *m_userArn) {
        // The conversation already shows what the user sent.
        dmWsLog(QStringLiteral("Skipping the user's own message ") + dmWsShort(message->messageId));
        return;
    }
    if (created) {
        emit messageStream(*message);
    } else if (updated) {
        emit messageUpdatedStream(*message);
    } else {
        // Only deleted and redacted events get this far, and the flag tells them apart.
        emit messageDeletedStream(*message, redacted);
    }
    emit changed();
}

std::optional<DMMessage> ChimeMessagingService::messageOf(
    const Json& frame, const Json& headers, bool edited, QString& senderArn) const
{
    Json payload;
    const auto found = frame.find("Payload");
    // The payload may be JSON text inside the JSON frame, which needs a second parse, or an object
    // as it stands. Text that fails to parse becomes JSON null and is turned away by the object
    // check.
    if (found != frame.end() && found->is_string()) {
        payload = WireJson::tryParse(found->get<QString>().toUtf8()).value_or(Json());
    } else if (found != frame.end()) {
        payload = *found;
    }
    if (!payload.is_object())
        return std::nullopt;

    QString channelArn = dmWsText(payload, "ChannelArn");
    // Presence decides, not content: a missing or null ChannelArn falls back to the header,
    // whereas an empty string in the payload is kept.
    if (!dmWsHas(payload, "ChannelArn"))
        channelArn = dmWsText(headers, "x-amz-chime-channel-arn");
    const auto sender = payload.find("Sender");
    senderArn = sender != payload.end() && sender->is_object() ? dmWsText(*sender, "Arn") : QString();

    DMMessage message;
    message.messageId = dmWsText(payload, "MessageId");
    message.channelId = idFromArn(channelArn, QStringLiteral("channel"));
    message.senderId = idFromArn(senderArn, QStringLiteral("user"));
    message.content = dmWsText(payload, "Content");
    // Missing text fields stay empty and do not reject the message; a missing or unreadable date
    // becomes the time of arrival.
    message.createdAt = IsoDateTime::parse(dmWsText(payload, "CreatedTimestamp")).value_or(IsoDateTime::now());
    message.status = DMMessageStatus::sent;
    if (edited) {
        // Absent: edited now; present but no date: no edit time.
        message.editedAt = dmWsHas(payload, "LastEditedTimestamp")
            ? IsoDateTime::parse(dmWsText(payload, "LastEditedTimestamp"))
            : std::optional<IsoDateTime>(IsoDateTime::now());
    }
    return message;
}

void ChimeMessagingService::onLegacyFrame(const QString& type)
{
    if (type == QLatin1String("PING") && m_isConnected && m_socket) {
        // The nested braces build the object {"type":"PONG"}, since a list of pairs that start
        // with a string becomes a JSON object.
        send(Json { { "type", "PONG" } });
        dmWsLog(QStringLiteral("PING answered"));
        return;
    }
    dmWsLog(QStringLiteral("Ignoring a frame of the type ") + dmWsShort(type));
}

void ChimeMessagingService::send(const Json& frame)
{
    // With no current socket the frame is lost without an error.
    if (m_socket)
        m_socket->sendTextMessage(WireJson::dump(frame));
}

void ChimeMessagingService::emitError(const QString& error)
{
    dmWsLog(QStringLiteral("Error: ") + error);
    emit errorStream(error);
}

void ChimeMessagingService::onSessionChanged()
{
    // Without a token there is no connection to keep in step; the first one starts with connect,
    // not with a session change.
    if (!m_token)
        return;
    const UserSession& session = UserSession::instance();
    const std::optional<QString> token = session.heldToken();
    if (!token) {
        dmWsLog(QStringLiteral("Signed out: closing"));
        disconnect();
        return;
    }
    // The token's own user, so that a new user's token is never taken for the old one's.
    std::optional<QString> userId = JwtDecoder::subject(*token);
    if (!userId)
        userId = session.heldUserId();
    // This closes the old user's socket but opens none for the new user, which takes a new call to
    // connect.
    if (m_userId && userId && *userId != *m_userId) {
        dmWsLog(QStringLiteral("Another user signed in: closing"));
        disconnect();
        return;
    }
    if (!m_userId)
        m_userId = userId;
    // The same user's newer token serves the next reconnect.
    m_token = *token;
}

void ChimeMessagingService::watchConnectivity()
{
    auto* plugin = PluginRegistry::instance().find<ConnectivityPlugin>();
    // connect comes here before each attempt it starts, so an unchanged plugin must not be wired a
    // second time, or one network change would be handled twice.
    if (plugin == m_connectivity)
        return;
    if (m_connectivity)
        QObject::disconnect(m_connectivity, nullptr, this, nullptr);
    m_connectivity = plugin;
    if (!plugin)
        return;
    // Asking once makes the platform's network information report its changes.
    plugin->checkConnectivity();
    QObject::connect(
        plugin, &ConnectivityPlugin::connectivityChanged, this, [this](const QList<ConnectivityResult>& results) {
            // One usable connection in the list is enough. An empty list counts as offline.
            const bool online = std::any_of(results.begin(), results.end(),
                [](ConnectivityResult result) { return result != ConnectivityResult::none; });
            if (online)
                reconnectNow("the network is back");
        });
}

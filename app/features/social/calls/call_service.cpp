/*
 * Runs both sides of a direct call. For an outgoing one, initiateCall gets an id from the server,
 * shows the ringing screen and starts two timers: one polls the call's status, the other gives up
 * when nobody answers. Ending the ringing resets m_currentCallId, and the poll and the timeout
 * compare it with the id they were started for, so late ones do nothing. Incoming calls wait in
 * m_incoming under their id, filled from a push or a plugin event, until they are accepted. Both
 * sides meet in navigateToVideoRoom.
 */
#include "app/features/social/calls/call_service.h"

#include "app/core/navigation/app_navigator.h"
#include "app/core/navigation/navigator.h"
#include "app/core/notices/app_notices.h"
#include "app/core/session/user_session.h"
#include "app/features/call/native_room/video_room_screen_v2.h"
#include "app/features/social/calls/outgoing_call_screen.h"
#include "app/models/dm_content.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/call_api_service.h"
#include "app/services/api/dm_service.h"
#include "app/utils/uuid_generator.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>

namespace {

// A missing key and a null value both give none, but an empty text comes back as it is, so callers
// that need content test for that themselves.
std::optional<QString> callServiceText(const QVariantMap& data, const char* key)
{
    const QVariant value = data.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toString();
}

} // namespace

CallService& CallService::instance()
{
    // Created on first use and never deleted, so the timer callbacks and suspended tasks that hold
    // this stay valid.
    static CallService* service = new CallService;
    return *service;
}

CallService::CallService()
    : m_pollTimer(new ClockTimer(this))
    , m_ringTimer(new ClockTimer(this))
{
    m_pollTimer->setInterval(kStatusPollMs);
    m_ringTimer->setSingleShot(true);
    m_ringTimer->setInterval(kRingTimeoutMs);
}

QCoro::Task<> CallService::init()
{
    if (m_initialized)
        co_return;
    // Set before connecting, so a second init() cannot connect again and have each event handled
    // twice. The plugin must be registered by the first call, since later calls return at once.
    m_initialized = true;
    if (auto* plugin = PluginRegistry::instance().find<IncomingCallPlugin>())
        connect(plugin, &IncomingCallPlugin::callEvent, this, &CallService::onCallEvent);
    qDebug() << "[CallService] Initialized";
}

// The parameters are taken by value because the task outlives the caller's own strings while it
// waits for the token and the server.
QCoro::Task<> CallService::initiateCall(std::optional<QString> calleeAvatar, QString calleeName, QString calleeUserId,
    std::optional<QString> channelId, QString callType)
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!token || token->isEmpty())
        co_return;
    const std::optional<Json> answer = co_await CallApiService::initiateCall(callType, calleeUserId, *token);
    // Only a text call_id counts. With no answer, no such key or another type, no screen opens and
    // no timer starts.
    const std::optional<QString> callId
        = answer && answer->is_object() && answer->contains("call_id") && (*answer)["call_id"].is_string()
        ? std::optional<QString>(QString::fromStdString((*answer)["call_id"].get<std::string>()))
        : std::nullopt;
    if (!callId)
        co_return;
    // The details are kept for the room screen and the message in the conversation, which are
    // needed long after this task has finished.
    m_currentCallId = *callId;
    m_currentCallType = callType;
    m_currentCalleeName = calleeName;
    m_currentCalleeAvatar = calleeAvatar;
    m_currentChannelId = channelId;
    Navigator* navigator = AppNavigator::state();
    if (!navigator) {
        qDebug().noquote() << "[CallService] No navigator to show the outgoing call on";
        co_return;
    }
    // The callbacks below hold their own copy, so each stays tied to this call even when
    // m_currentCallId has moved on to another.
    const QString id = *callId;
    auto* screen = new OutgoingCallScreen(
        calleeName, calleeAvatar, callType == QLatin1String("audio"), [this, id] { cancelOutgoingCall(id); });
    m_outgoingScreen = screen;
    navigator->push(screen);
    startStatusPolling(id, *token);
    // The timer is shared by successive calls. Without the disconnect, the callback of an earlier
    // call would stay attached and fire along with the new one.
    m_ringTimer->disconnect(this);
    m_ringTimer->stop();
    connect(m_ringTimer, &ClockTimer::timeout, this, [this, id] { onRingTimeout(id); });
    m_ringTimer->start();
}

void CallService::startStatusPolling(QString callId, QString token)
{
    m_pollTimer->disconnect(this);
    m_pollTimer->stop();
    // Every tick asks, whether or not the previous answer came: both are handled as they come.
    connect(m_pollTimer, &ClockTimer::timeout, this, [this, callId, token] { pollStatus(callId, token); });
    m_pollTimer->start();
}

QCoro::Task<> CallService::pollStatus(QString callId, QString token)
{
    const std::optional<CallStatusResponse> status = co_await CallApiService::getCallStatus(callId, token);
    // An answer about a call that has ended here (or a call replaced by a newer one) changes nothing.
    if (!status || m_currentCallId != callId)
        co_return;
    if (status->isAnswered()) {
        stopTimers();
        // Reset at once, so the answer to an overlapping poll no longer matches and cannot open
        // the room a second time. The type, name and avatar stay, as they are still needed below.
        m_currentCallId.reset();
        if (!status->roomId || status->roomId->isEmpty()) {
            // No room to enter: the ringing screen would otherwise stay with nothing behind it.
            qDebug().noquote() << "[CallService] Answered without a room";
            popOutgoingCallScreen();
            AppNotices::instance().post(QStringLiteral("Could not join the call"), AppNotices::Kind::Error);
            co_return;
        }
        navigateToVideoRoom(m_currentCallType == QLatin1String("audio"), m_currentCalleeAvatar,
            m_currentCalleeName.value_or(QString()), *status->roomId, token);
        co_return;
    }
    // Any other status means there is nothing to do yet, and the next tick asks again.
    if (status->isDeclined() || status->isCancelled() || status->isTimedOut()) {
        stopTimers();
        // Copied first, because clearCurrentCall() empties the fields the message is built from.
        const std::optional<QString> channelId = m_currentChannelId;
        const std::optional<QString> type = m_currentCallType;
        clearCurrentCall();
        if (channelId && type) {
            sendCallEventMessage(
                *type, *channelId, status->isDeclined() ? QStringLiteral("missed") : QStringLiteral("cancelled"));
        }
        popOutgoingCallScreen();
    }
}

// Ends a call that nobody picked up. The ring timer is single-shot and has just fired, so only the
// polling needs stopping.
void CallService::onRingTimeout(QString callId)
{
    if (m_currentCallId != callId)
        return;
    m_pollTimer->stop();
    const std::optional<QString> channelId = m_currentChannelId;
    const QString type = m_currentCallType.value_or(QStringLiteral("video"));
    clearCurrentCall();
    if (channelId)
        sendCallEventMessage(type, *channelId, QStringLiteral("missed"));
    // The id is passed as a parameter instead of being captured: the lambda object is gone after
    // this statement, while a parameter lives on in the suspended coroutine. Nothing waits for the
    // task, so the ringing screen closes without waiting for the server.
    [](QString id) -> QCoro::Task<> {
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (token && !token->isEmpty())
            co_await CallApiService::cancelCall(id, *token);
    }(callId);
    popOutgoingCallScreen();
}

QCoro::Task<> CallService::cancelOutgoingCall(QString callId)
{
    stopTimers();
    // All three are set only while the call is still ringing here, so one that has already ended
    // gets no second message.
    if (m_currentChannelId && m_currentCallType && m_currentCallId)
        sendCallEventMessage(*m_currentCallType, *m_currentChannelId, QStringLiteral("cancelled"));
    // Cleared before the first wait in this method, so a status answer that arrives meanwhile is
    // ignored.
    clearCurrentCall();
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (token && !token->isEmpty())
        co_await CallApiService::cancelCall(callId, *token);
}

QCoro::Task<> CallService::sendCallEventMessage(QString callType, QString channelId, QString status)
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!token || token->isEmpty())
        co_return;
    DMCallEvent event;
    event.callType = callType;
    event.status = status;
    // The events posted from here are for calls that never connected, hence no duration.
    event.durationSeconds = 0;
    const QString content = event.content();
    const auto sent = co_await DMService::instance().sendMessage(channelId, content, *token);
    if (!sent.success())
        qDebug().noquote() << "[CallService] Could not post the call event";
}

void CallService::popOutgoingCallScreen()
{
    // Only the ringing screen goes, never a screen the user opened above it.
    Navigator* navigator = AppNavigator::state();
    if (!navigator) {
        qDebug().noquote() << "[CallService] No navigator to close the outgoing call on";
        return;
    }
    // Forgetting the screen afterwards makes a repeated call harmless, as there is then nothing
    // left to remove.
    if (m_outgoingScreen)
        navigator->removeRoute(m_outgoingScreen);
    m_outgoingScreen.clear();
}

// Opens the room for an answered outgoing call as well as for an accepted incoming one; only the
// source of the partner's details differs.
void CallService::navigateToVideoRoom(
    bool audioOnly, std::optional<QString> partnerAvatar, QString partnerName, QString roomId, QString token)
{
    Navigator* navigator = AppNavigator::state();
    if (!navigator) {
        qDebug().noquote() << "[CallService] No navigator to open the room on";
        return;
    }
    VideoRoomScreenV2::Args args;
    args.roomId = roomId;
    args.token = token;
    args.isDMCall = true;
    args.isAudioOnly = audioOnly;
    args.partnerName = partnerName;
    args.partnerAvatar = partnerAvatar;
    // Leaving the room returns to the first screen, not to the conversation.
    navigator->pushAndRemoveUntil(
        new VideoRoomScreenV2(args), [navigator](const NavigatorRoute& route) { return navigator->isFirst(route); });
    // The ringing screen went with the other routes above the first one, so only the pointer is
    // left to drop.
    m_outgoingScreen.clear();
}

QCoro::Task<> CallService::handleIncomingCallPush(QVariantMap data)
{
    const std::optional<QString> givenId = callServiceText(data, "call_id");
    // A push without an id, or with an empty one, gets a random id, so the call still has its own
    // key in m_incoming.
    const QString callId = givenId && !givenId->isEmpty() ? *givenId : UuidGenerator::generateV4();
    const std::optional<QString> givenName = callServiceText(data, "caller_name");
    const QString callerName = givenName && !givenName->isEmpty() ? *givenName : QStringLiteral("Incoming Call");
    const std::optional<QString> avatar = callServiceText(data, "caller_avatar");
    const QString type = callServiceText(data, "call_type").value_or(QStringLiteral("video"));
    // Anything other than "audio" counts as video, including a missing type, which was set to
    // "video" above.
    const bool isVideo = type != QLatin1String("audio");
    // Stored before the plugin shows the call, so the details are there when the user's accept
    // event comes in.
    m_incoming.insert(callId, { type, callerName, avatar, true });

    IncomingCallPlugin::Call call;
    call.id = callId;
    call.callerName = callerName;
    call.avatar = avatar;
    call.subtitle = isVideo ? QStringLiteral("Video Call") : QStringLiteral("Audio Call");
    call.isVideo = isVideo;
    call.ringMs = 30'000;
    call.acceptText = QStringLiteral("Accept");
    call.declineText = QStringLiteral("Decline");
    // A failure to find the plugin or to show the call ends in the log instead of leaving through
    // the task.
    try {
        IncomingCallPlugin& plugin
            = PluginRegistry::instance().require<IncomingCallPlugin>(QStringLiteral("showIncomingCall"));
        co_await plugin.showIncomingCall(call);
    } catch (const std::exception& error) {
        qDebug().noquote() << "[CallService] Could not show the incoming call: " + QString::fromUtf8(error.what());
    }
}

std::optional<CallService::IncomingCall> CallService::incomingCall(const QString& callId) const
{
    const auto found = m_incoming.constFind(callId);
    return found == m_incoming.constEnd() ? std::nullopt : std::optional<IncomingCall>(*found);
}

void CallService::onCallEvent(const IncomingCallPlugin::Event& event)
{
    const QString callId = event.body.value(QStringLiteral("id")).toString();
    // Creates an empty entry when no push was seen for this id; the lines below then fill it from
    // the event. The reference must not be used after the switch, since handleAcceptCall takes the
    // entry out of the map.
    IncomingCall& known = m_incoming[callId];
    const QVariantMap extra = event.body.value(QStringLiteral("extra")).toMap();
    if (!known.type && extra.contains(QStringLiteral("call_type")))
        known.type = extra.value(QStringLiteral("call_type")).toString();
    // An entry made by a push has a name, if only the fallback, so its name and avatar are not
    // overwritten here.
    if (!known.callerName) {
        const QString name = event.body.value(QStringLiteral("nameCaller")).toString();
        if (!name.isEmpty())
            known.callerName = name;
        known.avatar = callServiceText(event.body, "avatar");
        known.hasAvatar = true;
    }
    switch (event.kind) {
    case IncomingCallPlugin::EventKind::accept:
        handleAcceptCall(callId);
        break;
    case IncomingCallPlugin::EventKind::decline:
    case IncomingCallPlugin::EventKind::ended:
    case IncomingCallPlugin::EventKind::timedOut:
        handleDeclineCall(callId);
        break;
    case IncomingCallPlugin::EventKind::other:
        break;
    }
}

QCoro::Task<> CallService::handleAcceptCall(QString callId)
{
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (!token || token->isEmpty()) {
        qDebug().noquote() << "[CallService] No session to answer the call with";
        co_return;
    }
    const std::optional<CallAnswerResponse> answer = co_await CallApiService::answerCall(callId, *token);
    if (!answer) {
        qDebug().noquote() << "[CallService] The call could not be answered";
        co_return;
    }
    // Taken out only once the server has answered, so a failed attempt keeps the details. For an
    // unknown id this gives an empty record, and the fallbacks below make it a video call with no
    // name.
    const IncomingCall known = m_incoming.take(callId);
    navigateToVideoRoom(known.type.value_or(QStringLiteral("video")) == QLatin1String("audio"), known.avatar,
        known.callerName.value_or(QString()), answer->roomId, *token);
}

QCoro::Task<> CallService::handleDeclineCall(QString callId)
{
    // Without a session nothing is sent to the server.
    const std::optional<QString> token = co_await UserSession::instance().token();
    if (token && !token->isEmpty())
        co_await CallApiService::declineCall(callId, *token);
}

// Stops further ticks only. A status request already under way still returns, and the id check in
// pollStatus discards it once the id has been reset.
void CallService::stopTimers()
{
    m_pollTimer->stop();
    m_ringTimer->stop();
}

// Leaves m_outgoingScreen alone, so popOutgoingCallScreen() can still find the screen afterwards.
void CallService::clearCurrentCall()
{
    m_currentCallId.reset();
    m_currentCallType.reset();
    m_currentCalleeName.reset();
    m_currentCalleeAvatar.reset();
    m_currentChannelId.reset();
}

/*
 * Runs one video meeting inside a web page: it serves the page locally, joins the room through the
 * API, hands the credentials to the page and turns the page's JSON messages into state, signals
 * and timers. Control runs from initWebView through loadHtmlContent and the page load to
 * connectToMeeting, then comes back in through onJsMessage. The flags m_isConnecting, m_jsReady,
 * m_isInCall and m_isLeaving decide which messages and timeouts still count. A failed join ends in
 * showError, which leaves the screen up, or in openInBrowser, which asks for it to close, as
 * endCall and requeueForMatchmaking do.
 */
#include "app/features/call/desktop_video_room_controller.h"

#include "app/config/env_config.h"
#include "app/platform/meeting_page_host.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/call/in_call_message.h"
#include "app/services/call/js_bridge_in_call_messenger.h"
#include "app/services/call/meeting_page.h"
#include "app/services/call/meeting_page_script.h"
#include "app/services/call/meeting_page_server.h"
#include "app/utils/media_url.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>

namespace {

void desktopRoomLog(const QString& line)
{
    qDebug().noquote() << line;
}

QString roomFlagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A member that must be text when present; absent gives fallback.
std::optional<QString> pageTextMember(const Json& message, const char* key)
{
    // A JSON null counts as present and is refused like a number or an object. The exception makes
    // onJsMessage log and drop the whole message.
    const auto found = message.find(key);
    if (found == message.end())
        return std::nullopt;
    if (!found->is_string())
        throw JsonFormatError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return found->get<QString>();
}

// Only absence gives the empty string; a member of another type still throws.
QString pageTextOrEmpty(const Json& message, const char* key)
{
    return pageTextMember(message, key).value_or(QString());
}

// true only for the JSON value true.
bool pageFlag(const Json& message, const char* key)
{
    const auto found = message.find(key);
    return found != message.end() && found->is_boolean() && found->get<bool>();
}

// Checks the type without using the value: an absent member passes, a present one must be a bool.
void requirePageBool(const Json& message, const char* key)
{
    const auto found = message.find(key);
    if (found != message.end() && !found->is_boolean())
        throw JsonFormatError(QStringLiteral("\"%1\" is not a bool").arg(QLatin1String(key)));
}

} // namespace

DesktopVideoRoomController::DesktopVideoRoomController(DesktopRoomInputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
{
}

// Members are destroyed in reverse order of declaration, which would take m_localServer before
// m_webViewController. The explicit resets turn that order round.
DesktopVideoRoomController::~DesktopVideoRoomController()
{
    // The view goes before the server it shows.
    m_webViewController.reset();
    m_localServer.reset();
}

quint16 DesktopVideoRoomController::serverPort() const
{
    return m_localServer ? m_localServer->port() : 0;
}

// The timer is a child of the controller and does not delete itself after firing. The raw pointers
// kept in the timer members therefore stay valid until the code that replaces or drops a timer
// calls deleteLater() on it.
ClockTimer* DesktopVideoRoomController::oneShot(qint64 ms, std::function<void()> action)
{
    auto* timer = new ClockTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(ms);
    connect(timer, &ClockTimer::timeout, this, std::move(action));
    timer->start();
    return timer;
}

void DesktopVideoRoomController::initWebView()
{
    // The host itself is the guard, so a call that found no plugin leaves it null and page() keeps
    // returning null.
    if (m_webViewController)
        return;
    auto* plugin = PluginRegistry::instance().find<MeetingPagePlugin>();
    if (!plugin) {
        showError(QStringLiteral("Failed to load video component: no web view on this system"));
        return;
    }
    m_webViewController = plugin->createHost();
    MeetingPageHost* host = m_webViewController.get();
    // The signals are connected before loadHtmlContent() starts the load, so that neither an early
    // message nor the load result is missed.
    connect(host, &MeetingPageHost::messagePosted, this, &DesktopVideoRoomController::onJsMessage);
    connect(host, &MeetingPageHost::consoleMessage, this,
        [](const QString& text) { desktopRoomLog(QStringLiteral("[ChimeWV] ") + text); });
    connect(host, &MeetingPageHost::loadFinished, this, [this](bool ok) {
        if (ok)
            onPageLoaded();
        else
            showError(QStringLiteral("Failed to load video component: the page did not load"));
    });
    loadHtmlContent();
}

void DesktopVideoRoomController::loadHtmlContent()
{
    const MeetingPage::Loaded& loaded = MeetingPage::load();
    if (!loaded.page) {
        showError(QStringLiteral("Failed to load video component: ") + loaded.error);
        return;
    }
    m_localServer = std::make_unique<MeetingPageServer>(*loaded.page);
    const quint16 port = m_localServer->listen();
    // Port 0 means listen() failed. Dropping the server here keeps serverPort() at 0 and leaves
    // the web view without a page to load.
    if (port == 0) {
        m_localServer.reset();
        showError(QStringLiteral("Failed to load video component: the loopback address cannot be bound"));
        return;
    }
    desktopRoomLog(QStringLiteral("DesktopVideo: Local server on port %1").arg(port));
    m_webViewController->load(QUrl(QStringLiteral("http://127.0.0.1:%1/chime.html").arg(port)));
}

void DesktopVideoRoomController::onPageLoaded()
{
    desktopRoomLog(QStringLiteral("DesktopVideo: WebView page loaded"));
    // Covers a page that loads but does not report "ready" in time. If "ready" has already come,
    // or an error has ended the connecting phase, the callback does nothing.
    ClockTimer::singleShot(kJsReadyFallbackMs, this, [this] {
        if (m_jsReady || !m_isConnecting)
            return;
        desktopRoomLog(QStringLiteral("DesktopVideo: No JS ready after 3s -- forcing init"));
        // Must be set before joining, because onInitResult ignores results while m_jsReady is
        // false.
        m_jsReady = true;
        connectToMeeting();
    });
}

// Fetches the credentials and passes them to the page; success is not known here but arrives later
// as an "initResult" message. The join timer therefore keeps running when this returns normally,
// and its 15 s cover both the API call and the page's own start.
QCoro::Task<> DesktopVideoRoomController::connectToMeeting()
{
    desktopRoomLog(QStringLiteral("DesktopVideo: _connectToMeeting called (jsReady=%1)").arg(roomFlagText(m_jsReady)));
    // A join can be started more than once, by the fallback and by "ready". Each attempt gets a
    // full new time limit, and the previous timer must not remain to end the new attempt early.
    if (m_joinTimeoutTimer)
        m_joinTimeoutTimer->deleteLater();
    m_joinTimeoutTimer = oneShot(kJoinTimeoutMs, [this] {
        // Once the join has succeeded or another error is showing, a late timeout must not
        // overwrite that state.
        if (!m_isConnecting)
            return;
        showError(QStringLiteral("Connection timed out. The video service did not respond.\n"
                                 "Please go back and try again."));
    });

    // The controller can be destroyed while the coroutine waits for the API. Every path that
    // resumes after the co_await checks self before touching a member, in the catch block as well.
    QPointer<DesktopVideoRoomController> self(this);
    try {
        const std::optional<ChimeCredentials> credentials
            = co_await VideoChatApi::joinRoom(m_inputs.roomId, m_inputs.token);
        if (!self)
            co_return;
        if (!credentials) {
            if (m_joinTimeoutTimer)
                m_joinTimeoutTimer->stop();
            showError(QStringLiteral("Failed to join room. Please try again."));
            co_return;
        }
        // Stored before the page is told to join, so that onAttendeePresence can tell this side's
        // own id from the partner's as soon as presence messages arrive.
        m_localAttendeeId = credentials->attendee.attendeeId;
        desktopRoomLog(QStringLiteral("DesktopVideo: Calling initMeeting via JS bridge"));
        runJs(MeetingPageScript::initMeeting(*credentials));
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        if (m_joinTimeoutTimer)
            m_joinTimeoutTimer->stop();
        showError(QStringLiteral("Connection error: ") + QString::fromUtf8(error.what()));
    }
}

// Dispatches on the "event" member. Unknown events and objects without "event" are ignored
// silently, while a member of the wrong type throws JsonFormatError, which is logged and drops
// that one message without changing the call state.
void DesktopVideoRoomController::onJsMessage(const QString& message)
{
    try {
        const Json json = WireJson::parse(message);
        if (!json.is_object())
            throw JsonFormatError(QStringLiteral("not a JSON object"));
        const std::optional<QString> event = pageTextMember(json, "event");
        if (!event)
            return;
        if (*event == QLatin1String("ready")) {
            desktopRoomLog(QStringLiteral("DesktopVideo: JS ready event received"));
            m_jsReady = true;
            connectToMeeting();
        } else if (*event == QLatin1String("initResult")) {
            // "success" counts only as the JSON value true; if it is missing or is a string such
            // as "true", the join is treated as failed.
            onInitResult(pageFlag(json, "success"), pageTextMember(json, "error"));
        } else if (*event == QLatin1String("connected")) {
            onConnectionChange(pageFlag(json, "value"));
        } else if (*event == QLatin1String("attendeeJoined") || *event == QLatin1String("attendeeLeft")) {
            onAttendeePresence(pageTextOrEmpty(json, "attendeeId"), *event == QLatin1String("attendeeJoined"));
        } else if (*event == QLatin1String("dataMessage")) {
            // The topic is only checked: a topic that is not text drops the message before the
            // signal is emitted.
            pageTextMember(json, "topic");
            const QString senderId = pageTextOrEmpty(json, "senderId");
            const QString data = pageTextOrEmpty(json, "data");
            emit dataMessageReceived(data, senderId);
        } else if (*event == QLatin1String("frameCaptured")) {
            emit frameCaptured(pageTextOrEmpty(json, "frame"));
        } else if (*event == QLatin1String("tileUpdate")) {
            // Tile events change no state here; their members are only checked for type, and a bad
            // one is logged.
            requirePageBool(json, "isLocal");
            requirePageBool(json, "isContent");
        } else if (*event == QLatin1String("tileRemove")) {
            requirePageBool(json, "isLocal");
        }
    } catch (const JsonFormatError& error) {
        desktopRoomLog(QStringLiteral("DesktopVideo: Error parsing JS message: ") + error.message());
    }
}

// Ends the connecting phase. Success starts two independent limits: with the join at 0 s, a
// missing "connected" opens the browser at 10 s, and a missing partner leads to
// requeueForMatchmaking at 30 s.
void DesktopVideoRoomController::onInitResult(bool success, const std::optional<QString>& error)
{
    desktopRoomLog(QStringLiteral("DesktopVideo: _onInitResult(success=%1, error=%2, jsReady=%3)")
                       .arg(roomFlagText(success), error.value_or(QStringLiteral("null")), roomFlagText(m_jsReady)));
    if (!m_jsReady) {
        desktopRoomLog(QStringLiteral("DesktopVideo: Ignoring initResult before jsReady"));
        return;
    }
    if (m_joinTimeoutTimer)
        m_joinTimeoutTimer->stop();
    if (success) {
        m_isConnecting = false;
        m_isInCall = true;
        // The join timeout may already have shown its error. A success that arrives after it still
        // enters the call and removes that message.
        m_errorMessage.reset();
        m_callStartTime = Clock::instance().now();
        emit changed();
        runJs(QStringLiteral("startModeration()"));
        if (m_partnerJoinTimer)
            m_partnerJoinTimer->deleteLater();
        // The flag is checked again when the timer fires, because a partner who was reported
        // before this result had no timer to stop.
        m_partnerJoinTimer = oneShot(kPartnerJoinMs, [this] {
            if (!m_partnerJoined)
                requeueForMatchmaking(true);
        });
        if (m_connectedFallbackTimer)
            m_connectedFallbackTimer->deleteLater();
        m_connectedFallbackTimer = oneShot(kConnectedFallbackMs, [this] {
            if (m_isLeaving)
                return;
            desktopRoomLog(QStringLiteral("DesktopVideo: No connected=true after 10s, falling back to browser"));
            openInBrowser();
        });
    } else if (error == QLatin1String("mediaDevices_unavailable")) {
        // An absent error never equals this text, so it takes the branch below with the general
        // message.
        desktopRoomLog(QStringLiteral("DesktopVideo: mediaDevices unavailable, falling back to browser"));
        openInBrowser();
    } else {
        showError(QStringLiteral("Failed to connect to video. Check camera/microphone permissions."));
    }
}

// Only the fallback timer is affected by connected=true; the call itself was already started by
// onInitResult. connected=false ends the call only after a successful join, so a report during
// connecting is ignored.
void DesktopVideoRoomController::onConnectionChange(bool connected)
{
    if (m_isLeaving)
        return;
    if (connected) {
        if (m_connectedFallbackTimer) {
            // The pointer must be cleared together with deleteLater(), since leavePage() goes over
            // the timer members later and would otherwise touch a deleted timer.
            m_connectedFallbackTimer->deleteLater();
            m_connectedFallbackTimer = nullptr;
        }
        desktopRoomLog(QStringLiteral("DesktopVideo: audioVideoDidStart -- connected=true"));
    } else if (m_isInCall) {
        endCall(EndReason::disconnected);
    }
}

// Keeps the set of remote attendees and ends the call when it runs empty. With A and B present, A
// leaving keeps the call; B leaving then ends it as completed. Before the credentials arrive
// m_localAttendeeId is empty and matches no id.
void DesktopVideoRoomController::onAttendeePresence(const QString& attendeeId, bool joined)
{
    // Ids containing '#' are never counted, so such an attendee can neither mark the partner as
    // joined nor keep the call open after the partner left.
    if (m_isLeaving || attendeeId.isEmpty() || attendeeId == m_localAttendeeId || attendeeId.contains(QLatin1Char('#')))
        return;
    if (joined) {
        m_remoteAttendeeIds.insert(attendeeId);
        // Only the first remote attendee stops the no-show timer and notifies the screen; later
        // ones are just added to the set.
        if (!m_partnerJoined) {
            desktopRoomLog(QStringLiteral("DesktopVideo: Partner joined (attendee=%1)").arg(attendeeId));
            m_partnerJoined = true;
            if (m_partnerJoinTimer)
                m_partnerJoinTimer->stop();
            emit changed();
        }
        return;
    }
    m_remoteAttendeeIds.remove(attendeeId);
    if (m_remoteAttendeeIds.isEmpty() && m_partnerJoined && !m_isEnding) {
        desktopRoomLog(QStringLiteral("DesktopVideo: All remote attendees left"));
        endCall(EndReason::completed);
    }
}

QUrl DesktopVideoRoomController::browserFallbackUrl(const QString& baseUrl, const QString& roomId, const QString& token)
{
    // Trailing slashes are removed so that the path does not start with a double one. Room "a b"
    // and token "x+y" give room_id=a%20b and token=x%2By; without the encoding, '&' or '+' in a
    // value would change the query.
    QByteArray address = baseUrl.toUtf8();
    while (address.endsWith('/'))
        address.chop(1);
    address += "/web/room?room_id=" + QUrl::toPercentEncoding(roomId) + "&token=" + QUrl::toPercentEncoding(token);
    // The text is already percent-encoded, and fromEncoded takes it as such instead of encoding
    // the '%' signs again.
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

// Hands the room over to the system browser and closes the screen. Whatever fails on the way is
// only logged, and closeRequested is emitted in every case.
void DesktopVideoRoomController::openInBrowser()
{
    if (m_localServer)
        m_localServer->close();
    const QString base = EnvConfig::apiBaseUrl();
    const QUrl url = browserFallbackUrl(base, m_inputs.roomId, m_inputs.token);
    // The address is built a second time with an empty token, so that the token is not written to
    // this log line.
    desktopRoomLog(QStringLiteral("DesktopVideo: Opening browser fallback: ")
        + browserFallbackUrl(base, m_inputs.roomId, QString()).toString(QUrl::FullyEncoded));
    // The token travels only to the backend itself, over https (or to the local fake backend).
    if (!MediaUrl::usable(url.toString(QUrl::FullyEncoded))) {
        desktopRoomLog(QStringLiteral("DesktopVideo: Failed to open browser: the backend address is not https"));
    } else {
        try {
            if (!PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("launch")).launch(url))
                desktopRoomLog(QStringLiteral("DesktopVideo: Failed to open browser: no handler took the address"));
        } catch (const std::exception& error) {
            desktopRoomLog(QStringLiteral("DesktopVideo: Failed to open browser: ") + QString::fromUtf8(error.what()));
        }
    }
    emit closeRequested();
}

// Does not report failure to the caller: a missing web view or a std::exception from the host ends
// as a log line. leavePage() and endCall() can thus run even when no page was ever created.
void DesktopVideoRoomController::runJs(const QString& script)
{
    try {
        if (!m_webViewController)
            throw std::runtime_error("no web view");
        m_webViewController->runJavaScript(script);
    } catch (const std::exception& error) {
        desktopRoomLog(QStringLiteral("DesktopVideo: JS exec error: ") + QString::fromUtf8(error.what()));
    }
}

void DesktopVideoRoomController::sendDataMessage(const QString& type, const Json& data)
{
    runJs(MeetingPageScript::sendDataMsg(InCallMessage::encode(type, data, Clock::instance().nowMs())));
}

// The messenger belongs to the controller and calls back into it, so the returned pointer must not
// be used after the controller is gone. m_isInCall is never set back to false, so the same
// messenger is also returned while the call is ending.
InCallMessenger* DesktopVideoRoomController::getMessenger()
{
    if (!m_isInCall)
        return nullptr;
    if (!m_messenger)
        m_messenger = std::make_unique<JsBridgeInCallMessenger>(
            [this](const QString& type, const Json& data) { sendDataMessage(type, data); });
    return m_messenger.get();
}

// Callers set m_isLeaving first: "connected" and presence messages that the page sends while it
// leaves are then ignored instead of ending the call again.
void DesktopVideoRoomController::leavePage()
{
    for (ClockTimer* timer : { m_joinTimeoutTimer, m_connectedFallbackTimer, m_partnerJoinTimer }) {
        if (timer)
            timer->stop();
    }
    runJs(QStringLiteral("stopModeration()"));
    runJs(QStringLiteral("leaveMeeting()"));
}

// The partner leaving and the connection dropping can both lead here; m_isEnding lets only the
// first one through.
void DesktopVideoRoomController::endCall(EndReason reason)
{
    if (m_isEnding)
        return;
    m_isEnding = true;
    m_isLeaving = true;
    desktopRoomLog(
        QStringLiteral("DesktopVideo: Ending call (reason=%1)")
            .arg(reason == EndReason::completed ? QStringLiteral("completed") : QStringLiteral("disconnected")));
    const qint64 now = Clock::instance().nowMs();
    // Sent before leavePage(), while the page is still in the meeting and can pass the message on.
    sendDataMessage(QString::fromLatin1(InCallMessage::kEndCall), InCallMessage::endCallData(now));
    leavePage();
    emit closeRequested();
}

// Unlike endCall, this sends no end message to the partner and leaves m_isEnding false. The
// argument only goes into the log line.
void DesktopVideoRoomController::requeueForMatchmaking(bool showPartnerNoShowMessage)
{
    if (m_isLeaving)
        return;
    m_isLeaving = true;
    desktopRoomLog(QStringLiteral("DesktopVideo: Leaving to search again (partnerNoShow=%1)")
                       .arg(roomFlagText(showPartnerNoShowMessage)));
    leavePage();
    emit closeRequested();
}

void DesktopVideoRoomController::showError(const QString& message)
{
    // Leaving the connecting state also disarms the join timeout and the "ready" fallback, which
    // both test this flag.
    m_isConnecting = false;
    m_errorMessage = message;
    emit changed();
}

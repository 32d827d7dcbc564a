/*
 * Runs one desktop call from loading the meeting page to leaving the room. initWebView creates the
 * web view and serves the page from a local server; when the page reports "ready",
 * connectToMeeting fetches credentials from the backend and hands them back as a script. From then
 * on the page talks through onJsMessage and the controller answers through runJs, while timers
 * watch the join, the partner's arrival and the time left. The call is left by ending it,
 * searching again, quitting or removal for violations. Each of these sets m_isLeaving first, and
 * handlers that run later check that flag so that a room being left neither joins nor ends again.
 */
#include "app/features/call/desktop_room/desktop_video_room_controller.h"

#include "app/config/env_config.h"
#include "app/config/feature_flags.h"
#include "app/core/async/exit_guard.h"
#include "app/core/session/user_session.h"
#include "app/features/call/coach/talvio_coach_service.h"
#include "app/features/coins/extension_modal.h"
#include "app/platform/meeting_page_host.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/services/api/subscription/subscription_service.h"
#include "app/services/api/video_chat_api.h"
#include "app/services/call/in_call_message.h"
#include "app/services/call/js_bridge_in_call_messenger.h"
#include "app/services/call/meeting_page.h"
#include "app/services/call/meeting_page_script.h"
#include "app/services/call/meeting_page_server.h"
#include "app/services/connect/matchmaking_service.h"
#include "app/utils/flag_notifier.h"
#include "app/utils/media_url.h"
#include "app/utils/preferences.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>

namespace {

// noquote keeps qDebug from wrapping the line in quotation marks and escaping it.
void desktopRoomLog(const QString& line)
{
    qDebug().noquote() << line;
}

// Used for log lines and also for the arguments of toggleVideo and toggleAudio, so the words must
// stay valid JavaScript literals.
QString roomFlagText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A member that must be text when present; absent gives fallback.
std::optional<QString> pageTextMember(const Json& message, const char* key)
{
    const auto found = message.find(key);
    if (found == message.end())
        return std::nullopt;
    // A JSON null counts as present and throws as well.
    if (!found->is_string())
        throw JsonFormatError(QStringLiteral("\"%1\" is not a string").arg(QLatin1String(key)));
    return found->get<QString>();
}

QString pageTextOrEmpty(const Json& message, const char* key)
{
    return pageTextMember(message, key).value_or(QString());
}

// true only for the JSON value true.
bool pageFlag(const Json& message, const char* key)
{
    // Absent and wrongly typed members both read as false. Where a wrong type must not pass as
    // false, the caller runs requirePageBool first.
    const auto found = message.find(key);
    return found != message.end() && found->is_boolean() && found->get<bool>();
}

// Rejects a member that is there but is no bool, null included; an absent one passes.
void requirePageBool(const Json& message, const char* key)
{
    const auto found = message.find(key);
    if (found != message.end() && !found->is_boolean())
        throw JsonFormatError(QStringLiteral("\"%1\" is not a bool").arg(QLatin1String(key)));
}

// Leaves the backend room without waiting for the answer, which a quitting program still waits for.
QCoro::Task<> leaveBackendRoom(QString roomId, QString token)
{
    // Lives in the coroutine's frame and so holds back the exit until leaveRoom has finished. Room
    // id and token are taken by value because callers drop the task and may be destroyed before it
    // ends.
    const ExitGuard::Hold hold;
    co_await VideoChatApi::leaveRoom(std::move(roomId), std::move(token));
}

} // namespace

DesktopVideoRoomController::DesktopVideoRoomController(DesktopRoomInputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_partnerExtendedNotifier(new FlagNotifier(this))
    , m_partnerCommittedNotifier(new FlagNotifier(this))
{
    // Without this a quit during a call would not tell the partner or the backend through
    // leaveForQuit.
    connect(&ExitGuard::instance(), &ExitGuard::quitting, this, &DesktopVideoRoomController::leaveForQuit);
}

DesktopVideoRoomController::~DesktopVideoRoomController()
{
    // Does nothing when the owner has already disposed the room with its own releaseFeatures.
    dispose({});
    // The view goes before the server it shows.
    m_webViewController.reset();
    m_localServer.reset();
}

// Stops everything that could still act on the room, and works once: a second call returns at once
// and does not run its releaseFeatures. The features are released before the page is told to
// leave, and the server closes last. No signal is emitted.
void DesktopVideoRoomController::dispose(const std::function<void()>& releaseFeatures)
{
    if (m_disposed)
        return;
    m_disposed = true;
    cancelCallTimers();
    // Either timer is null until its phase of the join has begun. The partner timer has already
    // been stopped by cancelCallTimers.
    for (ClockTimer* timer : { m_joinTimeoutTimer, m_connectedFallbackTimer }) {
        if (timer)
            timer->stop();
    }
    m_partnerExtendedNotifier->dispose();
    m_partnerCommittedNotifier->dispose();
    TalvioCoachService::instance().forceStop();
    if (releaseFeatures)
        releaseFeatures();
    runJs(QStringLiteral("leaveMeeting()"));
    if (m_localServer)
        m_localServer->close();
}

// 0 means that no server is running.
quint16 DesktopVideoRoomController::serverPort() const
{
    return m_localServer ? m_localServer->port() : 0;
}

// Starts a timer that fires once. It belongs to the controller and is not deleted after firing, so
// a caller that replaces it must delete the old one. With this as the context, action cannot run
// after the controller is gone.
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
    // A second call keeps the page that is already there.
    if (m_webViewController)
        return;
    // The plugin makes no page when the web engine cannot be loaded.
    auto* plugin = PluginRegistry::instance().find<MeetingPagePlugin>();
    m_webViewController = plugin ? plugin->createHost() : nullptr;
    if (!m_webViewController) {
        showError(QStringLiteral("Failed to load video component: no web view on this system"));
        return;
    }
    // The connections are made before loadHtmlContent starts loading, so that no early message or
    // load result is missed.
    MeetingPageHost* host = m_webViewController.get();
    connect(host, &MeetingPageHost::messagePosted, this, &DesktopVideoRoomController::onJsMessage);
    // m_joinToken is read as each line arrives, because it is empty until the backend has answered
    // the join.
    connect(host, &MeetingPageHost::consoleMessage, this, [this](const QString& text) {
        desktopRoomLog(QStringLiteral("[ChimeWV] ") + MeetingPage::consoleLine(text, m_joinToken));
    });
    connect(host, &MeetingPageHost::loadFinished, this, [this](bool ok) {
        if (ok)
            onPageLoaded();
        else
            showError(QStringLiteral("Failed to load video component: the page did not load"));
    });
    // Covers a page that dies after loading, when loadFinished has nothing more to say.
    connect(host, &MeetingPageHost::renderProcessGone, this,
        [this] { onPageLost(QStringLiteral("the meeting page stopped")); });
    loadHtmlContent();
}

// Loads the page's content, starts the local server for it and points the web view at that server.
// Each failure ends in showError, and the web view then loads nothing.
void DesktopVideoRoomController::loadHtmlContent()
{
    const MeetingPage::Loaded& loaded = MeetingPage::load();
    if (!loaded.page) {
        showError(QStringLiteral("Failed to load video component: ") + loaded.error);
        return;
    }
    m_localServer = std::make_unique<MeetingPageServer>(*loaded.page, MeetingPage::serviceConnectSource());
    const quint16 port = m_localServer->listen();
    if (port == 0) {
        // Dropping the server that could not bind makes serverPort() answer 0.
        m_localServer.reset();
        showError(QStringLiteral("Failed to load video component: the loopback address cannot be bound"));
        return;
    }
    desktopRoomLog(QStringLiteral("DesktopVideo: Local server on port %1").arg(port));
    m_webViewController->load(m_localServer->pageUrl(QStringLiteral("chime.html")));
}

void DesktopVideoRoomController::onPageLoaded()
{
    desktopRoomLog(QStringLiteral("DesktopVideo: WebView page loaded"));
    // The page normally announces itself with "ready". If it stays silent, the join is started
    // anyway after this delay.
    ClockTimer::singleShot(kJsReadyFallbackMs, this, [this] {
        // Nothing to do when "ready" has come, or when an error has already ended the connecting
        // phase.
        if (m_jsReady || !m_isConnecting)
            return;
        desktopRoomLog(QStringLiteral("DesktopVideo: No JS ready after 3s -- forcing init"));
        // Has to be set before joining, since onInitResult drops a result that arrives while it is
        // false.
        m_jsReady = true;
        connectToMeeting();
    });
}

// Asks the backend for credentials and passes them to the page, which reports back with
// "initResult". The timeout covers both halves: it starts before the request and is stopped by a
// failure here or by that result.
QCoro::Task<> DesktopVideoRoomController::connectToMeeting()
{
    desktopRoomLog(QStringLiteral("DesktopVideo: _connectToMeeting called (jsReady=%1)").arg(roomFlagText(m_jsReady)));
    // Every attempt has its own 15 s: a second one takes the first one's place, and the first
    // one's backend answer still reaches the page when it comes.
    if (!m_joinTimeoutTimer) {
        m_joinTimeoutTimer = new ClockTimer(this);
        m_joinTimeoutTimer->setSingleShot(true);
        m_joinTimeoutTimer->setInterval(kJoinTimeoutMs);
        connect(m_joinTimeoutTimer, &ClockTimer::timeout, this, [this] {
            // A join that has succeeded or failed in the meantime leaves the timeout without
            // effect.
            if (!m_isConnecting)
                return;
            showError(QStringLiteral("Connection timed out. The video service did not respond.\n"
                                     "Please go back and try again."));
        });
    }
    // Stopping first gives a repeated attempt the full interval again.
    m_joinTimeoutTimer->stop();
    m_joinTimeoutTimer->start();

    // The controller can be destroyed while the request is under way. After the co_await self is
    // checked before any member is touched.
    QPointer<DesktopVideoRoomController> self(this);
    try {
        const std::optional<ChimeCredentials> credentials
            = co_await VideoChatApi::joinRoom(m_inputs.roomId, m_inputs.token);
        // A room that is being left (ended, searching again, removed) never joins its meeting again.
        if (!self || m_isLeaving)
            co_return;
        if (!credentials) {
            m_joinTimeoutTimer->stop();
            showError(QStringLiteral("Failed to join room. Please try again."));
            co_return;
        }
        // onAttendeePresence compares against this id so that the user's own presence is not taken
        // for the partner's.
        m_localAttendeeId = credentials->attendee.attendeeId;
        m_joinToken = credentials->attendee.joinToken;
        // A mute or camera-off tapped before the page was ready went nowhere: the page hears it
        // again, so that its join starts the devices as the controls say.
        if (m_isMuted)
            runJs(QStringLiteral("toggleAudio(true)"));
        if (m_isVideoOff)
            runJs(QStringLiteral("toggleVideo(true)"));
        desktopRoomLog(QStringLiteral("DesktopVideo: Calling initMeeting via JS bridge"));
        // Comes after the mute and camera scripts above, since the page must know those states
        // before it joins.
        runJs(MeetingPageScript::initMeeting(*credentials));
    } catch (const std::exception& error) {
        // A room that is gone or being left shows no connection error.
        if (!self || m_isLeaving)
            co_return;
        m_joinTimeoutTimer->stop();
        showError(QStringLiteral("Connection error: ") + QString::fromUtf8(error.what()));
    }
}

// Turns one JSON text from the page into a call or a signal, chosen by its "event" member. A
// member of the wrong type throws before anything is acted on, so a malformed message is dropped
// whole. Unknown events, and messages without "event", are ignored.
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
            // A room that is being left never joins again.
            if (m_isLeaving)
                return;
            m_jsReady = true;
            // Only starts the join; the coroutine goes on by itself after its first wait.
            connectToMeeting();
        } else if (*event == QLatin1String("initResult")) {
            onInitResult(pageFlag(json, "success"), pageTextMember(json, "error"));
        } else if (*event == QLatin1String("connected")) {
            onConnectionChange(pageFlag(json, "value"));
        } else if (*event == QLatin1String("attendeeJoined") || *event == QLatin1String("attendeeLeft")) {
            onAttendeePresence(pageTextOrEmpty(json, "attendeeId"), *event == QLatin1String("attendeeJoined"));
        } else if (*event == QLatin1String("dataMessage")) {
            // Called just for its type check: a topic that is not text rejects the message, and
            // the value itself is not used.
            pageTextMember(json, "topic");
            const QString senderId = pageTextOrEmpty(json, "senderId");
            const QString data = pageTextOrEmpty(json, "data");
            emit dataMessageReceived(data, senderId);
        } else if (*event == QLatin1String("frameCaptured")) {
            emit frameCaptured(pageTextOrEmpty(json, "frame"));
        } else if (*event == QLatin1String("mediaDevices")) {
            // pageFlag would read a wrongly typed value as false, and onMediaDevices would then
            // turn the camera or microphone off. Checking both first rejects such a message before
            // any state changes.
            requirePageBool(json, "camera");
            requirePageBool(json, "microphone");
            onMediaDevices(pageFlag(json, "camera"), pageFlag(json, "microphone"));
        } else if (*event == QLatin1String("tileUpdate")) {
            // Tile events are checked for their types and change no state here.
            requirePageBool(json, "isLocal");
            requirePageBool(json, "isContent");
        } else if (*event == QLatin1String("tileRemove")) {
            requirePageBool(json, "isLocal");
        }
    } catch (const JsonFormatError& error) {
        // The error stops at this message; the next one is handled as usual.
        desktopRoomLog(QStringLiteral("DesktopVideo: Error parsing JS message: ") + error.message());
    }
}

// Success starts the call, its countdown and two watchdogs: one for the partner's arrival and one
// for the "connected" event. If the page has no mediaDevices the meeting moves to the browser, and
// any other failure becomes an error text.
void DesktopVideoRoomController::onInitResult(bool success, const std::optional<QString>& error)
{
    desktopRoomLog(QStringLiteral("DesktopVideo: _onInitResult(success=%1, error=%2, jsReady=%3)")
                       .arg(roomFlagText(success), error.value_or(QStringLiteral("null")), roomFlagText(m_jsReady)));
    if (!m_jsReady) {
        desktopRoomLog(QStringLiteral("DesktopVideo: Ignoring initResult before jsReady"));
        return;
    }
    // The page has answered, so the timeout must not fire, whatever the answer is.
    if (m_joinTimeoutTimer)
        m_joinTimeoutTimer->stop();
    // A room being left (ended, searching again, removed) never joins again.
    if (m_isLeaving)
        return;
    if (success) {
        // The state is complete before changed() goes out, so a listener that reads the controller
        // sees a running call.
        m_isConnecting = false;
        m_isInCall = true;
        m_errorMessage.reset();
        // callElapsedMs and the duration in the session result count from this moment.
        m_callStartTime = Clock::instance().now();
        startCallTimer();
        emit changed();
        runJs(QStringLiteral("startModeration()"));
        // A second join can also report success. The earlier timer is discarded so that two do not
        // run side by side.
        if (m_partnerJoinTimer)
            m_partnerJoinTimer->deleteLater();
        // If no partner has joined when this fires, the room is left and a new search begins, with
        // the no-show message.
        m_partnerJoinTimer = oneShot(kPartnerJoinMs, [this] {
            if (!m_partnerJoined)
                requeueForMatchmaking(true);
        });
        if (m_connectedFallbackTimer)
            m_connectedFallbackTimer->deleteLater();
        // A successful init is not yet a running connection. If no connected=true follows in time,
        // the meeting is opened in the browser instead.
        m_connectedFallbackTimer = oneShot(kConnectedFallbackMs, [this] {
            if (m_isLeaving)
                return;
            desktopRoomLog(QStringLiteral("DesktopVideo: No connected=true after 10s, falling back to browser"));
            openInBrowser();
        });
    } else if (error == QLatin1String("mediaDevices_unavailable")) {
        // An absent error does not compare equal to this text and falls through to the general
        // message.
        desktopRoomLog(QStringLiteral("DesktopVideo: mediaDevices unavailable, falling back to browser"));
        openInBrowser();
    } else {
        showError(QStringLiteral("Failed to connect to video. Check camera/microphone permissions."));
    }
}

// connected=true calls off the browser fallback; connected=false ends the call, but only after the
// join has succeeded.
void DesktopVideoRoomController::onConnectionChange(bool connected)
{
    if (m_isLeaving)
        return;
    if (connected) {
        if (m_connectedFallbackTimer) {
            m_connectedFallbackTimer->deleteLater();
            // Cleared because deleteLater frees the timer soon afterwards, while leavePage and
            // dispose still look at this pointer.
            m_connectedFallbackTimer = nullptr;
        }
        desktopRoomLog(QStringLiteral("DesktopVideo: audioVideoDidStart -- connected=true"));
    } else if (m_isInCall) {
        endCall(SessionEndReason::disconnected);
    }
}

// Keeps the set of remote attendees: the first one to join marks the partner as present, and the
// last one to leave ends the call. With A and B in the set, A leaving keeps the call running and B
// leaving then ends it.
void DesktopVideoRoomController::onAttendeePresence(const QString& attendeeId, bool joined)
{
    // Skips empty ids, the user's own id and ids containing '#', so none of these can stand for
    // the partner.
    if (m_isLeaving || attendeeId.isEmpty() || attendeeId == m_localAttendeeId || attendeeId.contains(QLatin1Char('#')))
        return;
    if (joined) {
        // A set counts an attendee who is reported twice only once.
        m_remoteAttendeeIds.insert(attendeeId);
        if (!m_partnerJoined) {
            desktopRoomLog(QStringLiteral("DesktopVideo: Partner joined (attendee=%1)").arg(attendeeId));
            // Stays true when that attendee leaves; together with an empty set it means that a
            // partner was here and has gone.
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
        endCall(SessionEndReason::completed);
    }
}

void DesktopVideoRoomController::onMediaDevices(bool camera, bool microphone)
{
    desktopRoomLog(QStringLiteral("DesktopVideo: Devices (camera=%1, microphone=%2)")
                       .arg(roomFlagText(camera), roomFlagText(microphone)));
    // Compared before the new value overwrites the old, so that the signal marks the loss of a
    // microphone and is not repeated while it stays missing.
    const bool microphoneWent = m_hasMicrophone && !microphone;
    m_hasCamera = camera;
    m_hasMicrophone = microphone;
    // A missing device shows as turned off; the page has already left it out.
    if (!camera)
        m_isVideoOff = true;
    if (!microphone)
        m_isMuted = true;
    // A device that comes back does not turn itself on: the off flags are only ever set here, and
    // the user has to toggle them.
    emit changed();
    if (microphoneWent)
        emit microphoneMissing();
}

// A running call ends with its results, as after a disconnect. Before that there is nothing to
// report, and the reason is shown as a loading error.
void DesktopVideoRoomController::onPageLost(const QString& reason)
{
    if (m_isLeaving || m_disposed)
        return;
    desktopRoomLog(QStringLiteral("DesktopVideo: Meeting page lost: ") + reason);
    if (m_isInCall) {
        endCall(SessionEndReason::disconnected);
        return;
    }
    if (m_joinTimeoutTimer)
        m_joinTimeoutTimer->stop();
    showError(QStringLiteral("Failed to load video component: ") + reason);
}

// Slashes at the end of the base are cut, so two of them do not double up before the path. Room id
// and token are percent-encoded here, "a b" becoming "a%20b", and fromEncoded takes the bytes as
// they are instead of encoding the percent signs again.
QUrl DesktopVideoRoomController::browserFallbackUrl(const QString& baseUrl, const QString& roomId, const QString& token)
{
    QByteArray address = baseUrl.toUtf8();
    while (address.endsWith('/'))
        address.chop(1);
    address += "/web/room?room_id=" + QUrl::toPercentEncoding(roomId) + "&token=" + QUrl::toPercentEncoding(token);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

// Hands the meeting to the system's browser and then asks for the room to be closed.
// closeRequested is emitted even if the browser could not be opened, as long as the controller
// still exists.
QCoro::Task<> DesktopVideoRoomController::openInBrowser()
{
    QPointer<DesktopVideoRoomController> self(this);
    if (m_localServer)
        m_localServer->close();
    const QString base = EnvConfig::apiBaseUrl();
    const QUrl url = browserFallbackUrl(base, m_inputs.roomId, m_inputs.token);
    // The logged address is built with an empty token, which keeps the real one out of the log.
    desktopRoomLog(QStringLiteral("DesktopVideo: Opening browser fallback: ")
        + browserFallbackUrl(base, m_inputs.roomId, QString()).toString(QUrl::FullyEncoded));
    // The token travels only to the backend itself, over https (or to the local fake backend).
    if (!MediaUrl::usable(url.toString(QUrl::FullyEncoded))) {
        desktopRoomLog(QStringLiteral("DesktopVideo: Failed to open browser: the backend address is not https"));
    } else {
        try {
            UrlLauncher& launcher = PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("launch"));
            // Until self is checked below, nothing after this wait may touch a member.
            const bool opened = co_await launcher.launch(url);
            if (!opened)
                desktopRoomLog(QStringLiteral("DesktopVideo: Failed to open browser: no handler took the address"));
        } catch (const std::exception& error) {
            desktopRoomLog(QStringLiteral("DesktopVideo: Failed to open browser: ") + QString::fromUtf8(error.what()));
        }
    }
    if (self)
        emit closeRequested();
}

// Runs a script in the page. The throw for a missing web view is caught a few lines down and
// logged, so the leaving paths can call this without knowing whether a page was ever made.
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

// Wraps type and data in the in-call envelope with the current time and lets the page send it.
void DesktopVideoRoomController::sendDataMessage(const QString& type, const Json& data)
{
    runJs(MeetingPageScript::sendDataMsg(InCallMessage::encode(type, data, Clock::instance().nowMs())));
}

// Null until the join has succeeded. After that one messenger is made and shared by all callers,
// who may keep it longer than the room lives.
std::shared_ptr<InCallMessenger> DesktopVideoRoomController::getMessenger()
{
    if (!m_isInCall)
        return nullptr;
    if (!m_messenger)
        m_messenger = std::make_shared<JsBridgeInCallMessenger>(
            [self = QPointer<DesktopVideoRoomController>(this)](const QString& type, const Json& data) {
                // A feature's send may finish after the room has gone.
                if (self)
                    self->sendDataMessage(type, data);
            });
    return m_messenger;
}

// Stops every timer before the page leaves, so that none of them can requeue, time out or open the
// browser afterwards. Calling it again only repeats the scripts.
void DesktopVideoRoomController::leavePage()
{
    cancelCallTimers();
    for (ClockTimer* timer : { m_joinTimeoutTimer, m_connectedFallbackTimer, m_partnerJoinTimer }) {
        if (timer)
            timer->stop();
    }
    runJs(QStringLiteral("stopModeration()"));
    runJs(QStringLiteral("leaveMeeting()"));
}

qint64 DesktopVideoRoomController::callElapsedMs() const
{
    // 0 before the call has begun, and never negative, even if the clock has been set back since.
    return m_callStartTime ? std::max<qint64>(0, Clock::instance().nowMs() - m_callStartTime->toMSecsSinceEpoch()) : 0;
}

// Minutes and seconds, cut down to whole seconds: 75500 ms gives 75 s and "01:15". Minutes do not
// roll over into hours, so 3725 s reads "62:05", and negative input reads "00:00".
QString DesktopVideoRoomController::formatDuration(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms / 1000);
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Looks up the subscription of the signed-in user and passes its tier to the coach. With no user,
// no token, no active subscription or a failed request, m_userTier keeps its value. self is
// checked after each wait, because the room may close in between.
QCoro::Task<> DesktopVideoRoomController::loadUserState()
{
    QPointer<DesktopVideoRoomController> self(this);
    try {
        const std::optional<QString> userId = co_await UserSession::instance().userId();
        if (!self)
            co_return;
        const std::optional<QString> token = co_await UserSession::instance().token();
        if (!self || !userId || userId->isEmpty() || !token || token->isEmpty())
            co_return;
        const Json reply = co_await SubscriptionService::checkSubscription(token, *userId);
        if (!self)
            co_return;
        const auto active = reply.find("active");
        if (active == reply.end() || !active->is_boolean() || !active->get<bool>())
            co_return;
        // Any value, read as lower-case text.
        const auto plan = reply.find("plan_type");
        QString planType;
        // A value that is not text is taken as its JSON form, so the number 5 becomes "5"; null
        // and absent leave the text empty.
        if (plan != reply.end() && !plan->is_null())
            planType = plan->is_string() ? plan->get<QString>() : QString::fromStdString(plan->dump());
        planType = planType.toLower();
        // "basic" is tested first and wins over the others. "Unlimited_Monthly" gives pro, while
        // an active plan with an unknown or empty name counts as basic.
        const SubscriptionTier tier = planType.contains(QLatin1String("basic")) ? SubscriptionTier::basic
            : planType.contains(QLatin1String("pro")) || planType.contains(QLatin1String("unlimited"))
            ? SubscriptionTier::pro
            : SubscriptionTier::basic;
        m_userTier = tier;
        emit changed();
        TalvioCoachService::instance().updateSubscriptionTier(tier);
    } catch (const std::exception&) {
        // The tier stays none.
    }
}

// An absent or empty saved name leaves m_localUserName as it was.
void DesktopVideoRoomController::loadLocalUserName()
{
    const std::optional<QString> name = Preferences::instance().getName();
    if (name && !name->isEmpty()) {
        m_localUserName = *name;
        emit changed();
    }
}

// The script's argument is the off state: true turns the camera off. If the page is not ready yet
// the script has no effect, and connectToMeeting sends an off state again before joining.
void DesktopVideoRoomController::toggleCamera()
{
    m_isVideoOff = !m_isVideoOff;
    emit changed();
    runJs(QStringLiteral("toggleVideo(%1)").arg(roomFlagText(m_isVideoOff)));
}

// As with the camera, true means muted, and a mute set too early is repeated before the join.
void DesktopVideoRoomController::toggleMute()
{
    m_isMuted = !m_isMuted;
    emit changed();
    runJs(QStringLiteral("toggleAudio(%1)").arg(roomFlagText(m_isMuted)));
}

void DesktopVideoRoomController::toggleControlsExpanded()
{
    m_controlsExpanded = !m_controlsExpanded;
    emit changed();
}

// False before the join, after leaving and in an unlimited call, where the timer does not run.
bool DesktopVideoRoomController::isCountingDown() const
{
    return m_callTimer && m_callTimer->isActive();
}

void DesktopVideoRoomController::cancelCallTimers()
{
    if (m_callTimer)
        m_callTimer->stop();
    if (m_partnerJoinTimer)
        m_partnerJoinTimer->stop();
}

// Also restarts the countdown after an extension, when tick may have stopped it at zero. An
// unlimited call gets no countdown.
void DesktopVideoRoomController::startCallTimer()
{
    if (m_isUnlimited || m_isLeaving)
        return;
    if (!m_callTimer) {
        m_callTimer = new ClockTimer(this);
        m_callTimer->setInterval(kTickMs);
        connect(m_callTimer, &ClockTimer::timeout, this, &DesktopVideoRoomController::tick);
    }
    // Stopping first makes the next tick come a whole interval from now.
    m_callTimer->stop();
    m_callTimer->start();
}

// Zero is shown for one full tick: at 1 the count drops to 0, and only the next tick stops the
// timer and opens the sheet.
void DesktopVideoRoomController::tick()
{
    if (m_remainingSeconds < 1) {
        m_callTimer->stop();
        if (!m_isTimesUpModalShowing)
            showTimesUpModal();
    } else {
        --m_remainingSeconds;
    }
    emit changed();
}

// Sets a given state where toggleCamera flips the current one, so pausing and resuming around the
// sheet cannot get out of step.
void DesktopVideoRoomController::setCameraOff(bool off)
{
    m_isVideoOff = off;
    emit changed();
    runJs(QStringLiteral("toggleVideo(%1)").arg(roomFlagText(off)));
}

// Pauses the camera and asks for the extension sheet. Both notifiers go back to false first, so
// that an extension from an earlier round is not taken for a new one.
void DesktopVideoRoomController::showTimesUpModal()
{
    m_isTimesUpModalShowing = true;
    m_partnerExtendedNotifier->setValue(false);
    m_partnerCommittedNotifier->setValue(false);
    runJs(QStringLiteral("setTimesUpState(true)"));
    // Remembered before the camera is switched off, since timesUpModalClosed may only turn on a
    // camera that was on before.
    m_videoOffBeforeTimesUp = m_isVideoOff;
    if (!m_isVideoOff) {
        setCameraOff(true);
        desktopRoomLog(QStringLiteral("DesktopVideo: Video paused for Times Up modal"));
    }
    emit extensionModalRequested(true);
}

// Undoes what showTimesUpModal did. A camera that was off beforehand stays off, and one that was
// turned on in the meantime needs nothing. Calls without an open sheet are ignored.
void DesktopVideoRoomController::timesUpModalClosed()
{
    if (!m_isTimesUpModalShowing)
        return;
    m_isTimesUpModalShowing = false;
    runJs(QStringLiteral("setTimesUpState(false)"));
    if (!m_videoOffBeforeTimesUp && m_isVideoOff) {
        setCameraOff(false);
        desktopRoomLog(QStringLiteral("DesktopVideo: Video resumed after Times Up modal"));
    }
    emit changed();
}

// Opens the sheet at the user's wish, with time still running. It stays closed while the time's-up
// sheet is showing or the room is being left.
void DesktopVideoRoomController::showExtensionModal()
{
    if (m_isTimesUpModalShowing || m_isLeaving)
        return;
    emit extensionModalRequested(false);
}

ExtensionModalOptions DesktopVideoRoomController::extensionModalOptions(bool timesUp)
{
    QPointer<DesktopVideoRoomController> self(this);
    // The sheet calls back after it has closed; the room may be gone by then.
    auto bound = [self](void (DesktopVideoRoomController::*action)()) {
        // Wraps a member function in a callback that does nothing once the controller has been
        // destroyed.
        return [self, action] {
            if (self)
                (self.data()->*action)();
        };
    };
    auto extend = [self](ArcadeExtension choice, bool coverBoth) {
        if (self)
            self->handleCoinExtension(choice, coverBoth);
    };
    ExtensionModalOptions options;
    options.userTier = m_userTier;
    // A one-to-one call: 70 s, no group modes.
    options.setRoom({});
    options.isPrivateRoom = m_inputs.isPrivateRoom;
    options.roomId = m_inputs.roomId;
    options.token = m_inputs.token;
    // A choice the sheet grants free is applied like a paid one, so the call never sits at 00:00
    // with the sheet closed.
    options.onExtend = extend;
    options.onExtendWithCoins = extend;
    options.onShowPaywall = bound(&DesktopVideoRoomController::showPaywall);
    options.onEndCall = bound(&DesktopVideoRoomController::handleExplicitEndCall);
    options.partnerExtendedNotifier = m_partnerExtendedNotifier;
    options.partnerCommittedNotifier = m_partnerCommittedNotifier;
    // The room applies the partner's extension itself, from the message.
    options.onPartnerExtended = [] {};
    // Only the sheet shown at zero gets a timeout; the one the user opens can stay up without
    // ending anything.
    if (timesUp)
        options.onTimeout = bound(&DesktopVideoRoomController::handleTimesUpTimeout);
    return options;
}

void DesktopVideoRoomController::showExtensionSuccessFor(const QString& message, bool unlimited)
{
    m_showExtensionSuccess = true;
    m_extensionSuccessIsUnlimited = unlimited;
    m_extensionSuccessMessage = message;
    emit changed();
    // The notice clears itself after this delay and emits changed() again, so the view needs no
    // timer of its own.
    Clock::instance().schedule(kExtensionSuccessMs, this, [this] {
        m_showExtensionSuccess = false;
        emit changed();
    });
}

// Applies the extension chosen on this side, shows the notice and then tells the partner. The
// partner's side receives it in handleExtensionMessage, where coverBoth decides whether it takes
// effect there too.
void DesktopVideoRoomController::handleCoinExtension(ArcadeExtension choice, bool coverBoth)
{
    const bool unlimited = choice == ArcadeExtension::unlimited;
    desktopRoomLog(QStringLiteral("DesktopVideo: Coin extension %1, coverBoth=%2")
                       .arg(unlimited                                      ? QStringLiteral("unlimited")
                               : choice == ArcadeExtension::fifteenMinutes ? QStringLiteral("fifteenMinutes")
                                                                           : QStringLiteral("thirtyMinutes"),
                           roomFlagText(coverBoth)));
    if (unlimited) {
        m_hasExtended = true;
        m_isUnlimited = true;
        if (m_callTimer)
            m_callTimer->stop();
    } else {
        ++m_extensionCount;
        m_remainingSeconds = kExtensionSeconds;
        m_hasExtended = false;
        // Needed because the countdown may have stopped at zero.
        startCallTimer();
    }
    showExtensionSuccessFor(unlimited ? QStringLiteral("Friend request sent!")
                                      : QStringLiteral("+%1 minutes added").arg(kExtensionSeconds / 60),
        unlimited);
    sendDataMessage(QString::fromLatin1(InCallMessage::kExtension),
        InCallMessage::extensionData(unlimited ? QStringLiteral("unlimited") : QStringLiteral("fifteenMinutes"),
            coverBoth, Clock::instance().nowMs()));
}

// Passes false because the partner was here: the new search shows no no-show message.
void DesktopVideoRoomController::handleTimesUpTimeout()
{
    requeueForMatchmaking(false);
}

void DesktopVideoRoomController::handleExplicitEndCall()
{
    endCall(SessionEndReason::completed);
}

void DesktopVideoRoomController::showPaywall()
{
    if (FeatureFlags::isMonetizationFullUiEnabled())
        emit paywallRequested();
}

// Takes in the partner's extension. With coverBoth it is applied to this side as well; without it
// the partner has paid only for themselves, so the time here does not change and only the
// committed notifier is set. Members of the wrong type throw JsonFormatError to the caller.
void DesktopVideoRoomController::handleExtensionMessage(const Json& data)
{
    const std::optional<QString> type = pageTextMember(data, "extensionType");
    requirePageBool(data, "coverBoth");
    if (!type)
        return;
    const bool coverBoth = pageFlag(data, "coverBoth");
    desktopRoomLog(
        QStringLiteral("DesktopVideo: Partner extended! type=%1, coverBoth=%2").arg(*type, roomFlagText(coverBoth)));
    if (coverBoth) {
        m_partnerExtendedNotifier->setValue(true);
        applyPartnerExtension(*type);
    } else {
        m_partnerCommittedNotifier->setValue(true);
    }
}

// "unlimited" ends the countdown for good. Every other type restarts it at kExtensionSeconds.
void DesktopVideoRoomController::applyPartnerExtension(const QString& extensionType)
{
    if (extensionType == QLatin1String("unlimited")) {
        m_isUnlimited = true;
        if (m_callTimer)
            m_callTimer->stop();
        showExtensionSuccessFor(QStringLiteral("Friend request received!"), true);
    } else {
        ++m_extensionCount;
        m_remainingSeconds = kExtensionSeconds;
        m_hasExtended = false;
        startCallTimer();
        showExtensionSuccessFor(QStringLiteral("Your match covered your fee! +15 min"), false);
    }
}

// Leaving the call sends an end-call message in turn; a side that is already ending drops it here.
void DesktopVideoRoomController::handleEndCallMessage()
{
    if (!m_isEnding)
        endCall(SessionEndReason::completed);
}

// Describes the call as it stands now: duration and end time are taken at the moment of this call.
// The room id serves as session id too, and without a matched user the list of participants stays
// empty.
VideoSessionResult DesktopVideoRoomController::sessionResult(SessionEndReason reason) const
{
    VideoSessionResult result;
    result.sessionId = m_inputs.roomId;
    result.roomId = m_inputs.roomId;
    result.durationMs = callElapsedMs();
    result.reason = reason;
    if (m_inputs.matchedUserId)
        result.participants = QStringList { *m_inputs.matchedUserId };
    result.endTime = Clock::instance().now();
    result.partnerId = m_inputs.matchedUserId;
    result.partnerName = m_inputs.partnerName;
    return result;
}

// The regular end of a call. It runs only if nothing has begun to leave yet, and ended() goes out
// last, when the page, the partner and the backend have been told.
void DesktopVideoRoomController::endCall(SessionEndReason reason)
{
    if (m_isEnding || m_isLeaving)
        return;
    desktopRoomLog(QStringLiteral("DesktopVideo: Ending call (reason=%1)").arg(sessionEndReasonName(reason)));
    leaveCall();
    emit changed();
    emit ended(sessionResult(reason));
}

// Leaves like endCall but emits no ended(), so no results open while the program is closing.
// leaveBackendRoom holds the exit until its request is done.
void DesktopVideoRoomController::leaveForQuit()
{
    if (m_isEnding || m_isLeaving || m_disposed)
        return;
    desktopRoomLog(QStringLiteral("DesktopVideo: Leaving the call as the app quits"));
    leaveCall();
    emit changed();
}

void DesktopVideoRoomController::leaveCall()
{
    // Both flags are set before anything is sent, so an event caused by leaving finds the room
    // already on its way out.
    m_isEnding = true;
    m_isLeaving = true;
    cancelCallTimers();
    TalvioCoachService::instance().forceStop();
    const qint64 now = Clock::instance().nowMs();
    // Has to go out before leavePage, because the message travels through the meeting that
    // leavePage leaves.
    sendDataMessage(QString::fromLatin1(InCallMessage::kEndCall), InCallMessage::endCallData(now));
    leavePage();
    // Not awaited: the results do not wait for the backend.
    leaveBackendRoom(m_inputs.roomId, m_inputs.token);
}

QCoro::Task<> DesktopVideoRoomController::requeueForMatchmaking(bool showPartnerNoShowMessage)
{
    if (m_isLeaving)
        co_return;
    // Set before leavePage, so that the disconnect this causes is not taken for the end of the
    // call.
    m_isLeaving = true;
    desktopRoomLog(QStringLiteral("DesktopVideo: Leaving to search again (partnerNoShow=%1)")
                       .arg(roomFlagText(showPartnerNoShowMessage)));
    leavePage();
    leaveBackendRoom(m_inputs.roomId, m_inputs.token);
    emit changed();

    QPointer<DesktopVideoRoomController> self(this);
    // Has no parent, because it may have to outlive this controller while the search request is
    // under way.
    auto* service = new MatchmakingService;
    // A plain search: no interests, every preference at its default.
    const MatchmakingJoinResult joined = co_await service->startMatchmaking(QStringList(), m_inputs.token);
    if (joined == MatchmakingJoinResult::success) {
        if (self) {
            // From here on the receiver of the signal has the service in its hands; this coroutine
            // neither disposes nor deletes it.
            emit requeued(service, showPartnerNoShowMessage);
            co_return;
        }
        // Queued with no screen to show it: leave again rather than stay queued unseen.
        MatchmakingService::release(service, QStringLiteral("screen_disposed"), m_inputs.token);
        co_return;
    }
    if (!self) {
        service->dispose();
        service->deleteLater();
        co_return;
    }
    // The search could not start. The service is given up and the user gets the results of the
    // call just left.
    service->dispose();
    service->deleteLater();
    emit ended(sessionResult(SessionEndReason::completed));
}

// Ends the call with a message in place of results: ended() is not emitted, and the text stays in
// m_errorMessage for the view to show. Unlike leaveCall it sends the partner no end-call message.
void DesktopVideoRoomController::removeForViolations(const QString& message)
{
    // The call is over for good: nothing may end, requeue or reconnect it afterwards.
    m_isEnding = true;
    m_isLeaving = true;
    m_isConnecting = false;
    m_errorMessage = message;
    cancelCallTimers();
    leavePage();
    TalvioCoachService::instance().forceStop();
    leaveBackendRoom(m_inputs.roomId, m_inputs.token);
    emit changed();
}

// Ends the connecting phase, which also keeps the ready fallback and the join timeout from acting
// later. The page and the server are left as they are.
void DesktopVideoRoomController::showError(const QString& message)
{
    m_isConnecting = false;
    m_errorMessage = message;
    emit changed();
}

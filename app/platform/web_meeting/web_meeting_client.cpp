#include "app/platform/web_meeting/web_meeting_client.h"

#include "app/platform/meeting_page_host.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/video_frame_sink.h"
#include "app/platform/web_meeting/web_meeting_frame.h"
#include "app/services/call/meeting_page.h"
#include "app/services/call/meeting_page_server.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>
#include <QUrl>

#include <QCoro/QCoroSignal>

namespace {

constexpr char kMeetingClientPageAsset[] = ":/assets/meeting_client.html";
// Reply ids of the page's calls that no operation waits for; operations count from 1.
constexpr qint64 kPingId = 0;
constexpr qint64 kUnansweredId = -1;

void webMeetingLog(const QString& line)
{
    qDebug().noquote() << QStringLiteral("[WebMeetingClient] ") + line;
}

// The meeting and attendee records in the shape the SDK takes them.
Json meetingRecord(const MeetingJoinInfo::Meeting& meeting)
{
    return Json { { "Meeting",
        { { "MeetingId", meeting.meetingId }, { "ExternalMeetingId", meeting.externalMeetingId },
            { "MediaRegion", meeting.mediaRegion },
            { "MediaPlacement",
                { { "AudioHostUrl", meeting.audioHostUrl }, { "AudioFallbackUrl", meeting.audioFallbackUrl },
                    { "SignalingUrl", meeting.signalingUrl }, { "TurnControlUrl", meeting.turnControlUrl } } } } } };
}

Json attendeeRecord(const MeetingJoinInfo::Attendee& attendee)
{
    return Json { { "Attendee",
        { { "ExternalUserId", attendee.externalUserId }, { "AttendeeId", attendee.attendeeId },
            { "JoinToken", attendee.joinToken } } } };
}

// An operation's arguments when it takes one. (Built outside the coroutines: GCC 12 cannot keep a
// braced list's array across a co_await.)
Json oneArgument(Json argument)
{
    Json arguments = Json::array();
    arguments.push_back(std::move(argument));
    return arguments;
}

// An attendee as it enters the map: its video off, joined now.
MeetingAttendee arrivingAttendee(const QString& attendeeId, const QString& externalUserId, bool muted)
{
    return MeetingAttendee {
        .attendeeId = attendeeId,
        .externalUserId = externalUserId,
        .isMuted = muted,
        .isVideoOn = false,
        .videoTileId = std::nullopt,
        .joinedAt = Clock::instance().now(),
    };
}

QString webMeetingText(const Json& event, const char* key)
{
    const Json value = WireJson::valueOr(event, key, "");
    return value.is_string() ? value.get<QString>() : QString();
}

} // namespace

// One operation's reply, awaited by the operation's coroutine.
class WebMeetingReplyWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<WebMeetingReply> reply;

signals:
    void settled();
};

WebMeetingClient::WebMeetingClient(PageFactory factory, QObject* parent)
    : MeetingClientPlugin(QString::fromLatin1(kChannel), parent)
    , m_factory(std::move(factory))
{
}

WebMeetingClient::~WebMeetingClient()
{
    // Operations still waiting hear of it once the client is gone, so that none of them touches it.
    for (const auto& [id, pending] : std::exchange(m_pending, {})) {
        Clock::instance().schedule(0, nullptr, [pending] {
            pending->reply
                = Reply { .ok = false, .value = nullptr, .error = QStringLiteral("The meeting client is gone") };
            emit pending->settled();
        });
    }
}

bool WebMeetingClient::ensurePage()
{
    if (m_page)
        return true;
    if (m_factory) {
        m_page = m_factory();
    } else if (auto* pages = PluginRegistry::instance().find<MeetingPagePlugin>()) {
        m_page = pages->createHiddenHost();
    }
    if (!m_page) {
        webMeetingLog(QStringLiteral("No web engine to hold the meeting"));
        return false;
    }
    const MeetingPage::Loaded loaded = MeetingPage::loadPage(QString::fromLatin1(kMeetingClientPageAsset));
    // In development the stand-in meeting service is the fake backend: the page may reach it (its
    // leave among the rest).
    m_server = loaded.page ? std::make_unique<MeetingPageServer>(*loaded.page, MeetingPage::serviceConnectSource())
                           : nullptr;
    const quint16 port = m_server ? m_server->listen() : 0;
    if (port == 0) {
        webMeetingLog(loaded.page ? QStringLiteral("Could not serve the meeting page") : loaded.error);
        m_page.reset();
        m_server.reset();
        return false;
    }
    MeetingPageHost* page = m_page.get();
    connect(page, &MeetingPageHost::messagePosted, this, &WebMeetingClient::onPageMessage);
    connect(page, &MeetingPageHost::consoleMessage, this, &WebMeetingClient::onConsole);
    connect(page, &MeetingPageHost::renderProcessGone, this,
        [this] { endAsDisconnection(QStringLiteral("The meeting page crashed")); });
    connect(page, &MeetingPageHost::loadFinished, this, [this](bool ok) {
        if (!ok)
            endAsDisconnection(QStringLiteral("The meeting page did not load"));
    });
    m_watchdog = new ClockTimer(this);
    m_watchdog->setInterval(kPingIntervalMs);
    connect(m_watchdog, &ClockTimer::timeout, this, &WebMeetingClient::ping);
    m_watchdog->start();
    m_page->load(m_server->pageUrl(QStringLiteral("meeting-client.html")));
    return true;
}

void WebMeetingClient::dropPage(const QString& reason)
{
    if (!m_page)
        return;
    // The watchdog may be the sender of the signal being handled.
    m_watchdog->stop();
    m_watchdog->deleteLater();
    m_watchdog = nullptr;
    m_ready = false;
    m_awaitingPing = false;
    m_queued.clear();
    MeetingPageHost* page = m_page.release();
    disconnect(page, nullptr, this, nullptr);
    // The page may be the sender of the signal being handled.
    page->deleteLater();
    m_server.reset();
    const std::map<qint64, std::shared_ptr<WebMeetingReplyWaiter>> pending = std::exchange(m_pending, {});
    for (const auto& [id, reply] : pending) {
        reply->reply = Reply { .ok = false, .value = nullptr, .error = reason };
        emit reply->settled();
    }
}

QCoro::Task<WebMeetingClient::Reply> WebMeetingClient::call(QString operation, Json arguments, qint64 timeoutMs)
{
    if (!ensurePage())
        co_return Reply { .ok = false, .value = nullptr, .error = QStringLiteral("No meeting page on this machine") };
    const qint64 id = m_nextId++;
    auto pending = std::make_shared<WebMeetingReplyWaiter>();
    m_pending.emplace(id, pending);
    ClockTimer::singleShot(timeoutMs, pending.get(), [self = QPointer<WebMeetingClient>(this), id] {
        if (self)
            self->settle(id,
                Reply { .ok = false,
                    .value = nullptr,
                    .error = QStringLiteral("The meeting page did not answer"),
                    .timedOut = true });
    });
    Json run = Json::array();
    run.push_back(operation);
    run.push_back(id);
    for (const Json& argument : arguments)
        run.push_back(argument);
    runScript(QStringLiteral("meetingClient.run(%1)").arg(WireJson::dump(run)));
    if (!pending->reply)
        co_await qCoro(pending.get(), &WebMeetingReplyWaiter::settled);
    co_return *pending->reply;
}

void WebMeetingClient::settle(qint64 id, Reply reply)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    const std::shared_ptr<WebMeetingReplyWaiter> pending = it->second;
    m_pending.erase(it);
    pending->reply = std::move(reply);
    emit pending->settled();
}

void WebMeetingClient::runScript(const QString& script)
{
    if (m_ready)
        m_page->runJavaScript(script);
    else
        m_queued.append(script);
}

void WebMeetingClient::ping()
{
    if (!m_ready)
        return;
    if (m_awaitingPing) {
        endAsDisconnection(QStringLiteral("The meeting page stopped answering"));
        return;
    }
    m_awaitingPing = true;
    m_page->runJavaScript(QStringLiteral("meetingClient.run([\"ping\",%1])").arg(kPingId));
}

void WebMeetingClient::configure(const MeetingJoinInfo& info)
{
    m_info = info;
    m_joinTimedOut = false;
    m_devices = {};
    m_localAttendeeId = info.attendee.attendeeId;
    // Joined muted: the call unmutes once it is on.
    m_attendees = { arrivingAttendee(info.attendee.attendeeId, info.attendee.externalUserId, true) };
    ensurePage();
    announce();
}

QCoro::Task<MeetingResult<bool>> WebMeetingClient::join()
{
    if (!m_info)
        co_return MeetingResult<bool>::failed(QStringLiteral("No meeting configured"));
    if (m_joinTimedOut) {
        webMeetingLog(QStringLiteral("The meeting did not start in time: the join is refused"));
        co_return MeetingResult<bool>::ok(false);
    }
    QPointer<WebMeetingClient> self(this);
    Json records = Json::array();
    records.push_back(WireJson::dump(meetingRecord(m_info->meeting)));
    records.push_back(WireJson::dump(attendeeRecord(m_info->attendee)));
    const Reply reply = co_await call(QStringLiteral("join"), std::move(records), kJoinTimeoutMs);
    if (!self)
        co_return MeetingResult<bool>::failed(QStringLiteral("The meeting client is gone"));
    if (reply.timedOut) {
        // A page that never starts the meeting is not waited for again: it goes, and the joins
        // that follow are refused at once.
        webMeetingLog(QStringLiteral("The meeting did not start within %1 s").arg(kJoinTimeoutMs / 1000));
        m_joinTimedOut = true;
        dropPage(QStringLiteral("The meeting did not start"));
        co_return MeetingResult<bool>::ok(false);
    }
    if (!reply.ok) {
        webMeetingLog(QStringLiteral("Join failed: ") + reply.error);
        co_return MeetingResult<bool>::failed(reply.error);
    }
    const bool joined = reply.value == Json(true);
    if (joined)
        m_active = true;
    else
        webMeetingLog(QStringLiteral("The meeting refused the join: ") + reply.error);
    co_return MeetingResult<bool>::ok(joined);
}

QCoro::Task<MeetingResult<bool>> WebMeetingClient::stop()
{
    m_joinTimedOut = false;
    if (!m_page)
        co_return MeetingResult<bool>::ok(std::exchange(m_active, false));
    QPointer<WebMeetingClient> self(this);
    const bool wasActive = m_active;
    const Reply reply = co_await call(QStringLiteral("stop"), Json::array(), kOperationTimeoutMs);
    if (!self)
        co_return MeetingResult<bool>::ok(true);
    const bool left = wasActive || reply.value == Json(true);
    // Whatever the page answered, it goes: closing it ends its meeting and its media.
    dropPage(QStringLiteral("The meeting was stopped"));
    leaveMeeting();
    co_return MeetingResult<bool>::ok(left);
}

QCoro::Task<MeetingResult<>> WebMeetingClient::toggleLocalVideo()
{
    return toggleLocal(QStringLiteral("video"), &MeetingAttendee::isVideoOn);
}

QCoro::Task<MeetingResult<>> WebMeetingClient::toggleMute()
{
    return toggleLocal(QStringLiteral("mute"), &MeetingAttendee::isMuted);
}

QCoro::Task<MeetingResult<>> WebMeetingClient::toggleLocal(QString operation, bool MeetingAttendee::*flag)
{
    const MeetingAttendee* local = findAttendee(m_localAttendeeId);
    if (!m_page || !local)
        co_return MeetingResult<>::failed(QStringLiteral("Not in a meeting"));
    const bool wanted = !(local->*flag);
    QPointer<WebMeetingClient> self(this);
    const Reply reply = co_await call(operation, oneArgument(wanted), kOperationTimeoutMs);
    if (!self)
        co_return MeetingResult<>::failed(QStringLiteral("The meeting client is gone"));
    if (!reply.ok)
        co_return MeetingResult<>::failed(reply.error);
    if (MeetingAttendee* attendee = findAttendee(m_localAttendeeId)) {
        // The page answers with the state the SDK reports now.
        attendee->*flag = reply.value.is_boolean() ? reply.value.get<bool>() : wanted;
        if (!attendee->isVideoOn)
            attendee->videoTileId.reset();
    }
    announce();
    co_return MeetingResult<>::ok();
}

QCoro::Task<bool> WebMeetingClient::muteStatus()
{
    const MeetingAttendee* local = findAttendee(m_localAttendeeId);
    co_return local ? local->isMuted : true;
}

QCoro::Task<bool> WebMeetingClient::isVideoOn()
{
    const MeetingAttendee* local = findAttendee(m_localAttendeeId);
    co_return local ? local->isVideoOn : false;
}

QCoro::Task<MeetingResult<bool>> WebMeetingClient::sendMessage(QString text)
{
    if (!m_page)
        co_return MeetingResult<bool>::ok(false);
    const Reply reply = co_await call(QStringLiteral("send"), oneArgument(Json(text)), kOperationTimeoutMs);
    if (!reply.ok)
        co_return MeetingResult<bool>::failed(reply.error);
    co_return MeetingResult<bool>::ok(reply.value == Json(true));
}

void WebMeetingClient::bindVideoTile(int tileId, VideoFrameSink* sink)
{
    const bool wasBound = m_sinks.contains(tileId);
    if (sink)
        m_sinks.insert(tileId, sink);
    else
        m_sinks.remove(tileId);
    if (m_page && wasBound != bool(sink))
        sendBinding(tileId, bool(sink));
}

void WebMeetingClient::sendBinding(int tileId, bool bound)
{
    // The page answers a binding at once; nobody waits for it.
    runScript(QStringLiteral("meetingClient.run([\"bind\",%1,%2,%3])")
                  .arg(kUnansweredId)
                  .arg(tileId)
                  .arg(bound ? QLatin1String("true") : QLatin1String("false")));
}

void WebMeetingClient::onPageMessage(const QString& text)
{
    const std::optional<Json> event = WireJson::tryParse(text.toUtf8());
    if (!event || !event->is_object())
        return;
    const QString name = webMeetingText(*event, "event");
    if (name == QLatin1String("frame")) {
        onFrame(*event);
    } else if (name == QLatin1String("reply")) {
        const qint64 id = WireJson::wholeNumber(WireJson::valueOr(*event, "id", nullptr)).value_or(-1);
        if (id == kPingId)
            m_awaitingPing = false;
        if (id <= 0)
            return;
        settle(id,
            Reply { .ok = WireJson::valueOr(*event, "ok", false) == Json(true),
                .value = WireJson::valueOr(*event, "value", nullptr),
                .error = webMeetingText(*event, "error") });
    } else if (name == QLatin1String("ready")) {
        m_ready = true;
        for (auto it = m_sinks.cbegin(); it != m_sinks.cend(); ++it)
            sendBinding(it.key(), true);
        const QStringList queued = std::exchange(m_queued, {});
        for (const QString& script : queued)
            m_page->runJavaScript(script);
    } else if (name == QLatin1String("attendee")) {
        onAttendee(*event);
    } else if (name == QLatin1String("volume")) {
        onVolume(*event);
    } else if (name == QLatin1String("tile")) {
        onTile(*event);
    } else if (name == QLatin1String("tileRemoved")) {
        onTileRemoved(*event);
    } else if (name == QLatin1String("data")) {
        onData(*event);
    } else if (name == QLatin1String("devices")) {
        onDevices(*event);
    } else if (name == QLatin1String("stopped") && m_active) {
        endAsDisconnection(QStringLiteral("The meeting ended by itself: ") + webMeetingText(*event, "code"));
    }
}

void WebMeetingClient::onAttendee(const Json& event)
{
    const QString attendeeId = webMeetingText(event, "attendeeId");
    if (attendeeId.isEmpty() || attendeeId == m_localAttendeeId)
        return;
    if (WireJson::valueOr(event, "present", false) == Json(true)) {
        if (!findAttendee(attendeeId))
            m_attendees.append(arrivingAttendee(attendeeId, webMeetingText(event, "externalUserId"), false));
    } else {
        m_attendees.removeIf([&](const MeetingAttendee& attendee) { return attendee.attendeeId == attendeeId; });
    }
    announce();
}

void WebMeetingClient::onVolume(const Json& event)
{
    const Json muted = WireJson::valueOr(event, "muted", nullptr);
    MeetingAttendee* attendee = findAttendee(webMeetingText(event, "attendeeId"));
    if (!attendee || !muted.is_boolean())
        return;
    attendee->isMuted = muted.get<bool>();
    announce();
}

void WebMeetingClient::onTile(const Json& event)
{
    const std::optional<qint64> tileId = WireJson::wholeNumber(WireJson::valueOr(event, "tileId", nullptr));
    const bool local = WireJson::valueOr(event, "local", false) == Json(true);
    const QString attendeeId = local ? m_localAttendeeId : webMeetingText(event, "attendeeId");
    if (!tileId || attendeeId.isEmpty())
        return;
    // A tile may come before its attendee's presence.
    if (!findAttendee(attendeeId))
        m_attendees.append(arrivingAttendee(attendeeId, webMeetingText(event, "externalUserId"), false));
    MeetingAttendee* attendee = findAttendee(attendeeId);
    attendee->videoTileId = int(*tileId);
    attendee->isVideoOn = true;
    announce();
}

void WebMeetingClient::onTileRemoved(const Json& event)
{
    const std::optional<qint64> tileId = WireJson::wholeNumber(WireJson::valueOr(event, "tileId", nullptr));
    MeetingAttendee* attendee = tileId ? attendeeWithTile(int(*tileId)) : nullptr;
    if (!attendee)
        return;
    attendee->videoTileId.reset();
    attendee->isVideoOn = false;
    announce();
}

void WebMeetingClient::onData(const Json& event)
{
    const Json text = WireJson::valueOr(event, "text", nullptr);
    if (!text.is_string()) {
        emit messageReceived(std::nullopt);
        return;
    }
    emit messageReceived(MeetingDataMessage {
        .senderAttendeeId = webMeetingText(event, "senderAttendeeId"),
        .senderExternalUserId = webMeetingText(event, "senderExternalUserId"),
        .text = text.get<QString>(),
    });
}

void WebMeetingClient::onDevices(const Json& event)
{
    const auto present = [&](const char* key, bool held) {
        const Json value = WireJson::valueOr(event, key, nullptr);
        return value.is_boolean() ? value.get<bool>() : held;
    };
    const MeetingDevices devices { .camera = present("camera", m_devices.camera),
        .microphone = present("microphone", m_devices.microphone) };
    if (devices == m_devices)
        return;
    m_devices = devices;
    webMeetingLog(QStringLiteral("Devices: camera=%1, microphone=%2")
                      .arg(devices.camera ? QLatin1String("yes") : QLatin1String("none"),
                          devices.microphone ? QLatin1String("yes") : QLatin1String("none")));
    emit devicesChanged(devices);
}

void WebMeetingClient::onFrame(const Json& event)
{
    const std::optional<qint64> tileId = WireJson::wholeNumber(WireJson::valueOr(event, "tileId", nullptr));
    if (!tileId)
        return;
    const auto it = m_sinks.constFind(int(*tileId));
    // A tile unbound since the page drew it: the frame is dropped.
    if (it == m_sinks.cend())
        return;
    VideoFrameSink* sink = it.value();
    if (!sink) {
        // Its sink is gone without an unbinding: the page stops sending.
        m_sinks.remove(int(*tileId));
        sendBinding(int(*tileId), false);
        return;
    }
    const Json data = WireJson::valueOr(event, "data", nullptr);
    if (!data.is_string())
        return;
    const std::string& base64 = data.get_ref<const std::string&>();
    const QImage frame = WebMeetingFrame::decode(QByteArrayView(base64.data(), qsizetype(base64.size())));
    if (!frame.isNull())
        sink->setFrame(frame);
}

void WebMeetingClient::onConsole(const QString& text) const
{
    // The page never writes the join token; should a line hold it all the same, it is cut out.
    webMeetingLog(
        QStringLiteral("page: ") + MeetingPage::consoleLine(text, m_info ? m_info->attendee.joinToken : QString()));
}

void WebMeetingClient::endAsDisconnection(const QString& reason)
{
    if (!m_page)
        return;
    webMeetingLog(reason + QStringLiteral(" - the meeting is lost"));
    const bool wasActive = m_active;
    dropPage(reason);
    m_active = false;
    // The call hears of the loss before the remote attendees leave the map, so that it takes
    // their going for the connection's and not for their own.
    QPointer<WebMeetingClient> self(this);
    if (wasActive)
        emit meetingLost(reason);
    if (self)
        leaveMeeting();
}

void WebMeetingClient::leaveMeeting()
{
    m_active = false;
    m_attendees.removeIf([this](const MeetingAttendee& attendee) { return attendee.attendeeId != m_localAttendeeId; });
    if (MeetingAttendee* local = findAttendee(m_localAttendeeId)) {
        local->isVideoOn = false;
        local->videoTileId.reset();
    }
    announce();
}

MeetingAttendee* WebMeetingClient::findAttendee(const QString& attendeeId)
{
    for (MeetingAttendee& attendee : m_attendees) {
        if (attendee.attendeeId == attendeeId)
            return &attendee;
    }
    return nullptr;
}

MeetingAttendee* WebMeetingClient::attendeeWithTile(int tileId)
{
    for (MeetingAttendee& attendee : m_attendees) {
        if (attendee.videoTileId == tileId)
            return &attendee;
    }
    return nullptr;
}

void WebMeetingClient::announce()
{
    if (m_attendees == m_announced)
        return;
    m_announced = m_attendees;
    emit attendeesChanged(m_attendees);
}

#include "web_meeting_client.moc"

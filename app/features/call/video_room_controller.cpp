/*
 * Runs one call from joining to teardown: it fetches credentials, drives a ChimeService it owns,
 * and turns engine, attendee and network events into state that listeners read after changed().
 * initializeChime() performs the join, and once that succeeds the watchers for partner, video,
 * quality and network start; disposeChime() stops them. The countdown is separate:
 * startCallTimer() begins it, and its ticks take no time off while the call is unhealthy.
 * Coroutines may outlast the controller or the engine, so they check what is still there before
 * touching state after a wait.
 */
#include "app/features/call/video_room_controller.h"

#include "app/platform/plugin_registry.h"
#include "app/services/api/video_chat_api.h"
#include "app/utils/exception_text.h"
#include "app/utils/flag_notifier.h"
#include "app/utils/log_redaction.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QDebug>
#include <QMetaEnum>

#include <algorithm>
#include <exception>

namespace {

// Each tick takes one whole second off m_callDuration, so the countdown keeps real time only with
// 1000 here. The reconnect ticker counts up in the same way.
constexpr qint64 kRoomCountdownTickMs = 1000;
constexpr qint64 kRoomPartnerJoinTimeoutMs = 30'000;
constexpr qint64 kRoomVideoHealthMs = 5000;
// With a check every 5 seconds, a lasting problem leads to recovery at the third check, 10 to 15
// seconds after it began.
constexpr int kRoomVideoHealthMaxFailures = 3;
constexpr qint64 kRoomQualityPollMs = 3000;
constexpr qint64 kRoomReconnectTickMs = 1000;
constexpr qint64 kRoomAfterJoinMs = 500;
constexpr qint64 kRoomAfterVideoMs = 500;
constexpr qint64 kRoomVideoSettleMs = 300;
constexpr qint64 kRoomRecoveryPauseMs = 300;

void roomLog(const QString& line)
{
    qDebug().noquote() << line;
}

QString roomFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Needs an enum registered with Qt's meta-object system. A value without a key gives an empty
// name.
template <class Enum> QString roomLevelName(Enum level)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(level)));
}

// The controller's level of the engine's level's name; a name it lacks reads as excellent.
VideoRoomController::ConnectionQuality roomQualityFor(ChimeService::ConnectionQuality engineLevel)
{
    // Matched by name and not by number, so the two enums may order their levels differently.
    const QByteArray name = roomLevelName(engineLevel).toLatin1();
    bool known = false;
    const int level
        = QMetaEnum::fromType<VideoRoomController::ConnectionQuality>().keyToValue(name.constData(), &known);
    return known ? VideoRoomController::ConnectionQuality(level) : VideoRoomController::ConnectionQuality::excellent;
}

// The pointer leads into the given map, so that map must outlive it: pass a named one, not a
// temporary. Null when the id is not found.
const MeetingAttendee* roomAttendee(const MeetingAttendeeMap& attendees, const QString& attendeeId)
{
    const auto found = std::find_if(attendees.begin(), attendees.end(),
        [&](const MeetingAttendee& attendee) { return attendee.attendeeId == attendeeId; });
    return found == attendees.end() ? nullptr : &*found;
}

} // namespace

VideoRoomController::VideoRoomController(Inputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_callTimer(new ClockTimer(this))
    , m_partnerJoinTimer(new ClockTimer(this))
    , m_videoHealthTimer(new ClockTimer(this))
    , m_qualityTimer(new ClockTimer(this))
    , m_reconnectTimer(new ClockTimer(this))
    , m_partnerExtendedNotifier(new FlagNotifier(this))
    , m_partnerCommittedNotifier(new FlagNotifier(this))
{
    // Both a room id and a token are needed. Without them no engine is created: initializeChime()
    // returns at once and the toggles just flip the local flags.
    m_isRealCall = m_inputs.roomId && !m_inputs.roomId->isEmpty() && m_inputs.token && !m_inputs.token->isEmpty();
    m_callTimer->setInterval(kRoomCountdownTickMs);
    connect(m_callTimer, &ClockTimer::timeout, this, &VideoRoomController::tickCallTimer);
    m_partnerJoinTimer->setSingleShot(true);
    m_partnerJoinTimer->setInterval(kRoomPartnerJoinTimeoutMs);
    connect(m_partnerJoinTimer, &ClockTimer::timeout, this, [this] {
        // A partner who came, or came and left, must not lead to requeueing if a timeout is still
        // delivered.
        if (!mounted() || m_partnerJoined || m_partnerLeft)
            return;
        roomLog(QStringLiteral("⏱️ VideoRoomController: Partner join timeout expired - auto-requeueing"));
        if (m_inputs.onPartnerJoinTimeout)
            m_inputs.onPartnerJoinTimeout();
    });
    m_videoHealthTimer->setInterval(kRoomVideoHealthMs);
    connect(m_videoHealthTimer, &ClockTimer::timeout, this, &VideoRoomController::checkVideoHealth);
    m_qualityTimer->setInterval(kRoomQualityPollMs);
    connect(m_qualityTimer, &ClockTimer::timeout, this, &VideoRoomController::onChimeServiceUpdate);
    m_reconnectTimer->setInterval(kRoomReconnectTickMs);
    connect(m_reconnectTimer, &ClockTimer::timeout, this, [this] {
        if (!mounted())
            return;
        // Counts ticks since startReconnecting(), which sets it to 0 and starts this timer.
        ++m_reconnectingSeconds;
        notify();
    });
}

VideoRoomController::~VideoRoomController()
{
    // Does nothing if the owner has called dispose() before.
    dispose();
}

// Static and given a QPointer because the controller may be destroyed by now, when a member
// function could no longer be called on it. The null test must therefore come first.
bool VideoRoomController::stillShown(const QPointer<VideoRoomController>& self)
{
    return self && !self->m_disposed && self->mounted();
}

// Without an isMounted callback, the controller counts as mounted until it is disposed.
bool VideoRoomController::mounted() const
{
    return !m_disposed && (!m_inputs.isMounted || m_inputs.isMounted());
}

void VideoRoomController::notify()
{
    if (!m_disposed)
        emit changed();
}

// Looked up anew at each use and null when no such plugin is found, so callers have to test the
// result.
MeetingClientPlugin* VideoRoomController::meeting() const
{
    return PluginRegistry::instance().find<MeetingClientPlugin>();
}

// ---- notifying setters ----

void VideoRoomController::setMicEnabled(bool enabled)
{
    m_isMicEnabled = enabled;
    notify();
}

// Sets the flag and notifies, but does not reach the engine; toggleVideo() switches the camera.
void VideoRoomController::setVideoEnabled(bool enabled)
{
    m_isVideoEnabled = enabled;
    notify();
}

// Notifies even when the value is the same; onChimeServiceUpdate() drops equal levels before it
// gets here.
void VideoRoomController::setConnectionQuality(ConnectionQuality quality)
{
    m_connectionQuality = quality;
    notify();
}

void VideoRoomController::setPartnerVideoRefreshKey(int key)
{
    m_partnerVideoRefreshKey = key;
    notify();
}

void VideoRoomController::setCallDuration(std::chrono::seconds duration)
{
    m_callDuration = duration;
    notify();
}

// ---- joining ----

QCoro::Task<> VideoRoomController::initializeChime()
{
    if (!m_isRealCall || m_disposed)
        co_return;
    // A second call during a join returns at once and does not wait for the first one.
    if (m_isInitializing) {
        roomLog(QStringLiteral("⚠️ VideoRoomController: Chime already initializing, skipping"));
        co_return;
    }
    m_isInitializing = true;
    QPointer<VideoRoomController> self(this);
    co_await joinCall();
    // The controller may have been destroyed during the wait, and then its member must not be
    // written.
    if (self)
        m_isInitializing = false;
}

// Joins in fixed steps: credentials, engine, camera, microphone, then the watchers. It ends
// quietly if the room has gone, with a message in m_chimeError if a step is refused, and with the
// exception's text if one throws.
QCoro::Task<> VideoRoomController::joinCall()
{
    QPointer<VideoRoomController> self(this);
    const QString roomId = m_inputs.roomId.value_or(QString());
    roomLog(QStringLiteral("🎥 VideoRoomController: Starting Chime initialization for room ")
        + LogRedaction::identifier(roomId));
    m_isJoiningChime = true;
    m_chimeError.reset();
    notify();

    QPointer<ChimeService> engine;
    // The room is still shown and this call's engine still held: otherwise the join ends quietly.
    const auto carryOn = [&] { return stillShown(self) && engine && m_chimeService == engine; };
    try {
        engine = new ChimeService(this);
        // Stored before the first wait, so that disposeChime() finds the engine even in the middle
        // of a join.
        m_chimeService = engine;
        if (m_inputs.onDataMessage) {
            m_dataListenerId = engine->addMessageListener([this, listener = m_inputs.onDataMessage](const QString& type,
                                                              const Json& data, const QString& senderUserId) {
                if (mounted())
                    listener(type, data, senderUserId);
            });
        }
        // Two people need no active speaker, so the listener is left out for a plain call of two.
        if (m_inputs.isGroupRoom || m_inputs.participantCount > 2) {
            m_activeSpeakerListener
                = connect(engine, &ChimeService::changed, this, &VideoRoomController::onChimeActiveSpeakerChanged);
        }

        const std::optional<ChimeCredentials> credentials
            = co_await VideoChatApi::joinRoom(roomId, m_inputs.token.value_or(QString()));
        // Asked again after the waits: meanwhile the room may have closed or disposeChime() may
        // have let the engine go. The controller itself is tested first, so m_chimeService is read
        // only if it still exists.
        if (!carryOn())
            co_return;
        if (!credentials) {
            m_chimeError = QStringLiteral("Failed to join room");
            m_isJoiningChime = false;
            notify();
            co_return;
        }

        const bool joined = co_await engine->joinRoom(*credentials, roomId);
        if (!carryOn())
            co_return;
        if (!joined) {
            m_chimeError = m_inputs.isAudioOnly ? QStringLiteral("Failed to connect to audio")
                                                : QStringLiteral("Failed to connect to video");
            m_isJoiningChime = false;
            notify();
            co_return;
        }

        co_await Clock::delay(kRoomAfterJoinMs);
        if (!carryOn())
            co_return;
        if (m_inputs.isAudioOnly) {
            roomLog(QStringLiteral("🎙️ VideoRoomController: Audio-only call — skipping video enable"));
        } else {
            roomLog(QStringLiteral("🎥 VideoRoomController: Enabling video..."));
            // The error is carried out of the handler as text because C++ allows no co_await
            // inside a catch block, and the join goes on with another wait. A camera that fails
            // does not fail the call.
            QString toggleError;
            try {
                co_await engine->toggleVideo();
                if (!carryOn())
                    co_return;
                roomLog(QStringLiteral("🎥 VideoRoomController: Video enabled: ") + roomFlag(engine->isVideoEnabled()));
                // Skipped when the toggle throws, unlike the 300 ms below: a working camera gets
                // 800 ms in all, a failed one 300.
                co_await Clock::delay(kRoomAfterVideoMs);
            } catch (...) {
                toggleError = exceptionText(std::current_exception());
            }
            if (!carryOn())
                co_return;
            if (!toggleError.isEmpty())
                roomLog(QStringLiteral("⚠️ VideoRoomController: toggleVideo error (continuing anyway): ")
                    + toggleError);
            co_await Clock::delay(kRoomVideoSettleMs);
            if (!carryOn())
                co_return;
        }

        logAttendees();
        roomLog(QStringLiteral("🔊 VideoRoomController: Ensuring audio is unmuted..."));
        co_await engine->ensureAudioUnmuted();
        if (!carryOn())
            co_return;

        m_isJoiningChime = false;
        // Read back from the engine and not assumed, so a camera that failed to start is shown as
        // off.
        m_isVideoEnabled = m_inputs.isAudioOnly ? false : engine->isVideoEnabled();
        m_isMicEnabled = engine->isAudioEnabled();
        notify();
        // Must follow the reset of m_isJoiningChime: startCallTimer() refuses to start while the
        // call counts as joining. The callback may also close the room, hence the check after it.
        if (m_inputs.onCallTimerStart)
            m_inputs.onCallTimerStart();
        if (!carryOn())
            co_return;
        roomLog(QStringLiteral("🎥 VideoRoomController: Chime connected successfully"));
        roomLog(QStringLiteral("🎥 VideoRoomController: Final state - video=%1, mic=%2")
                    .arg(roomFlag(m_isVideoEnabled), roomFlag(m_isMicEnabled)));

        // Reached only after a complete join, so the exits above leave none of these watchers
        // running.
        setupAttendeeMonitoring();
        startPartnerJoinTimeout();
        startVideoHealthCheck();
        startConnectionQualityMonitoring();
        initConnectivityMonitoring();
    } catch (...) {
        // Taken and logged before the check, so a failure leaves a trace in the log even when the
        // room has gone.
        const QString error = exceptionText(std::current_exception());
        roomLog(QStringLiteral("🎥 VideoRoomController: Chime error: ") + error);
        if (!stillShown(self))
            co_return;
        m_chimeError = error;
        m_isJoiningChime = false;
        notify();
    }
}

// Ids go through LogRedaction before they are written; new log lines with ids should do the same.
void VideoRoomController::logAttendees() const
{
    const MeetingClientPlugin* client = meeting();
    if (!client)
        return;
    const MeetingAttendeeMap attendees = client->attendees();
    roomLog(QStringLiteral("👥 VideoRoomController: Attendees after join: %1").arg(attendees.size()));
    roomLog(QStringLiteral("👥 VideoRoomController: Local attendee: ")
        + LogRedaction::identifier(client->localAttendeeId()));
    for (const MeetingAttendee& attendee : attendees) {
        roomLog(QStringLiteral("👥   %1 video=%2 tile=%3")
                    .arg(LogRedaction::identifier(attendee.externalUserId), roomFlag(attendee.isVideoOn),
                        attendee.videoTileId ? QString::number(*attendee.videoTileId) : QStringLiteral("none")));
    }
}

// ---- countdown ----

bool VideoRoomController::isCallHealthyForTimer() const
{
    // Calls without a time limit are never healthy for the timer, which keeps the countdown from
    // starting and from running on.
    if (m_inputs.isDMCall || isUnlimited)
        return false;
    // Without a real call there is no connection to wait for, so the time simply runs.
    if (!m_isRealCall)
        return true;
    if (m_isJoiningChime || m_chimeError || m_isReconnecting)
        return false;
    return m_chimeService && m_chimeService->isConnected() && m_connectionQuality != ConnectionQuality::disconnected;
}

// A refused start is not remembered: the caller has to try again once the call is healthy. That
// differs from a running timer, which keeps ticking through an unhealthy spell and goes on by
// itself.
void VideoRoomController::startCallTimer()
{
    if (m_inputs.isDMCall || isUnlimited || m_disposed)
        return;
    if (!isCallHealthyForTimer()) {
        roomLog(QStringLiteral("⚠️ Controller: Skipping timer start — call not healthy"));
        return;
    }
    m_callTimer->start();
}

void VideoRoomController::cancelCallTimer()
{
    m_callTimer->stop();
}

void VideoRoomController::tickCallTimer()
{
    if (!mounted()) {
        m_callTimer->stop();
        return;
    }
    // Paused, not lost: the time left stays for when the call is healthy again.
    if (!isCallHealthyForTimer())
        return;
    const qint64 left = m_callDuration.count();
    // Zero is shown for one tick before time is up. From 2 the ticks give 1, then 0, and the third
    // calls onTimesUp.
    if (left <= 0) {
        // Stopped before the callback, so that onTimesUp may start the timer again for added time
        // without having it stopped afterwards.
        m_callTimer->stop();
        if (onTimesUp)
            onTimesUp();
        return;
    }
    setCallDuration(std::chrono::seconds(left - 1));
}

// Close to isCallHealthyForTimer(), but it leaves direct and unlimited calls to the caller and
// also asks for a second person in the call.
bool VideoRoomController::canShowExtensionModal() const
{
    if (isExtensionModalOpen)
        return false;
    if (!m_isRealCall)
        return true;
    if (m_isJoiningChime || m_chimeError || m_isReconnecting)
        return false;
    if (!m_chimeService || !m_chimeService->isConnected() || m_connectionQuality == ConnectionQuality::disconnected)
        return false;
    // Either source is enough: the engine's own list, or the attendee watcher having seen
    // somebody.
    return m_chimeService->participants().size() > 1 || m_partnerJoined;
}

// Anything but an object gives the defaults, and so does a field that is absent or null. A field
// of the wrong type throws JsonFormatError, so "coverBoth": "true" is refused and not read as
// true.
VideoRoomController::ExtensionMessage VideoRoomController::readExtensionMessage(const Json& data)
{
    ExtensionMessage message;
    if (!data.is_object())
        return message;
    if (const auto type = data.find("extensionType"); type != data.end() && !type->is_null()) {
        if (!type->is_string())
            throw JsonFormatError(QStringLiteral("\"extensionType\" is not a string"));
        message.extensionType = type->get<QString>();
    }
    if (const auto cover = data.find("coverBoth"); cover != data.end() && !cover->is_null()) {
        if (!cover->is_boolean())
            throw JsonFormatError(QStringLiteral("\"coverBoth\" is not a bool"));
        message.coverBoth = cover->get<bool>();
    }
    return message;
}

void VideoRoomController::handleExtensionMessage(const Json& data)
{
    // Read in full before any flag is set, so a message that throws changes nothing.
    const auto [extensionType, coverBoth] = readExtensionMessage(data);
    roomLog(QStringLiteral("📥 Extension message: type=%1, coverBoth=%2")
                .arg(extensionType.value_or(QStringLiteral("null")), roomFlag(coverBoth)));
    if (coverBoth)
        m_partnerExtendedNotifier->setValue(true);
    else
        m_partnerCommittedNotifier->setValue(true);
    // A message without a type holds an empty optional, which equals no string.
    if (extensionType == QLatin1String("unlimited"))
        partnerPaidForUnlimited = true;
}

// ---- partner ----

void VideoRoomController::setupAttendeeMonitoring()
{
    // Drops an earlier subscription first; otherwise a second setup would deliver each change
    // twice.
    disconnect(m_attendeeSubscription);
    MeetingClientPlugin* client = meeting();
    if (!client)
        return;
    const MeetingAttendeeMap now = client->attendees();
    // Set before the first handleAttendees() call, so that call compares the count with itself and
    // cannot mistake the starting state for a departure.
    m_lastAttendeeCount = int(now.size());
    roomLog(QStringLiteral("👥 VideoRoomController: Starting attendee monitoring with %1 attendees")
                .arg(m_lastAttendeeCount));
    m_attendeeSubscription
        = connect(client, &MeetingClientPlugin::attendeesChanged, this, &VideoRoomController::handleAttendees);
    // The subscription's first event is the map as it is now.
    handleAttendees(now);
}

void VideoRoomController::handleAttendees(const MeetingAttendeeMap& attendees)
{
    // Once the partner has left, the verdict is final and later maps are ignored.
    if (!mounted() || m_partnerLeft)
        return;
    const int count = int(attendees.size());
    // While the meeting is lost and being joined again, the others leave and come back with the
    // connection, not by their own choice: nothing is concluded from them until it is back.
    if (m_chimeService && (!m_chimeService->isConnected() || m_chimeService->isReconnecting())) {
        // The exchange lets the log line through once per pause, however many updates arrive.
        if (!std::exchange(m_attendeesPaused, true))
            roomLog(QStringLiteral("👥 VideoRoomController: Ignoring attendee updates while reconnecting"));
        return;
    }
    // The first map after a pause becomes the new baseline. With 2 before the loss and 1 on
    // return, the previous count reads 1, so no departure is concluded from the gap.
    if (std::exchange(m_attendeesPaused, false))
        m_lastAttendeeCount = count;
    if (count != m_lastAttendeeCount) {
        const auto withVideo = std::count_if(attendees.begin(), attendees.end(),
            [](const MeetingAttendee& attendee) { return attendee.videoTileId.has_value(); });
        roomLog(QStringLiteral("👥 VideoRoomController: Attendee update - total=%1, withVideo=%2, previous=%3")
                    .arg(count)
                    .arg(withVideo)
                    .arg(m_lastAttendeeCount));
    }
    if (!m_partnerJoined && count > 1) {
        roomLog(QStringLiteral("👥 VideoRoomController: Partner has joined! Cancelling join timeout."));
        m_partnerJoined = true;
        m_partnerJoinTimer->stop();
    }
    const MeetingClientPlugin* client = meeting();
    // first() needs a map that is not empty, which the test for exactly one ensures. The one left
    // must be this device's own attendee.
    const bool onlySelfLeft = count == 1 && client && attendees.first().attendeeId == client->localAttendeeId();
    const int previous = std::exchange(m_lastAttendeeCount, count);
    // Only a fall to oneself counts as the partner leaving: 2 to 1 does, 3 to 2 does not, and 1 to
    // 1 means nobody had come yet.
    if (previous > 1 && onlySelfLeft) {
        roomLog(QStringLiteral("👥 VideoRoomController: Partner has left the room!"));
        // Set before the callback, so an update that arrives while it runs cannot report the
        // departure again.
        m_partnerLeft = true;
        if (m_inputs.onPartnerLeft)
            m_inputs.onPartnerLeft();
    }
}

void VideoRoomController::startPartnerJoinTimeout()
{
    const MeetingClientPlugin* client = meeting();
    // Without a meeting plugin the count is 0, and the timeout runs as if nobody were there.
    const qsizetype count = client ? client->attendees().size() : 0;
    if (count < 2) {
        roomLog(QStringLiteral("⏱️ VideoRoomController: Starting partner join timeout (30s)"));
        m_partnerJoinTimer->start();
    } else {
        roomLog(QStringLiteral("⏱️ VideoRoomController: Partner already present, no timeout needed"));
        m_partnerJoined = true;
    }
}

// ---- video health ----

void VideoRoomController::startVideoHealthCheck()
{
    m_videoHealthFailures = 0;
    m_videoHealthTimer->start();
}

// Looks for cameras that are on but have no video tile. The failures must come in a row: bad, bad,
// good, bad leaves the count at 1, since a good check sets it back to 0.
void VideoRoomController::checkVideoHealth()
{
    const MeetingClientPlugin* client = meeting();
    if (!mounted() || !m_chimeService || !m_isRealCall || !client)
        return;
    const MeetingAttendeeMap attendees = client->attendees();
    const QString localId = client->localAttendeeId();
    const MeetingAttendee* own = roomAttendee(attendees, localId);
    // Both the room's flag and the engine must say the camera is on, so one switched off on
    // purpose is no problem. Missing from the attendee map counts like having no tile.
    const bool ownProblem = m_isVideoEnabled && m_chimeService->isVideoEnabled() && !(own && own->videoTileId);
    // The first attendee who is not this device stands for the partner, in larger calls too.
    const auto partner = std::find_if(attendees.begin(), attendees.end(),
        [&](const MeetingAttendee& attendee) { return attendee.attendeeId != localId; });
    const bool partnerProblem = partner != attendees.end() && partner->isVideoOn && !partner->videoTileId;

    if (ownProblem || partnerProblem) {
        ++m_videoHealthFailures;
        roomLog(QStringLiteral("🏥 VideoHealthCheck: Issue detected (attempt %1/%2)")
                    .arg(m_videoHealthFailures)
                    .arg(kRoomVideoHealthMaxFailures));
        if (m_videoHealthFailures < kRoomVideoHealthMaxFailures)
            return;
        roomLog(QStringLiteral("🏥 VideoHealthCheck: Max retries reached, attempting video recovery..."));
        // Starting from 0 gives a recovery three more checks to take effect before the next
        // attempt.
        m_videoHealthFailures = 0;
        // Nobody awaits this task: it goes on by itself after its first wait. That is why it does
        // its own checks and catches its own exceptions.
        attemptVideoRecovery(ownProblem, partnerProblem);
    } else if (m_videoHealthFailures > 0) {
        roomLog(QStringLiteral("🏥 VideoHealthCheck: Video recovered, resetting failure count"));
        m_videoHealthFailures = 0;
    }
}

QCoro::Task<> VideoRoomController::attemptVideoRecovery(bool ownProblem, bool partnerProblem)
{
    QPointer<VideoRoomController> self(this);
    const QPointer<ChimeService> engine = m_chimeService;
    const auto carryOn = [&] { return stillShown(self) && engine && m_chimeService == engine; };
    if (!carryOn())
        co_return;
    QString error;
    try {
        if (ownProblem) {
            roomLog(QStringLiteral("🏥 VideoRecovery: Recovering local video by toggle off/on"));
            // The state is read before each toggle. A camera that is on goes off, pauses and comes
            // back on; one that is already off skips the first part and is only switched on.
            if (engine->isVideoEnabled()) {
                co_await engine->toggleVideo();
                if (!carryOn())
                    co_return;
                co_await Clock::delay(kRoomRecoveryPauseMs);
                if (!carryOn())
                    co_return;
            }
            if (!engine->isVideoEnabled()) {
                co_await engine->toggleVideo();
                if (!carryOn())
                    co_return;
            }
            roomLog(QStringLiteral("🏥 VideoRecovery: Local video enabled=") + roomFlag(engine->isVideoEnabled()));
        }
        if (partnerProblem && stillShown(self)) {
            roomLog(QStringLiteral("🏥 VideoRecovery: Forcing partner video tile refresh"));
            // The new number has no meaning of its own. A key that differs from the last one,
            // passed on by changed(), is all that is done for the partner's picture.
            setPartnerVideoRefreshKey(m_partnerVideoRefreshKey + 1);
        }
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!error.isEmpty())
        roomLog(QStringLiteral("🏥 VideoRecovery: Error during recovery: ") + error);
}

// ---- connection quality and network ----

void VideoRoomController::startConnectionQualityMonitoring()
{
    if (!m_chimeService)
        return;
    // The engine's signal and the 3-second poll lead to the same handler. It ignores a level it
    // already has, so hearing of one twice does no harm.
    disconnect(m_qualityListener);
    m_qualityListener
        = connect(m_chimeService, &ChimeService::changed, this, &VideoRoomController::onChimeServiceUpdate);
    m_qualityTimer->start();
}

void VideoRoomController::onChimeServiceUpdate()
{
    if (!mounted() || !m_isRealCall || !m_chimeService)
        return;
    const ConnectionQuality level = roomQualityFor(m_chimeService->connectionQuality());
    if (level == m_connectionQuality)
        return;
    setConnectionQuality(level);
    roomLog(QStringLiteral("📶 Connection quality changed: ") + roomLevelName(level));
    // Either the engine or the network can start the reconnecting state. A recovered engine ends
    // it only while the network is up; otherwise handleConnectivityChange() ends it when the
    // network returns.
    if (level == ConnectionQuality::disconnected && !m_isReconnecting)
        startReconnecting();
    else if (level != ConnectionQuality::disconnected && m_isReconnecting && m_isOnline)
        stopReconnecting();
}

void VideoRoomController::initConnectivityMonitoring()
{
    disconnect(m_connectivitySubscription);
    // Forgets the last report, so the first one after a new setup is handled even if it equals an
    // old one.
    m_lastConnectivity.reset();
    ConnectivityPlugin* connectivity = PluginRegistry::instance().find<ConnectivityPlugin>();
    if (!connectivity) {
        roomLog(
            QStringLiteral("⚠️ VideoRoomController: No connectivity plugin - network changes are not followed"));
        return;
    }
    const auto receive = [this](const QList<ConnectivityResult>& results) {
        // Consecutive equal reports are one change.
        if (m_lastConnectivity == results)
            return;
        m_lastConnectivity = results;
        if (mounted())
            handleConnectivityChange(results);
    };
    m_connectivitySubscription = connect(connectivity, &ConnectivityPlugin::connectivityChanged, this, receive);
    // The signal tells of later changes, so the present state is fed in by hand. It goes through
    // the same filter, which then drops a signal repeating it.
    receive(connectivity->checkConnectivity());
}

void VideoRoomController::handleConnectivityChange(const QList<ConnectivityResult>& results)
{
    // One usable connection is enough, so a list of none and another kind is online. An empty list
    // counts as offline.
    const bool online = std::any_of(
        results.begin(), results.end(), [](ConnectivityResult result) { return result != ConnectivityResult::none; });
    // A switch from one network to another, with both online, is no change here.
    if (online == m_isOnline)
        return;
    m_isOnline = online;
    if (!online && !m_isReconnecting)
        startReconnecting();
    else if (online && m_isReconnecting)
        stopReconnecting();
}

void VideoRoomController::startReconnecting()
{
    if (m_disposed)
        return;
    QPointer<VideoRoomController> self(this);
    m_isReconnecting = true;
    // Set before notifying, so listeners do not see the count of an earlier loss.
    m_reconnectingSeconds = 0;
    notify();
    if (onReconnecting)
        onReconnecting();
    // The room may have ended the call meanwhile: a disposed controller starts no ticker.
    if (!self || m_disposed)
        return;
    m_reconnectTimer->start();
}

void VideoRoomController::stopReconnecting()
{
    m_reconnectTimer->stop();
    // Cleared before onConnectionRestored runs, so a startCallTimer() made from there is not
    // refused for still reconnecting.
    m_isReconnecting = false;
    m_reconnectingSeconds = 0;
    notify();
    // A listener of changed() may have disposed the controller, and then the callback is left out.
    if (m_inputs.onConnectionRestored && !m_disposed)
        m_inputs.onConnectionRestored();
}

// ---- group calls ----

void VideoRoomController::onChimeActiveSpeakerChanged()
{
    if (!mounted() || !m_chimeService)
        return;
    if (!m_inputs.isGroupRoom && m_inputs.participantCount <= 2)
        return;
    const std::optional<QString>& speaker = m_chimeService->activeSpeakerId();
    // The engine's signal also comes for other changes, so an unchanged speaker is dropped. When
    // nobody speaks, the last speaker is kept.
    if (!speaker || speaker == m_activeSpeakerId)
        return;
    m_activeSpeakerId = speaker;
    notify();
    if (onActiveSpeakerChanged)
        onActiveSpeakerChanged(*speaker);
}

// ---- camera and microphone ----

QCoro::Task<> VideoRoomController::toggleAudio()
{
    return toggle(true);
}

QCoro::Task<> VideoRoomController::toggleVideo()
{
    return toggle(false);
}

QCoro::Task<> VideoRoomController::toggle(bool audio)
{
    HapticFeedback::lightImpact();
    if (m_disposed)
        co_return;
    // With no engine to ask, the flag itself is the state and is simply turned round.
    if (!m_isRealCall || !m_chimeService) {
        if (audio)
            m_isMicEnabled = !m_isMicEnabled;
        else
            m_isVideoEnabled = !m_isVideoEnabled;
        notify();
        co_return;
    }
    QPointer<VideoRoomController> self(this);
    const QPointer<ChimeService> engine = m_chimeService;
    // Two awaits, not one on a conditional: GCC 12 frees a conditional's task twice.
    if (audio)
        co_await engine->toggleAudio();
    else
        co_await engine->toggleVideo();
    // The engine may have been let go during the wait; its answer must then not be written into
    // the flags.
    if (!stillShown(self) || !engine || m_chimeService != engine)
        co_return;
    // Taken from the engine and not flipped, so the flag stays right when the toggle had no
    // effect.
    if (audio)
        m_isMicEnabled = engine->isAudioEnabled();
    else
        m_isVideoEnabled = engine->isVideoEnabled();
    notify();
}

QCoro::Task<> VideoRoomController::switchCamera()
{
    HapticFeedback::lightImpact();
    // No member is touched after the wait, so unlike toggle() this needs no check there.
    if (m_isRealCall && m_chimeService)
        co_await m_chimeService->switchCamera();
}

void VideoRoomController::handleAppLifecycleChange(AppLifecycleState state)
{
    if (m_chimeService)
        m_chimeService->handleAppLifecycleChange(state);
}

// ---- teardown ----

void VideoRoomController::disposeChime()
{
    // The timers and listeners go first, so that nothing the engine emits while being disposed
    // comes back into these handlers. The call timer is left alone.
    m_qualityTimer->stop();
    disconnect(m_qualityListener);
    disconnect(m_activeSpeakerListener);
    m_videoHealthTimer->stop();
    m_reconnectTimer->stop();
    m_partnerJoinTimer->stop();
    disconnect(m_connectivitySubscription);
    disconnect(m_attendeeSubscription);
    // Cleared before the engine is disposed: a waiting join, toggle or recovery compares its
    // engine with m_chimeService and stops when they differ. A second call finds null and skips
    // this part.
    if (ChimeService* engine = std::exchange(m_chimeService, nullptr)) {
        if (m_dataListenerId != 0)
            engine->removeMessageListener(std::exchange(m_dataListenerId, 0));
        engine->dispose();
        // A join or toggle of the engine may still be waiting: it finds the engine gone later.
        engine->deleteLater();
    }
}

// dispose() stops the call timer too, but the two notifiers are disposed only here.
void VideoRoomController::disposeTimerAndExtension()
{
    m_callTimer->stop();
    m_partnerExtendedNotifier->dispose();
    m_partnerCommittedNotifier->dispose();
}

void VideoRoomController::dispose()
{
    if (m_disposed)
        return;
    disposeChime();
    m_callTimer->stop();
    m_disposed = true;
    // Cuts off whoever still listens to changed(), on top of notify() falling silent once
    // m_disposed is set.
    disconnect(this, &VideoRoomController::changed, nullptr, nullptr);
}

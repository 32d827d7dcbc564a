/*
 * Runs a video call over the meeting client plugin: it joins with retries, mirrors attendees and
 * devices, carries data messages, switches camera and microphone, and rejoins after a loss.
 * Joining, leaving and the two toggles go through an operation lock, and each join raises
 * m_joinGeneration, which the client's signals must match to be heard. The credentials and room id
 * kept by a join are what a reconnection goes back with; leaving clears them. Coroutines that
 * touch members after a wait first check that the engine still exists, and notify() announces
 * changed state.
 */
#include "app/services/call/chime_service.h"

#include "app/platform/plugin_registry.h"
#include "app/services/call/in_call_message.h"
#include "app/utils/exception_text.h"
#include "app/utils/log_redaction.h"
#include "packages/core/clock/clock.h"
#include "packages/core/clock/clock_timer.h"

#include <QDebug>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <utility>

namespace {

// After this time an operation goes ahead without the lock, so a client call that hangs cannot
// block leaving for good.
constexpr qint64 kChimeLockWaitMs = 3000;
constexpr int kChimeJoinAttempts = 3;
static_assert(kChimeJoinAttempts == 3, "the log line of a failed join names the count");
constexpr qint64 kChimeCleanupSettleMs = 300;
// Multiplied by the attempt number: 500 ms after the first failed attempt and 1000 ms after the
// second.
constexpr qint64 kChimeJoinRetryStepMs = 500;
constexpr qint64 kChimeHeartbeatMs = 10'000;
constexpr int kChimeMaxReconnectAttempts = 5;
// Multiplied by the attempt number, so the five attempts wait 3, 6, 9, 12 and 15 s before they
// join.
constexpr qint64 kChimeReconnectStepMs = 3000;
constexpr qint64 kChimeReconnectRetryMs = 3000;
constexpr qint64 kChimeVideoRestoreMs = 500;
// The pause between a camera toggle and reading the state back, so the client has time to apply
// it.
constexpr qint64 kChimeVideoSettleMs = 200;
constexpr qint64 kChimeAudioSettleMs = 100;

void chimeLog(const QString& line)
{
    qDebug().noquote() << line;
}

QString chimeFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A text from the meeting client as it may be logged: the join token never reaches the log.
QString chimeRedacted(QString text, const QString& joinToken)
{
    // QString::replace with an empty search text would insert the marker between all characters,
    // so an empty token is skipped.
    if (!joinToken.isEmpty())
        text.replace(joinToken, QStringLiteral("<join token>"));
    return text;
}

QString chimeLifecycleName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::detached:
        return QStringLiteral("detached");
    case AppLifecycleState::resumed:
        return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("inactive");
    case AppLifecycleState::hidden:
        return QStringLiteral("hidden");
    case AppLifecycleState::paused:
        return QStringLiteral("paused");
    }
    // The switch has no default case, so a compiler that checks enum switches can point out a
    // state added later; this line covers a value outside the enum.
    return QStringLiteral("unknown");
}

MeetingJoinInfo chimeJoinInfo(const ChimeCredentials& credentials, const QString& roomId)
{
    const ChimeMeeting& meeting = credentials.meeting;
    const ChimeAttendee& attendee = credentials.attendee;
    MeetingJoinInfo info;
    // Backend fields that may be absent get a stand-by here: the room id serves as the external
    // meeting id, and below "user" as the external user id.
    info.meeting = {
        .meetingId = meeting.meetingId,
        .externalMeetingId = meeting.externalMeetingId.value_or(roomId),
        .mediaRegion = meeting.mediaRegion,
        .audioHostUrl = meeting.mediaPlacement.audioHostUrl,
        .audioFallbackUrl = meeting.mediaPlacement.audioFallbackUrl,
        .signalingUrl = meeting.mediaPlacement.signalingUrl,
        .turnControlUrl = meeting.mediaPlacement.turnControlUrl,
    };
    info.attendee = {
        .externalUserId = attendee.externalUserId.value_or(QStringLiteral("user")),
        .attendeeId = attendee.attendeeId,
        .joinToken = attendee.joinToken,
    };
    return info;
}

// Turns a plugin that is gone into an exception naming the method. It is asked again at each use,
// because the plugin may vanish during any wait; callers run it inside a try of their own or of
// join or underLock, where it ends as a logged error.
MeetingClientPlugin& chimeRequire(const QPointer<MeetingClientPlugin>& meeting, const char* method)
{
    if (!meeting)
        throw MissingPluginException(QString::fromLatin1(method), QString::fromLatin1(MeetingClientPlugin::kChannel));
    return *meeting;
}

// Leaves the meeting without anyone waiting: the engine that started it may be gone by the time
// the client answers, so nothing here refers to it.
QCoro::Task<> chimeStopInBackground(QPointer<MeetingClientPlugin> meeting, QString errorPrefix, QString joinToken)
{
    // Nobody waits for this result, so a missing plugin simply ends it, without the exception
    // chimeRequire would raise.
    if (!meeting)
        co_return;
    const MeetingResult<bool> stopped = co_await meeting->stop();
    if (!stopped.isOk())
        chimeLog(errorPrefix + chimeRedacted(stopped.error(), joinToken));
}

} // namespace

// The completion signal of the operation in flight. Waiters resume when it completes or when
// their time runs out, whichever comes first.
struct ChimeService::LockSignal {
    // Goes from false to true once; the next operation gets a new signal rather than a reset one.
    bool completed = false;
    std::vector<std::function<void()>> waiters;

    // The caller must hold its own shared pointer to the signal, because a resumed waiter can
    // replace the engine's while this loop is running.
    void complete()
    {
        if (completed)
            return;
        completed = true;
        // The list is emptied before the first waiter runs: a waiter resumes a whole coroutine,
        // and the loop must not walk a vector that could change under it.
        for (const auto& waiter : std::exchange(waiters, {}))
            waiter();
    }

    // Shared by the awaiter and both callbacks, because either callback can outlive the coroutine
    // that waited.
    struct WaitState {
        std::coroutine_handle<> handle;
        // Set by whichever of timer and signal comes first; the other one sees it and returns.
        // Resuming the same suspended coroutine twice would be undefined behaviour.
        bool settled = false;
        bool timedOut = false;
        Clock::TimerId timer = 0;
    };

    // co_await yields true when the signal completed, false when ms passed first.
    struct Wait {
        // Keeps the signal alive during the wait, even when another operation takes the engine's
        // slot or the engine is destroyed.
        std::shared_ptr<LockSignal> signal;
        qint64 ms;
        std::shared_ptr<WaitState> state = std::make_shared<WaitState>();

        // A signal already completed does not suspend; timedOut stays false, so the wait yields
        // true.
        bool await_ready() const noexcept { return signal->completed; }
        void await_suspend(std::coroutine_handle<> handle)
        {
            state->handle = handle;
            // The callback captures the shared state and not the awaiter, which lives in the
            // coroutine frame and may be gone once resume returns.
            state->timer = Clock::instance().schedule(ms, nullptr, [state = state] {
                if (std::exchange(state->settled, true))
                    return;
                state->timedOut = true;
                state->handle.resume();
            });
            // After a timeout this entry stays in the list; when the signal completes later, the
            // entry finds settled set and does nothing.
            signal->waiters.push_back([state = state] {
                if (std::exchange(state->settled, true))
                    return;
                Clock::instance().cancel(state->timer);
                state->handle.resume();
            });
        }
        bool await_resume() const noexcept { return !state->timedOut; }
    };
};

// The meeting client is looked up once. Without one the engine can still be built: m_meeting is
// null, and operations that need it fail through chimeRequire. Both timers are children of the
// engine and end with it.
ChimeService::ChimeService(QObject* parent)
    : QObject(parent)
    , m_meeting(PluginRegistry::instance().find<MeetingClientPlugin>())
    , m_reconnectTimer(new ClockTimer(this))
    , m_heartbeatTimer(new ClockTimer(this))
{
    // Started only after a failed reconnection, for a single further try.
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &ClockTimer::timeout, this, [this] { attemptReconnection(); });
    m_heartbeatTimer->setInterval(kChimeHeartbeatMs);
    connect(m_heartbeatTimer, &ClockTimer::timeout, this, &ChimeService::checkConnectionHealth);
}

// An owner that deletes the engine without disposing it still has the meeting left. No changed()
// goes out from here, because dispose() sets its flag first.
ChimeService::~ChimeService()
{
    if (!m_isDisposed)
        dispose();
}

// The pointer leads into m_participantInfo and holds only until that list changes;
// updateParticipantsFromAttendees uses it before storing the new list.
const ParticipantInfo* ChimeService::participantInfoFor(const QString& attendeeId) const
{
    for (const ParticipantInfo& info : m_participantInfo) {
        if (info.attendeeId == attendeeId)
            return &info;
    }
    return nullptr;
}

// ---- operation lock ----

QCoro::Task<quint64> ChimeService::acquireOperationLock(QString label)
{
    // A completed signal left by the last operation does not hold this one up; only one still
    // running makes it wait.
    if (m_operationLock && !m_operationLock->completed) {
        chimeLog(QStringLiteral("🔒 ChimeService: Waiting for in-flight operation before ") + label);
        QPointer<ChimeService> self(this);
        // A named awaiter: GCC 12 destroys a temporary one with shared members twice.
        LockSignal::Wait wait { m_operationLock, kChimeLockWaitMs };
        const bool completed = co_await wait;
        // The zero is a filler, not a generation: callers recognise a lost engine by their own
        // pointer.
        if (!self)
            co_return quint64 { 0 };
        if (!completed)
            chimeLog(QStringLiteral("⚠️ ChimeService: Lock wait timed out for ") + label
                + QStringLiteral(" — proceeding"));
    }
    // One slot: an operation that stopped waiting takes it over from the one still running.
    m_operationLock = std::make_shared<LockSignal>();
    // Read after the wait, so it includes a join that finished meanwhile.
    co_return m_joinGeneration;
}

void ChimeService::releaseOperationLock()
{
    // A waiter resumes inside complete() and may put a new signal in the slot meanwhile.
    if (const std::shared_ptr<LockSignal> signal = m_operationLock)
        signal->complete();
}

// Runs one member step under the lock. A step reports failure either by the text it returns or by
// raising, and both end as one log line; an empty text means that it finished or had nothing to
// do.
QCoro::Task<> ChimeService::underLock(QString label, QString errorPrefix, LockedStep step)
{
    QPointer<ChimeService> self(this);
    const quint64 generation = co_await acquireOperationLock(label);
    if (!self)
        co_return;
    QString error;
    try {
        error = co_await (this->*step)(generation);
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!self)
        co_return;
    if (!error.isEmpty())
        chimeLog(errorPrefix + error);
    // Released on every way out, failures included.
    releaseOperationLock();
}

// ---- join ----

QCoro::Task<bool> ChimeService::joinRoom(ChimeCredentials credentials, QString roomId)
{
    // False marks a join the caller asked for, which starts the count of reconnection attempts
    // afresh.
    return join(std::move(credentials), std::move(roomId), false);
}

QCoro::Task<bool> ChimeService::join(ChimeCredentials credentials, QString roomId, bool byReconnection)
{
    QPointer<ChimeService> self(this);
    // The generation this yields is not used, because a join makes its own below.
    co_await acquireOperationLock(QStringLiteral("joinRoom"));
    if (!self)
        co_return false;
    // Raised only once the lock wait is over. From here on, signals connected for an earlier join
    // no longer match and are ignored.
    const quint64 generation = ++m_joinGeneration;
    chimeLog(QStringLiteral("🎥 ChimeService: Joining room %1 (gen=%2)")
                 .arg(LogRedaction::identifier(roomId), QString::number(generation)));
    chimeLog(QStringLiteral("🎥 ChimeService: Meeting ID: ") + LogRedaction::identifier(credentials.meeting.meetingId));
    chimeLog(
        QStringLiteral("🎥 ChimeService: Attendee ID: ") + LogRedaction::identifier(credentials.attendee.attendeeId));
    // Copied before the credentials are moved away, since the error path needs it to keep the
    // token out of the log.
    const QString joinToken = credentials.attendee.joinToken;

    bool joined = false;
    try {
        joined = co_await joinLocked(std::move(credentials), std::move(roomId), byReconnection, generation);
    } catch (...) {
        if (!self)
            co_return false;
        chimeLog(QStringLiteral("❌ ChimeService: Error joining room - ")
            + chimeRedacted(exceptionText(std::current_exception()), joinToken));
        m_isConnected = false;
        // Watchers run during this call and may drop the engine, hence the second check right
        // after it.
        notify();
        if (!self)
            co_return false;
    }
    if (!self)
        co_return false;
    // Reached after success and failure alike. The returns above happen only when the engine is
    // gone, and then waiters resume through their own timers.
    releaseOperationLock();
    co_return joined;
}

QCoro::Task<bool> ChimeService::joinLocked(
    ChimeCredentials credentials, QString roomId, bool byReconnection, quint64 generation)
{
    QPointer<ChimeService> self(this);
    const QPointer<MeetingClientPlugin> meeting = m_meeting;
    const QString joinToken = credentials.attendee.joinToken;
    // Gone or disposed while joining: the join ends, and a meeting it joined is left again, so
    // no camera or microphone stays on for a call nobody shows.
    const auto abandoned = [&](bool meetingJoined) {
        // The pointer is tested first, because m_isDisposed may be read only while the engine
        // exists. This check has to follow each wait in this method.
        if (self && !m_isDisposed)
            return false;
        // True is passed only when the client has just joined but m_isConnected is not yet set, so
        // dispose() could not know there was a meeting to leave.
        if (meetingJoined) {
            chimeLog(QStringLiteral("🎥 ChimeService: Disposed while joining - leaving the meeting"));
            chimeStopInBackground(
                meeting, QStringLiteral("🎥 ChimeService: stopMeeting error after dispose: "), joinToken);
        }
        return true;
    };

    // Clean up a previous meeting. Its failure ends this step (the settling wait too) and is
    // only logged.
    cancelSubscriptions();
    // Asked for without testing m_isConnected, so a meeting the engine has already given up as
    // lost is stopped in the client too.
    const MeetingResult<bool> stopped = co_await chimeRequire(meeting, "stopMeeting").stop();
    if (abandoned(false))
        co_return false;
    if (stopped.isOk()) {
        co_await Clock::delay(kChimeCleanupSettleMs);
        if (abandoned(false))
            co_return false;
    } else {
        chimeLog(QStringLiteral("🎥 ChimeService: Cleanup note (safe to ignore): ")
            + chimeRedacted(stopped.error(), joinToken));
    }

    // Stored before the attempts, so even a failed join leaves a resumed app something to
    // reconnect with.
    m_currentRoomId = roomId;
    m_credentials = credentials;
    // A reconnection keeps its count; resetting it here would mean that the limit of five is never
    // reached.
    if (!byReconnection)
        m_reconnectAttempts = 0;
    m_wasVideoEnabled = false;

    const MeetingJoinInfo info = chimeJoinInfo(credentials, roomId);
    chimeRequire(meeting, "configure").configure(info);
    // Connected before the join, so attendees and messages that arrive during it are not missed.
    // The old connections were cut above, so nothing is heard twice.
    subscribe(chimeRequire(meeting, "attendees"), generation);

    bool joined = false;
    for (int attempt = 1; attempt <= kChimeJoinAttempts && !joined; ++attempt) {
        chimeLog(QStringLiteral("🎥 ChimeService: Join attempt %1/%2").arg(attempt).arg(kChimeJoinAttempts));
        const MeetingResult<bool> result = co_await chimeRequire(meeting, "join").join();
        // The value is read only from a good result; a client that answers false has refused
        // without an error.
        joined = result.isOk() && result.value();
        if (abandoned(joined))
            co_return false;
        if (joined) {
            chimeLog(QStringLiteral("✅ ChimeService: Join succeeded on attempt %1").arg(attempt));
        } else if (result.isOk()) {
            // A refusal is retried at once.
            chimeLog(QStringLiteral("⚠️ ChimeService: Join returned false on attempt %1").arg(attempt));
        } else {
            chimeLog(QStringLiteral("⚠️ ChimeService: Join threw error on attempt %1: ").arg(attempt)
                + chimeRedacted(result.error(), joinToken));
            // After the third error there is nothing left to prepare for, so cleanup and wait are
            // skipped.
            if (attempt < kChimeJoinAttempts) {
                chimeLog(QStringLiteral("🔄 ChimeService: Cleaning up before retry..."));
                co_await chimeRequire(meeting, "stopMeeting").stop(); // its failure changes nothing
                if (abandoned(false))
                    co_return false;
                co_await Clock::delay(attempt * kChimeJoinRetryStepMs);
                if (abandoned(false))
                    co_return false;
                // The cleanup stopped the client's meeting, so the same join information is handed
                // over again before the next attempt.
                chimeRequire(meeting, "configure").configure(info);
            }
        }
    }

    if (!joined) {
        chimeLog(QStringLiteral("❌ ChimeService: Failed to join meeting after 3 attempts"));
        chimeLog(QStringLiteral("❌ ChimeService: This can happen if:"));
        chimeLog(QStringLiteral("   - camera or microphone permission was denied"));
        chimeLog(QStringLiteral("   - there is no internet connection"));
        chimeLog(QStringLiteral("   - the meeting is stale or has already ended"));
        chimeLog(QStringLiteral("   - the meeting client failed on the native side"));
        chimeLog(QStringLiteral("❌ ChimeService: Meeting active: ")
            + chimeFlag(chimeRequire(meeting, "isActive").isActive()));
        // Only the connected flag changes: room id and credentials stay for a later attempt.
        m_isConnected = false;
        notify();
        co_return false;
    }

    // From here on dispose() sees the call connected and leaves the meeting itself.
    m_isConnected = true;
    // The starting state of microphone and camera is read from the client rather than assumed, so
    // the flags match what the meeting really sends.
    const bool muted = co_await chimeRequire(meeting, "getMuteStatus").muteStatus();
    if (abandoned(false))
        co_return false;
    const bool videoOn = co_await chimeRequire(meeting, "isVideoOn").isVideoOn();
    if (abandoned(false))
        co_return false;
    m_isAudioEnabled = !muted;
    m_isVideoEnabled = videoOn;
    // The plugin may have gone during the waits above; the devices then fall back to their default
    // value instead of ending the join.
    m_devices = meeting ? meeting->devices() : MeetingDevices {};
    chimeLog(QStringLiteral("🎥 ChimeService: Joined - audioEnabled=%1, videoEnabled=%2")
                 .arg(chimeFlag(m_isAudioEnabled), chimeFlag(m_isVideoEnabled)));
    if (muted)
        chimeLog(QStringLiteral("🔊 ChimeService: Audio is muted on join, will unmute in video room initialization"));
    startConnectivityMonitoring();
    startHeartbeat();
    // Announced last, when flags, devices and monitoring are set, so watchers do not see a
    // half-joined call.
    notify();
    co_return true;
}

// ---- attendees and messages of a join ----

void ChimeService::subscribe(MeetingClientPlugin& meeting, quint64 generation)
{
    // Each connection remembers the generation it was made for. Device and loss signals share the
    // attendee list, so cancelSubscriptions cuts all four.
    m_attendeeSubscriptions.push_back(connect(&meeting, &MeetingClientPlugin::attendeesChanged, this,
        [this, generation](const MeetingAttendeeMap& attendees) { receiveAttendees(generation, attendees); }));
    m_messageSubscriptions.push_back(connect(&meeting, &MeetingClientPlugin::messageReceived, this,
        [this, generation](const std::optional<MeetingDataMessage>& message) {
            if (generation == m_joinGeneration && message)
                handleReceivedMessage(*message);
        }));
    m_attendeeSubscriptions.push_back(connect(&meeting, &MeetingClientPlugin::devicesChanged, this,
        [this, generation](const MeetingDevices& devices) { receiveDevices(generation, devices); }));
    m_attendeeSubscriptions.push_back(connect(&meeting, &MeetingClientPlugin::meetingLost, this,
        [this, generation](const QString& reason) { onMeetingLost(generation, reason); }));
    // A new subscriber starts from the map as it is now.
    receiveAttendees(generation, meeting.attendees());
}

void ChimeService::receiveDevices(quint64 generation, const MeetingDevices& devices)
{
    // An unchanged report is dropped as well, so watchers are told only of real changes.
    if (generation != m_joinGeneration || devices == m_devices)
        return;
    m_devices = devices;
    chimeLog(QStringLiteral("🎥 ChimeService: Devices - camera=%1, microphone=%2")
                 .arg(chimeFlag(devices.camera), chimeFlag(devices.microphone)));
    notify();
}

void ChimeService::onMeetingLost(quint64 generation, const QString& reason)
{
    // Once the call counts as not connected, a repeated report is ignored; otherwise it would
    // overwrite the remembered camera and microphone state.
    if (generation != m_joinGeneration || !m_isConnected || m_isDisposed)
        return;
    chimeLog(QStringLiteral("⚠️ ChimeService: Meeting lost - ") + reason);
    // Remembered now, because the rejoin overwrites both flags with the state of the new meeting.
    m_mediaBeforeLoss = OwnMedia { .video = m_isVideoEnabled, .audio = m_isAudioEnabled };
    m_isConnected = false;
    m_connectionQuality = ConnectionQuality::disconnected;
    notify();
    attemptReconnection();
}

QCoro::Task<> ChimeService::restoreMediaAfterLoss(OwnMedia before)
{
    QPointer<ChimeService> self(this);
    // The toggle flips whatever is set, so it is called only while the camera is off; otherwise it
    // would turn a running camera off.
    if (before.video && !m_isVideoEnabled) {
        chimeLog(QStringLiteral("🎥 ChimeService: Restoring video after reconnection"));
        co_await toggleVideo();
        if (!self)
            co_return;
    }
    // The connection is tested again, because the call may have been lost or left while the camera
    // was being restored.
    if (before.audio && !m_isAudioEnabled && m_isConnected)
        co_await ensureAudioUnmuted();
}

void ChimeService::cancelSubscriptions()
{
    for (const QMetaObject::Connection& connection : std::exchange(m_attendeeSubscriptions, {}))
        disconnect(connection);
    for (const QMetaObject::Connection& connection : std::exchange(m_messageSubscriptions, {}))
        disconnect(connection);
}

void ChimeService::receiveAttendees(quint64 generation, const MeetingAttendeeMap& attendees)
{
    if (generation != m_joinGeneration) {
        chimeLog(QStringLiteral("🎥 ChimeService: Ignoring stale attendee update (gen=%1, current=%2)")
                     .arg(generation)
                     .arg(m_joinGeneration));
        return;
    }
    updateParticipantsFromAttendees(attendees);
}

void ChimeService::updateParticipantsFromAttendees(const MeetingAttendeeMap& attendees)
{
    // Both lists are built from scratch, so an attendee missing from the map drops out. The old
    // list stays in place until the loop ends, because the lookup below compares against it.
    QList<VideoParticipant> participants;
    QList<ParticipantInfo> infos;
    std::optional<QString> speaker;
    for (const MeetingAttendee& attendee : attendees) {
        participants.append(VideoParticipant {
            .userId = attendee.externalUserId,
            .username = attendee.externalUserId,
            .avatarUrl = std::nullopt,
            .joinedAt = IsoDateTime::fromDateTime(attendee.joinedAt),
            .leftAt = std::nullopt,
            .durationSeconds = std::nullopt,
            .chimeAttendeeId = attendee.attendeeId,
            .isHost = false,
            .isMuted = attendee.isMuted,
            .isVideoEnabled = attendee.isVideoOn,
            .isVerified = false,
        });
        // The earlier entry supplies the name already held and the earlier mute state; a newcomer
        // has none and is named by the external user id.
        const ParticipantInfo* old = participantInfoFor(attendee.attendeeId);
        infos.append(ParticipantInfo {
            .attendeeId = attendee.attendeeId,
            .externalUserId = attendee.externalUserId,
            .name = old ? old->name : attendee.externalUserId,
            .isMuted = attendee.isMuted,
            .videoTileId = attendee.videoTileId,
        });
        // Whoever just unmuted (or arrived unmuted) speaks; the last of them in map order wins.
        if ((!old || old->isMuted) && !attendee.isMuted)
            speaker = attendee.attendeeId;
    }
    m_participants = std::move(participants);
    m_participantInfo = std::move(infos);
    // Without a newly unmuted attendee the last speaker stays. If A is already unmuted and B
    // unmutes, B becomes the speaker, and B remains so after muting until somebody else unmutes.
    if (speaker)
        m_activeSpeakerId = speaker;
    notify();
}

void ChimeService::handleReceivedMessage(const MeetingDataMessage& message)
{
    // Without this test the user's own messages would reach the listeners as if the partner had
    // sent them.
    if (m_meeting && message.senderAttendeeId == m_meeting->localAttendeeId()) {
        chimeLog(QStringLiteral("📨 ChimeService: Ignoring own message"));
        return;
    }
    InCallMessage::Envelope envelope;
    try {
        envelope = InCallMessage::read(message.text);
    } catch (const std::exception& error) {
        // Text that is no envelope is shown as a chat line from the partner.
        chimeLog(QStringLiteral("❌ ChimeService: Error parsing message - ") + QString::fromUtf8(error.what()));
        deliver(QString::fromLatin1(InCallMessage::kChat), InCallMessage::chatData(message.text),
            message.senderExternalUserId);
        return;
    }
    // An envelope without a type is still delivered, as "unknown", so the listeners decide what to
    // do with it.
    const QString type = envelope.type.value_or(QStringLiteral("unknown"));
    chimeLog(QStringLiteral("📨 ChimeService: Received %1 message from %2")
                 .arg(type, LogRedaction::identifier(message.senderExternalUserId)));
    deliver(type, envelope.data, message.senderExternalUserId);
}

void ChimeService::deliver(const QString& type, const Json& data, const QString& senderUserId)
{
    QPointer<ChimeService> self(this);
    // The loop walks a copy, because a listener may add or remove listeners while it runs. One
    // added during delivery hears only the next message.
    const std::vector<Listener> listeners = m_messageListeners;
    for (const Listener& listener : listeners) {
        if (!self)
            return;
        // One removed by an earlier listener hears nothing more.
        const bool registered = std::any_of(m_messageListeners.begin(), m_messageListeners.end(),
            [&](const Listener& held) { return held.id == listener.id; });
        if (!registered)
            continue;
        // A failing listener is not a reading failure: the others still hear the message.
        try {
            listener.callback(type, data, senderUserId);
        } catch (...) {
            chimeLog(
                QStringLiteral("❌ ChimeService: Message listener failed - ") + exceptionText(std::current_exception()));
        }
    }
}

ChimeService::ListenerId ChimeService::addMessageListener(MessageListener listener)
{
    // Ids only count up, even after leaving a room, so a late removal with an old id cannot hit a
    // newer listener.
    const ListenerId id = m_nextListenerId++;
    m_messageListeners.push_back({ id, std::move(listener) });
    chimeLog(QStringLiteral("📨 ChimeService: Added message listener (total: %1)").arg(m_messageListeners.size()));
    return id;
}

void ChimeService::removeMessageListener(ListenerId id)
{
    // An id that is no longer registered removes nothing, so removing a listener after leaveRoom
    // has cleared the list does no harm.
    std::erase_if(m_messageListeners, [id](const Listener& listener) { return listener.id == id; });
    chimeLog(QStringLiteral("📨 ChimeService: Removed message listener (total: %1)").arg(m_messageListeners.size()));
}

// ---- sending ----

QCoro::Task<bool> ChimeService::sendDataMessage(QString type, Json data)
{
    if (!m_isConnected) {
        chimeLog(QStringLiteral("❌ ChimeService: Cannot send message - not connected"));
        co_return false;
    }
    // Copied before the wait, since the engine and its credentials may be gone when an error text
    // has to be redacted.
    const QString joinToken = m_credentials ? m_credentials->attendee.joinToken : QString();
    try {
        // Encoding happens inside the try, so a failure here also ends as false instead of
        // reaching the caller.
        const QString text = InCallMessage::encode(type, data, Clock::instance().nowMs());
        const MeetingResult<bool> sent = co_await chimeRequire(m_meeting, "sendRealtimeDataMessage").sendMessage(text);
        // Nothing below refers to the engine, which may be gone by now.
        if (!sent.isOk()) {
            chimeLog(
                QStringLiteral("❌ ChimeService: Error sending message - ") + chimeRedacted(sent.error(), joinToken));
            co_return false;
        }
        chimeLog(QStringLiteral("📤 ChimeService: Sent %1 message: %2")
                     .arg(type, sent.value() ? QStringLiteral("success") : QStringLiteral("failed")));
        // A false from the client looks to the caller just like an error or a missing connection;
        // only the log tells them apart.
        co_return sent.value();
    } catch (...) {
        chimeLog(QStringLiteral("❌ ChimeService: Error sending message - ")
            + chimeRedacted(exceptionText(std::current_exception()), joinToken));
        co_return false;
    }
}

QCoro::Task<bool> ChimeService::sendChatMessage(QString text)
{
    // Like the other typed senders below, this only pairs a message kind with its data; the
    // connection check and error handling are in sendDataMessage.
    return sendDataMessage(QString::fromLatin1(InCallMessage::kChat), InCallMessage::chatData(text));
}

QCoro::Task<bool> ChimeService::sendTypingIndicator(bool isTyping)
{
    return sendDataMessage(QString::fromLatin1(InCallMessage::kTyping), InCallMessage::typingData(isTyping));
}

QCoro::Task<bool> ChimeService::sendIcebreakerState(bool isVisible, int questionIndex)
{
    return sendDataMessage(
        QString::fromLatin1(InCallMessage::kIcebreaker), InCallMessage::icebreakerData(isVisible, questionIndex));
}

QCoro::Task<bool> ChimeService::sendPhotoRequest()
{
    chimeLog(QStringLiteral("📸 ChimeService: Sending photo request"));
    return sendDataMessage(QString::fromLatin1(InCallMessage::kPhotoRequest), InCallMessage::photoRequestData());
}

QCoro::Task<bool> ChimeService::sendPhotoResponse(bool approved)
{
    chimeLog(QStringLiteral("📸 ChimeService: Sending photo response - approved=") + chimeFlag(approved));
    return sendDataMessage(
        QString::fromLatin1(InCallMessage::kPhotoResponse), InCallMessage::photoResponseData(approved));
}

QCoro::Task<bool> ChimeService::sendPhotoCountdown()
{
    chimeLog(QStringLiteral("📸 ChimeService: Sending photo countdown"));
    return sendDataMessage(QString::fromLatin1(InCallMessage::kPhotoCountdown), InCallMessage::photoCountdownData());
}

QCoro::Task<bool> ChimeService::sendEndCallNotification()
{
    chimeLog(QStringLiteral("📤 ChimeService: Sending end call notification"));
    // This time is part of the message's own data, in addition to the one sendDataMessage passes
    // to the envelope.
    return sendDataMessage(
        QString::fromLatin1(InCallMessage::kEndCall), InCallMessage::endCallData(Clock::instance().nowMs()));
}

QCoro::Task<bool> ChimeService::sendExtensionNotification(bool coverBoth, QString extensionType)
{
    chimeLog(QStringLiteral("📤 ChimeService: Sending extension notification - type: %1, coverBoth: %2")
                 .arg(extensionType, chimeFlag(coverBoth)));
    return sendDataMessage(QString::fromLatin1(InCallMessage::kExtension),
        InCallMessage::extensionData(extensionType, coverBoth, Clock::instance().nowMs()));
}

// ---- heartbeat, network and reconnection ----

void ChimeService::startHeartbeat()
{
    m_heartbeatTimer->start();
}

void ChimeService::checkConnectionHealth()
{
    // The tests go from worst to best, and the first that applies wins. "Fair" is what remains for
    // a call that is connected and not reconnecting but has no network.
    ConnectionQuality quality = ConnectionQuality::fair;
    if (!m_isConnected)
        quality = ConnectionQuality::disconnected;
    else if (m_isReconnecting)
        quality = ConnectionQuality::poor;
    else if (m_hasNetwork)
        quality = ConnectionQuality::excellent;
    // The heartbeat calls this every 10 s; without this return watchers would be notified each
    // time for nothing.
    if (quality == m_connectionQuality)
        return;
    m_connectionQuality = quality;
    notify();
}

void ChimeService::startConnectivityMonitoring()
{
    // Each successful join comes through here. Without cutting the old connection, a network
    // report would be handled once for every join so far.
    disconnect(m_connectivitySubscription);
    // Forgotten so that the first report after a join is not taken for a repetition of one from
    // the previous call.
    m_lastConnectivity.reset();
    ConnectivityPlugin* connectivity = PluginRegistry::instance().find<ConnectivityPlugin>();
    if (!connectivity) {
        chimeLog(QStringLiteral("⚠️ ChimeService: No connectivity plugin - network changes are not followed"));
        return;
    }
    m_connectivitySubscription = connect(
        connectivity, &ConnectivityPlugin::connectivityChanged, this, [this](const QList<ConnectivityResult>& results) {
            // Consecutive equal reports are one change.
            if (m_lastConnectivity == results)
                return;
            m_lastConnectivity = results;
            onConnectivityChanged(results);
        });
}

void ChimeService::onConnectivityChanged(const QList<ConnectivityResult>& results)
{
    // An empty report counts as offline, and so does one that contains "none" beside other
    // entries.
    const bool online = !results.isEmpty() && !results.contains(ConnectivityResult::none);
    // A change from Wi-Fi to mobile data is online before and after, so it ends here and starts no
    // reconnection.
    if (online == m_hasNetwork)
        return;
    m_hasNetwork = online;
    chimeLog(QStringLiteral("🌐 ChimeService: Network ")
        + (online ? QStringLiteral("connected") : QStringLiteral("disconnected")));
    // The calls below can notify watchers, and one of those may drop the engine, so the final
    // notify() needs this check.
    QPointer<ChimeService> self(this);
    if (!online) {
        // The meeting is not left: it may ride out a short loss by itself.
        m_connectionQuality = ConnectionQuality::disconnected;
        chimeLog(QStringLiteral("⚠️ ChimeService: Network lost - user may experience issues"));
    } else if (m_isConnected) {
        chimeLog(QStringLiteral("✅ ChimeService: Network restored"));
        checkConnectionHealth();
    } else {
        chimeLog(QStringLiteral("🔄 ChimeService: Network restored - attempting reconnection"));
        attemptReconnection();
    }
    if (self)
        notify();
}

QCoro::Task<> ChimeService::attemptReconnection()
{
    // A meeting loss, the returning network, a resumed app and the retry timer can all call this.
    // The flag lets only one attempt run at a time, and without stored credentials there is no
    // call to rejoin.
    if (m_isReconnecting || !m_credentials || !m_currentRoomId)
        co_return;
    QPointer<ChimeService> self(this);
    if (m_reconnectAttempts < kChimeMaxReconnectAttempts) {
        // Counted before the wait, so an attempt postponed for lack of a network uses up one of
        // the five as well.
        const int attempt = ++m_reconnectAttempts;
        m_isReconnecting = true;
        chimeLog(
            QStringLiteral("🔄 ChimeService: Reconnection attempt %1/%2").arg(attempt).arg(kChimeMaxReconnectAttempts));
        notify();
        co_await Clock::delay(kChimeReconnectStepMs * attempt);
        if (!self || m_isDisposed)
            co_return;
        // Left meanwhile: there is no call to go back to.
        if (!m_credentials || !m_currentRoomId)
            co_return;
        if (m_hasNetwork) {
            // The credentials and room id are passed as copies, so a leave that resets the members
            // during the join does not pull them away.
            const bool joined = co_await join(*m_credentials, *m_currentRoomId, true);
            if (!self)
                co_return;
            if (joined) {
                chimeLog(QStringLiteral("✅ ChimeService: Reconnection successful"));
                // A later loss starts again with the short 3 s wait and all five attempts.
                m_reconnectAttempts = 0;
                m_isReconnecting = false;
                m_connectionQuality = ConnectionQuality::excellent;
                // A meeting joined afresh has the camera off and the microphone muted.
                if (const std::optional<OwnMedia> before = std::exchange(m_mediaBeforeLoss, std::nullopt))
                    restoreMediaAfterLoss(*before);
            } else {
                chimeLog(QStringLiteral("❌ ChimeService: Reconnection failed"));
                // Cleared before the timer can fire, or the retry would return at the guard at the
                // top.
                m_isReconnecting = false;
                if (!m_isDisposed)
                    m_reconnectTimer->start(kChimeReconnectRetryMs);
            }
        } else {
            // No timer: the network's or the app's return starts the next attempt.
            chimeLog(QStringLiteral("⚠️ ChimeService: No network - postponing reconnection"));
            m_isReconnecting = false;
        }
    } else {
        // With a network throughout, this comes after waits of 3 + 6 + 9 + 12 + 15 s plus five
        // retry pauses of 3 s, 60 s besides the joins themselves. The count stays at five, so
        // later calls end here too until joinRoom or leaveRoom resets it.
        chimeLog(QStringLiteral("❌ ChimeService: Max reconnection attempts reached"));
        m_isReconnecting = false;
        m_connectionQuality = ConnectionQuality::disconnected;
    }
    notify();
}

void ChimeService::stopMonitoring()
{
    // An attempt already waiting in attemptReconnection is not stopped by this; it ends by itself
    // when it finds the engine disposed or the credentials cleared.
    disconnect(m_connectivitySubscription);
    m_heartbeatTimer->stop();
    m_reconnectTimer->stop();
}

// ---- app lifecycle ----

void ChimeService::handleAppLifecycleChange(AppLifecycleState state)
{
    chimeLog(QStringLiteral("🎥 ChimeService: App lifecycle changed to %1 (connected=%2, video=%3, wasVideoEnabled=%4)")
                 .arg(chimeLifecycleName(state), chimeFlag(m_isConnected), chimeFlag(m_isVideoEnabled),
                     chimeFlag(m_wasVideoEnabled)));
    switch (state) {
    case AppLifecycleState::inactive:
    case AppLifecycleState::paused:
        // When inactive is followed by paused, the second state finds the flag already off and
        // does nothing. A second toggle would turn the camera on again in the background.
        if (m_isConnected && m_isVideoEnabled) {
            // Cleared before the toggle, so the toggle settles the flag from the own video tile.
            m_wasVideoEnabled = true;
            m_isVideoEnabled = false;
            chimeLog(QStringLiteral("📱 ChimeService: App backgrounded with video ON - will restore on resume"));
            toggleVideo();
        } else {
            chimeLog(QStringLiteral("📱 ChimeService: App backgrounded - video already off or not connected, skipping"));
        }
        break;
    case AppLifecycleState::resumed:
        chimeLog(QStringLiteral("📱 ChimeService: App resumed - connected=%1, wasVideoEnabled=%2, hasNetwork=%3")
                     .arg(chimeFlag(m_isConnected), chimeFlag(m_wasVideoEnabled), chimeFlag(m_hasNetwork)));
        if (m_isConnected) {
            checkConnectionHealth();
            if (m_wasVideoEnabled) {
                // Cleared before the restore is scheduled, so another resume within the 500 ms
                // does not schedule a second toggle that would undo the first.
                m_wasVideoEnabled = false;
                chimeLog(QStringLiteral("📱 ChimeService: Scheduling video restore in 500ms"));
                // Bound to the engine: dropped with it.
                ClockTimer::singleShot(kChimeVideoRestoreMs, this, [this] { restoreVideo(); });
            } else {
                chimeLog(QStringLiteral("📱 ChimeService: Video was not enabled before background, no restore needed"));
            }
        } else if (m_credentials && m_hasNetwork) {
            chimeLog(QStringLiteral("🔄 ChimeService: App resumed - attempting reconnection"));
            attemptReconnection();
        }
        break;
    case AppLifecycleState::hidden:
    case AppLifecycleState::detached:
        chimeLog(QStringLiteral("📱 ChimeService: Ignoring lifecycle state ") + chimeLifecycleName(state));
        break;
    }
}

QCoro::Task<> ChimeService::restoreVideo()
{
    // A disposed engine turns no camera on.
    if (m_isDisposed)
        co_return;
    // Tested here because the call may have been lost or left during the 500 ms since the app
    // resumed.
    if (!m_isConnected) {
        chimeLog(QStringLiteral("📱 ChimeService: Skipping restore - not connected"));
        co_return;
    }
    QPointer<ChimeService> self(this);
    bool videoOn = false;
    // The client is asked first, because the toggle only flips: with a camera already on it would
    // turn it off.
    if (m_meeting)
        videoOn = co_await m_meeting->isVideoOn();
    if (!self || m_isDisposed)
        co_return;
    if (videoOn) {
        m_isVideoEnabled = true;
        chimeLog(QStringLiteral("📱 ChimeService: Video already on in SDK, updating local state"));
        notify();
    } else {
        chimeLog(QStringLiteral("📱 ChimeService: Restoring video NOW"));
        toggleVideo();
    }
}

// ---- camera and microphone ----

QCoro::Task<> ChimeService::toggleVideo()
{
    return underLock(QStringLiteral("toggleVideo"), QStringLiteral("❌ ChimeService: Error toggling video - "),
        &ChimeService::toggleVideoLocked);
}

QCoro::Task<QString> ChimeService::toggleVideoLocked(quint64 generation)
{
    // Tested under the lock, since the operation waited for may have been the one that left the
    // room.
    if (!m_isConnected) {
        chimeLog(QStringLiteral("❌ ChimeService: Cannot toggle video - not connected"));
        co_return QString();
    }
    QPointer<ChimeService> self(this);
    const QPointer<MeetingClientPlugin> meeting = m_meeting;
    const QString joinToken = m_credentials ? m_credentials->attendee.joinToken : QString();
    const bool before = m_isVideoEnabled;
    chimeLog(
        QStringLiteral("🎥 ChimeService: Toggling video (current: %1, gen=%2)").arg(chimeFlag(before)).arg(generation));
    // A failed toggle returns its text to underLock for logging and leaves m_isVideoEnabled as it
    // was.
    const MeetingResult<> toggled = co_await chimeRequire(meeting, "toggleLocalVideo").toggleLocalVideo();
    if (!self)
        co_return QString();
    if (!toggled.isOk())
        co_return chimeRedacted(toggled.error(), joinToken);
    co_await Clock::delay(kChimeVideoSettleMs);
    if (!self)
        co_return QString();
    bool now = co_await chimeRequire(meeting, "isVideoOn").isVideoOn();
    if (!self)
        co_return QString();
    chimeLog(QStringLiteral("🎥 ChimeService: SDK reports video=") + chimeFlag(now));
    // Backgrounding is the usual case: it clears the flag first, so before is false and true is
    // expected. The client, having switched the camera off, reports false, and the missing video
    // tile settles the flag at false.
    if (now != !before) {
        // The meeting did not flip as expected: the own video tile tells what is shown.
        now = localAttendeeHasVideoTile();
        chimeLog(QStringLiteral("🎥 ChimeService: SDK state mismatch - localAttendee hasVideoTile=") + chimeFlag(now));
    }
    m_isVideoEnabled = now;
    chimeLog(QStringLiteral("🎥 ChimeService: Video ") + (now ? QStringLiteral("enabled") : QStringLiteral("disabled")));
    notify();
    co_return QString();
}

QCoro::Task<> ChimeService::toggleAudio()
{
    return underLock(QStringLiteral("toggleAudio"), QStringLiteral("❌ ChimeService: Error toggling audio - "),
        &ChimeService::toggleAudioLocked);
}

QCoro::Task<QString> ChimeService::toggleAudioLocked(quint64)
{
    if (!m_isConnected) {
        chimeLog(QStringLiteral("❌ ChimeService: Cannot toggle audio - not connected"));
        co_return QString();
    }
    QPointer<ChimeService> self(this);
    const QPointer<MeetingClientPlugin> meeting = m_meeting;
    const QString joinToken = m_credentials ? m_credentials->attendee.joinToken : QString();
    // Read only for the log line; the toggle flips the client's state whatever this says.
    const bool mutedBefore = co_await chimeRequire(meeting, "getMuteStatus").muteStatus();
    if (!self)
        co_return QString();
    chimeLog(QStringLiteral("🔊 ChimeService: Toggling audio (current: isAudioEnabled=%1, SDK muted=%2)")
                 .arg(chimeFlag(m_isAudioEnabled), chimeFlag(mutedBefore)));
    const MeetingResult<> toggled = co_await chimeRequire(meeting, "toggleMute").toggleMute();
    if (!self)
        co_return QString();
    if (!toggled.isOk())
        co_return chimeRedacted(toggled.error(), joinToken);
    co_await Clock::delay(kChimeAudioSettleMs);
    if (!self)
        co_return QString();
    const bool muted = co_await chimeRequire(meeting, "getMuteStatus").muteStatus();
    if (!self)
        co_return QString();
    // Taken from the client's state after the toggle rather than by flipping the flag, so the two
    // cannot drift apart.
    m_isAudioEnabled = !muted;
    chimeLog(QStringLiteral("🔊 ChimeService: Audio toggle complete - newMuteStatus=%1, isAudioEnabled=%2")
                 .arg(chimeFlag(muted), chimeFlag(m_isAudioEnabled)));
    notify();
    co_return QString();
}

// Unlike the toggles this does not take the operation lock. It flips the mute state only after
// finding the microphone muted, so calling it on an open microphone does not mute it.
QCoro::Task<> ChimeService::ensureAudioUnmuted()
{
    if (!m_isConnected) {
        chimeLog(QStringLiteral("❌ ChimeService: Cannot ensure audio - not connected"));
        co_return;
    }
    QPointer<ChimeService> self(this);
    const QPointer<MeetingClientPlugin> meeting = m_meeting;
    const QString joinToken = m_credentials ? m_credentials->attendee.joinToken : QString();
    // Collects the text of a failed toggle or of an exception, so both paths end in one redacted
    // log line.
    QString error;
    try {
        const bool muted = co_await chimeRequire(meeting, "getMuteStatus").muteStatus();
        if (!self)
            co_return;
        if (muted) {
            chimeLog(QStringLiteral("🔊 ChimeService: Audio is muted, unmuting now..."));
            const MeetingResult<> toggled = co_await chimeRequire(meeting, "toggleMute").toggleMute();
            if (!self)
                co_return;
            if (!toggled.isOk()) {
                error = toggled.error();
            } else {
                co_await Clock::delay(kChimeAudioSettleMs);
                if (!self)
                    co_return;
                const bool mutedAfter = co_await chimeRequire(meeting, "getMuteStatus").muteStatus();
                if (!self)
                    co_return;
                m_isAudioEnabled = !mutedAfter;
                chimeLog(QStringLiteral("🔊 ChimeService: After unmute - muteStatus=%1, isAudioEnabled=%2")
                             .arg(chimeFlag(mutedAfter), chimeFlag(m_isAudioEnabled)));
                notify();
            }
        } else {
            chimeLog(QStringLiteral("🔊 ChimeService: Audio already unmuted"));
            m_isAudioEnabled = true;
        }
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!error.isEmpty())
        chimeLog(QStringLiteral("❌ ChimeService: Error ensuring audio unmuted - ") + chimeRedacted(error, joinToken));
}

QCoro::Task<> ChimeService::switchCamera()
{
    if (!m_isConnected || !m_isVideoEnabled)
        chimeLog(QStringLiteral("❌ ChimeService: Cannot switch camera - not connected or video disabled"));
    else
        chimeLog(QStringLiteral("⚠️ ChimeService: Camera switching not yet implemented"));
    co_return;
}

bool ChimeService::localAttendeeHasVideoTile() const
{
    // Without a client nothing can be shown, so the answer is false. Otherwise the attendee with
    // the local id must also have a tile id; the tiles of others do not count.
    if (!m_meeting)
        return false;
    const QString local = m_meeting->localAttendeeId();
    const MeetingAttendeeMap attendees = m_meeting->attendees();
    return std::any_of(attendees.begin(), attendees.end(),
        [&](const MeetingAttendee& attendee) { return attendee.attendeeId == local && attendee.videoTileId; });
}

// ---- leaving ----

QCoro::Task<> ChimeService::leaveRoom()
{
    if (m_isDisposed) {
        chimeLog(QStringLiteral("🎥 ChimeService: Cannot leave room - already disposed"));
        co_return;
    }
    co_await underLock(QStringLiteral("leaveRoom"), QStringLiteral("❌ ChimeService: Error leaving room - "),
        &ChimeService::leaveRoomLocked);
}

QCoro::Task<QString> ChimeService::leaveRoomLocked(quint64 generation)
{
    chimeLog(QStringLiteral("🎥 ChimeService: Leaving room (gen=%1)").arg(generation));
    QPointer<ChimeService> self(this);
    const QString joinToken = m_credentials ? m_credentials->attendee.joinToken : QString();
    // Done before the client is asked to stop, so neither the retry timer nor a network change can
    // start a rejoin while the room is being left.
    stopMonitoring();
    // A call that was lost or never joined is not stopped again; only the local state is reset.
    if (m_isConnected) {
        const MeetingResult<bool> stopped = co_await chimeRequire(m_meeting, "stopMeeting").stop();
        if (!self)
            co_return QString();
        // The state stays as far as it got.
        if (!stopped.isOk())
            co_return chimeRedacted(stopped.error(), joinToken);
    }
    cancelSubscriptions();
    // Clearing the room id and credentials is also the signal for a reconnection still in its
    // wait: it checks them afterwards and gives up.
    m_currentRoomId.reset();
    m_credentials.reset();
    m_isConnected = false;
    m_isReconnecting = false;
    m_wasVideoEnabled = false;
    // Both flags return to on for the next call; a successful join then replaces them with the
    // state the client reports.
    m_isVideoEnabled = true;
    m_isAudioEnabled = true;
    m_reconnectAttempts = 0;
    m_participants.clear();
    m_participantInfo.clear();
    m_activeSpeakerId.reset();
    m_connectionQuality = ConnectionQuality::excellent;
    m_mediaBeforeLoss.reset();
    m_devices = {};
    // An owner that joins again adds its listener again.
    m_messageListeners.clear();
    chimeLog(QStringLiteral("🎥 ChimeService: Left room successfully, state reset"));
    notify();
    co_return QString();
}

void ChimeService::dispose()
{
    if (m_isDisposed) {
        chimeLog(QStringLiteral("🎥 ChimeService: Already disposed, skipping"));
        return;
    }
    // Set before anything else: from here notify() is silent, a second dispose() returns early,
    // and a join under way finds out at its next check.
    m_isDisposed = true;
    chimeLog(QStringLiteral("🎥 ChimeService: Disposing..."));
    stopMonitoring();
    cancelSubscriptions();
    m_messageListeners.clear();
    // A join that has not yet set this flag leaves the meeting itself once its wait ends, so it is
    // not stopped here.
    if (m_isConnected) {
        chimeLog(QStringLiteral("🎥 ChimeService: Stopping meeting synchronously in dispose"));
        // Everything needed is passed by value, because the client may answer only after the
        // engine is destroyed.
        chimeStopInBackground(m_meeting,
            QStringLiteral("🎥 ChimeService: stopMeeting error during dispose (safe to ignore): "),
            m_credentials ? m_credentials->attendee.joinToken : QString());
    }
}

// Directly connected watchers run before this returns, and one of them may drop the engine. Code
// that still needs members afterwards must check its own pointer first, as join does.
void ChimeService::notify()
{
    // A disposed engine has no watchers left.
    if (!m_isDisposed)
        emit changed();
}

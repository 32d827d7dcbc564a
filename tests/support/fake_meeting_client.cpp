/*
 * Plays a meeting client out of an attendee list, an active flag and a device record held in
 * memory. Calls from the test and calls from the app work on the same list, and a change to it is
 * announced by sending the whole list through attendeesChanged. Joins, stops and toggles record
 * the call first, then wait out their scripted delay, and only then change state. The toggles have
 * an attendee to act on only once configure() has run or the test has put one with the local id.
 */
#include "tests/support/fake_meeting_client.h"

#include "packages/core/clock/clock.h"

namespace {

QCoro::Task<> fakeMeetingPause(qint64 ms)
{
    // A zero or negative delay never touches the clock, so the caller goes on without time having
    // to pass.
    if (ms > 0)
        co_await Clock::delay(ms);
}

} // namespace

FakeMeetingClient::FakeMeetingClient(QObject* parent)
    : MeetingClientPlugin(QString::fromLatin1(kChannel), parent)
{
}

void FakeMeetingClient::putAttendee(const MeetingAttendee& attendee)
{
    if (MeetingAttendee* held = findAttendee(attendee.attendeeId))
        *held = attendee;
    else
        m_attendees.append(attendee);
    emit attendeesChanged(m_attendees);
}

void FakeMeetingClient::removeAttendee(const QString& attendeeId)
{
    // An unknown id removes nothing, yet the map is still announced.
    m_attendees.removeIf([&](const MeetingAttendee& attendee) { return attendee.attendeeId == attendeeId; });
    emit attendeesChanged(m_attendees);
}

void FakeMeetingClient::announce(const MeetingAttendeeMap& map)
{
    emit attendeesChanged(map);
}

void FakeMeetingClient::deliver(const MeetingDataMessage& message)
{
    emit messageReceived(message);
}

void FakeMeetingClient::deliverEmpty()
{
    emit messageReceived(std::nullopt);
}

void FakeMeetingClient::setDevices(const MeetingDevices& devices)
{
    m_devices = devices;
    emit devicesChanged(devices);
}

void FakeMeetingClient::loseMeeting(const QString& reason)
{
    m_active = false;
    // A directly connected slot sees isActive() false here while attendees() still lists the
    // remote attendees.
    emit meetingLost(reason);
    m_attendees.removeIf([&](const MeetingAttendee& attendee) { return attendee.attendeeId != m_localAttendeeId; });
    emit attendeesChanged(m_attendees);
}

std::optional<MeetingAttendee> FakeMeetingClient::localAttendee() const
{
    for (const MeetingAttendee& attendee : m_attendees) {
        if (attendee.attendeeId == m_localAttendeeId)
            return attendee;
    }
    return std::nullopt;
}

void FakeMeetingClient::configure(const MeetingJoinInfo& info)
{
    configured.append(info);
    m_localAttendeeId = info.attendee.attendeeId;
    // Replaces the whole map, so attendees of an earlier meeting drop out. m_active is left as it
    // was; only a join sets it.
    m_attendees = { MeetingAttendee {
        .attendeeId = info.attendee.attendeeId,
        .externalUserId = info.attendee.externalUserId,
        .isMuted = true,
        .isVideoOn = false,
        .videoTileId = std::nullopt,
        .joinedAt = Clock::instance().now(),
    } };
    emit attendeesChanged(m_attendees);
}

QCoro::Task<MeetingResult<bool>> FakeMeetingClient::join()
{
    joinTimes.append(Clock::instance().monotonicMs());
    JoinOutcome outcome;
    // The outcome is taken before the wait, so overlapping joins each get their own. With two
    // queued, a third join uses the default: joined, no delay.
    if (!joinOutcomes.empty()) {
        outcome = joinOutcomes.front();
        joinOutcomes.pop_front();
    }
    co_await fakeMeetingPause(outcome.delayMs);
    switch (outcome.kind) {
    case JoinOutcome::joined:
        m_active = true;
        co_return MeetingResult<bool>::ok(true);
    case JoinOutcome::refused:
        // A refusal is a successful answer holding false, unlike an error, which is a failed
        // result. Neither one clears m_active.
        co_return MeetingResult<bool>::ok(false);
    case JoinOutcome::error:
        break;
    }
    co_return MeetingResult<bool>::failed(outcome.errorText);
}

QCoro::Task<MeetingResult<bool>> FakeMeetingClient::stop()
{
    stopTimes.append(Clock::instance().monotonicMs());
    co_await fakeMeetingPause(stopDelayMs);
    // Read after the wait, so a test can still set it meanwhile. A failed stop leaves the meeting
    // active and its attendees in place.
    if (stopError)
        co_return MeetingResult<bool>::failed(*stopError);
    // Answers whether this stop ended the meeting: a second stop in a row gets false.
    const bool wasActive = std::exchange(m_active, false);
    // The remote attendees go with the meeting.
    const qsizetype before = m_attendees.size();
    m_attendees.removeIf([&](const MeetingAttendee& attendee) { return attendee.attendeeId != m_localAttendeeId; });
    if (m_attendees.size() != before)
        emit attendeesChanged(m_attendees);
    co_return MeetingResult<bool>::ok(wasActive);
}

QCoro::Task<MeetingResult<>> FakeMeetingClient::toggleLocalVideo()
{
    ++toggleVideoCount;
    co_await fakeMeetingPause(toggleDelayMs);
    if (toggleVideoError)
        co_return MeetingResult<>::failed(*toggleVideoError);
    // Without a camera the video cannot come on.
    if (const std::optional<MeetingAttendee> local = localAttendee(); local && !local->isVideoOn && !m_devices.camera)
        co_return MeetingResult<>::failed(QStringLiteral("no camera"));
    // Looked up after the wait, because the list may have changed during it. With no local
    // attendee the toggle succeeds and changes nothing.
    if (MeetingAttendee* local = findAttendee(m_localAttendeeId)) {
        local->isVideoOn = !local->isVideoOn;
        // Each switch-on takes a new tile id: on, off, on gives 1, none, 2.
        local->videoTileId = local->isVideoOn ? std::optional<int>(m_nextTileId++) : std::nullopt;
        emit attendeesChanged(m_attendees);
    }
    co_return MeetingResult<>::ok();
}

QCoro::Task<MeetingResult<>> FakeMeetingClient::toggleMute()
{
    ++toggleMuteCount;
    co_await fakeMeetingPause(toggleDelayMs);
    if (toggleMuteError)
        co_return MeetingResult<>::failed(*toggleMuteError);
    // Only unmuting needs a microphone; muting works without one.
    if (const std::optional<MeetingAttendee> local = localAttendee(); local && local->isMuted && !m_devices.microphone)
        co_return MeetingResult<>::failed(QStringLiteral("no microphone"));
    if (MeetingAttendee* local = findAttendee(m_localAttendeeId)) {
        local->isMuted = !local->isMuted;
        emit attendeesChanged(m_attendees);
    }
    co_return MeetingResult<>::ok();
}

QCoro::Task<bool> FakeMeetingClient::muteStatus()
{
    const std::optional<MeetingAttendee> local = localAttendee();
    // With no local attendee and no override, the client counts as muted.
    co_return reportedMuted.value_or(local ? local->isMuted : true);
}

QCoro::Task<bool> FakeMeetingClient::isVideoOn()
{
    const std::optional<MeetingAttendee> local = localAttendee();
    co_return reportedVideoOn.value_or(local ? local->isVideoOn : false);
}

QCoro::Task<MeetingResult<bool>> FakeMeetingClient::sendMessage(QString text)
{
    // Recorded before the error check, so failed sends are listed too.
    sentMessages.append(text);
    if (sendError)
        co_return MeetingResult<bool>::failed(*sendError);
    co_return MeetingResult<bool>::ok(sendAnswer);
}

void FakeMeetingClient::bindVideoTile(int tileId, VideoFrameSink* sink)
{
    if (sink)
        boundTiles.insert(tileId, sink);
    else
        boundTiles.remove(tileId);
}

// The pointer leads into m_attendees, so it must not be kept across a change to the list.
MeetingAttendee* FakeMeetingClient::findAttendee(const QString& attendeeId)
{
    for (MeetingAttendee& attendee : m_attendees) {
        if (attendee.attendeeId == attendeeId)
            return &attendee;
    }
    return nullptr;
}
